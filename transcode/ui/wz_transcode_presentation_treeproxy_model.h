#pragma once

#include <QSortFilterProxyModel>

// Hides the companion files of recordings (seek indexes, thumbnails) and,
// inside a day folder, every entry but the first of the same name.
class Wz_transcode_presentation_treeproxy_model : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit Wz_transcode_presentation_treeproxy_model(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex &source_parent) const override;
};
