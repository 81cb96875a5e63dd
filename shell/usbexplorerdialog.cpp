/*
 * Lists the readable folders under a user's mount folders as drives, shows the chosen one in a
 * tree and turns the selection into a list of files. The constructor searches for drives once and
 * fills the combo box in the same order, so a combo index is also an index into the drive list.
 * Accepting goes through a check of every selected path before the results are stored and the
 * dialog closes. The search root and the warning handler are shared by all dialogs of the process,
 * so they must be set before a dialog is constructed to affect its search.
 */
#include "usbexplorerdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

namespace {
// Returned by reference, so set_filesystem_root assigns straight into the one shared value.
QString &filesystemRoot()
{
    static QString root = QStringLiteral("/");
    return root;
}

UsbExplorerDialog::Warning &installedWarning()
{
    static UsbExplorerDialog::Warning warning;
    return warning;
}

// The USER variable wins; without it the password entry of the real user id is asked. The result
// is empty if that has no name either.
QString userName()
{
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    const struct passwd *entry = getpwuid(getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// "mp4", ".mp4" and "*.mp4" all name the suffix mp4.
QString suffixOf(const QString &extension)
{
    QString suffix = extension;
    if (suffix.startsWith(QLatin1String("*.")))
        suffix.remove(0, 2);
    else if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}
} // namespace

UsbExplorerDialog::UsbExplorerDialog(const QStringList &extensions, bool removable_only, QWidget *parent)
    : QDialog(parent), m_extensions(extensions), m_removableOnly(removable_only)
{
    setWindowTitle(QStringLiteral("Explorateur de disques"));
    resize(600, 400);

    m_drives = find_drives(candidate_bases(userName(), removable_only));

    m_driveBox = new QComboBox(this);
    m_driveBox->addItems(m_drives);
    // Connected after addItems on purpose: filling an empty combo box makes item 0 current and
    // emits the signal, and onDriveChanged would then use m_model and m_tree before they exist.
    // The first drive is therefore loaded by hand at the end.
    connect(m_driveBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &UsbExplorerDialog::onDriveChanged);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Hides size, type and modification date; only the name column stays visible.
    for (int column = 1; column <= 3; ++column)
        m_tree->setColumnHidden(column, true);
    QPalette palette = m_tree->palette();
    // Set for all three groups, so the selection keeps its colours when the window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, QColor(QStringLiteral("#0078D7")));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    m_tree->setPalette(palette);
    m_tree->setStyleSheet(QStringLiteral("\n    QTreeView::item:selected {\n        background-color: #0078D7;\n"
                                         "        color: white;\n    }\n    QTreeView::item:hover {\n"
                                         "        background-color: #CCE4F7;\n    }\n"));

    auto *buttons = new QDialogButtonBox(Qt::Horizontal, this);
    m_selectButton = new QPushButton(QStringLiteral("Sélectionner"), this);
    buttons->addButton(m_selectButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The box's accepted signal is left unconnected: the click runs the checks, and only
    // onAcceptSelection calls accept().
    connect(m_selectButton, &QPushButton::clicked, this, &UsbExplorerDialog::onAcceptSelection);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_driveBox);
    layout->addWidget(m_tree);
    layout->addWidget(buttons);

    if (m_drives.isEmpty()) {
        // The reject() below runs before the dialog is executed and would not stop a later exec(),
        // so this flag makes exec() return at once.
        m_noDrive = true;
        warn(QStringLiteral("Aucun disque détecté"),
             removable_only ? QStringLiteral("Aucune clé USB détectée.") : QStringLiteral("Aucun disque monté détecté."));
        reject();
        return;
    }
    onDriveChanged(0);
}

int UsbExplorerDialog::exec()
{
    if (m_noDrive)
        return QDialog::Rejected;
    return QDialog::exec();
}

void UsbExplorerDialog::set_filesystem_root(const QString &root)
{
    filesystemRoot() = root.isEmpty() ? QStringLiteral("/") : root;
}

void UsbExplorerDialog::set_warning(Warning warning)
{
    installedWarning() = std::move(warning);
}

void UsbExplorerDialog::warn(const QString &title, const QString &text)
{
    if (installedWarning())
        installedWarning()(title, text);
    else
        QMessageBox::warning(this, title, text);
}

QStringList UsbExplorerDialog::candidate_bases(const QString &user, bool removable_only)
{
    const QString root = QDir::cleanPath(filesystemRoot());
    // The root "/" becomes an empty prefix, giving "/media/ann" rather than "//media/ann". A root
    // of "/tmp/t/" is first cleaned to "/tmp/t" and gives "/tmp/t/media/ann".
    const QString prefix = root == QLatin1String("/") ? QString() : root;
    QStringList bases{prefix + QStringLiteral("/media/") + user, prefix + QStringLiteral("/run/media/") + user};
    if (!removable_only)
        bases << prefix + QStringLiteral("/mnt");
    return bases;
}

QStringList UsbExplorerDialog::find_drives(const QStringList &bases)
{
    QStringList drives;
    for (const QString &base : bases) {
        const QDir dir(base);
        if (!dir.exists())
            continue;
        const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            // Being a readable folder is enough to be listed; the system's mount table is not
            // consulted.
            if (entry.isDir() && entry.isReadable())
                drives << entry.absoluteFilePath();
        }
    }
    return drives;
}

QStringList UsbExplorerDialog::expand(const QStringList &paths, const QStringList &extensions)
{
    QStringList suffixes;
    QStringList patterns;
    for (const QString &extension : extensions) {
        suffixes << suffixOf(extension);
        patterns << QStringLiteral("*.") + suffixOf(extension);
    }
    QStringList files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            // The comparison is case-sensitive and uses the part after the last dot: "a.tar.gz"
            // matches "gz", not "tar.gz".
            if (suffixes.contains(info.suffix()))
                files << info.absoluteFilePath();
        } else if (info.isDir()) {
            // Searches sub-folders at every depth; symbolic links to files are left out and linked
            // folders are not entered.
            QDirIterator it(path, patterns, QDir::Files | QDir::NoSymLinks | QDir::CaseSensitive,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
    }
    return files;
}

void UsbExplorerDialog::onDriveChanged(int index)
{
    // A combo box reports -1 when it has no current item.
    if (index < 0 || index >= m_drives.size())
        return;
    m_currentRoot = m_drives.at(index);
    // The model must load the folder first; the view is then confined to it, so its parents can't
    // be browsed.
    m_model->setRootPath(m_currentRoot);
    m_tree->setRootIndex(m_model->index(m_currentRoot));
}

void UsbExplorerDialog::onAcceptSelection()
{
    const QString root = QDir::cleanPath(QFileInfo(m_currentRoot).absoluteFilePath());
    QStringList chosen;
    QSet<QString> seen;
    const QModelIndexList indexes = m_tree->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // A selected row yields one index per column, hidden ones included. Without this test each
        // path would come up four times.
        if (index.column() != 0)
            continue;
        const QString path = QDir::cleanPath(m_model->filePath(index));
        // On the drive: the root itself or below it, not a sibling that
        // merely shares its name's beginning.
        if (path != root && !path.startsWith(root + QLatin1Char('/'))) {
            // One stray path refuses the whole selection; the dialog stays open and the stored
            // results are untouched.
            warn(QStringLiteral("Sélection invalide"),
                 QStringLiteral("Tous les éléments doivent être sur le lecteur sélectionné."));
            return;
        }
        if (!seen.contains(path)) {
            seen.insert(path);
            chosen << path;
        }
    }
    if (chosen.isEmpty()) {
        warn(QStringLiteral("Aucune sélection"), QStringLiteral("Veuillez sélectionner au moins un fichier ou dossier."));
        return;
    }
    m_selectedPaths = chosen;
    // Results are stored before accept() ends the dialog, so the caller can read them once exec()
    // returns. The file list may be empty although paths were chosen, when no file has a wanted
    // extension.
    m_selectedFiles = expand(chosen, m_extensions);
    accept();
}
