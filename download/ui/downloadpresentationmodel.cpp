/*
 * Exposes one of the window's three row lists to Qt's model/view classes. The lists stay members
 * of the window; rows() picks one by the kind string at each access, so the model keeps no copy.
 * Additions and removals go through insert_row() and removeRows(), which wrap the change in the
 * begin and end calls that views rely on.
 */
#include "downloadpresentationmodel.h"

#include "download_presentation.h"
#include "logger.h"
#include "presentation_interface.h"

DownloadPresentationModel::DownloadPresentationModel(Download_presentation *window, QString kind, QObject *parent)
    : QAbstractListModel(parent), m_window(window), m_kind(std::move(kind))
{
}

QList<Presentation_Interface *> *DownloadPresentationModel::rows() const
{
    if (m_kind == QLatin1String("download"))
        return &m_window->m_inProgress;
    if (m_kind == QLatin1String("success"))
        return &m_window->m_succeeded;
    if (m_kind == QLatin1String("error"))
        return &m_window->m_failed;
    return nullptr;
}

int DownloadPresentationModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const QList<Presentation_Interface *> *list = rows();
    return list ? int(list->size()) : -1;
}

QVariant DownloadPresentationModel::data(const QModelIndex &index, int role) const
{
    // For an unknown kind rowCount() is -1, so the range test refuses each row and rows() is not
    // null below.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role != Qt::ToolTipRole)
        return QVariant();
    logText("[INFO] DownloadPresentationModel::Data -- ToolTipRole");
    const Presentation_Interface *row = rows()->at(index.row());
    if (row->isSucceeded())
        return QVariant();
    return row->downloadInfoLabel->text();
}

bool DownloadPresentationModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid())
        return false;
    if (count < 1)
        return true;
    QList<Presentation_Interface *> *list = rows();
    if (!list)
        return true;
    // Goes from the last row to the first, so a removal does not shift the rows still to be
    // visited: row 0 with count 3 visits 2, 1, 0. Positions outside the list are skipped.
    for (int i = row + count - 1; i >= row; --i) {
        if (m_kind == QLatin1String("download"))
            logLine(QStringLiteral("[INFO] DownloadPresentationModel::removeRows -- download + ")
                    + QString::number(list->size()));
        else if (m_kind == QLatin1String("success"))
            logText("[INFO] DownloadPresentationModel::removeRows -- success");
        if (i < 0 || i >= list->size())
            continue;
        Presentation_Interface *item = list->at(i);
        // A waiting or running row stays.
        if (!item->isSucceeded() && !item->tryAgainButton->isEnabled())
            continue;
        // Each removal is announced by itself because rows that stay may split the requested
        // range.
        beginRemoveRows(QModelIndex(), i, i);
        list->removeAt(i);
        // The window may still read the row in the signal that removed it.
        item->deleteLater();
        endRemoveRows();
    }
    return true;
}

void DownloadPresentationModel::insert_row(Presentation_Interface *row)
{
    QList<Presentation_Interface *> *list = rows();
    // The size before the append is the new row's position, which beginInsertRows() must be told
    // before the list changes.
    const int n = int(list->size());
    beginInsertRows(QModelIndex(), n, n);
    list->append(row);
    endInsertRows();
}
