/*
 * Exercises the export popup's controller on three short recordings generated once and shared by
 * the tests. make() builds a fresh controller with a scripted prompter and collects the jobs it
 * announces; a test then sets times, format or folder and calls doExport(). Encodings stop at the
 * announced job, which is inspected and deleted without being started, while the raw copy really
 * runs. The export folder lives in QSettings and outlasts a controller, so tests that change it
 * must put it back.
 */
#include "exportcontroller.h"
#include "exportprompter.h"
#include "ff_export.h"
#include "recordingsgenerator.h"

#include "../support/smalltmpfs.h"

#include <QDir>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// The export popup's back end over a generated day: camera 1 "Entrée Nord"
// with two streams, recordings of two seconds at 10:15, 10:16 and 10:17.
class TestExportController : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots and fills `day` and `files`, which the tests afterwards
    // only read.
    void initTestCase();
    void range_data();
    void range();
    void default_names_and_streams();
    void formats_data();
    void formats();
    void range_files_data();
    void range_files();
    void overwrite_question();
    void folder_not_creatable();
    void raw_onto_a_full_disk();
    void directory_is_remembered();
    void unknown_camera_fails();

private:
    struct Prompter : ExportPrompter
    {
        bool ask_overwrite(const QString &, const QString &text) override
        {
            // The question is kept even when the answer is no, so a test can check its wording
            // either way.
            questions << text;
            return answer;
        }
        // An empty folder plays a cancelled chooser.
        QString choose_directory(const QString &, const QString &) override { return folder; }
        void show_error(int code) override { errors << code; }
        // Write failures also land in `errors`, so a test can check the code there and the
        // system's reason in `causes`.
        void show_write_error(int code, const QString &cause) override
        {
            errors << code;
            causes << cause;
        }
        QStringList questions;
        QList<int> errors;
        QStringList causes;
        // Refusing by default means that a test has to allow an overwrite explicitly.
        bool answer = false;
        QString folder;
    };
    struct Setup
    {
        std::unique_ptr<ExportController> controller;
        // Kept beside the controller so that tests can change answers and read records after
        // handing it over.
        Prompter *prompter;
        // Jobs that were announced but not started; the tests that receive some delete them with
        // qDeleteAll.
        QList<ff_export *> jobs;
    };
    // Stream "2" is the default so that the names carry the "_S2" suffix, which a camera with a
    // single stream does not get.
    Setup make(const QString &stamp = QStringLiteral("2024-03-12 10:15:00.000"), const QString &stream = "2");

    QTemporaryDir tmp;
    RecDay day;
    QList<QFileInfo> files;
};

void TestExportController::initTestCase()
{
    RecordingsGenerator gen(tmp.path());
    RecDayPlan plan;
    plan.minutes = 3;
    plan.seconds = 2;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Entrée Nord"), {1, 2})};
    day = gen.add_day(plan);
    for (const QString &p : day.video_paths())
        files.append(QFileInfo(p));
    // Three minutes give three files although the camera has two streams: both streams share one
    // file.
    QCOMPARE(files.size(), 3);
    QSettings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu")).setValue("export/lastDir", tmp.path() + "/out");
}

TestExportController::Setup TestExportController::make(const QString &stamp, const QString &stream)
{
    Setup s;
    s.controller = std::make_unique<ExportController>();
    s.prompter = new Prompter;
    // Installed before setupExport and any export, so no real dialog can open.
    s.controller->set_prompter(s.prompter);
    connect(s.controller.get(), &ExportController::video_job_ready, this,
            [jobs = &s.jobs](ff_export *job, const QString &) { jobs->append(job); });
    s.controller->setupExport(files, 1, stream, day.folder, stamp);
    return s;
}

void TestExportController::range_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("stored_begin");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("59 s") << "10:15:00" << "10:15:59" << "10:15:00" << true << "Durée : 59 s" << 0;
    // From 60 s on the text switches to minutes, with the seconds padded to two digits.
    QTest::newRow("60 s") << "10:15:00" << "10:16:00" << "10:15:00" << true << "Durée : 1 min 00 s" << 0;
    // Minutes do not roll over into hours: 3725 s is 62 times 60 plus 5.
    QTest::newRow("62 min 5 s") << "10:15:00" << "11:17:05" << "10:15:00" << true << "Durée : 62 min 05 s" << 0;
    // An end equal to the begin is refused with the same code as an end before it.
    QTest::newRow("empty range") << "10:15:00" << "10:15:00" << "10:15:00" << false << "Plage horaire invalide" << -13;
    QTest::newRow("end before begin") << "10:16:00" << "10:15:00" << "10:16:00" << false << "Plage horaire invalide" << -13;
    // Second 60 is not a valid time. The typed text is still stored as it is, and the bad begin
    // has its own code, apart from -2 for a bad end.
    QTest::newRow("begin not a time") << "10:00:60" << "10:16:00" << "10:00:60" << false << "Plage horaire invalide" << -1;
    QTest::newRow("end not a time") << "10:15:00" << "abc" << "10:15:00" << false << "Plage horaire invalide" << -2;
}

