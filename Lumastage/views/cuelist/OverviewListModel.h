// The overview's list model: one row per cue of the engine's running order, each kept by the cue's id with
// its figures (OverviewCueRow). A change of the show touches only the rows whose figures changed; the 0.1 s
// tick touches the live row's timing alone and says so with its own signal.
#pragma once

#include "OverviewCueRow.h"
#include "engine/CueListViewModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>
#include <vector>

class OverviewListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { cueIDRole = Qt::UserRole + 1 };

    // The engine must outlive the model.
    explicit OverviewListModel(CueListViewModel *engine, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const OverviewCueRow &row(int index) const { return m_rows[size_t(index)]; }
    // Null for a cue that is not in the show.
    const OverviewCueRow *row(const QUuid &cueID) const;
    // -1 for a cue that is not in the show.
    int rowOf(const QUuid &cueID) const { return m_rowOf.value(cueID, -1); }
    std::optional<int> liveRow() const { return m_liveRow; }
    // The operator's toggle of a row's media-item lines; kept across edits and moves of the cue.
    void setManuallyExpanded(const QUuid &cueID, bool expanded);

signals:
    // The live row's time, fill or clip moved on: only its timing region needs painting.
    void liveTimingChanged(int row);

private:
    void sync();
    // Another cue went live: only the rows around the old and the new live cue change their state.
    void syncStates();
    void refreshTiming();
    // The live cue started with commands that reached no device, or a later start cleared them.
    void refreshUnsent();

    CueListViewModel *m_engine = nullptr;
    std::vector<OverviewCueRow> m_rows;
    QHash<QUuid, int> m_rowOf;
    std::optional<int> m_liveRow;
};
