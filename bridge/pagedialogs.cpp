#include "pagedialogs.h"

#include "exportwithoptionsdialog.h"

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

    using Dialog = ExportWithOptionsDialog;
    auto to_dialog = [](const Packages &packages) {
        Dialog::DownloadList list;
        for (const Package &p : packages)
            list.append({QUrl(p.url), p.name, p.arch, p.sha256, p.os});
        return list;
    };
    Dialog dialog(question.parent);
    dialog.setOptionsEnabled(question.options_enabled);
    if (question.loader)
        dialog.setOptionsLoader([loader = question.loader, to_dialog] { return to_dialog(loader()); });
    if (question.probe)
        dialog.setFallbackProbe(
            [probe = question.probe, to_dialog](Dialog::CancelFlag cancelled) { return to_dialog(probe(cancelled)); });
    ExportAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    const Dialog::Result result = dialog.result();
    answer.accepted = true;
    answer.folder = result.directory;
    answer.texts = result.options;
    answer.add_packages = result.integrateOs;
    for (const Dialog::SelectedDownload &d : result.downloads)
        answer.packages.append({d.url.toString(), d.name, d.arch, d.sha256, d.os});
    return answer;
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
