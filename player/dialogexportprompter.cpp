/*
 * Puts the export's questions to the user through Qt's blocking dialogs, and its errors through
 * one presenter that is created at the first error and then reused.
 */
#include "dialogexportprompter.h"

#include "export_error.h"

#include <QFileDialog>
#include <QMessageBox>

DialogExportPrompter::DialogExportPrompter() = default;

DialogExportPrompter::~DialogExportPrompter()
{
    // The release is left to the event loop, so a presenter still handling an event is not
    // destroyed under it.
    if (presenter)
        presenter->deleteLater();
}

bool DialogExportPrompter::ask_overwrite(const QString &title, const QString &text)
{
    // No is the default button, so pressing Enter keeps the existing file.
    return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString DialogExportPrompter::choose_directory(const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(nullptr, title, start, QFileDialog::ShowDirsOnly);
}

void DialogExportPrompter::show_error(int code)
{
    if (!presenter)
        presenter = new export_error(nullptr);
    presenter->error_parse(code);
}

void DialogExportPrompter::show_write_error(int, const QString &cause)
{
    if (!presenter)
        presenter = new export_error(nullptr);
    presenter->show_message(export_error::write_error_text(cause));
}
