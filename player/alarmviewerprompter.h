#pragma once

#include <QMessageBox>
#include <QString>

// The questions and messages of the alarm image viewer. The viewer uses the
// standard dialogs unless another prompter is installed (tests answer here).
class AlarmViewerPrompter
{
public:
    virtual ~AlarmViewerPrompter() = default;

    // The chosen path, or empty when the user cancels. The dialog confirms
    // the replacement of an existing file itself.
    virtual QString save_file_name(const QString &title, const QString &proposed, const QString &filter) = 0;
    // A modal message with one OK button.
    virtual void message(QMessageBox::Icon icon, const QString &title, const QString &text) = 0;
};
