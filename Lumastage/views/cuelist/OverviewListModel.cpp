/*
 * Keeps one OverviewCueRow per engine cue, in the engine's order, and tells attached views which
 * rows to repaint. sync is the full pass for list and plan changes: it matches rows to cues by id,
 * keeping them in place, permuting a moved stretch or rebuilding, then refreshes every row and
 * emits ranges of changed rows. syncStates handles a new current cue by visiting only the rows
 * around the old and new live row. refreshTiming and refreshUnsent update the live row alone.
 * m_rowOf maps cue ids to row positions and m_liveRow holds the running row; sync leaves both
 * matching m_rows.
 */
#include "OverviewListModel.h"

OverviewListModel::OverviewListModel(CueListViewModel *engine, QObject *parent)
    : QAbstractListModel(parent), m_engine(engine)
{
    // Cue and plan changes take the full sync, a new current cue takes only the state pass, and
    // elapsed time and clip index touch only the live row.
    connect(m_engine, &CueListViewModel::cuesChanged, this, &OverviewListModel::sync);
    connect(m_engine, &CueListViewModel::currentCueIndexChanged, this, &OverviewListModel::syncStates);
    connect(m_engine, &CueListViewModel::plannedShowStartTimeChanged, this, &OverviewListModel::sync);
    connect(m_engine, &CueListViewModel::unsentCommandsChanged, this, &OverviewListModel::refreshUnsent);
    connect(m_engine, &CueListViewModel::elapsedTimeChanged, this, &OverviewListModel::refreshTiming);
    connect(m_engine, &CueListViewModel::currentPlaylistItemIndexChanged, this,
            &OverviewListModel::refreshTiming);
    // The first sync finds no rows, so it rebuilds and creates one row per cue.
    sync();
}

int OverviewListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OverviewListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // Titles and ids come from the row's stored copy, which sync keeps current.
    const OverviewCueRow &r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return r.cue().title;
    if (role == cueIDRole)
        return r.cue().id;
    return {};
}

const OverviewCueRow *OverviewListModel::row(const QUuid &cueID) const
{
    const int at = rowOf(cueID);
    // Null for an unknown id. The pointer points into m_rows, so after a later sync it may refer
    // to another cue or no longer be valid.
    return at < 0 ? nullptr : &m_rows[size_t(at)];
}

void OverviewListModel::setManuallyExpanded(const QUuid &cueID, bool expanded)
{
    const int at = rowOf(cueID);
    // Unknown ids and unchanged values emit nothing.
    if (at < 0 || m_rows[size_t(at)].isManuallyExpanded() == expanded)
        return;
    m_rows[size_t(at)].setManuallyExpanded(expanded);
    emit dataChanged(index(at), index(at));
}

