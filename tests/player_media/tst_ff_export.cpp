/*
 * Exports windows of a generated day and judges the result by the exporter's signals, its log
 * lines and the finished file. initTestCase builds the recordings once; most cases then go through
 * run_export, which runs one exporter on its own thread and gathers its signals into an Outcome.
 * probe and first_picture_gray read the file back with ffprobe and ffmpeg, which must be on the
 * path. The cases share the day and the temporary folder, so they write under different names.
 */
#include "ff_export.h"
#include "recordingsgenerator.h"

#include "../support/logcapture.h"
#include "../support/smalltmpfs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// Exports of a generated day (two contiguous one-minute recordings of one
// camera with sound) checked with ffprobe.
class TestExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void band_darkens_the_top();
    void failures_data();
    void failures();
    void sound_beside_a_folder_named_like_a_recording();
    void over_an_earlier_file();
    void full_disk_data();
    void full_disk();

private:
    // What one export signalled. Counts and lists rather than flags, so that a signal sent twice,
    // or an error beside a normal end, shows up in the comparison.
    struct Outcome
    {
        int ended = 0;
        QList<int> errors;
        QStringList causes;
        int progress = 0;
        QStringList times;
    };
    // The default window runs across the change of recording at 10:16:00, so a plain call also
    // tests the join.
    Outcome run_export(const QString &out, const QString &codec, bool audio, bool overlay,
                       const QString &begin = QStringLiteral("101550"), const QString &end = QStringLiteral("101609"),
                       bool stop_first = false);
    static QJsonArray probe(const QString &path);
    static QByteArray first_picture_gray(const QString &path);

    QTemporaryDir tmp;
    // Filled by initTestCase and just read afterwards.
    RecDay day;
};

void TestExport::initTestCase()
{
    RecordingsGenerator gen(tmp.path());
    RecDayPlan plan;
    plan.seconds = 60;
    plan.minutes = 2;
    plan.fps = 25;
    // band_darkens_the_top counts on this size when it indexes raw pixels.
    plan.size = QSize(320, 240);
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Entrée"), {1}, RecCodec::H264, QString(), true)};
    day = gen.add_day(plan);
    // The default window needs both recordings.
    QCOMPARE(day.video_paths().size(), 2);
}

TestExport::Outcome TestExport::run_export(const QString &out, const QString &codec, bool audio, bool overlay,
                                           const QString &begin, const QString &end, bool stop_first)
{
    Outcome result;
    auto *exporter = new ff_export();
    QList<QFileInfo> files;
    for (const QString &p : day.video_paths())
        files.append(QFileInfo(p));
    exporter->set_files(files);
    exporter->set_begin_time(begin);
    exporter->set_end_time(end);
    exporter->set_camera_names(day.cameras);
    exporter->set_stream_id(QStringLiteral("1"));
    exporter->set_parameters(out, codec, 2048, overlay, QStringLiteral("normal"));
    exporter->set_audio_export(audio);
    // The exporter emits from its own thread and the receiver lives in the test's, so these calls
    // are queued and the Outcome is touched by one thread alone.
    connect(exporter, &ff_export::endingsignal, this, [&] { ++result.ended; });
    connect(exporter, &ff_export::error, this, [&](int code) { result.errors.append(code); });
    connect(exporter, &ff_export::write_failed, this, [&](const QString &cause) { result.causes.append(cause); });
    connect(exporter, &ff_export::frame_downloaded_encoded, this, [&](const QString &t) { ++result.progress; result.times.append(t); });
    // Set up before start(), or the end of a very short export could be missed.
    QSignalSpy finished(exporter, &QThread::finished);
    // Stopped before its thread exists, so the export finds the request at once and no timing is
    // involved.
    if (stop_first)
        exporter->set_stop();
    exporter->start();
    // QVERIFY returns without a value, which this function cannot do; the lambda gives it a void
    // function to return from.
    [&] { QVERIFY(finished.wait(120000)); }();
    // Signals queued just before the thread ended may still be waiting. They write into the local
    // result, so they have to be delivered before it is returned.
    QCoreApplication::processEvents();
    delete exporter; // its thread has ended: nothing left to wait for
    return result;
}

// Gives one object per stream, in file order. -count_frames makes ffprobe decode everything, so
// nb_read_frames is a real count and not a header value. If ffprobe fails, its output does not
// parse and the array is empty.
QJsonArray TestExport::probe(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_entries",
                                        "stream=codec_name,nb_read_frames,duration,avg_frame_rate,start_time", "-of",
                                        "json", path});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray();
}

// The first picture as bare grey bytes, one per pixel, row after row: 320 * 240 = 76800 of them. A
// failed run gives fewer, which the caller's size check catches.
QByteArray TestExport::first_picture_gray(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

void TestExport::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QStringList>("streams");
    // The streams are listed in file order, picture first and sound second.
    QTest::newRow("mp4 H.264 with sound") << "out.mp4" << "H264" << true << QStringList{"h264", "aac"};
    QTest::newRow("mp4 H.265") << "out265.mp4" << "h265" << false << QStringList{"hevc"};
    QTest::newRow("webm VP9") << "out.webm" << "vp9" << false << QStringList{"vp9"};
    QTest::newRow("avi MJPEG") << "out.avi" << "mjpeg" << false << QStringList{"mjpeg"};
}

