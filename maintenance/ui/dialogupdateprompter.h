#pragma once

#include "updateprompter.h"

// The updater's questions as the program asks them: a message box, a
// save-file dialog and a progress dialog over the window given (a widget),
// or over the active window.
class DialogUpdatePrompter : public UpdatePrompter
{
public:
    bool askInstall(QObject *window, const InstallQuestion &question) override;
    QString saveFileName(QObject *window, const QString &caption, const QString &proposed,
                         const QString &filter) override;
    void inform(QObject *window, const QString &title, const QString &text) override;
    std::unique_ptr<Progress> showProgress(QObject *window, const ProgressWindow &progress,
                                           std::function<void()> cancel) override;
};
