/*
 * Answers and records what the transcode tab asks: constructing an object installs it as the
 * prompter and destroying it installs null, so lifetimes must not overlap, and a dialog goes to
 * on_dialog, when set, before the preset answer is returned.
 */
#pragma once

#include "transcodeprompter.h"

#include <QDialog>
#include <functional>

// Answers the transcode tab's questions for the user and records them.
class TestTranscodePrompter : public TranscodePrompter
{
public:
    TestTranscodePrompter() { TranscodePrompter::install(this); }
    ~TestTranscodePrompter() override { TranscodePrompter::install(nullptr); }

    bool confirm(const Question &question) override
    {
        questions.append(question);
        return answer_yes;
    }

    bool run(QDialog &dialog) override
    {
        ++dialogs;
        if (on_dialog)
            on_dialog(dialog);
        return accept_dialog;
    }

    bool answer_yes = true;
    bool accept_dialog = true;
    int dialogs = 0;
    QList<Question> questions;
    std::function<void(QDialog &)> on_dialog;
};
