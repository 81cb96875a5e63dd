// Pictures of the Downloads dialog, the export options dialog and the download window, saved
// under the build folder ("screenshots/") for a person to look at.
#include "../support/logcapture.h"
#include "download_presentation.h"
#include "downloadencodeitem_presentation.h"
#include "downloaditem.h"
#include "downloaditem_presentation.h"
#include "downloadmanager.h"
#include "downloadmultiitems_presentation.h"
#include "exportdialogprobe.h"
#include "exportwithoptionsdialog.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "raw_download.h"
#include "raw_download_presentation.h"
#include "simrawdownloads.h"
#include "simfiles.h"
#include "ui_downloaditem.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QtTest>

// Each test starts its own simulator or feeds the dialog fixed data, drives the window into a
// known state and passes it to save(). Waits are tied to conditions such as a byte count or a list
// size, so the pictures show the same states on slow and fast machines. Several hooks are static
// and outlive the window they were set for, so the test that sets one also puts it back.
class tst_DownloadScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void downloadsDialog();
    void exportOptionsDialog();
    void downloadWindow();
    void rawDownloadWindow();

private:
    void save(QWidget &widget, const QString &name);
    // The picture folder. initTestCase() sets it, and save() builds its paths from it.
    QDir m_out;
};

void tst_DownloadScreenshots::initTestCase()
{
    m_out = QDir(QStringLiteral(LUMORA_TEST_BINARY_DIR));
    // mkpath() also succeeds if the folder exists, so repeated runs write to the same place and
    // reuse the same file names.
    QVERIFY(m_out.mkpath(QStringLiteral("screenshots")));
    QVERIFY(m_out.cd(QStringLiteral("screenshots")));
}

// The checks in here return from save() only. A failure is recorded, but the calling test goes on
// with its next line.
void tst_DownloadScreenshots::save(QWidget &widget, const QString &name)
{
    // Runs the event loop for a moment, so that pending layout and paint work is done before the
    // grab.
    QTest::qWait(200);
    // grab() renders the widget itself, so other windows on the screen do not get into the
    // picture.
    const QPixmap picture = widget.grab();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(m_out.filePath(name)));
    qInfo("screenshot: %s", qPrintable(m_out.filePath(name)));
}

