#include "CMSShowListModel.h"

#include "views/style/PlainText.h"

CMSShowListModel::CMSShowListModel(QList<CMSShowEntry> shows, QObject *parent)
    : QAbstractListModel(parent), m_shows(std::move(shows))
{
}

int CMSShowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shows.size());
}

QVariant CMSShowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shows.size())
        return {};
    const CMSShowEntry &entry = m_shows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.showName;
    case Qt::ToolTipRole:
        // A view reads a tooltip as rich text whenever it might be: the name is shown as it was received.
        return plainToolTip(entry.showName);
    case idRole:
        return entry.id;
    case detailRole:
        return detailText(entry);
    case selectedRole:
        return index.row() == m_selectedRow;
    default:
        return {};
    }
}

void CMSShowListModel::setSelectedRow(int row)
{
    if (row == m_selectedRow)
        return;
    const int before = m_selectedRow;
    m_selectedRow = row;
    for (const int changed : {before, row}) {
        if (changed >= 0 && changed < m_shows.size())
            emit dataChanged(index(changed), index(changed), {selectedRole});
    }
}

QString CMSShowListModel::detailText(const CMSShowEntry &entry)
{
    // The count, then the date: "12 cues   · 1 dec. 14:05" with the row's spacing of 6 between them.
    QString text = QString::number(entry.cueCount) + QStringLiteral(" cues");
    if (entry.updatedAt)
        text += QStringLiteral("  \u00B7 ") + formatCMSUpdatedAt(*entry.updatedAt);
    return text;
}
