#include "pagedialogs.h"

#include "logger.h"

#include <QFileDialog>

namespace {
PageDialogs::ExportPrompter &export_prompter()
{
    static PageDialogs::ExportPrompter prompter;
    return prompter;
}
PageDialogs::SavePrompter &save_prompter()
{
    static PageDialogs::SavePrompter prompter;
    return prompter;
}
PageDialogs::FolderPrompter &folder_prompter()
{
    static PageDialogs::FolderPrompter prompter;
    return prompter;
}
}

void PageDialogs::set_export_prompter(ExportPrompter prompter)
{
    export_prompter() = std::move(prompter);
}

PageDialogs::ExportAnswer PageDialogs::ask_export(const ExportQuestion &question)
{
    if (export_prompter())
        return export_prompter()(question);
    logText("[WARN] JSInterface :: export dialog :: not available");
    return {};
}

void PageDialogs::set_save_prompter(SavePrompter prompter)
{
    save_prompter() = std::move(prompter);
}

QString PageDialogs::ask_save_file(QWidget *parent, const QString &title, const QString &path)
{
    if (save_prompter())
        return save_prompter()(parent, title, path);
    return QFileDialog::getSaveFileName(parent, title, path);
}

void PageDialogs::set_folder_prompter(FolderPrompter prompter)
{
    folder_prompter() = std::move(prompter);
}

QString PageDialogs::ask_folder(QWidget *parent, const QString &title, const QString &folder)
{
    if (folder_prompter())
        return folder_prompter()(parent, title, folder);
    QFileDialog dialog(parent, title, folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList selected = dialog.selectedFiles();
    return selected.isEmpty() ? QString() : selected.first();
}
