/*
 * Runs the folder dialog as a user would, with clicks on its real widgets, and checks the path it
 * gives back. Where the dialog is opened by a call that returns the chosen path, an open hook
 * receives it first and queues timers that act once its event loop runs. The hook and the media
 * roots are static state, so init and cleanup set and clear them around each case. g_select
 * carries the wanted path into the hook, and g_boxes carries the refusal texts out.
 */
#include "mediaroots.h"
#include "wzfolderdialog.h"
#include "wzfolderdialogcontroller.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The recordings root chooser: which names it accepts, the refusal box, the
// double click that takes a root, the media sidebar and its watch.
class TestWZFolderDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void acceptance_data();
    void acceptance();
    void cancelReturnsEmpty();
    void doubleClick_data();
    void doubleClick();
    void sidebarFollowsMedia();

private:
    QListView *fileList(WZFolderDialog &dialog);
    QModelIndex indexOf(QListView *view, const QString &name);

    QTemporaryDir m_dir;
    QString m_media;
};

namespace {
QString g_select;
QStringList g_boxes;

// Answers every refusal box, writing its title and text.
void answerBoxes()
{
    // The timer fires from the event loop, by which time the refusal box is on screen; at the
    // moment of this call it does not exist yet.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                g_boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            }
        }
    });
}

// Selects g_select in a dialog that is running, then presses its Open button;
// a refusal is answered, then the dialog is cancelled.
void pickAndOpen(WZFolderDialog *dialog)
{
    // The dialog is the timer's context, so the lambda is dropped if the dialog is destroyed
    // before it fires.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->selectFile(g_select);
        auto *box = dialog->findChild<QDialogButtonBox *>();
        // Queued before the click, since a box that runs its own loop inside click() would hold up
        // everything after it.
        answerBoxes();
        box->button(QDialogButtonBox::Open)->click();
        // An accepted dialog is already hidden and keeps its result; one that refused is still
        // open and would wait for ever without this.
        if (dialog->isVisible())
            dialog->reject();
    });
}
}

// QtTest calls this before each data row. m_dir is shared by them all, so folders made by earlier
// rows are still there, which mkpath accepts.
void TestWZFolderDialog::init()
{
    g_boxes.clear();
    QVERIFY(m_dir.isValid());
    m_media = m_dir.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(m_media));
    // Points the sidebar at a folder the test controls instead of the machine's real mount points.
    MediaRoots::setRoots({m_media});
}

void TestWZFolderDialog::cleanup()
{
    WZFolderDialog::setOpenHook(nullptr);
    MediaRoots::setRoots({});
}

void TestWZFolderDialog::acceptance_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("root") << "korvane_0a1b-2c3d-4e5f-6789" << true;
    QTest::newRow("upper case") << "KORVANE_0A1B-2C3D-4E5F-6789" << true;
    // The whole last name has to fit, with four groups of four after the prefix: a group less, a
    // tail or something in front is refused.
    QTest::newRow("three groups") << "korvane_0a1b-2c3d-4e5f" << false;
    QTest::newRow("trailing part") << "korvane_0a1b-2c3d-4e5f-6789-x" << false;
    QTest::newRow("prefixed") << "backup_korvane_0a1b-2c3d-4e5f-6789" << false;
    // The folder picked is what counts; lying inside a valid root does not make it one.
    QTest::newRow("a day inside a root") << "korvane_0a1b-2c3d-4e5f-6789/2024-01-05" << false;
    QTest::newRow("space, accent and hash") << "enregistrements été #2" << false;
}

void TestWZFolderDialog::acceptance()
{
    QFETCH(QString, folder);
    QFETCH(bool, accepted);
    const QString path = m_dir.filePath(folder);
    QVERIFY(QDir().mkpath(path));
    // Set before the dialog opens, because the hook gets nothing but the dialog.
    g_select = path;
    WZFolderDialog::setOpenHook(pickAndOpen);
    const QString chosen = WZFolderDialog::selectFolderFromDialog();
    if (accepted) {
        QCOMPARE(chosen, path);
        QCOMPARE(g_boxes, QStringList());
    } else {
        // The refusal leaves the dialog open, pickAndOpen then cancels it, and a cancelled dialog
        // gives an empty path.
        QCOMPARE(chosen, QString());
        QCOMPARE(g_boxes, QStringList{QStringLiteral(
                              "Dossier invalide|Seuls les dossiers d'exportation Korvane avec un identifiant valide "
                              "sont acceptés.\n\nExemple attendu : korvane_aaaa-bbbb-cccc-dddd")});
    }
}

