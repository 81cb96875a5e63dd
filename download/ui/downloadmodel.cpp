/*
 * Presents the manager's m_items to Qt views without keeping a list of its own, so row i stands
 * for m_items[i] at the moment of the call. Tool tips come from the item's info text, and removal
 * edits that same shared list, telling the views row by row.
 */
#include "downloadmodel.h"

#include "downloaditem.h"
#include "downloadmanager.h"
#include "logger.h"

DownloadModel::DownloadModel(DownloadManager *downloadManager, QObject *parent)
    : QAbstractListModel(parent), m_downloadManager(downloadManager)
{
    logText("[INFO] DownloadModel:: Create instance");
}

int DownloadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_downloadManager->m_items.size());
}

QVariant DownloadModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::ToolTipRole || index.row() < 0 || index.row() >= rowCount(index.parent()))
        return QVariant();
    logText("[INFO] DownloadModel::Data -- ToolTipRole");
    DownloadItem *row = m_downloadManager->m_items.at(index.row());
    if (row->succeeded())
        return QVariant();
    return row->infoText();
}

bool DownloadModel::removeRows(int row, int count, const QModelIndex &parent)
{
    logText("[INFO] DownloadModel::removeRows");
    if (parent.isValid())
        return false;
    QList<DownloadItem *> &items = m_downloadManager->m_items;
    const int last = row + count - 1;
    // Goes from the end so that a removal shifts only rows already visited: for rows 2 to 4,
    // taking out 4 leaves 2 and 3 in place.
    for (int i = last; i >= row; --i) {
        if (i < 0 || i >= items.size())
            continue;
        DownloadItem *item = items.at(i);
        // Waiting and running rows stay.
        if (!item->succeeded() && !item->canRetry())
            continue;
        beginRemoveRows(parent, i, i);
        items.removeAt(i);
        item->deleteLater();
        endRemoveRows();
    }
    return true;
}
