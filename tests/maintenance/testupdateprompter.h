#pragma once

#include "updateprompter.h"

#include <QStringList>

#include <functional>
#include <utility>

// Answers the updater's questions for the user and notes what was asked.
// The answer comes inside the call, or, with later set, when the test gives
// it (answerInstall, answerSave).
class TestUpdatePrompter : public UpdatePrompter
{
public:
    TestUpdatePrompter() { install(this); }
    ~TestUpdatePrompter() override { install(nullptr); }

    void askInstall(const InstallQuestion &question, Answer answer) override
    {
        questions.append(question);
        if (onAsk)
            onAsk();
        if (later)
            pendingInstall = std::move(answer);
        else
            answer(answerYes);
    }
    void saveFileName(const QString &caption, const QString &proposed, const QString &filter, Chosen chosen) override
    {
        saves.append(caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter);
        if (later)
            pendingSave = std::move(chosen);
        else
            chosen(savePath);
    }
    void inform(const QString &title, const QString &text) override { told.append(title + QLatin1Char('|') + text); }
    // The progress window, by the prompter given (none: no window).
    std::unique_ptr<Progress> showProgress(const ProgressWindow &progress, std::function<void()> cancel) override
    {
        return progressWindows ? progressWindows->showProgress(progress, std::move(cancel)) : nullptr;
    }

    // The answers held back, given now.
    void answerInstall() { std::exchange(pendingInstall, nullptr)(answerYes); }
    void answerSave() { std::exchange(pendingSave, nullptr)(savePath); }

    bool answerYes = true;
    QString savePath;  // empty: the user cancels
    bool later = false;
    std::function<void()> onAsk;
    UpdatePrompter *progressWindows = nullptr;
    QList<InstallQuestion> questions;
    QStringList saves;
    QStringList told;
    Answer pendingInstall;
    Chosen pendingSave;
};
