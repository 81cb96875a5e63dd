#include "browserapplication.h"
#include "download_presentation.h"
#include "encodeitem_presentation.h"
#include "exportcontroller.h"
#include "exportprompter.h"
#include "http_singleton.h"
#include "mainwindow.h"
#include "recordingsgenerator.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A player export from the popup's two calls to the row in the main window's
// download tab; the window is kept as build/screenshots/player_export.png.
class TestPlayerExportE2E : public QObject
{
    Q_OBJECT
private slots:
    void export_reaches_the_download_tab();
};

namespace {
struct YesPrompter : ExportPrompter
{
    bool ask_overwrite(const QString &, const QString &) override { return true; }
    QString choose_directory(const QString &, const QString &) override { return {}; }
    void show_error(int) override {}
};
} // namespace

void TestPlayerExportE2E::export_reaches_the_download_tab()
{
    QTemporaryDir tmp;
    RecordingsGenerator gen(tmp.path());
    RecDayPlan plan;
    plan.seconds = 6;
    plan.fps = 25;
    plan.size = QSize(320, 240);
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai Est"), {1}, RecCodec::H264, QString(), true)};
    const RecDay day = gen.add_day(plan);
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu")).setValue("export/lastDir", tmp.path() + "/out");

    MainWindow *window = BrowserApplication::instance()->newMainWindow(true);
    window->resize(1280, 720);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    ExportController controller;
    controller.set_prompter(new YesPrompter);
    BrowserApplication::connectExportController(&controller);
    QPointer<EncodeItem_Presentation> row;
    connect(&controller, &ExportController::video_job_ready, this, [&] {
        // The application's connection ran first: the row is in the window now.
        row = window->findChild<EncodeItem_Presentation *>();
    });
    controller.setupExport({QFileInfo(day.video_paths().first())}, 1, "1", day.folder, "2024-03-12 10:15:00.000");
    controller.setEndTime("10:15:05");
    controller.setAudioEnabled(true);
    QVERIFY(controller.doExport());
    QVERIFY(row);
    const QString out = row->getFileName();
    // A finished export leaves the rows in progress for the "Réussis" list.
    Download_presentation *downloads = window->findChild<Download_presentation *>();
    QVERIFY(downloads);
    QTRY_VERIFY_WITH_TIMEOUT(!downloads->succeeded_items().isEmpty(), 60000);
    QCOMPARE(downloads->succeeded_items().size(), 1);
    QCOMPARE(downloads->succeeded_items().first()->get_filename(), out);
    QVERIFY(downloads->succeeded_items().first()->isSucceeded());
    QTRY_VERIFY(row.isNull() || !row->isVisible());
    if (QTabWidget *lists = downloads->findChild<QTabWidget *>())
        lists->setCurrentIndex(0);
    QTest::qWait(300); // let the window paint the finished row for the picture
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const QString folder = QStringLiteral(LUMORA_TEST_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QStringLiteral("/player_export.png")));

    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames", "-of",
                        "csv=p=0", out});
    QVERIFY(p.waitForFinished(30000));
    const QStringList streams = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(streams.size(), 2);
    QCOMPARE(streams.at(0), QStringLiteral("h264,126")); // 10:15:00.000 to 10:15:05.000
    QVERIFY(streams.at(1).startsWith("aac"));
    window->close();
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestPlayerExportE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_export_e2e.moc"
