/*
 * Generates one day of four minutes with sound, copies it with RawExport and compares what lands
 * in the destination with the source. The day written by initTestCase serves the later tests, and
 * each run() drives one copy thread to its end and hands back the signals it sent. Destinations
 * are separate folders in one temporary directory, so a test meets an earlier copy only where it
 * makes one itself.
 */
#include "rawexport.h"
#include "recordinglayout.h"
#include "recordingsgenerator.h"
#include "wzfile.h"
#include "wzseekfile.h"

#include "../support/logcapture.h"
#include "../support/smalltmpfs.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// Raw copies of a generated day (four recordings with sound, day camera index).
class TestRawExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copies_the_range_as_a_recordings_tree();
    void earlier_copy_in_place_and_conflicts();
    void companions_whatever_the_folders_data();
    void companions_whatever_the_folders();
    void full_disk_data();
    void full_disk();

private:
    struct Run
    {
        QList<int> progress;
        int ended = 0;
        QList<int> errors;
        QStringList causes;
    };
    Run run(const QString &destination, const QList<QFileInfo> &files);
    Run run(const QString &destination) { return run(destination, videos); }
    QTemporaryDir tmp;
    RecDay day;
    // The picture recordings alone; the copy has to find their sound and index files by itself.
    QList<QFileInfo> videos;
};

void TestRawExport::initTestCase()
{
    RecordingsGenerator gen(tmp.path() + "/Media/Disk");
    RecDayPlan plan;
    plan.minutes = 4;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai"), {1}, RecCodec::H264, QString(), true)};
    day = gen.add_day(plan);
    for (const QString &p : day.video_paths())
        videos.append(QFileInfo(p));
    QCOMPARE(videos.size(), 4);
}

TestRawExport::Run TestRawExport::run(const QString &destination, const QList<QFileInfo> &files)
{
    Run r;
    auto *copy = new RawExport();
    // Copies land in the folder of the target, so its file name does not matter here.
    copy->setTarget(QFileInfo(destination + "/ignored.korvane"));
    copy->setFiles(files);
    // The copy's thread emits and this object lives in the main thread, so the lambdas are queued
    // and only the main thread touches r.
    connect(copy, &RawExport::valueChanged, this, [&](int v) { r.progress << v; });
    connect(copy, &RawExport::endingsignal, this, [&] { ++r.ended; });
    connect(copy, &RawExport::error, this, [&](int code) { r.errors << code; });
    connect(copy, &RawExport::write_failed, this, [&](const QString &cause) { r.causes << cause; });
    // Connected before start(), so that even a very short copy cannot finish unseen.
    QSignalSpy finished(copy, &QThread::finished);
    copy->start();
    // QVERIFY leaves its function with a plain return, which a function returning Run does not
    // allow; the lambda gives it a void one to leave.
    [&] { QVERIFY(finished.wait(30000)); }();
    // Calls still queued hold a reference to r, so they have to run before it goes out of scope.
    QCoreApplication::processEvents();
    delete copy;
    return r;
}

void TestRawExport::copies_the_range_as_a_recordings_tree()
{
    const QString dest = tmp.path() + "/exports";
    const Run r = run(dest);
    // Eight equal steps, a picture and a sound recording for each of four minutes, in whole
    // percent rounded down: 1/8 gives 12, 3/8 gives 37.
    QCOMPARE(r.progress, (QList<int>{12, 25, 37, 50, 62, 75, 87, 100}));
    QCOMPARE(r.ended, 1);
    QVERIFY(r.errors.isEmpty());
    // The day folder lies directly in the recordings root, so the last but one part of its path is
    // the root's name.
    const QString source_root = tmp.path() + "/Media/Disk/" + QDir(day.folder).absolutePath().section('/', -2, -2);
    const QString copy_root = dest + "/" + QDir(source_root).dirName();
    QVERIFY(RecordingLayout::is_recordings_root_name(QDir(copy_root).dirName()));
    for (const RecFile &f : day.files) {
        const QString copied = RawExport::mirrored(dest, f.data_path);
        QVERIFY2(QFileInfo(copied).size() == QFileInfo(f.data_path).size(), qPrintable(copied));
        QList<WZFrame> records;
        // Reads the index next to the copied recording, which shows that it came along and still
        // lists every block.
        QCOMPARE(WZSeekFile::read(copied, &records), WZSeekFile::Result::Read);
        QCOMPARE(records.size(), f.blocks.size());
    }
    // The copy names its cameras like the original.
    const QString copy_day = copy_root + "/" + QDir(day.folder).dirName();
    QCOMPARE(WZFile::hash_cameras_list(copy_day, {}), WZFile::hash_cameras_list(day.folder, {}));
    QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(!it.next().endsWith(".part"), "no partial copy left");
}