void TestExportController::range()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, stored_begin);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QFETCH(int, code);
    Setup s = make();
    QSignalSpy errors(s.controller.get(), &ExportController::error);
    // The begin goes first, so that setting the end afterwards leaves the exact pair of the row in
    // place.
    s.controller->setBeginTime(begin);
    s.controller->setEndTime(end);
    QCOMPARE(s.controller->getBeginTime(), stored_begin);
    QCOMPARE(s.controller->getRangeValid(), valid);
    QCOMPARE(s.controller->getDurationText(), text);
    // Only refused ranges reach doExport() here. The code must come out twice, through the signal
    // and through the prompter.
    if (code) {
        QVERIFY(!s.controller->doExport());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toInt(), code);
        QCOMPARE(s.prompter->errors, QList<int>{code});
    }
    // Without a valid begin the time part of the name is empty, hence the two underscores in a
    // row.
    if (begin == "10:00:60")
        QVERIFY(s.controller->getFileBaseName().contains("_2024-03-12__H264"));
}

void TestExportController::default_names_and_streams()
{
    // The stamp has a colon before the milliseconds, where the other tests use a dot; both forms
    // are read.
    Setup s = make(QStringLiteral("2024-03-12 23:59:30:000"));
    // The end defaults to one minute after the begin. From 23:59:30 it wraps past midnight to
    // 00:00:30, which is before the begin and so makes the range invalid.
    QCOMPARE(s.controller->getEndTime(), QStringLiteral("00:00:30"));
    QVERIFY(!s.controller->getRangeValid());
    QCOMPARE(s.controller->getCameraModel(), QStringList{"Entrée Nord"});
    QCOMPARE(s.controller->getStreamModel(),
             (QStringList{QString::fromUtf8("Flux 1 — 160×120 (frame/h264)"), QString::fromUtf8("Flux 2 — 80×60 (frame/h264)")}));
    // Stream "2" is the second entry, so its index is 1.
    QCOMPARE(s.controller->getStreamIndex(), 1);
    QCOMPARE(s.controller->getFileBaseName(), QStringLiteral("EntréeNord_2024-03-12_235930_H264_S2"));
    // A typed name gives way to the default one on a new format, not on a new end.
    s.controller->setFileBaseName("mine");
    // Moving the end must leave a typed name alone, as the default name holds only the begin.
    s.controller->setEndTime("23:59:50");
    QCOMPARE(s.controller->getFileBaseName(), QStringLiteral("mine"));
    QSignalSpy names(s.controller.get(), &ExportController::fileBaseNameChanged);
    s.controller->setFormatIndex(1);
    // One format change, one notification, although the name is rebuilt from several parts.
    QCOMPARE(names.size(), 1);
    QCOMPARE(s.controller->getFileBaseName(), QStringLiteral("EntréeNord_2024-03-12_235930_H265_S2"));
    s.controller->setStreamIndex(0);
    QCOMPARE(s.controller->stream_id(), QStringLiteral("1"));
    // An index outside the two entries is ignored and the previous stream stays selected.
    s.controller->setStreamIndex(5);
    QCOMPARE(s.controller->stream_id(), QStringLiteral("1"));

    // One stream: no suffix; a camera named with path characters stays one name.
    const QString other = tmp.path() + "/one";
    // A separate root, so the shared day keeps its single camera.
    RecordingsGenerator gen(other);
    RecDayPlan plan;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(7, QStringLiteral("Hall ../B:2"), {1})};
    const RecDay single = gen.add_day(plan);
    ExportController c;
    c.setupExport({QFileInfo(single.video_paths().first())}, 7, "1", single.folder, "2024-03-12 10:15:00.000");
    QCOMPARE(c.getStreamModel().size(), 1);
    // The blank goes, the slash and the colon become underscores and the dots stay. With one
    // stream there is no "_S" suffix.
    QCOMPARE(c.getFileBaseName(), QStringLiteral("Hall.._B_2_2024-03-12_101500_H264"));
}

