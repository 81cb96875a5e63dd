#pragma once

#include "updateprompter.h"

#include <QStringList>

// Answers the updater's questions for the user and notes what was asked.
class TestUpdatePrompter : public UpdatePrompter
{
public:
    TestUpdatePrompter() { install(this); }
    ~TestUpdatePrompter() override { install(nullptr); }

    bool askInstall(QObject *, const InstallQuestion &question) override
    {
        questions.append(question);
        if (onAsk)
            onAsk();
        return answerYes;
    }
    QString saveFileName(QObject *, const QString &caption, const QString &proposed, const QString &filter) override
    {
        saves.append(caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter);
        return savePath;
    }
    void inform(QObject *, const QString &title, const QString &text) override { told.append(title + QLatin1Char('|') + text); }
    // The progress window, by the prompter given (none: no window).
    std::unique_ptr<Progress> showProgress(QObject *window, const ProgressWindow &progress,
                                           std::function<void()> cancel) override
    {
        return progressWindows ? progressWindows->showProgress(window, progress, std::move(cancel)) : nullptr;
    }

    bool answerYes = true;
    QString savePath;  // empty: the user cancels
    std::function<void()> onAsk;
    UpdatePrompter *progressWindows = nullptr;
    QList<InstallQuestion> questions;
    QStringList saves;
    QStringList told;
};
