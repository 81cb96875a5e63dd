/*
 * Checks the export row at three levels: progress computed from hand-fed frame stamps, the state
 * after an error, and a real export over a generated recording. In the last, the controller
 * announces a job, the test wraps it in a row, and starting the row runs the job to success, to a
 * user stop or to a full disk. The row's flags and text are then compared with what is on disk and
 * with the job's deletion.
 */
#include "encodeitem_presentation.h"
#include "exportcontroller.h"
#include "exportprompter.h"
#include "ff_export.h"
#include "recordingsgenerator.h"

#include "../support/smalltmpfs.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// The row of a player export: its progress in recorded time, its end states,
// and a whole export from the controller through the row.
class TestEncodeItem : public QObject
{
    Q_OBJECT
private slots:
    void progress_scale_from_the_first_frame_data();
    void progress_scale_from_the_first_frame();
    void error_ends_in_failure();
    void export_through_the_row_data();
    void export_through_the_row();
};

void TestEncodeItem::progress_scale_from_the_first_frame_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // The scale runs from the first frame, not from the requested start: 10:00:10 to 11:00:00 is
    // 3590 s, and the frame at 10:30:10 is 1800 s in.
    QTest::newRow("one hour, first frame 10 s late")
        << QStringList{"20240312100010000", "20240312103010000"} << "110000" << 3590 << 1800
        << "Encodage en cours [ 10:30:10.000 > 11:00:00.000 ]";
    // 59.5 s remain from 10:00:00.500 to 10:01:00, and the scale keeps whole seconds: 59. The
    // first frame itself sits at 0.
    QTest::newRow("single frame") << QStringList{"20240312100000500"} << "100100" << 59 << 0
                                  << "Encodage en cours [ 10:00:00.500 > 10:01:00.000 ]";
}

void TestEncodeItem::progress_scale_from_the_first_frame()
{
    QFETCH(QStringList, frames);
    QFETCH(QString, end);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, text);
    EncodeItem_Presentation row(QStringLiteral("/tmp/x.mp4"));
    // Frames carry date and time down to the millisecond, while the end is only hhmmss.
    for (const QString &f : frames)
        row.frame_downloaded_encoded(f, end);
    QCOMPARE(row.progress_maximum(), maximum);
    QCOMPARE(row.progress_value(), value);
    QCOMPARE(row.information(), text);
}

void TestEncodeItem::error_ends_in_failure()
{
    EncodeItem_Presentation row(QStringLiteral("/tmp/x.mp4"));
    QSignalSpy status(&row, &EncodeItem_Presentation::statusChanged);
    QSignalSpy stop(&row, &EncodeItem_Presentation::stop_button_pressed);
    // One call must set the text, mark the row as stopped and emit each of the two signals once.
    row.error(-10);
    QCOMPARE(row.information(), QStringLiteral("L'intervalle selectionnée ne contient pas de vidéo."));
    QVERIFY(row.isStopped());
    QCOMPARE(status.size(), 1);
    QCOMPARE(stop.size(), 1);
    // finished() also arrives after a failure; it must end the row without turning it into a
    // success.
    row.finished();
    QVERIFY(row.isFinished());
    QVERIFY(!row.isSucceeded());
}

namespace {
// Lets the export run unattended. Errors shown through it are dropped, because this test reads
// failures from the row.
struct YesPrompter : ExportPrompter
{
    bool ask_overwrite(const QString &, const QString &) override { return true; }
    QString choose_directory(const QString &, const QString &) override { return {}; }
    void show_error(int) override {}
};
} // namespace

void TestEncodeItem::export_through_the_row_data()
{
    QTest::addColumn<bool>("stop_at_once");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("full_disk");
    QTest::addColumn<QString>("failure"); // the row's text when it failed
    QTest::newRow("runs to its end") << false << true << false << QString();
    QTest::newRow("stopped before the first picture") << true << false << false << "Arrêt de l'utilisateur.";
    // The system's own wording is built the same way as expected text, so the row passes whatever
    // language the system reports in.
    QTest::newRow("onto a full disk") << false << false << true
                                      << "Erreur d'écriture du fichier d'export : " + qt_error_string(ENOSPC);
}

void TestEncodeItem::export_through_the_row()
{
    QFETCH(bool, stop_at_once);
    QFETCH(bool, succeeded);
    QFETCH(bool, full_disk);
    QFETCH(QString, failure);
    QTemporaryDir tmp;
    RecordingsGenerator gen(tmp.path());
    RecDayPlan plan;
    plan.seconds = 4;
    plan.fps = 25;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai"), {1}, RecCodec::H264, QString(), true)};
    const RecDay day = gen.add_day(plan);
    // The controller takes its target folder from this setting, so it is written before the
    // controller is created.
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu")).setValue("export/lastDir", tmp.path() + "/out");
    // Declared after tmp and before the controller, so it is destroyed after the controller but
    // before the directory that holds its mount point.
    std::unique_ptr<SmallTmpfs> disk;
    if (full_disk) {
        disk = std::make_unique<SmallTmpfs>(tmp.path() + "/out", 8);
        if (!disk->mounted())
            QSKIP(qPrintable(disk->why()));
    }

    ExportController controller;
    controller.set_prompter(new YesPrompter);
    QPointer<EncodeItem_Presentation> row;
    // The row is created inside the signal, while doExport() runs; the check right after that call
    // relies on this direct delivery.
    connect(&controller, &ExportController::video_job_ready, this, [&](ff_export *job, const QString &path) {
        row = new EncodeItem_Presentation(path);
        row->setType(QStringLiteral("vivezozu"));
        row->set_exporter(job);
    });
    controller.setupExport({QFileInfo(day.video_paths().first())}, 1, "1", day.folder, "2024-03-12 10:15:00.000");
    // Three seconds out of a four-second recording, so the end falls inside the file.
    controller.setEndTime("10:15:03");
    controller.setAudioEnabled(true);
    QVERIFY(controller.doExport());
    QVERIFY(row);
    // Both the job pointer and the file name are taken before the start: the job deletes itself
    // later, and the name is needed for the checks on disk.
    QPointer<ff_export> job = row->get_exporter();
    const QString out = row->getFileName();
    QSignalSpy status(row.data(), &EncodeItem_Presentation::statusChanged);
    // Stopping before the start makes the row deterministic; a stop sent during the run could come
    // after some pictures.
    if (stop_at_once)
        job->set_stop();
    row->start_downloading_item();
    QTRY_VERIFY_WITH_TIMEOUT(row->isFinished(), 60000);
    QCOMPARE(row->isSucceeded(), succeeded);
    // An output file may exist only after a success.
    QCOMPARE(QFileInfo::exists(out), succeeded);
    // The job goes once its thread has ended.
    QTRY_VERIFY(job.isNull());
    if (!succeeded) {
        QCOMPARE(row->information(), failure);
        // Hidden entries are listed too, so a leftover working file would also fail the test.
        QCOMPARE(QDir(tmp.path() + "/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    } else {
        QVERIFY(row->information().startsWith("Encodage en cours [ "));
        QProcess p;
        // Needs ffprobe on the PATH. It prints one codec name per line, here video first and then
        // audio.
        p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", out});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"h264", "aac"}));
    }
    // The test created the row in the lambda and frees it here.
    delete row.data();
}

QTEST_MAIN(TestEncodeItem)
#include "tst_encodeitem_presentation.moc"