void OverviewListModel::sync()
{
    const QList<Cue> &cues = m_engine->cues();
    const std::optional<qsizetype> current = m_engine->currentCueIndex();
    const QList<QDateTime> planned = m_engine->plannedStartTimes();
    // Every member of a group counts, wherever it stands: one pass instead of a search per header.
    QHash<QUuid, int> members;
    for (const Cue &cue : cues)
        if (cue.groupID)
            ++members[*cue.groupID];

    // The same length and the same id at every position mean that no row moves.
    bool sameOrder = size_t(cues.size()) == m_rows.size();
    for (qsizetype i = 0; sameOrder && i < cues.size(); ++i)
        sameOrder = m_rows[size_t(i)].cue().id == cues[i].id;

    // The same cues in another order (a move) keep every row outside the stretch that changed; anything else
    // builds the list of rows anew, taking each row over by id so that its own state and count survive.
    bool reordered = false;
    if (!sameOrder && size_t(cues.size()) == m_rows.size()) {
        // Trims the common prefix and suffix; the stretch between them counts as a move only if
        // every cue in it came from inside that same stretch. Moving the cue at 5 to position 2 in
        // a ten-cue list gives first 2 and last 5.
        qsizetype first = 0;
        while (first < cues.size() && m_rows[size_t(first)].cue().id == cues[first].id)
            ++first;
        qsizetype last = cues.size() - 1;
        while (last > first && m_rows[size_t(last)].cue().id == cues[last].id)
            --last;
        reordered = true;
        for (qsizetype i = first; reordered && i <= last; ++i) {
            const int old = m_rowOf.value(cues[i].id, -1);
            reordered = old >= first && old <= last;
        }
        if (reordered) {
            // Layout signals bracket the permutation and the refresh pass below; rows are moved
            // rather than rebuilt, so they keep their state and expanded flag.
            emit layoutAboutToBeChanged();
            std::vector<OverviewCueRow> stretch;
            stretch.reserve(size_t(last - first + 1));
            for (qsizetype i = first; i <= last; ++i)
                stretch.push_back(std::move(m_rows[size_t(m_rowOf.value(cues[i].id))]));
            for (qsizetype i = first; i <= last; ++i) {
                m_rows[size_t(i)] = std::move(stretch[size_t(i - first)]);
                // Only the stretch's entries in m_rowOf change; positions outside it stay the
                // same.
                m_rowOf.insert(cues[i].id, int(i));
            }
        }
    }
    const bool rebuilt = !sameOrder && !reordered;
    if (rebuilt) {
        // Any other change, such as an insert or a removal, resets the model. Rows whose ids
        // survive are moved over with their state, expanded flag and update count; new ids get a
        // default row.
        beginResetModel();
        std::vector<OverviewCueRow> fresh;
        fresh.reserve(size_t(cues.size()));
        for (const Cue &cue : cues) {
            const int old = m_rowOf.value(cue.id, -1);
            fresh.push_back(old >= 0 ? std::move(m_rows[size_t(old)]) : OverviewCueRow());
        }
        m_rows = std::move(fresh);
        // m_rowOf is filled again in the pass below as each position is visited.
        m_rowOf.clear();
        m_rowOf.reserve(cues.size());
    }
    int firstChanged = -1;
    int lastChanged = -1;
    // flush emits only when the order is unchanged, because after a reset or layout change the
    // views reread every row anyway.
    const auto flush = [&] {
        if (firstChanged >= 0 && sameOrder)
            emit dataChanged(index(firstChanged), index(lastChanged));
        firstChanged = lastChanged = -1;
    };
    // The live row is found again in this pass and stays empty when no cue is current.
    m_liveRow.reset();
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues[i];
        OverviewCueRow &r = m_rows[size_t(i)];
        if (rebuilt)
            m_rowOf.insert(cue.id, int(i));
        const bool active = current && *current == i;
        if (active)
            m_liveRow = int(i);
        const bool inGroup = cue.groupID.has_value();
        // A group starts where the previous cue has another group id, so a group split by an
        // outside cue shows two starts, while memberCount still counts all of its members.
        const bool groupStart = inGroup && (i == 0 || cues[i - 1].groupID != cue.groupID);
        const bool groupEnd = inGroup && (i == cues.size() - 1 || cues[i + 1].groupID != cue.groupID);
        const int memberCount = inGroup ? members.value(*cue.groupID) : 1;
        // Planned times line up with cues by position; cues beyond the plan's length get none.
        const std::optional<QDateTime> plannedTime =
            i < planned.size() ? std::optional<QDateTime>(planned[i]) : std::nullopt;
        const CueState state = m_engine->cueState(i);
        const QString unsent = active ? m_engine->unsentCommandsText(cue.id) : QString();
        // setCue runs for every row, which keeps the stored copy current even when nothing shown
        // changed.
        bool changed = r.setCue(cue);
        if (r.unsentText() != unsent) {
            r.setUnsentText(unsent);
            changed = true;
        }
        if (r.index() != i || r.state() != state || r.isActive() != active ||
            r.plannedTime() != plannedTime || r.inGroup != inGroup || r.isGroupStart != groupStart ||
            r.isGroupEnd != groupEnd || r.memberCount != memberCount) {
            changed = true;
            const bool wasActive = r.isActive();
            r.setIndex(i);
            if (r.state() != state || wasActive != active)
                r.setState(state, active);
            r.setPlannedTime(plannedTime);
            r.inGroup = inGroup;
            r.isGroupStart = groupStart;
            r.isGroupEnd = groupEnd;
            r.memberCount = memberCount;
        }
        // The live row's timing is refreshed on every pass but does not count as a change by
        // itself; timing updates go out through liveTimingChanged.
        if (active)
            r.setTiming(m_engine->elapsedTime(), m_engine->currentPlaylistItemIndex());
        if (!changed)
            continue;
        // Neighbouring changes go out as one range; a far one starts a range of its own.
        if (firstChanged >= 0 && lastChanged + 1 < i)
            flush();
        // With changes at rows 2, 3 and 7, rows 2 to 3 go out as one range when row 7 arrives, and
        // row 7 goes out alone at the end.
        if (firstChanged < 0)
            firstChanged = int(i);
        lastChanged = int(i);
    }
    // Exactly one closing signal matches the opening one: reset, layout change, or the last
    // pending range.
    if (rebuilt)
        endResetModel();
    else if (reordered)
        emit layoutChanged();
    else
        flush();
}