void tst_DownloadScreenshots::downloadsDialog()
{
    // A failure shows what the rows logged.
    LogCapture log;
    KorvaneSim::Options options;
    // The addresses here all come from httpUrl(), so no HTTPS side is needed.
    options.https = false;
    options.ownThread = true;
    KorvaneSim sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimFiles files(sim);
    QTemporaryDir folder;
    DownloadManager manager;
    // Each on a connection of its own.
    const auto address = [&](const QString &name, const QString &query) {
        QNetworkRequest request(QUrl(sim.httpUrl(SimFiles::plainPath(name)).toString() + query));
        // Without this header QNetworkAccessManager may reuse a connection to the same host for
        // the next file.
        request.setRawHeader("Connection", "close");
        return request;
    };
    manager.download((address("rapport.pdf", "?size=70000")), folder.filePath("rapport.pdf"), true);
    // Cut after 300000 of 900000 bytes, which gives the dialog its failed row.
    manager.download((address("archive.zip", "?size=900000&close=300000")),
                     folder.filePath("archive.zip"), true);
    // The first two rows are settled before the third is started. Rows are addressed by position:
    // 0 succeeded, 1 failed, 2 running.
    QTRY_VERIFY_WITH_TIMEOUT(manager.items().at(0)->succeeded(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(manager.items().at(1)->isFinished(), 10000);
    // Stalls after 300000 of 4000000 bytes, so the row stays in progress at 7.5 percent for as
    // long as the picture needs.
    manager.download((address("camera1_20240305.mp4", "?size=4000000&stall=300000")),
                     folder.filePath("camera1_20240305.mp4"), true);
    QCOMPARE(manager.items().size(), 3);
    DownloadItem *running = manager.items().at(2);
    // The bar counts bytes, so this waits until all that the simulator sends before the stall has
    // arrived.
    QTRY_VERIFY_WITH_TIMEOUT(running->form()->progressBar->value() >= 300000, 10000);
    QVERIFY(running->isRunning());
    QVERIFY(!manager.items().at(1)->succeeded());
    manager.show();
    manager.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    // Every button a row shows fits inside its row: none is cut by the next one.
    QTRY_VERIFY_WITH_TIMEOUT(running->isVisible(), 5000);
    // Lets pending layout events through, as the positions measured below must be the final ones.
    QApplication::processEvents();
    for (DownloadItem *row : manager.items()) {
        for (const QPushButton *button : row->findChildren<QPushButton *>()) {
            // Asks whether the button would show with its row, leaving aside whether the row
            // itself is on screen. Hidden buttons are left out, since the layout does not place
            // them.
            if (!button->isVisibleTo(row))
                continue;
            // The button's lower edge in the row's coordinates, whatever containers lie between: a
            // button at y 30 with a height of 24 ends at 54 and needs a row at least 54 high.
            const int bottom = button->mapTo(row, QPoint(0, button->height())).y();
            QVERIFY2(bottom <= row->height(), qPrintable(button->text() + QStringLiteral(" ends at ")
                                                         + QString::number(bottom) + QStringLiteral(" of ")
                                                         + QString::number(row->height())));
        }
    }
    save(manager, QStringLiteral("downloads_dialog.png"));
    // After the picture, because stopping changes the row's look. The stalled transfer would not
    // end by itself.
    running->stop();
}

void tst_DownloadScreenshots::exportOptionsDialog()
{
    // Choices stored by an earlier run would otherwise show up in the picture.
    QSettings().clear();
    QTemporaryDir roots;
    // Two plain folders play the mounted drives, so the picture does not depend on what is plugged
    // into the machine.
    QVERIFY(QDir().mkpath(roots.filePath("media/CLE_USB")));
    QVERIFY(QDir().mkpath(roots.filePath("media/DISQUE_EXT")));
    // A static setting, made before the dialog is built and cleared at the end, when the temporary
    // folder is about to go.
    ExportWithOptionsDialog::setMountRoots({roots.filePath("media")});
    ExportWithOptionsDialog dialog;
    dialog.setClientVersion(QStringLiteral("4.1.0-22LTS"));
    // The list comes from this function instead of a server, so its contents and order are fixed.
    dialog.setOptionsLoader([] {
        return ExportWithOptionsDialog::DownloadList{
            package("viewer_4.1.0_winsetup_x64.exe", "Windows_x64"),
            package("viewer_4.1.0_macos.dmg", "Macos_arm64"),
            package("viewer_4.1.0_20LTS_linux.zip", "linux_x86_64"),
            package("viewer_4.1.0_22LTS_linux.zip", "linux_x86_64"),
            package("viewer_4.1.0_standalone_launcher.apk", "android")};
    });
    ExportDialogProbe probe{dialog};
    dialog.resize(900, 760);
    dialog.show();
    // The button may still be disabled just after show(), and click() on a disabled button does
    // nothing.
    QTRY_VERIFY(probe.optionsButton()->isEnabled());
    probe.optionsButton()->click();
    QTRY_VERIFY(probe.scroll()->isVisible());
    save(dialog, QStringLiteral("export_options_dialog.png"));
    // Back to no override, so that a later dialog does not look into the deleted folder.
    ExportWithOptionsDialog::setMountRoots({});
}

// The download window with rows in its three lists: one running and one
// waiting, one that arrived, a page that failed, an export that failed and an
// archive whose package the server did not have.
void tst_DownloadScreenshots::downloadWindow()
{
    KorvaneSim sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimFiles files(sim);
    QTemporaryDir folder;
    QNetworkAccessManager network;
    // Builds a row for one simulated file, saved in the temporary folder under the same name. The
    // query decides how the transfer goes.
    const auto row = [&](const QString &name, const QString &query) {
        return new DownloadItem_Presentation(&network, sim.httpUrl(SimFiles::plainPath(name)).toString() + query, false,
                                             nullptr, folder.filePath(name), QString());
    };
    Download_presentation window;
    window.resize(1400, 700);
    // Slow enough to be still running when the pictures are taken, yet with visible progress.
    auto *running = row("camera1_20240305.mp4", "?size=4000000&rate=40000");
    window.add_item(running);
    // On a timeout the message gives the row's text and the bar's value and maximum, which tells a
    // failed row from a slow one.
    QTRY_VERIFY2_WITH_TIMEOUT(running->progressBar->value() >= 20000, qPrintable(running->downloadInfoLabel->text() + " " + QString::number(running->progressBar->value()) + "/" + QString::number(running->progressBar->maximum())), 10000);
    window.add_item(row("rapport.pdf", "?size=70000"));
    // Each row has to end before the next one is added. That fixes the order of the failed list
    // used below: the page first, the archive second, the export third.
    QTRY_VERIFY_WITH_TIMEOUT(window.succeeded_items().size() == 1, 10000);
    window.add_item(row("session.wzvideo", "?html=1"));
    QTRY_VERIFY_WITH_TIMEOUT(window.failed_items().size() == 1, 10000);
    DownloadFileRecord package;
    package.set_file_name(QStringLiteral("player.zip"));
    package.set_file_size(QStringLiteral("100"));
    package.set_file_url(sim.httpUrl(QStringLiteral("/dl/player.zip")).toString());
    package.set_register_path(folder.filePath(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b/player.zip")));
    package.set_archive_path(folder.filePath(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b")));
    // The archive row retries before it gives up. The short delay lets it fail within the wait
    // below; the value is static, so it is set back to 1000 afterwards.
    DownloadMultiItems_Presentation::set_retry_base_delay(1);
    window.add_item(new DownloadMultiItems_Presentation({package}, package.get_archive_path()));
    QTRY_VERIFY_WITH_TIMEOUT(window.failed_items().size() == 2, 10000);
    DownloadMultiItems_Presentation::set_retry_base_delay(1000);
    // There is no export behind this row. The test fails it by hand with error() once the next row
    // has been added.
    auto *exportRow = new DownloadEncodeItem_Presentation(nullptr, folder.filePath("export_cam2.mp4"));
    exportRow->setType(QStringLiteral("encode"));
    window.add_item(exportRow);
    // With stall=0 no body arrives, so this row cannot end. It and the slow first one are the two
    // left in items().
    window.add_item(row("camera3_20240305.mp4", "?size=4000000&stall=0"));
    exportRow->error(-1);
    QCOMPARE(window.items().size(), 2);
    // The page, the archive and the export; the tab title has to give the same number.
    QCOMPARE(window.failed_items().size(), 3);
    QCOMPARE(window.tabWidget->tabText(1), QStringLiteral("Échoués (3)"));
    // The failing file's name leads the archive's text, its folder is in the tool tip.
    const QLabel *archiveText = window.failed_items().at(1)->downloadInfoLabel;
    QVERIFY2(archiveText->text().startsWith(QStringLiteral("player.zip : ")), qPrintable(archiveText->text()));
    // The line break right after the folder shows that the tool tip starts with the whole path on
    // a line of its own.
    QVERIFY(archiveText->toolTip().startsWith(package.get_archive_path() + QLatin1Char('\n')));
    const QString pageError = window.failed_items().first()->downloadInfoLabel->text();
    // A page in place of the file: the row says what the answer was, not its markup.
    QCOMPARE(pageError, QStringLiteral("Erreur de téléchargement - HTTP 200, text/html; charset=utf-8"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    save(window, QStringLiteral("download_window_progress.png"));
    // The same window again, now with the failed list in front.
    window.tabWidget->setCurrentIndex(1);
    save(window, QStringLiteral("download_window_failed.png"));
    // A copy of the list, because stopping a row may change the window's own list during the loop.
    const QList<Presentation_Interface *> rows = window.items();
    for (Presentation_Interface *left : rows)
        left->stop();
}

// The raw download window of a recorder with four days: one downloaded, one
// in progress, one stopped while it waited and one left unticked.
void tst_DownloadScreenshots::rawDownloadWindow()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    SimRawDownloads raw(sim);
    const QStringList days{"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07"};
    for (int i = 0; i < days.size(); ++i) {
        // Three files for each day, named by day index and file index: the second file of the
        // second day is 2024-03-05/1_1_1.wzvideo.
        for (int n = 0; n < 3; ++n)
            raw.addFile(days.at(i), days.at(i) + QStringLiteral("/1_%1_%2.wzvideo").arg(i).arg(n), QByteArray(40000 + n, 'v'));
        // The size told for the day, 700000 for the first and 1400000 for the second, is set apart
        // from the files, which add up to 120003 bytes.
        raw.setDaySize(days.at(i), QString::number(700000 * (i + 1)));
    }
    // The second file of the second day stops after 20000 bytes. One of its three files is then
    // complete, which is the count awaited below.
    raw.setBehaviour(days.at(1) + "/1_1_1.wzvideo", "stall=20000");
    QTemporaryDir folder;
    // Takes the place of the folder dialog, which would wait for a person. The function refers to
    // the local folder, so it is removed again before the test returns.
    Raw_download_presentation::set_folder_chooser([&folder](QWidget *, const QString &, const QString &) { return folder.path(); });
    NetworkAccessManager network;
    Raw_download download(&network, "rawkey", sim.httpUrl().toString(QUrl::StripTrailingSlash));
    Raw_download_presentation window(&download);
    QSignalSpy answered(&download, &Raw_download::download_finished);
    // The days come with this first answer; the table has nothing to tick before it.
    QVERIFY(answered.wait(5000));
    window.btn_sync_directory->click();
    // Finds a day's bar by the "[day]" at the start of its text. The search is repeated on each
    // call, so no pointer is kept to a bar that the window may replace.
    const auto bar = [&window](const QString &day) -> QProgressBar * {
        for (QProgressBar *b : window.findChildren<QProgressBar *>()) {
            if (b->text().startsWith("[" + day + "]"))
                return b;
        }
        return nullptr;
    };
    // Ticks the first three days. The fourth stays unticked and is not downloaded.
    for (int row = 0; row < 3; ++row)
        window.days_tableWidget->item(row, 0)->setCheckState(Qt::Checked);
    window.btn_exportation->click();
    // The button beside the third day's bar. No event loop has run since the export was started,
    // so that day is still waiting when it is stopped.
    bar(days.at(2))->parentWidget()->findChild<QPushButton *>()->click();
    QTRY_COMPARE_WITH_TIMEOUT(bar(days.at(0))->text(), "[" + days.at(0) + "] - Téléchargement terminé.", 10000);
    // Both parts must be in the same text: one file of three done, and a speed, which the picture
    // should show too.
    QTRY_VERIFY_WITH_TIMEOUT(bar(days.at(1))->text().contains("Fichiers 1 sur 3") && bar(days.at(1))->text().contains("/sec)"), 10000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    save(window, QStringLiteral("raw_download_window.png"));
    Raw_download_presentation::set_folder_chooser({});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_DownloadScreenshots test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_screenshots.moc"
