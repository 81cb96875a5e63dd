// The export options dialog: start folder, media sidebar, acceptance gate,
// fitting of the options area, geometry and the result record.
#include "exportdialogprobe.h"
#include "exportwithoptionsdialog.h"
#include "homesidebardelegate.h"

#include <QListView>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using Dialog = ExportWithOptionsDialog;

// Every test builds its own dialog on the stack and works its widgets through ExportDialogProbe.
// The application settings, the mount roots and the warning presenter are not tied to one dialog,
// so init() and cleanup() put them back around each test and each data row.
class tst_ExportOptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startFolder_data();
    void startFolder();
    void mediaSidebar();
    void homeRow_data();
    void homeRow();
    void acceptanceWaitsForList();
    void archiveDownload();
    void fittedHeight_data();
    void fittedHeight();
    void fittingOnDialog();
    void geometryRestored_data();
    void geometryRestored();
    void result_data();
    void result();

private:
    // Base for a root named "none", which no test creates, so a dialog finds no media unless the
    // test sets roots of its own.
    QTemporaryDir m_roots;
};

void tst_ExportOptionsDialog::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, so none of them runs with an
    // unusable temporary path.
    QVERIFY(m_roots.isValid());
}

void tst_ExportOptionsDialog::init()
{
    // Never the real mount folders.
    Dialog::setMountRoots({m_roots.filePath("none")});
    // Accepting a dialog stores "export/lastDir" and closing one stores its size. Without the
    // clear, one test would open on the folder or the geometry left by the one before.
    QSettings().clear();
}

void tst_ExportOptionsDialog::cleanup()
{
    // These setters are static, so their values outlive the dialogs. Qt Test calls cleanup() after
    // a failed test as well, which keeps a failure from passing its roots on to the next test.
    Dialog::setMountRoots({});
    Dialog::setWarningPresenter(nullptr);
}

void tst_ExportOptionsDialog::startFolder_data()
{
    // A stored folder that has gone leads to the home folder even when the download folder exists.
    // The download folder is tried only when nothing was stored.
    QTest::addColumn<QString>("lastDir"); // "existing", "deleted" or "unset"
    QTest::addColumn<bool>("downloads");  // the download folder exists
    QTest::addColumn<QString>("start");   // "last", "downloads" or "home"
    QTest::newRow("last folder") << "existing" << true << "last";
    QTest::newRow("last folder deleted: home, not downloads") << "deleted" << true << "home";
    QTest::newRow("unset: downloads") << "unset" << true << "downloads";
    QTest::newRow("unset, no downloads: home") << "unset" << false << "home";
}

void tst_ExportOptionsDialog::startFolder()
{
    QFETCH(QString, lastDir);
    QFETCH(bool, downloads);
    QFETCH(QString, start);
    const QString downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // This stands before the folder is created or wiped: a download location outside the home path
    // ends the row here, with nothing touched.
    QVERIFY(downloadDir.startsWith(QDir::homePath()));
    if (downloads)
        QVERIFY(QDir().mkpath(downloadDir));
    else
        QDir(downloadDir).removeRecursively();
    QTemporaryDir last;
    const QString lastPath = QDir::cleanPath(last.path());
    // The "deleted" row stores the path too and removes the folder afterwards, so the dialog reads
    // a setting that points nowhere. "unset" leaves the key out altogether.
    if (lastDir != QLatin1String("unset"))
        QSettings().setValue("export/lastDir", lastPath);
    if (lastDir == QLatin1String("deleted"))
        last.remove();

    // Built only now because the start folder is settled during construction: the chooser is read
    // below without show() or a turn of the event loop.
    Dialog dialog;
    ExportDialogProbe probe{dialog};
    const QString expected = start == QLatin1String("last")        ? lastPath
                             : start == QLatin1String("downloads") ? downloadDir
                                                                   : QDir::homePath();
    // Both sides are cleaned so that a trailing slash or a doubled separator does not count as
    // another folder.
    QCOMPARE(QDir::cleanPath(probe.chooser()->directory().absolutePath()), QDir::cleanPath(expected));
    QDir(downloadDir).removeRecursively();
}

