#pragma once

#include <QObject>
#include <QString>

// The folder chooser as the side panel reaches it (context name
// "WZFolderDialogController").
class WZFolderDialogController : public QObject
{
    Q_OBJECT
public:
    explicit WZFolderDialogController(QObject *parent = nullptr);

    // The chosen recordings root, or empty when the user cancels.
    Q_INVOKABLE QString openFolderDialog();
    // Whether path is an existing folder (a root that vanished is not indexed).
    Q_INVOKABLE bool folderExists(const QString &path) const;
};
