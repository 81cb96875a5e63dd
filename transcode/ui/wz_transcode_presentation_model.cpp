#include "wz_transcode_presentation_model.h"

#include "logger.h"

Wz_transcode_presentation_model::Wz_transcode_presentation_model(QObject *parent) : QFileSystemModel(parent) {}

int Wz_transcode_presentation_model::rowCount(const QModelIndex &parent) const
{
    return QFileSystemModel::rowCount(parent);
}

QVariant Wz_transcode_presentation_model::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    if (role == 15)
        return QFileSystemModel::data(index, Qt::DisplayRole);
    return QFileSystemModel::data(index, role);
}

bool Wz_transcode_presentation_model::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString line = QStringLiteral("Model:: Set data ") + value.toString();
    logLine(line);
    if (role == Qt::CheckStateRole) {
        logLine(line);
        emit dataChanged(index, index, {});
        return true;
    }
    return QFileSystemModel::setData(index, value, role);
}
