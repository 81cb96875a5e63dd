#pragma once

#include "updateprompter.h"

#include <QStringList>

// Answers the updater's questions for the user and notes what was asked.
class TestUpdatePrompter : public UpdatePrompter
{
public:
    TestUpdatePrompter() { install(this); }
    ~TestUpdatePrompter() override { install(nullptr); }

    bool askInstall(QWidget *, const InstallQuestion &question) override
    {
        questions.append(question);
        if (onAsk)
            onAsk();
        return answerYes;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &proposed, const QString &filter) override
    {
        saves.append(caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter);
        return savePath;
    }
    void inform(QWidget *, const QString &title, const QString &text) override { told.append(title + QLatin1Char('|') + text); }

    bool answerYes = true;
    QString savePath;  // empty: the user cancels
    std::function<void()> onAsk;
    QList<InstallQuestion> questions;
    QStringList saves;
    QStringList told;
};