void TestExportController::formats_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("tag");
    QTest::newRow("H.264") << 0 << ".mp4" << true << "H264";
    QTest::newRow("MJPEG") << 2 << ".avi" << false << "MJPEG";
    QTest::newRow("VP9") << 3 << ".webm" << false << "VP9";
    QTest::newRow("RAW") << 4 << ".korvane" << false << "RAW";
    // An index beyond the list behaves like the first format.
    QTest::newRow("outside the model") << 9 << ".mp4" << true << "H264";
}

void TestExportController::formats()
{
    QFETCH(int, index);
    QFETCH(QString, extension);
    QFETCH(bool, audio);
    QFETCH(QString, tag);
    Setup s = make();
    s.controller->setFormatIndex(index);
    QCOMPARE(s.controller->getExtension(), extension);
    QCOMPARE(s.controller->getAudioAvailable(), audio);
    QVERIFY(s.controller->getFileBaseName().contains("_" + tag + "_S2"));
    // Index 3 and an index of -1 both lead to the largest size.
    for (int i : {3, -1}) {
        s.controller->setOverlaySizeIndex(i);
        QCOMPARE(s.controller->size_word(), QStringLiteral("extralarge"));
    }
    s.controller->setOverlaySizeIndex(0);
    QCOMPARE(s.controller->size_word(), QStringLiteral("small"));
    // RAW is a copy and not an encoding; raw_onto_a_full_disk covers it.
    if (index == 4)
        return;
    // Audio is requested for every format, and the job must carry it only where the format offers
    // it.
    s.controller->setAudioEnabled(true);
    QVERIFY(s.controller->doExport());
    QCOMPARE(s.jobs.size(), 1);
    QCOMPARE(s.jobs.first()->get_audio_export(), audio);
    // The path joins the remembered folder, the default name and the extension of the format.
    QCOMPARE(s.jobs.first()->output_path(), tmp.path() + "/out/" + s.controller->getFileBaseName() + extension);
    qDeleteAll(s.jobs);
}

void TestExportController::range_files_data()
{
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("within the first") << "10:15:00" << "10:15:01" << 0 << QStringList{"101500"};
    // 10:15:30 falls after the two seconds recorded at 10:15 and before 10:16, so the search steps
    // back to the 10:15 file.
    QTest::newRow("begin in a gap takes the earlier file") << "10:15:30" << "10:16:01" << 0 << QStringList{"101500", "101600"};
    // A late end is no error: the export takes whatever files remain.
    QTest::newRow("end past the last timestamp") << "10:16:00" << "11:00:00" << 0 << QStringList{"101600", "101700"};
    // The begin decides: the end falls inside the first file, yet no file starts at or before
    // 10:14:00.
    QTest::newRow("begin before the first file") << "10:14:00" << "10:15:01" << -1 << QStringList{};
    // The last recording starts at 10:17:00 and lasts two seconds, so nothing is left from
    // 10:17:30 on.
    QTest::newRow("begin after the last timestamp") << "10:17:30" << "10:18:00" << -1 << QStringList{};
}

void TestExportController::range_files()
{
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(int, code);
    QFETCH(QStringList, times);
    Setup s = make();
    QSignalSpy errors(s.controller.get(), &ExportController::error);
    s.controller->setBeginTime(begin);
    s.controller->setEndTime(end);
    // The first eight characters of the row's tag differ from row to row, so each export gets its
    // own name.
    s.controller->setFileBaseName(QString::fromLatin1(QTest::currentDataTag()).left(8));
    QCOMPARE(s.controller->doExport(), code == 0);
    if (code) {
        QCOMPARE(errors.first().first().toInt(), code);
        return;
    }
    QCOMPARE(s.jobs.size(), 1);
    QStringList got;
    // The last part of a name such as "1_20240312_101500" is the start time of the file.
    for (const QFileInfo &f : s.jobs.first()->get_files())
        got << f.completeBaseName().section('_', -1);
    QCOMPARE(got, times);
    // The job keeps the requested begin, 101530 in the gap row, and not the start of the file that
    // was picked.
    QCOMPARE(s.jobs.first()->get_begin_time(), QString(begin).remove(':'));
    qDeleteAll(s.jobs);
}

