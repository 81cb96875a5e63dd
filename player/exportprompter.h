#pragma once

#include <QString>

// The questions and messages of the player's export. The controller uses the
// standard dialogs unless another prompter is installed (tests answer here).
class ExportPrompter
{
public:
    virtual ~ExportPrompter() = default;
    // Yes/No with No as default; true for Yes.
    virtual bool ask_overwrite(const QString &title, const QString &text) = 0;
    // The chosen folder, or empty when the user cancels.
    virtual QString choose_directory(const QString &title, const QString &start) = 0;
    // Shows the text of an export error code.
    virtual void show_error(int code) = 0;
    // An export that could not be written, with the system's cause.
    virtual void show_write_error(int code, const QString &cause)
    {
        Q_UNUSED(cause);
        show_error(code);
    }
};