void tst_ExportOptionsDialog::mediaSidebar()
{
    QTemporaryDir roots;
    const QString user = roots.filePath("run/user");
    const QString media = roots.filePath("media");
    const QString mnt = roots.filePath("mnt");
    // "/.hidden" is created as a folder that must stay out of the sidebar; it is missing from the
    // expected list below.
    for (const QString &dir : {user + "/KEY", media + "/DISK", mnt + "/.hidden", mnt + "/Backup"})
        QVERIFY(QDir().mkpath(dir));
    // The same folder under two roots is listed once; a root that does not exist is skipped.
    Dialog::setMountRoots({user, roots.filePath("gone"), media, media + "/", mnt});

    Dialog dialog;
    ExportDialogProbe probe{dialog};
    const auto url = [](const QString &path) { return QUrl::fromLocalFile(QDir::cleanPath(path)); };
    // The order is part of the check: home first, then the media root by root in the order given
    // to setMountRoots().
    const QList<QUrl> initial{url(QDir::homePath()), url(user + "/KEY"), url(media + "/DISK"), url(mnt + "/Backup")};
    QCOMPARE(probe.chooser()->sidebarUrls(), initial);

    // The sidebar wears the home and folder icons.
    QListView *sidebar = nullptr;
    // The chooser may hold several list views, so the sidebar is recognised by its delegate and
    // not by its position among the children.
    for (QListView *view : probe.chooser()->findChildren<QListView *>()) {
        if (dynamic_cast<HomeSidebarDelegate *>(view->itemDelegate()))
            sidebar = view;
    }
    QVERIFY(sidebar);
    QCOMPARE(sidebar->iconSize(), QSize(18, 18));
    QVERIFY(sidebar->uniformItemSizes());

    // A medium plugged in and one removed while the dialog is open.
    QVERIFY(QDir().mkpath(user + "/USB"));
    // The dialog has to notice the new folder by itself, so the test polls while the event loop
    // runs instead of comparing at once.
    QTRY_VERIFY(probe.chooser()->sidebarUrls().contains(url(user + "/USB")));
    QVERIFY(QDir(media + "/DISK").removeRecursively());
    QTRY_VERIFY(!probe.chooser()->sidebarUrls().contains(url(media + "/DISK")));
    // USB stands beside KEY under its own root and ahead of the mnt entry. A medium found later is
    // thus put in its place, not added at the end.
    QCOMPARE(probe.chooser()->sidebarUrls(), QList<QUrl>({url(QDir::homePath()), url(user + "/KEY"),
                                                           url(user + "/USB"), url(mnt + "/Backup")}));
}

void tst_ExportOptionsDialog::homeRow_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("isHome");
    QTest::newRow("same") << "/home/op" << "/home/op" << true;
    QTest::newRow("case ignored") << "/HOME/Op" << "/home/op" << true;
    // "/home/op/../op/" becomes "/home/op" once the parent step and the trailing slash are
    // resolved.
    QTest::newRow("cleaned") << "/home/op/../op/" << "/home/op" << true;
    QTest::newRow("other") << "/media/op" << "/home/op" << false;
    QTest::newRow("none") << "" << "/home/op" << false;
}

void tst_ExportOptionsDialog::homeRow()
{
    QFETCH(QString, folder);
    QFETCH(QString, home);
    QFETCH(bool, isHome);
    QCOMPARE(HomeSidebarDelegate::isFolder(folder, home), isHome);
}

void tst_ExportOptionsDialog::acceptanceWaitsForList()
{
    // The loader holds its own share of the semaphore, so the semaphore stays valid for a loader
    // that is still waiting when a failed check has already left this function.
    auto gate = std::make_shared<QSemaphore>();
    Dialog dialog;
    dialog.setOptionsLoader([gate] {
        // The semaphore starts at zero, so the loader blocks here until release(). It has to run
        // outside the GUI thread: blocking that one would also stop the event loop that the checks
        // below rely on.
        gate->acquire();
        return Dialog::DownloadList{package("viewer_1.0.0_linux.zip", "linux_x86_64")};
    });
    ExportDialogProbe probe{dialog};
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTRY_COMPARE(probe.status()->text(), QStringLiteral("Logiciel d'exploitation : récupération de la liste…"));
    QVERIFY(!probe.acceptButton()->isEnabled());

    // Accepting the chooser now only shows it again.
    probe.acceptChooser();
    QVERIFY(probe.chooser()->isVisible());
    // QDialog::finished has not fired, so the attempt was turned down and the dialog is still
    // open, waiting for its list.
    QCOMPARE(finished.count(), 0);
    QVERIFY(!probe.acceptButton()->isEnabled());

    gate->release();
    QTRY_VERIFY(probe.acceptButton()->isEnabled());
    QVERIFY(probe.status()->isHidden());
    QVERIFY(probe.integration()->isChecked());
    // The same call that was refused above now ends the dialog; the arrival of the list is what
    // made the difference.
    probe.acceptChooser();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(dialog.result().directory, QDir::cleanPath(probe.chooser()->directory().absolutePath()));
    // The accepted folder is stored under the key from which the next dialog takes its start
    // folder.
    QCOMPARE(QSettings().value("export/lastDir").toString(), dialog.result().directory);
}

