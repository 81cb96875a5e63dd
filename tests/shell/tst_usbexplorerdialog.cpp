/*
 * Builds a small folder tree in a temporary directory, points the drive chooser at it and checks
 * which drives it lists, when it warns, and which files a selection yields. The root folder and
 * the warning handler are static settings of the dialog, so init sets both before a dialog is made
 * and cleanup resets them after each row. The tree must exist before the dialog is constructed,
 * because the tests read its drives, its first root and its warnings straight after construction.
 * Warnings are collected in a list instead of being shown, so nothing waits for a click.
 */
#include "usbexplorerdialog.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// The drive chooser over a folder tree made in a temporary folder, which
// stands for "/": media/<user>, run/media/<user> and mnt.
class TestUsbExplorerDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void drives_data();
    void drives();
    void noDrive_data();
    void noDrive();
    void selection_data();
    void selection();

private:
    void makeFile(const QString &relative);
    void makeDir(const QString &relative);
    // Turns a path relative to the temporary root into the absolute form the dialog reports.
    QString path(const QString &relative) const { return m_root->path() + QLatin1Char('/') + relative; }
    void select(UsbExplorerDialog &dialog, const QStringList &relatives);

    // Replaced in init for each row; assigning a new directory deletes the previous one with its
    // contents, so no row sees another's files.
    std::unique_ptr<QTemporaryDir> m_root;
    QStringList m_warnings;
};

void TestUsbExplorerDialog::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The per-user folders are looked up by this name, so the trees below use "op" whatever
    // account runs the test.
    qputenv("USER", "op");
    UsbExplorerDialog::set_filesystem_root(m_root->path());
    m_warnings.clear();
    // Title and text are joined with " / ", which lets a row state both in one expected string.
    UsbExplorerDialog::set_warning(
        [this](const QString &title, const QString &text) { m_warnings << title + QStringLiteral(" / ") + text; });
}

void TestUsbExplorerDialog::cleanup()
{
    UsbExplorerDialog::set_filesystem_root(QString());
    // The handler captures this test object, so it must not stay in the static setting once the
    // row is over.
    UsbExplorerDialog::set_warning({});
}

void TestUsbExplorerDialog::makeDir(const QString &relative)
{
    QVERIFY(QDir().mkpath(path(relative)));
}

void TestUsbExplorerDialog::makeFile(const QString &relative)
{
    // The parent folders are made first, because opening a file for writing does not create them.
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).absolutePath()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

void TestUsbExplorerDialog::drives_data()
{
    QTest::addColumn<bool>("removableOnly");
    QTest::addColumn<QStringList>("expected");
    // The order matters: drives under media come first, then run/media, then mnt, and the first
    // entry becomes the current root.
    QTest::newRow("removable only") << true << QStringList{"media/op/KEY", "run/media/op/DISK"};
    QTest::newRow("with /mnt") << false << QStringList{"media/op/KEY", "run/media/op/DISK", "mnt/data"};
}

