#include "homesidebardelegate.h"

#include <QDir>
#include <QFileInfo>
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

bool HomeSidebarDelegate::isFolder(const QString &folder, const QString &homePath)
{
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return absolute.compare(QDir::cleanPath(homePath), Qt::CaseInsensitive) == 0;
}

void HomeSidebarDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (isFolder(rowFolder(index), home_path)) {
        option->icon = home_icon;
        option->features |= QStyleOptionViewItem::HasDecoration;
    } else if (option->icon.isNull()) {
        option->icon = folder_icon;
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
}
