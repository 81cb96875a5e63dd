#pragma once

#include <QAbstractListModel>

class DownloadManager;

// The rows of the Downloads dialog as a list model. The rows show themselves
// as index widgets; the model answers tool tips and decides which rows the
// user may remove (never a waiting or running one).
class DownloadModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit DownloadModel(DownloadManager *downloadManager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    friend class DownloadManager;
    DownloadManager *m_downloadManager;
};