void TestWZFolderDialog::cancelReturnsEmpty()
{
    WZFolderDialog::setOpenHook([](WZFolderDialog *dialog) {
        QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    WZFolderDialogController controller;
    QCOMPARE(controller.openFolderDialog(), QString());
    QVERIFY(controller.folderExists(m_dir.path()));
    QVERIFY(!controller.folderExists(m_dir.filePath(QStringLiteral("gone"))));
    // QDir reads an empty path as the current folder, which exists, so the empty string needs an
    // answer of its own.
    QVERIFY(!controller.folderExists(QString()));
}

QListView *TestWZFolderDialog::fileList(WZFolderDialog &dialog)
{
    // Looked up by object name because the sidebar of Qt's file dialog is a list view too.
    return dialog.findChild<QListView *>(QStringLiteral("listView"));
}

// Searches the rows under the view's current root by their shown text. The file model loads
// folders in the background, so an invalid index can also mean "not listed yet" and callers retry.
QModelIndex TestWZFolderDialog::indexOf(QListView *view, const QString &name)
{
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

void TestWZFolderDialog::doubleClick_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("takes");
    QTest::newRow("a root is taken") << "korvane_0a1b-2c3d-4e5f-6789" << true;
    QTest::newRow("another folder is entered") << "ordinaire" << false;
}

void TestWZFolderDialog::doubleClick()
{
    QFETCH(QString, folder);
    QFETCH(bool, takes);
    const QString parent = m_dir.filePath(QStringLiteral("clé"));
    QVERIFY(QDir().mkpath(parent + QLatin1Char('/') + folder));
    WZFolderDialog dialog;
    dialog.setDirectory(parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView *view = fileList(dialog);
    QVERIFY(view);
    QTRY_VERIFY(indexOf(view, folder).isValid());
    // Fetched again after the wait, as an index is good only until the model next changes.
    const QModelIndex index = indexOf(view, folder);
    // The row has to be inside the viewport, or the click position computed from it would miss.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (takes) {
        // Taking a root closes the dialog with that folder selected; any other folder becomes the
        // current directory and the dialog stays open.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedFiles().value(0), parent + QLatin1Char('/') + folder);
    } else {
        QTRY_COMPARE(QDir(dialog.directory()).absolutePath(), parent + QLatin1Char('/') + folder);
        QVERIFY(dialog.isVisible());
    }
}

void TestWZFolderDialog::sidebarFollowsMedia()
{
    QVERIFY(QDir(m_media).mkdir(QStringLiteral("USB A")));
    // A hidden folder, which must not show up in the sidebar.
    QVERIFY(QDir(m_media).mkdir(QStringLiteral(".cache")));
    WZFolderDialog dialog;
    const QUrl home = QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath()));
    const QUrl stick = QUrl::fromLocalFile(m_media + QStringLiteral("/USB A"));
    QCOMPARE(dialog.sidebarUrls(), (QList<QUrl>{home, stick}));
    // "Mounting": a folder appears under a watched root while the dialog is open.
    QVERIFY(QDir(m_media).mkdir(QStringLiteral("disque #2")));
    const QUrl disk = QUrl::fromLocalFile(m_media + QStringLiteral("/disque #2"));
    // The new folder goes before "USB A", so case is ignored in the sorting: by character code, U
    // would come before d. The home folder stays first. The watch reports through the event loop,
    // hence the retrying compare.
    QTRY_COMPARE(dialog.sidebarUrls(), (QList<QUrl>{home, disk, stick}));
    QVERIFY(QDir(m_media).rmdir(QStringLiteral("USB A")));
    QTRY_COMPARE(dialog.sidebarUrls(), (QList<QUrl>{home, disk}));
}

QTEST_MAIN(TestWZFolderDialog)
#include "tst_wzfolderdialog.moc"
