/*
 * Finds the sidebar among a chooser's list views by looking for the home folder's row, then gives
 * it a delegate that fills in icons. The same folder test serves both the search and the painting
 * of each row.
 */
#include "homesidebardelegate.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QStyle>
#include <QUrl>

HomeSidebarDelegate::HomeSidebarDelegate(const QString &homePath, const QIcon &homeIcon, const QIcon &folderIcon,
                                         QObject *parent)
    : QStyledItemDelegate(parent), home_path(homePath), home_icon(homeIcon), folder_icon(folderIcon)
{
}

QString HomeSidebarDelegate::rowFolder(const QModelIndex &index)
{
    const QString path = index.data(Qt::UserRole).toUrl().toLocalFile();
    if (!path.isEmpty())
        return path;
    return index.data(Qt::ToolTipRole).toString();
}

// Relative paths are resolved against the working directory and ".." is folded, so
// "/home/ann/docs/.." matches "/home/ann". Symbolic links are not followed.
bool HomeSidebarDelegate::isFolder(const QString &folder, const QString &homePath)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return absolute.compare(QDir::cleanPath(homePath), Qt::CaseInsensitive) == 0;
}

void HomeSidebarDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call comes first because it fills the icon from the model, which the test for a
    // missing icon relies on. HasDecoration must be set too, or the style leaves the icon out.
    QStyledItemDelegate::initStyleOption(option, index);
    if (isFolder(rowFolder(index), home_path)) {
        option->icon = home_icon;
        option->features |= QStyleOptionViewItem::HasDecoration;
    } else if (option->icon.isNull()) {
        option->icon = folder_icon;
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
}

bool HomeSidebarDelegate::install(QWidget *chooser, int rows)
{
    const QString home = QDir::cleanPath(QFileInfo(QDir::homePath()).absoluteFilePath());
    // The rows must already be in the model, since a view without the home folder is passed over.
    // Only the first match gets a delegate.
    for (QListView *view : chooser->findChildren<QListView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model || view->objectName() == QLatin1String("listView") || (rows >= 0 && model->rowCount() != rows))
            continue;
        bool hasHome = false;
        for (int row = 0; row < model->rowCount() && !hasHome; ++row)
            hasHome = isFolder(rowFolder(model->index(row, 0)), home);
        if (!hasHome)
            continue;
        view->setIconSize(QSize(18, 18));
        view->setUniformItemSizes(true);
        QStyle *appStyle = QApplication::style();
        // A view does not take ownership of its delegate, so the view is passed as parent to have
        // it deleted along with it.
        view->setItemDelegate(new HomeSidebarDelegate(home, appStyle->standardIcon(QStyle::SP_DirHomeIcon),
                                                      appStyle->standardIcon(QStyle::SP_DirIcon), view));
        return true;
    }
    return false;
}
