/*
 * Shows a message box with an OK button and returns once it closes.
 */
#include "messageboxplayerprompter.h"

void MessageBoxPlayerPrompter::message(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}