void TestRawExport::earlier_copy_in_place_and_conflicts()
{
    const QString dest = tmp.path() + "/again";
    QCOMPARE(run(dest).ended, 1);
    // The same range again: every file is in place already.
    Run second = run(dest);
    QCOMPARE(second.ended, 1);
    QVERIFY(second.errors.isEmpty());
    // A different file where a recording goes: the copy fails and says so.
    const QString blocked = RawExport::mirrored(dest, videos.at(2).absoluteFilePath());
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("other");
    f.close();
    Run third = run(dest);
    // A failed copy reports its error code and never the ending signal; the five bytes still there
    // show that the other file was not overwritten.
    QCOMPARE(third.ended, 0);
    QCOMPARE(third.errors, QList<int>{-9});
    QCOMPARE(QFileInfo(blocked).size(), qint64(5));
}

void TestRawExport::companions_whatever_the_folders_data()
{
    QTest::addColumn<QString>("parent"); // the folder that holds the recordings root
    QTest::newRow("named like a recording") << "odd.wzvideo.d";
    QTest::newRow("ending like a recording") << "disk.wzvideo";
    // Two folder levels with suffixes of their own. Replacing the first .wzvideo found in the path
    // would rename a folder and look for the companions where there are none.
    QTest::newRow("named like a seek file") << "old.wzseek/x.wzvideo";
}

// Only the suffix of a recording names its companions, never a folder above it.
void TestRawExport::companions_whatever_the_folders()
{
    QFETCH(QString, parent);
    RecordingsGenerator gen(tmp.path() + "/" + parent);
    RecDayPlan plan;
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai"), {1}, RecCodec::H264, QString(), true)};
    const RecDay odd = gen.add_day(plan);
    QList<QFileInfo> files;
    for (const QString &p : odd.video_paths())
        files.append(QFileInfo(p));
    QCOMPARE(files.size(), 1);
    // The row's name keeps the destinations apart, such as from-named-like-a-recording.
    const QString dest = tmp.path() + "/from-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const Run r = run(dest, files);
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(r.ended, 1);
    QStringList copied;
    for (const RecFile &f : odd.files) {
        for (const QString &source : {f.data_path, f.seek_path}) {
            const QString copy = RawExport::mirrored(dest, source);
            QVERIFY2(QFileInfo(copy).size() == QFileInfo(source).size(), qPrintable(copy));
            copied << QFileInfo(copy).suffix();
        }
    }
    copied.sort();
    // One minute with sound makes four files; the list is sorted so that the order of odd.files
    // does not matter.
    QCOMPARE(copied, (QStringList{"wzaudio", "wzaudioseek", "wzseek", "wzvideo"}));
}

void TestRawExport::full_disk_data()
{
    QTest::addColumn<int>("share"); // of the range's bytes that fit, in percent
    QTest::newRow("no room for a recording") << 0;
    QTest::newRow("room for half the range") << 50;
}

// A destination that fills up: the copy stops at the write that failed, says
// why, and takes back what it wrote, folders included: no recording is left
// without its index or sound, nor a half-copied file.
void TestRawExport::full_disk()
{
    QFETCH(int, share);
    // Counts recordings and their indexes; the camera names come on top.
    qint64 bytes = 0;
    for (const RecFile &f : day.files)
        bytes += QFileInfo(f.data_path).size() + QFileInfo(f.seek_path).size();
    const QString dest = tmp.path() + "/small-" + QString::number(share);
    // The share in units of 1024 bytes, at least 4: 3000000 bytes at 50 percent give 1464, and a
    // share of 0 gives 4.
    const SmallTmpfs disk(dest, int(qMax<qint64>(4, bytes * share / 100 / 1024)));
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    LogCapture log;
    const Run r = run(dest);
    QCOMPARE(r.errors, QList<int>{-9});
    QCOMPARE(r.causes, QStringList{qt_error_string(ENOSPC)});
    QCOMPARE(r.ended, 0);
    // Hidden and system entries are listed too, so that no leftover escapes the comparison.
    QCOMPARE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(log.count(qt_error_string(ENOSPC)), 1);
    // Nothing is tried after the copy that failed.
    const QStringList lines = log.texts();
    int failed_at = -1;
    // Keeps the first match, as the loop ends once failed_at is no longer -1.
    for (int i = 0; i < lines.size() && failed_at < 0; ++i)
        failed_at = lines.at(i).contains("failed to copy") ? i : -1;
    QVERIFY(failed_at >= 0);
    QVERIFY(lines.mid(failed_at + 1).filter("copy File ").isEmpty());
}

QTEST_GUILESS_MAIN(TestRawExport)
#include "tst_rawexport.moc"
