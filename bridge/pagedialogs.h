#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

// The modal dialogs of the bridge's download and export messages, each behind
// a prompter that the program replaces only in tests.
class PageDialogs
{
public:
    // One offered or chosen player package.
    struct Package
    {
        QString url;
        QString name;
        QString arch;
        QString sha256;
        QString os;
    };
    using Packages = QList<Package>;
    // The package list, run on the global thread pool by the dialog.
    using PackageLoader = std::function<Packages()>;
    // Run when the loader gave nothing; the flag is set once the dialog closes.
    using CancelFlag = std::shared_ptr<const std::atomic_bool>;
    using PackageProbe = std::function<Packages(CancelFlag)>;

    struct ExportQuestion
    {
        QWidget *parent = nullptr;
        bool options_enabled = true;
        PackageLoader loader;
        PackageProbe probe;
    };
    struct ExportAnswer
    {
        bool accepted = false;
        QString folder;
        QStringList texts;
        Packages packages;
        bool add_packages = false;
    };
    using ExportPrompter = std::function<ExportAnswer(const ExportQuestion &)>;
    // The export options dialog: a folder and, when enabled, player packages.
    static void set_export_prompter(ExportPrompter prompter);
    static ExportAnswer ask_export(const ExportQuestion &question);

    // A file to save: the path, empty when cancelled.
    using SavePrompter = std::function<QString(QWidget *parent, const QString &title, const QString &path)>;
    static void set_save_prompter(SavePrompter prompter);
    static QString ask_save_file(QWidget *parent, const QString &title, const QString &path);

    // A folder (directory mode, files shown): the first selection, empty when cancelled.
    using FolderPrompter = std::function<QString(QWidget *parent, const QString &title, const QString &folder)>;
    static void set_folder_prompter(FolderPrompter prompter);
    static QString ask_folder(QWidget *parent, const QString &title, const QString &folder);
};
