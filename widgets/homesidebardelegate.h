#pragma once

#include <QIcon>
#include <QString>
#include <QStyledItemDelegate>

// Draws the sidebar of a non-native folder chooser: the home folder's row
// with the home icon, every other row without an icon with the folder icon.
class HomeSidebarDelegate : public QStyledItemDelegate
{
public:
    HomeSidebarDelegate(const QString &homePath, const QIcon &homeIcon, const QIcon &folderIcon,
                        QObject *parent = nullptr);

    // The folder a sidebar row stands for: its URL (Qt::UserRole), else its tool tip.
    static QString rowFolder(const QModelIndex &index);
    // Whether that folder, made absolute and cleaned, is homePath (case ignored).
    static bool isFolder(const QString &folder, const QString &homePath);
    // Puts a delegate on the sidebar of a non-native folder chooser: the list
    // view (not the file list) holding the home folder, and when rows is given
    // holding that many rows. False when there is none.
    static bool install(QWidget *chooser, int rows = -1);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString home_path;
    QIcon home_icon;
    QIcon folder_icon;
};
