#pragma once

#include <QFileSystemModel>

// The file-system model of the transcode explorer.
class Wz_transcode_presentation_model : public QFileSystemModel
{
    Q_OBJECT
public:
    explicit Wz_transcode_presentation_model(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
};
