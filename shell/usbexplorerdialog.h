#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

// A modal chooser of files and folders on the mounted removable drives: the
// drive list, the drive's file tree with multiple selection, and
// "Sélectionner", which checks that everything chosen lies on the drive and
// expands the choice into the files of the given extensions.
class UsbExplorerDialog : public QDialog
{
    Q_OBJECT
public:
    // extensions: suffixes such as "mp4" ("*.mp4" is read the same way).
    // removable_only: leave out /mnt.
    UsbExplorerDialog(const QStringList &extensions, bool removable_only, QWidget *parent = nullptr);

    QStringList drives() const { return m_drives; }
    QString currentRoot() const { return m_currentRoot; }
    QStringList selectedPaths() const { return m_selectedPaths; }
    QStringList selectedFiles() const { return m_selectedFiles; }
    QTreeView *tree() const { return m_tree; }
    QFileSystemModel *model() const { return m_model; }

    // Rejected at once when no drive was found.
    int exec() override;

    // Where the mount folders are looked for ("/" unless a test moves it).
    static void set_filesystem_root(const QString &root);
    // Who shows the warnings (title, text); none: a warning box over the dialog.
    using Warning = std::function<void(const QString &, const QString &)>;
    static void set_warning(Warning warning);

    // The mount folders of a user, in the order they are searched.
    static QStringList candidate_bases(const QString &user, bool removable_only);
    // The readable sub-folders of the bases that exist.
    static QStringList find_drives(const QStringList &bases);
    // Files of the chosen paths, in their order.
    static QStringList expand(const QStringList &paths, const QStringList &extensions);

public slots:
    void onDriveChanged(int index);
    void onAcceptSelection();

private:
    void warn(const QString &title, const QString &text);

    QFileSystemModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QComboBox *m_driveBox = nullptr;
    QPushButton *m_selectButton = nullptr;
    QStringList m_drives;
    QString m_currentRoot;
    QStringList m_selectedPaths;
    QStringList m_selectedFiles;
    QStringList m_extensions;
    bool m_removableOnly = false;
    bool m_noDrive = false;
};