void tst_ExportOptionsDialog::archiveDownload()
{
    // Atomic because a loader may run on another thread. It is declared before the dialog, so it
    // is destroyed after it and the captured reference stays valid for the dialog's whole life.
    std::atomic_int loads{0};
    Dialog dialog;
    dialog.setOptionsEnabled(false);
    dialog.setOptionsLoader([&loads] {
        ++loads;
        return Dialog::DownloadList{package("viewer_1.0.0_linux.zip")};
    });
    ExportDialogProbe probe{dialog};
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // Checked straight after show(), with no polling: with the options off there is no list to
    // wait for.
    QVERIFY(probe.acceptButton()->isEnabled());
    // Leaves the event loop time to start a load by mistake; without the pause the zero count
    // below would prove little.
    QTest::qWait(50);
    QVERIFY(!probe.integration()->isVisible());
    QVERIFY(!probe.optionsButton()->isVisible());
    QVERIFY(!probe.status()->isVisible());
    QVERIFY(!probe.retry()->isVisible());
    probe.acceptChooser();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(loads.load(), 0);
    QVERIFY(!dialog.result().integrateOs);
    QVERIFY(dialog.result().downloads.isEmpty());
}

void tst_ExportOptionsDialog::fittedHeight_data()
{
    QTest::addColumn<int>("dialogHeight");
    QTest::addColumn<int>("listHeight");
    QTest::addColumn<int>("height");
    // The expected heights fit 45 % of the dialog height, with a floor of 140 and the list's own
    // height as the upper limit. Here 520 * 0.45 = 234, and 1000 * 0.45 = 450 in the next row.
    QTest::newRow("minimum dialog") << 520 << 2000 << 234;
    QTest::newRow("tall dialog") << 1000 << 2000 << 450;
    // 300 * 0.45 = 135 falls under the floor, so the result is 140.
    QTest::newRow("limit below 140") << 300 << 2000 << 140;
    // 311 * 0.45 = 139.95 is still under the floor, while 312 * 0.45 = 140.4 would be the first
    // whole height above it.
    QTest::newRow("just below 312") << 311 << 2000 << 140;
    // A list of 90 gets 90: the floor does not stretch a list shorter than itself.
    QTest::newRow("short list") << 1000 << 90 << 90;
}

void tst_ExportOptionsDialog::fittedHeight()
{
    QFETCH(int, dialogHeight);
    QFETCH(int, listHeight);
    QFETCH(int, height);
    QCOMPARE(Dialog::fittedOptionsHeight(dialogHeight, listHeight), height);
}

void tst_ExportOptionsDialog::fittingOnDialog()
{
    // Forty packages are meant to make the list taller than 450. A shorter one would set the
    // height itself and hide the share taken from the dialog.
    Dialog::DownloadList many;
    for (int i = 0; i < 40; ++i)
        many << package(QStringLiteral("viewer_1.0.%1_linux.zip").arg(i), "linux_x86_64");
    Dialog dialog;
    dialog.setOptionsLoader([many] { return many; });
    ExportDialogProbe probe{dialog};
    dialog.resize(800, 520);
    dialog.show();
    // The options button becomes usable only once the list has arrived, so the click has to wait
    // for it.
    QTRY_VERIFY(probe.optionsButton()->isEnabled());
    probe.optionsButton()->click();
    // The same pairs as in fittedHeight_data, 520 to 234 and 1000 to 450, now measured on the laid
    // out widget. The second one comes from a resize with the options already open.
    QTRY_COMPARE(probe.scroll()->height(), 234);
    dialog.resize(800, 1000);
    QTRY_COMPARE(probe.scroll()->height(), 450);
}

