/*
 * Answers the alarm viewer with Qt's modal dialogs, so a call returns once the user has closed the
 * dialog.
 */
#include "dialogalarmviewerprompter.h"

#include <QFileDialog>

QString DialogAlarmViewerPrompter::save_file_name(const QString &title, const QString &proposed, const QString &filter)
{
    return QFileDialog::getSaveFileName(nullptr, title, proposed, filter);
}

void DialogAlarmViewerPrompter::message(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}
