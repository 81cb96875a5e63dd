/*
 * Stands in for the workspace boxes as long as it lives: it registers itself with
 * UserWorkspace_utility, returns the choices preset by the test and records questions and notices
 * in order.
 */
#pragma once

#include "userworkspace_utility.h"
#include "userworkspaceprompter.h"

#include <QList>
#include <QStringList>

// Answers the workspace boxes for the user and writes down what was shown.
class TestWorkspacePrompter : public UserWorkspacePrompter
{
public:
    TestWorkspacePrompter() { UserWorkspace_utility::set_prompter(this); }
    ~TestWorkspacePrompter() override { UserWorkspace_utility::set_prompter(nullptr); }

    void show_result(const Notice &notice) override { notices.append(notice); }
    Choice ask_restore(QWidget *) override
    {
        asked << QStringLiteral("restore");
        return restore;
    }
    Choice ask_save(QWidget *, bool autoload) override
    {
        // The autoload flag is kept only through this text: true is recorded as "save checked".
        asked << (autoload ? QStringLiteral("save checked") : QStringLiteral("save unchecked"));
        return save;
    }

    Choice restore;
    Choice save;
    QStringList asked;
    QList<Notice> notices;
};