void TestExport::formats()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(bool, audio);
    QFETCH(QStringList, streams);
    LogCapture log;
    const QString out = tmp.path() + QLatin1Char('/') + name;
    const Outcome r = run_export(out, codec, audio, false);
    QCOMPARE(r.errors, QList<int>());
    QCOMPARE(r.ended, 1);
    // From the key picture of 10:15:50 to the first picture of the end second,
    // across the two recordings: 19 seconds and one picture.
    QCOMPARE(r.progress, 476);
    // Date, time and milliseconds run together: 2024-03-12, 10:15:50.000.
    QCOMPARE(r.times.first(), QStringLiteral("20240312101550000"));
    QCOMPARE(r.times.last(), QStringLiteral("20240312101609000"));
    const QJsonArray s = probe(out);
    QCOMPARE(s.size(), streams.size());
    for (int i = 0; i < streams.size(); ++i)
        QCOMPARE(s.at(i).toObject().value("codec_name").toString(), streams.at(i));
    const QJsonObject video = s.at(0).toObject();
    // 19 * 25 + 1 = 476: the file has to hold as many pictures as were reported. ffprobe writes
    // this number as a JSON string, hence the detour through toString().
    QCOMPARE(video.value("nb_read_frames").toString().toInt(), 476);
    QCOMPARE(video.value("avg_frame_rate").toString(), QStringLiteral("25/1"));
    // 476 pictures at 25 a second last 19.04 s, with one picture of 0.04 s as tolerance. WebM
    // keeps no duration per stream, so ffprobe may leave the field out.
    if (video.contains("duration"))
        QVERIFY2(qAbs(video.value("duration").toString().toDouble() - 19.04) <= 0.04 + 1e-6,
                 qPrintable(video.value("duration").toString()));
    if (audio) {
        QVERIFY(log.has("audio inclus dans l'export"));
        const QJsonObject sound = s.at(1).toObject();
        // The sound covers the pictures' span and starts with them.
        QVERIFY(qAbs(sound.value("duration").toString().toDouble() - 19.04) < 0.5);
        QVERIFY(sound.value("start_time").toString().toDouble() < 0.2);
    }
}

void TestExport::band_darkens_the_top()
{
    const QString plain = tmp.path() + "/plain.mp4";
    const QString band = tmp.path() + "/band.mp4";
    // The two exports differ in the overlay flag alone, so a difference between their first
    // pictures comes from the band.
    QCOMPARE(run_export(plain, "libx264", false, false, "101550", "101551").ended, 1);
    QCOMPARE(run_export(band, "libx264", false, true, "101550", "101551").ended, 1);
    const QByteArray a = first_picture_gray(plain);
    const QByteArray b = first_picture_gray(band);
    QCOMPARE(a.size(), 320 * 240);
    QCOMPARE(b.size(), a.size());
    // Mean grey of one row, 0 to 255. The bytes go through quint8 because char may be signed, and
    // bright pixels would then count as negative.
    auto row_mean = [](const QByteArray &g, int row) {
        qint64 sum = 0;
        for (int x = 0; x < 320; ++x)
            sum += quint8(g.at(row * 320 + x));
        return sum / 320;
    };
    // The band is black but for its white letters; the picture below is untouched.
    QVERIFY(row_mean(b, 1) < 20);
    // The same row without the band is clearly lighter, so the darkness above is not the camera's
    // own picture.
    QVERIFY(row_mean(a, 1) > 40);
    // Row 200 lies far below the band; the margin of 8 allows for lossy encoding, which differs a
    // little between two files.
    QVERIFY(qAbs(row_mean(a, 200) - row_mean(b, 200)) < 8);
}

void TestExport::failures_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("code");
    // Noon lies outside the two recorded minutes.
    QTest::newRow("window without pictures") << "libx264" << "120000" << "120100" << false << -10;
    QTest::newRow("encoder that cannot start") << "nonsense" << "101550" << "101551" << false << -5;
    QTest::newRow("stop before the first picture") << "libx264" << "101550" << "101551" << true << -34;
}

void TestExport::failures()
{
    QFETCH(QString, codec);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, stop);
    QFETCH(int, code);
    // The code keeps the names apart: -10 gives failed_10.mp4, so no row finds another's file.
    const QString out = tmp.path() + "/failed_" + QString::number(-code) + ".mp4";
    const Outcome r = run_export(out, codec, true, false, begin, end, stop);
    // Exactly one error and no normal end: the two outcomes exclude each other.
    QCOMPARE(r.errors, QList<int>{code});
    QCOMPARE(r.ended, 0);
    QVERIFY(!QFile::exists(out));
}