void TestExportController::overwrite_question()
{
    Setup s = make();
    s.controller->setFileBaseName("exists");
    QDir().mkpath(tmp.path() + "/out");
    // An empty file is enough, since the question depends on the name being taken. The extension
    // is that of the default format.
    QFile f(tmp.path() + "/out/exists.mp4");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QSignalSpy close(s.controller.get(), &ExportController::requestClose);
    // A refusal gives up the export but keeps the popup open: no close request and no job.
    QVERIFY(!s.controller->doExport());
    QCOMPARE(s.prompter->questions,
             QStringList{QString::fromUtf8("Le fichier « exists.mp4 » existe déjà.\nVoulez-vous l'écraser ?")});
    QCOMPARE(close.size(), 0);
    QVERIFY(s.jobs.isEmpty());
    s.prompter->answer = true;
    // The second try goes through with the same controller and name, so the refusal left its
    // settings usable.
    QVERIFY(s.controller->doExport());
    QCOMPARE(close.size(), 1);
    QCOMPARE(s.jobs.size(), 1);
    qDeleteAll(s.jobs);
}

void TestExportController::folder_not_creatable()
{
    Setup s = make();
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    QFile blocker(tmp.path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    s.prompter->folder = tmp.path() + "/blocker/sub";
    s.controller->chooseDirectory();
    // Attached after chooseDirectory(), so the first recorded error belongs to the export itself.
    QSignalSpy errors(s.controller.get(), &ExportController::error);
    QVERIFY(!s.controller->doExport());
    QCOMPARE(errors.first().first().toInt(), -9);
    // Put the remembered folder back for the other tests.
    s.prompter->folder = tmp.path() + "/out";
    s.controller->chooseDirectory();
}

// The raw copy onto a disk too small for it: the box says why, and the
// folder is left as it was.
void TestExportController::raw_onto_a_full_disk()
{
    Setup s = make();
    const QString folder = tmp.path() + "/full";
    // Declared before the guard below, so the guard puts the folder setting back while the small
    // disk object still exists.
    const SmallTmpfs disk(folder, 4);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    s.prompter->folder = folder;
    s.controller->chooseDirectory();
    // The remembered folder goes back for the other tests, whatever happens here.
    const auto restore = qScopeGuard([&s, this] {
        s.prompter->folder = tmp.path() + "/out";
        s.controller->chooseDirectory();
    });
    s.controller->setFormatIndex(4);
    // Reaching into the third recording makes all three files part of the copy.
    s.controller->setEndTime("10:17:01");
    // The start succeeds; the disk fills up only while the copy is running, so the error is
    // awaited below instead of being expected here.
    QVERIFY(s.controller->doExport());
    QTRY_COMPARE_WITH_TIMEOUT(s.prompter->errors, QList<int>{-9}, 30000);
    QCOMPARE(s.prompter->causes, QStringList{qt_error_string(ENOSPC)});
    // Hidden entries count too: a partial copy must not stay behind.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestExportController::directory_is_remembered()
{
    Setup s = make();
    // The controller is new, so this folder can only come from the settings written earlier.
    QCOMPARE(s.controller->getDirectory(), tmp.path() + "/out");
    s.prompter->folder = tmp.path() + "/chosen";
    QSignalSpy changed(s.controller.get(), &ExportController::directoryChanged);
    s.controller->chooseDirectory();
    QCOMPARE(changed.size(), 1);
    QSettings settings(QStringLiteral("Korvane"), QStringLiteral("VIVezozu"));
    // Read through a separate QSettings object, which shows that the choice was stored and not
    // just kept in the controller.
    QCOMPARE(settings.value("export/lastDir").toString(), tmp.path() + "/chosen");
    QVERIFY(QFileInfo(settings.fileName()).fileName() == QStringLiteral("VIVezozu.conf"));
    // An empty choice must neither change the folder nor emit the signal again.
    s.prompter->folder.clear();
    s.controller->chooseDirectory(); // cancelled: nothing changes
    QCOMPARE(changed.size(), 1);
    // The next tests read this setting, so the shared folder goes back.
    s.prompter->folder = tmp.path() + "/out";
    s.controller->chooseDirectory();
}

void TestExportController::unknown_camera_fails()
{
    // A camera entry that names no camera of the day's index: nothing is exported,
    // rather than the camera of the day's first file.
    Setup s = make();
    // The model holds one camera, so index 5 matches nothing.
    s.controller->setCameraIndex(5);
    QVERIFY(!s.controller->doExport());
    // The code is the one also given when no file fits the begin.
    QCOMPARE(s.prompter->errors, QList<int>{-1});
    QVERIFY(s.jobs.isEmpty());
}

// Slots run in the order of their declaration, with initTestCase ahead of them.
QTEST_MAIN(TestExportController)
#include "tst_exportcontroller.moc"
