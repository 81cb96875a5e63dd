/*
 * Decides row by row what a file tree shows. The base filter answers first, a check inside day
 * folders may then replace that answer, and a last check on the file name can only turn a kept row
 * away.
 */
#include "wz_transcode_presentation_treeproxy_model.h"

#include "recordinglayout.h"

#include <QFileSystemModel>

Wz_transcode_presentation_treeproxy_model::Wz_transcode_presentation_treeproxy_model(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool Wz_transcode_presentation_treeproxy_model::filterAcceptsRow(int source_row,
                                                                const QModelIndex &source_parent) const
{
    bool accepted = QSortFilterProxyModel::filterAcceptsRow(source_row, source_parent);
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return accepted;
    const QModelIndex index = source->index(source_row, 0, source_parent);
    const QString parent_text = source->data(source_parent, Qt::DisplayRole).toString();
    if (RecordingLayout::is_day_name(parent_text)) {
        const QString text = source->data(index, Qt::DisplayRole).toString();
        // Two hits are enough to know that a name is repeated, so the search stops there. It
        // starts at the first sibling: with equal names in rows 0 and 3, hits.first() is row 0 and
        // row 3 is hidden.
        const QModelIndexList hits = source->match(source->index(0, 0, source_parent), Qt::DisplayRole, text, 2,
                                                   Qt::MatchExactly | Qt::MatchRecursive);
        if (hits.size() > 1)
            accepted = hits.first() == index;
    }
    if (accepted) {
        const QString name = source->data(index, QFileSystemModel::FileNameRole).toString();
        if (RecordingLayout::file_kind(name) == RecordingLayout::FileKind::VideoSeek
            || name.contains(QLatin1String("-thumb")))
            accepted = false;
    }
    return accepted;
}
