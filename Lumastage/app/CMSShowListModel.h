// The rows of the rundown server's show picker as a list model: a list of any length costs only the rows on
// screen, and choosing a row redraws that row and the one chosen before.
#pragma once

#include "CMSShowEntry.h"

#include <QAbstractListModel>
#include <QList>

class CMSShowListModel : public QAbstractListModel {
public:
    enum Role { idRole = Qt::UserRole, detailRole, selectedRole };

    explicit CMSShowListModel(QList<CMSShowEntry> shows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // The name as display and tooltip, the id, the detail line and whether the row is the chosen one.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<CMSShowEntry> &shows() const { return m_shows; }
    void setSelectedRow(int row);

    // The row's second line: the cue count, and the date after "· " when there is one.
    static QString detailText(const CMSShowEntry &entry);

private:
    QList<CMSShowEntry> m_shows;
    int m_selectedRow = -1;
};
