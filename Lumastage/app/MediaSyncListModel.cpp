/*
 * Presents the sync's per-file statuses as one flat list. Files are grouped by device, and each
 * group is a header line followed by its file lines. setRows rebuilds the whole structure at once:
 * the groups, the lines, and an index from file id to line. updateRow then changes one file's
 * state in place. It signals that file's line and its group's header, because the header's counts
 * come from the files' states. Roles let a view tell headers from files and find a line's group
 * and row.
 */
#include "MediaSyncListModel.h"

#include "views/style/NamedColor.h"

#include <cmath>

void MediaSyncListModel::setRows(const QList<SyncFileStatus> &rows)
{
    beginResetModel();
    m_rows = rows;
    m_groups.clear();
    m_lines.clear();
    m_lineOfRow.clear();
    // Groups are numbered in order of each device's first row. For example, rows on devices A, B,
    // A give A = {0, 2} and B = {1}. The lines are then: header A, row 0, row 2, header B, row 1.
    QHash<QUuid, int> groupOfDevice;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QUuid device = m_rows.at(i).deviceID;
        auto found = groupOfDevice.constFind(device);
        if (found == groupOfDevice.cend()) {
            found = groupOfDevice.insert(device, int(m_groups.size()));
            m_groups.append({device, {}, 0});
        }
        m_groups[*found].rows.append(i);
    }
    for (int g = 0; g < m_groups.size(); ++g) {
        m_groups[g].headerLine = int(m_lines.size());
        // A row of -1 marks a header line.
        m_lines.append({g, -1});
        for (int row : std::as_const(m_groups[g].rows)) {
            // The index is keyed by file id; if two rows share an id, the later line wins.
            m_lineOfRow.insert(m_rows.at(row).id, int(m_lines.size()));
            m_lines.append({g, row});
        }
    }
    endResetModel();
}

void MediaSyncListModel::updateRow(const QUuid &id, const SyncState &state)
{
    const int line = lineOf(id);
    // An id not in the current rows is ignored, for example an update that arrives after setRows
    // replaced them.
    if (line < 0)
        return;
    const Line &fileLine = m_lines.at(line);
    m_rows[fileLine.row].state = state;
    const QModelIndex changed = index(line);
    emit dataChanged(changed, changed);
    // The header is signalled too, because its badges count states and one of them just changed.
    const QModelIndex header = index(m_groups.at(fileLine.group).headerLine);
    emit dataChanged(header, header);
}

int MediaSyncListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has lines.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant MediaSyncListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case isHeaderRole:
        return line.row < 0;
    case groupRole:
        return line.group;
    case rowRole:
        return line.row;
    case Qt::DisplayRole:
        return line.row < 0 ? groupTitle(line.group) : m_rows.at(line.row).fileName;
    default:
        return {};
    }
}

QString MediaSyncListModel::groupTitle(int group) const
{
    // Every group is created with at least one row, so first() always has something to read.
    return m_rows.at(m_groups.at(group).rows.first()).deviceName;
}

MediaSyncListModel::Counts MediaSyncListModel::groupCounts(int group) const
{
    Counts counts;
    for (int row : m_groups.at(group).rows) {
        switch (m_rows.at(row).state.kind) {
        case SyncState::Case::alreadyPresent:
            ++counts.present;
            break;
        case SyncState::Case::done:
            ++counts.copied;
            break;
        case SyncState::Case::missing:
            ++counts.missing;
            break;
        case SyncState::Case::failed:
            ++counts.failed;
            break;
        // A copying file is counted nowhere until it finishes or fails.
        case SyncState::Case::copying:
            break;
        }
    }
    return counts;
}

QList<MediaSyncListModel::Badge> MediaSyncListModel::groupBadges(int group) const
{
    const Counts counts = groupCounts(group);
    QList<Badge> badges;
    // Counts of zero add no badge. The badges keep the fixed order present, copied, missing,
    // failed.
    const auto add = [&](int count, const char *word, NamedColor color) {
        if (count > 0)
            badges.append(
                {QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(word), namedColor(color)});
    };
    add(counts.present, "aanwezig", NamedColor::green);
    add(counts.copied, "gekopieerd", NamedColor::cyan);
    add(counts.missing, "ontbreekt", NamedColor::orange);
    add(counts.failed, "fout", NamedColor::red);
    return badges;
}

int MediaSyncListModel::lineOf(const QUuid &id) const
{
    return m_lineOfRow.value(id, -1);
}

bool MediaSyncListModel::anyCopying() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
                       [](const SyncFileStatus &row) { return row.state.kind == SyncState::Case::copying; });
}

QString MediaSyncListModel::stateText(const SyncState &state)
{
    switch (state.kind) {
    case SyncState::Case::copying: {
        const double percent = state.progress * 100;
        // Progress becomes a whole percent by truncation, clamped to 0–100. For example, 0.456
        // gives "45%", 1.2 gives "100%", and NaN gives "0%". The finiteness check comes before the
        // integer conversion.
        return QString::number(std::isfinite(percent) ? qint64(std::trunc(qBound(0.0, percent, 100.0))) : 0) +
               QLatin1Char('%');
    }
    case SyncState::Case::failed:
        return QStringLiteral("Fout");
    case SyncState::Case::missing:
        return QStringLiteral("Ontbreekt");
    case SyncState::Case::done:
        return QStringLiteral("Gekopieerd");
    case SyncState::Case::alreadyPresent:
        return QStringLiteral("Aanwezig");
    }
    // Reached only for a value outside the enum's cases; it yields an empty text.
    return {};
}

QColor MediaSyncListModel::stateColor(const SyncState &state)
{
    switch (state.kind) {
    // Copying and done share cyan, so a file keeps its colour as it finishes; only the text
    // changes.
    case SyncState::Case::copying:
    case SyncState::Case::done:
        return namedColor(NamedColor::cyan);
    case SyncState::Case::failed:
        return namedColor(NamedColor::red);
    case SyncState::Case::missing:
        return namedColor(NamedColor::orange);
    case SyncState::Case::alreadyPresent:
        return namedColor(NamedColor::green, 0.7);
    }
    return {};
}