void TestUsbExplorerDialog::drives()
{
    QFETCH(bool, removableOnly);
    QFETCH(QStringList, expected);
    makeDir("media/op/KEY");
    // Another user's folder and the plain file below are decoys: neither may turn up in the list.
    makeDir("media/other/THEIRS");
    makeDir("run/media/op/DISK");
    makeDir("mnt/data");
    makeFile("media/op/not-a-drive.txt");

    UsbExplorerDialog dialog({"mp4"}, removableOnly);
    QStringList found;
    for (const QString &drive : dialog.drives())
        found << QDir(m_root->path()).relativeFilePath(drive);
    QCOMPARE(found, expected);
    QCOMPARE(dialog.currentRoot(), path(expected.first()));
    QVERIFY(m_warnings.isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Explorateur de disques"));
}

void TestUsbExplorerDialog::noDrive_data()
{
    QTest::addColumn<bool>("removableOnly");
    QTest::addColumn<QString>("warning");
    // A drive does exist under mnt here, but this mode does not look there, so it still warns,
    // with the text about USB keys.
    QTest::newRow("removable only, only /mnt has one")
        << true << QStringLiteral("Aucun disque détecté / Aucune clé USB détectée.");
    QTest::newRow("nothing anywhere") << false << QStringLiteral("Aucun disque détecté / Aucun disque monté détecté.");
}

void TestUsbExplorerDialog::noDrive()
{
    QFETCH(bool, removableOnly);
    QFETCH(QString, warning);
    if (removableOnly)
        makeDir("mnt/data");
    // The user's media folder exists but is empty, so the folder alone must not count as a drive.
    makeDir("media/op");

    UsbExplorerDialog dialog({"mp4"}, removableOnly);
    // The warning has already been given by the constructor, before exec is called.
    QCOMPARE(m_warnings, QStringList{warning});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Nothing in this test would close the dialog, so exec has to return by itself; entering its
    // event loop would hang the run.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestUsbExplorerDialog::select(UsbExplorerDialog &dialog, const QStringList &relatives)
{
    QFileSystemModel *model = dialog.model();
    // The model reads folders in the background.
    QTRY_VERIFY(model->rowCount(model->index(dialog.currentRoot())) > 0);
    for (const QString &relative : relatives) {
        const QModelIndex index = model->index(path(relative));
        QVERIFY2(index.isValid(), qPrintable(relative));
        // Adds whole rows to the selection without clearing it, so several paths can be selected
        // one after the other.
        dialog.tree()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void TestUsbExplorerDialog::selection_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a file of the extension")
        << QStringList{"media/op/KEY/a.mp4"} << QStringList{"media/op/KEY/a.mp4"} << QString();
    // The selection is accepted without a warning and the path is kept, but the file list is
    // empty: the extension filter applies only to the files.
    QTest::newRow("a file of another extension")
        << QStringList{"media/op/KEY/notes.txt"} << QStringList{} << QString();
    // Of the four entries under "day", b.mp4 and deep/c.mp4 remain; b.txt has another extension
    // and link.mp4 is a symbolic link.
    QTest::newRow("a folder, walked, links left out")
        << QStringList{"media/op/KEY/day"} << QStringList{"media/op/KEY/day/deep/c.mp4", "media/op/KEY/day/b.mp4"}
        << QString();
    QTest::newRow("suffix matched exactly")
        << QStringList{"media/op/KEY/UPPER.MP4"} << QStringList{} << QString();
    QTest::newRow("nothing selected")
        << QStringList{} << QStringList{}
        << QStringLiteral("Aucune sélection / Veuillez sélectionner au moins un fichier ou dossier.");
    // As plain text, ".../KEY2/x.mp4" begins with ".../KEY", the current root. A prefix test
    // without the separator would take it for a file on that drive.
    QTest::newRow("a sibling drive sharing the name's start")
        << QStringList{"media/op/KEY2/x.mp4"} << QStringList{}
        << QStringLiteral("Sélection invalide / Tous les éléments doivent être sur le lecteur sélectionné.");
}

void TestUsbExplorerDialog::selection()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);
    makeFile("media/op/KEY/a.mp4");
    makeFile("media/op/KEY/notes.txt");
    makeFile("media/op/KEY/UPPER.MP4");
    makeFile("media/op/KEY/day/b.mp4");
    makeFile("media/op/KEY/day/b.txt");
    makeFile("media/op/KEY/day/deep/c.mp4");
    // The link has a matching extension and a valid target, so it can only be left out for being a
    // link.
    QVERIFY(QFile::link(path("media/op/KEY/a.mp4"), path("media/op/KEY/day/link.mp4")));
    makeFile("media/op/KEY2/x.mp4");

    UsbExplorerDialog dialog({"mp4"}, true);
    QCOMPARE(dialog.currentRoot(), path("media/op/KEY"));
    select(dialog, chosen);
    // Called directly in place of a button click. The dialog was never shown or executed, so its
    // outcome is read from result().
    dialog.onAcceptSelection();

    if (!warning.isEmpty()) {
        QCOMPARE(m_warnings, QStringList{warning});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.selectedPaths().isEmpty());
        return;
    }
    QVERIFY(m_warnings.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QStringList expectedPaths;
    for (const QString &c : chosen)
        expectedPaths << path(c);
    QCOMPARE(dialog.selectedPaths(), expectedPaths);
    QStringList found;
    for (const QString &f : dialog.selectedFiles())
        found << QDir(m_root->path()).relativeFilePath(f);
    // The order in which a folder is walked is not part of what is checked, so both lists are
    // sorted. The selected paths above are compared in order.
    found.sort();
    files.sort();
    QCOMPARE(found, files);
}

QTEST_MAIN(TestUsbExplorerDialog)
#include "tst_usbexplorerdialog.moc"
