#pragma once

#include <QString>

class QDialog;

// The modal questions of the transcode tab. The default asks the user with
// message boxes and runs dialogs modally; tests install one that answers.
class TranscodePrompter
{
public:
    struct Question
    {
        QString title;
        QString text;
        QString yesText;
        QString noText;
    };

    virtual ~TranscodePrompter() = default;

    // True only when the user chose the yes button; Escape and closing the
    // box answer no.
    virtual bool confirm(const Question &question);
    // True when the dialog was accepted.
    virtual bool run(QDialog &dialog);

    // The installed prompter, or the default one when none is installed.
    static TranscodePrompter *current();
    // Installs prompter (not owned); nullptr brings the default back.
    static void install(TranscodePrompter *prompter);
};
