#include "wzfolderdialogcontroller.h"

#include "wzfolderdialog.h"

#include <QFileInfo>

WZFolderDialogController::WZFolderDialogController(QObject *parent) : QObject(parent) {}

QString WZFolderDialogController::openFolderDialog()
{
    return WZFolderDialog::selectFolderFromDialog();
}

bool WZFolderDialogController::folderExists(const QString &path) const
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isDir();
}
