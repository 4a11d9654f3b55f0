// The media sync sheet's list: the manager's rows grouped by playout device, each group a header with its
// counts followed by its files.
#pragma once

#include "sync/SyncFileStatus.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// One flat list of headers and files, so the view paints only the lines on screen. A whole new list resets
// the model; a row that changes state changes its own line and its group's header in place.
class MediaSyncListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { isHeaderRole = Qt::UserRole, groupRole, rowRole };

    struct Counts {
        int present = 0;
        int copied = 0;
        int missing = 0;
        int failed = 0;
    };
    struct Badge {
        QString text;
        QColor color;
    };

    using QAbstractListModel::QAbstractListModel;

    // Groups in the order their device first appears; inside a group the rows keep their order.
    void setRows(const QList<SyncFileStatus> &rows);
    // The row with this id takes the new state; nothing happens for an id the list does not hold.
    void updateRow(const QUuid &id, const SyncState &state);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    int groupCount() const { return int(m_groups.size()); }
    // The device name of the group's first row.
    QString groupTitle(int group) const;
    Counts groupCounts(int group) const;
    // The count badges shown, in order: present, copied, missing, failed, each only when above 0.
    QList<Badge> groupBadges(int group) const;
    const SyncFileStatus &fileRow(int row) const { return m_rows.at(row); }
    // Position of the line showing the row with this id; -1 when there is none.
    int lineOf(const QUuid &id) const;
    bool anyCopying() const;

    // The text at the right of a file line, as the state gives it ("45%", "Fout", "Ontbreekt", ...).
    static QString stateText(const SyncState &state);
    static QColor stateColor(const SyncState &state);

private:
    struct Group {
        QUuid deviceID;
        // Positions in m_rows.
        QList<int> rows;
        int headerLine = 0;
    };
    struct Line {
        int group = 0;
        // Position in m_rows; -1 for a header.
        int row = -1;
    };

    QList<SyncFileStatus> m_rows;
    QList<Group> m_groups;
    QList<Line> m_lines;
    QHash<QUuid, int> m_lineOfRow;
};
