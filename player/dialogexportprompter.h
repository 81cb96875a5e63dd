/*
 * Implements the export's prompter with standard dialogs and keeps one error presenter for both
 * error methods.
 */
#pragma once

#include "exportprompter.h"

class export_error;

// The standard dialogs behind the export's questions, without parent window.
class DialogExportPrompter : public ExportPrompter
{
public:
    DialogExportPrompter();
    ~DialogExportPrompter() override;
    bool ask_overwrite(const QString &title, const QString &text) override;
    QString choose_directory(const QString &title, const QString &start) override;
    void show_error(int code) override;
    void show_write_error(int code, const QString &cause) override;

private:
    // Null until the first error; it has no parent, so the destructor releases it.
    export_error *presenter = nullptr;
};