void OverviewListModel::syncStates()
{
    const QList<Cue> &cues = m_engine->cues();
    // A different length means inserts or removals, which only the full sync handles.
    if (size_t(cues.size()) != m_rows.size()) {
        sync();
        return;
    }
    const std::optional<qsizetype> current = m_engine->currentCueIndex();
    // Live and standby stand at the current cue and the one after it, or at the first cue while none runs;
    // every other row is done before and after.
    QList<qsizetype> touched = {0, 1};
    // Rows around both the old live row and the new current cue are visited: going from cue 3 to
    // cue 4 touches 0, 1, 3, 4 and 5.
    for (const std::optional<qsizetype> at : {std::optional<qsizetype>(m_liveRow), current})
        if (at)
            touched << *at << *at + 1;
    // Sorting and removing duplicates visits each row once, in order.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    m_liveRow.reset();
    if (current && *current < cues.size())
        m_liveRow = int(*current);
    for (const qsizetype i : std::as_const(touched)) {
        // Positions past the end, such as the one after the last cue, are skipped.
        if (i < 0 || i >= cues.size())
            continue;
        OverviewCueRow &r = m_rows[size_t(i)];
        const bool active = current && *current == i;
        const CueState state = m_engine->cueState(i);
        const QString unsent = active ? m_engine->unsentCommandsText(cues[i].id) : QString();
        if (active)
            r.setTiming(m_engine->elapsedTime(), m_engine->currentPlaylistItemIndex());
        // Rows whose state, activity and unsent text are unchanged emit nothing, though the live
        // row's timing still moves.
        if (r.state() == state && r.isActive() == active && r.unsentText() == unsent)
            continue;
        r.setUnsentText(unsent);
        r.setState(state, active);
        if (active)
            r.setTiming(m_engine->elapsedTime(), m_engine->currentPlaylistItemIndex());
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

void OverviewListModel::refreshTiming()
{
    // Without a live row the tick does nothing.
    if (!m_liveRow)
        return;
    m_rows[size_t(*m_liveRow)].setTiming(m_engine->elapsedTime(), m_engine->currentPlaylistItemIndex());
    // Timing goes out as its own signal carrying the row, not as dataChanged, so the 0.1 s tick
    // stays off the general change path.
    emit liveTimingChanged(*m_liveRow);
}

void OverviewListModel::refreshUnsent()
{
    if (!m_liveRow)
        return;
    OverviewCueRow &r = m_rows[size_t(*m_liveRow)];
    const QString unsent = m_engine->unsentCommandsText(r.cue().id);
    // Unchanged text emits nothing.
    if (r.unsentText() == unsent)
        return;
    r.setUnsentText(unsent);
    emit dataChanged(index(*m_liveRow), index(*m_liveRow));
}
