#pragma once

#include <QAbstractListModel>
#include <QString>

class Download_presentation;
class Presentation_Interface;

// One of the three lists of the download window ("download", "success",
// "error"); the rows show their own widgets.
class DownloadPresentationModel : public QAbstractListModel
{
    Q_OBJECT
public:
    DownloadPresentationModel(Download_presentation *window, QString kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void insert_row(Presentation_Interface *row);

private:
    QList<Presentation_Interface *> *rows() const;

    Download_presentation *m_window;
    QString m_kind;
};
