#pragma once

#include "updateprompter.h"

#include <QPointer>
#include <QWidget>

// The updater's questions as the program asks them: a message box, a
// save-file dialog and a progress dialog over the window set here (none:
// without a parent). The boxes are application-modal and shown without
// waiting; each answers through its function when it closes.
class DialogUpdatePrompter : public UpdatePrompter
{
public:
    void setWindow(QWidget *window) { m_window = window; }
    QWidget *window() const { return m_window.data(); }

    void askInstall(const InstallQuestion &question, Answer answer) override;
    void saveFileName(const QString &caption, const QString &proposed, const QString &filter,
                      Chosen chosen) override;
    void inform(const QString &title, const QString &text) override;
    std::unique_ptr<Progress> showProgress(const ProgressWindow &progress, std::function<void()> cancel) override;

private:
    QPointer<QWidget> m_window;
};