// The sound files are the recordings' own, whatever the folders above are called.
void TestExport::sound_beside_a_folder_named_like_a_recording()
{
    // The recordings' folder itself carries .wzvideo in its name. A sound path made by replacing
    // that text throughout the video's path would change the folder as well and point nowhere.
    RecordingsGenerator gen(tmp.path() + "/odd.wzvideo.d");
    RecDayPlan plan;
    plan.seconds = 5;
    plan.fps = 25;
    plan.size = QSize(320, 240);
    plan.previews = false;
    plan.journal = false;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Quai"), {1}, RecCodec::H264, QString(), true)};
    const RecDay odd = gen.add_day(plan);
    LogCapture log;
    ff_export exporter;
    QList<QFileInfo> files;
    for (const QString &p : odd.video_paths())
        files.append(QFileInfo(p));
    exporter.set_files(files);
    exporter.set_begin_time(QStringLiteral("101500"));
    // Within the five seconds recorded from 10:15:00.
    exporter.set_end_time(QStringLiteral("101503"));
    exporter.set_camera_names(odd.cameras);
    exporter.set_stream_id(QStringLiteral("1"));
    const QString out = tmp.path() + "/odd.mp4";
    exporter.set_parameters(out, QStringLiteral("libx264"), 2048, false, QStringLiteral("normal"));
    exporter.set_audio_export(true);
    QSignalSpy ended(&exporter, &ff_export::endingsignal);
    QSignalSpy finished(&exporter, &QThread::finished);
    exporter.start();
    // The exporter is on the stack here, so its thread has to be over before the function leaves.
    QVERIFY(finished.wait(60000));
    QCOMPARE(ended.size(), 1);
    QVERIFY(log.has("audio inclus dans l'export"));
    const QJsonArray s = probe(out);
    QCOMPARE(s.size(), 2);
    QCOMPARE(s.at(1).toObject().value("codec_name").toString(), QStringLiteral("aac"));
}

// An earlier file of the same name (the user agreed to replace it) stays as
// it is through a failed export and is replaced by a complete one.
void TestExport::over_an_earlier_file()
{
    // A folder of its own, so that the listing further down shows this export's files and nothing
    // from other cases.
    const QString folder = tmp.path() + "/again";
    QVERIFY(QDir().mkpath(folder));
    const QString out = folder + "/same.mp4";
    QFile earlier(out);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // A window without pictures fails with -10, and the seven bytes already there must come
    // through untouched.
    QCOMPARE(run_export(out, "libx264", false, false, "120000", "120100").errors, QList<int>{-10});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    earlier.close();
    QCOMPARE(run_export(out, "libx264", false, false, "101550", "101551").ended, 1);
    QCOMPARE(probe(out).at(0).toObject().value("codec_name").toString(), QStringLiteral("h264"));
    // Hidden files are listed too, so a temporary file left beside the result would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"same.mp4"});
    // With the rights of any new file.
    QFile other(tmp.path() + "/other");
    // A file created the ordinary way shows which permissions the current umask gives; comparing
    // with it holds under any umask.
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QCOMPARE(QFileInfo(out).permissions(), QFileInfo(other.fileName()).permissions());
}

void TestExport::full_disk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("audio");
    QTest::newRow("mp4 H.264 with sound") << "full.mp4" << "libx264" << true;
    QTest::newRow("avi MJPEG") << "full.avi" << "mjpeg" << false;
}

// A disk that fills up half-way: the write error with its cause, no broken
// file under the export's name nor anywhere else in its folder, and the
// export stops at the first write that fails instead of encoding on.
void TestExport::full_disk()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    QFETCH(bool, audio);
    const QString folder = tmp.path() + "/small-" + QFileInfo(name).suffix();
    const SmallTmpfs disk(folder, 96);
    // Mounting can be impossible where the test runs; the case is then skipped with the reason,
    // not failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QString out = folder + QLatin1Char('/') + name;
    LogCapture log;
    const Outcome r = run_export(out, codec, audio, false);
    QCOMPARE(r.errors, QList<int>{-4});
    // Both sides take the system's own text for "no space left", so the comparison does not depend
    // on its wording or language.
    QCOMPARE(r.causes, QStringList{qt_error_string(ENOSPC)});
    QCOMPARE(r.ended, 0);
    // Some pictures went through first, so the failure came during writing and not at the start.
    QVERIFY(r.progress > 0);
    QVERIFY2(r.progress < 476, "the window's pictures were all encoded after the disk was full");
    QVERIFY(!QFile::exists(out));
    // Hidden and special entries count as well: the folder has to be as empty as before the
    // export.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    // One line says why; nothing is written after the write that failed.
    QCOMPARE(log.count(qt_error_string(ENOSPC)), 1);
    QCOMPARE(log.count(QStringLiteral("[ERROR] WZStream Encoder")), 1);
}

QTEST_MAIN(TestExport)
#include "tst_ff_export.moc"