void tst_ExportOptionsDialog::geometryRestored_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void tst_ExportOptionsDialog::geometryRestored()
{
    QFETCH(bool, accepted);
    {
        // The inner block destroys the first dialog before the second is built, so the size can
        // only travel through the settings.
        Dialog dialog;
        // With the options off the dialog can be accepted at once, without a loader.
        dialog.setOptionsEnabled(false);
        dialog.show();
        dialog.resize(930, 710);
        // A resize of a shown window may take effect later. Closing before it has would store
        // another size than the one expected below.
        QTRY_COMPARE(dialog.size(), QSize(930, 710));
        if (accepted)
            ExportDialogProbe{dialog}.acceptChooser();
        else
            dialog.reject();
        QVERIFY(!dialog.isVisible());
    }
    Dialog again;
    again.show();
    // Both rows expect the same size: cancelling keeps the geometry just as accepting does.
    QTRY_COMPARE(again.size(), QSize(930, 710));
}

void tst_ExportOptionsDialog::result_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("change"); // "", "off", "add windows"
    QTest::addColumn<bool>("integrateOs");
    QTest::addColumn<QStringList>("downloads");
    // Version "4.1.0-22LTS" has to pick the 22LTS package and leave the 20LTS one, which has the
    // same version number and platform and is offered first.
    const QStringList lts22{"viewer_4.1.0_22LTS_linux.zip"};
    QTest::newRow("never opened: the preselected package")
        << "4.1.0-22LTS" << "" << true << lts22;
    QTest::newRow("integration switched off") << "4.1.0-22LTS" << "off" << false << QStringList{};
    // The expected names follow the order of the offer, not of the choice: winsetup is ticked last
    // but is offered before the 22LTS package.
    QTest::newRow("a package added by hand")
        << "4.1.0-22LTS" << "add windows" << true
        << QStringList{"viewer_4.1.0_winsetup.zip", "viewer_4.1.0_22LTS_linux.zip"};
}

void tst_ExportOptionsDialog::result()
{
    QFETCH(QString, version);
    QFETCH(QString, change);
    QFETCH(bool, integrateOs);
    QFETCH(QStringList, downloads);
    const Dialog::DownloadList offered{package("viewer_4.1.0_20LTS_linux.zip", "linux_x86_64"),
                                       package("viewer_4.1.0_winsetup.zip", "Windows_x64"),
                                       package("viewer_4.1.0_22LTS_linux.zip", "linux_x86_64")};
    Dialog dialog;
    dialog.setClientVersion(version);
    dialog.setOptionsLoader([offered] { return offered; });
    ExportDialogProbe probe{dialog};
    dialog.show();
    QTRY_VERIFY(probe.acceptButton()->isEnabled());
    // click() toggles, so this switches off only because the integration box is checked once the
    // list is there. The downloads must then be empty although a package was preselected.
    if (change == QLatin1String("off"))
        probe.integration()->click();
    if (change == QLatin1String("add windows")) {
        // The box is found by its "name" property, which holds the package name, so the test does
        // not depend on the label's wording or the box's position.
        for (QCheckBox *box : probe.boxes()) {
            if (box->property("name").toString().contains(QLatin1String("winsetup")))
                box->click();
        }
    }
    probe.acceptChooser();
    QCOMPARE(dialog.result().integrateOs, integrateOs);
    QStringList names;
    for (const Dialog::SelectedDownload &chosen : dialog.result().downloads) {
        names << chosen.name;
        // Each package keeps what the download checks it against.
        QCOMPARE(chosen.sha256, QStringLiteral("sha-") + chosen.name);
        QCOMPARE(chosen.url, QUrl(QStringLiteral("http://127.0.0.1/packages/") + chosen.name));
    }
    QCOMPARE(names, downloads);
    QVERIFY(dialog.result().options.isEmpty());
}

QTEST_MAIN(tst_ExportOptionsDialog)
#include "tst_export_options_dialog.moc"
