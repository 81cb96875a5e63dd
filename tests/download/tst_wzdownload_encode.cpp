/*
 * Runs time-range exports against a simulated playback and checks the error codes, the signals and
 * the file left on disk, whose codec and frames ffprobe counts. An exporter is a thread: make()
 * builds it, run_export() starts it, gathers its signals and waits for its end. One group of tests
 * re-encodes frames, another remuxes them through temporary files in the download folder. The
 * recorder and the temporary folder are shared, so the recorder's settings are reset before each
 * row. curl must be set up before the first exporter starts.
 */
#include "korvanesim.h"
#include "simplayback.h"
#include "simvideostream.h"
#include "wzdownload_encode_data.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"
#include "../support/smalltmpfs.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

#include <cerrno>

namespace {
// "codec,frames" of the first video stream as ffprobe counts them.
QString probe(const QString &path)
{
    // Frames are counted by decoding, so a file with a good header and broken contents does not
    // pass. If ffprobe is not installed the text is empty and the comparison fails.
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// One export to its end: the codes it raised, finished() count and frames.
struct Outcome
{
    QList<int> errors;
    int finished = 0;
    int frames = 0;
    QString lastTime;
};

// Starts the exporter and returns once its thread has ended or a minute has passed. The optional
// callback gets the running count with each frame and may act on the exporter while it works, as
// the user stop does.
Outcome run_export(WZDownload_encode_data &exporter, std::function<void(WZDownload_encode_data &, int)> onFrame = {})
{
    Outcome outcome;
    // The exporter object belongs to the test's thread, so signals from its running thread are
    // queued and these lambdas need no lock.
    QObject::connect(&exporter, &WZDownload_encode_data::error, &exporter, [&](int code) { outcome.errors << code; });
    QObject::connect(&exporter, &WZDownload_encode_data::finished, &exporter, [&] { ++outcome.finished; });
    QObject::connect(&exporter, &WZDownload_encode_data::frame_downloaded_encoded, &exporter,
                     [&](const QString &current, const QString &) {
                         ++outcome.frames;
                         outcome.lastTime = current;
                         if (onFrame)
                             onFrame(exporter, outcome.frames);
                     });
    // The spy is set up before the start, so a thread that ends at once is not missed.
    QSignalSpy ended(&exporter, &QThread::finished);
    exporter.start();
    if (!exporter.isFinished())
        ended.wait(60000);
    QCoreApplication::processEvents(); // the queued signals of the last moments
    return outcome;
}

// The same instant as the 20240305143000 given to the exporters, read as UTC.
const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC);
}

// Time-range exports from the recorder's playback.
class TestWZDownloadEncode : public QObject
{
    Q_OBJECT

    KorvaneSim m_sim;
    std::unique_ptr<SimPlayback> m_playback;
    QTemporaryDir m_tmp;

    // The caller owns the exporter and must let its thread end before deleting it. By default it
    // asks for five seconds of camera 1 with no pre-export.
    WZDownload_encode_data *make(const QString &path, const QString &format, const QString &resolution = "0",
                                 int export_time = 5)
    {
        return new WZDownload_encode_data("http", "127.0.0.1", QString::number(m_sim.httpPort()), "k3y",
                                          "20240305143000", path, format, resolution, "Entrée", 1, 0, 1,
                                          export_time);
    }

private slots:
    void initTestCase()
    {
        // curl asks for its global setup before other threads use it, and the exporters are
        // threads.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_playback = std::make_unique<SimPlayback>(m_sim);
        // The recordings' patterns are encoded before the first export: a
        // first part later than the frame wait would end it.
        for (const char *codec : {"h264", "jpeg"})
            QVERIFY(!SimVideoStream::packets(codec, 320, 180, 50, 25).isEmpty());
        WZDownload_encode_data::set_poll_intervals(50, 50);
        // Later tests list this folder or mount a small disk on it, so it has to exist before any
        // export has run.
        QDir().mkpath(WZDownload_log::download_dir());
    }
    void cleanupTestCase() { curl_global_cleanup(); }
    // Stalls, recording limits and the empty recording set by one row would otherwise carry over
    // to the next.
    void init() { m_playback->reset(); }

    void request_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<int>("cam");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("preExport");
        QTest::addColumn<int>("exportTime");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("endTimestamp");
        // This ending is the same in all rows, even where the times or the key are left out.
        const QString tail = "&wzmultipart=1&fps=0&nofpsctrl=1";
        // The request asks for one second more than the export: 14:30:00 plus 60 seconds is
        // 14:31:00, requested up to 14:31:01, while the end timestamp stays at 14:31:00.
        QTest::newRow("all parts") << "abc" << 3 << "1" << "20240305143000" << 0 << 60
                                   << "/cgi-bin/playback?key=abc&id=3&resolution=1&starttime=20240305143000"
                                      "&endtime=20240305143101" + tail
                                   << "2024-03-05 14:31:00.000";
        // Ten seconds earlier turns 14:30:00 into 14:29:50; the end is still counted from the
        // start that was given.
        QTest::newRow("pre-export moves the start only")
            << "abc" << 3 << "1" << "20240305143000" << 10 << 60
            << "/cgi-bin/playback?key=abc&id=3&resolution=1&starttime=20240305142950&endtime=20240305143101" + tail
            << "2024-03-05 14:31:00.000";
        // A negative pre-export counts as zero, so the start never moves later.
        QTest::newRow("negative pre-export") << "abc" << 3 << "1" << "20240305143000" << -5 << 1
                                             << "/cgi-bin/playback?key=abc&id=3&resolution=1&starttime=20240305143000"
                                                "&endtime=20240305143002" + tail
                                             << "2024-03-05 14:30:01.000";
        // Camera -1 means none and drops the id. An empty key leaves the ampersand right behind
        // the question mark.
        QTest::newRow("no key, no camera, no resolution")
            << "" << -1 << "" << "20240305143000" << 0 << 2
            << "/cgi-bin/playback?&starttime=20240305143000&endtime=20240305143003" + tail
            << "2024-03-05 14:30:02.000";
        // Camera 0 is a real camera and keeps its id; only a negative number drops it.
        QTest::newRow("no key") << "" << 0 << "" << "20240305143000" << 0 << 2
                                << "/cgi-bin/playback?&id=0&starttime=20240305143000&endtime=20240305143003" + tail
                                << "2024-03-05 14:30:02.000";
        // The slash is escaped too, so the values are encoded as query parts and not as paths.
        QTest::newRow("values percent-encoded")
            << "a b&c=d" << 1 << "main/1 x" << "20240305143000" << 0 << 2
            << "/cgi-bin/playback?key=a%20b%26c%3Dd&id=1&resolution=main%2F1%20x&starttime=20240305143000"
               "&endtime=20240305143003" + tail
            << "2024-03-05 14:30:02.000";
        // With no readable start there is no end to work out: the start is passed on as given and
        // the end timestamp is empty.
        QTest::newRow("start that does not read") << "abc" << 1 << "1" << "2024-03-05" << 0 << 2
                                                  << "/cgi-bin/playback?key=abc&id=1&resolution=1&starttime=2024-03-05"
                                                     + tail
                                                  << "";
        // With a pre-export the start would have to be moved, which needs a readable date, so it
        // is left out altogether.
        QTest::newRow("start that does not read, pre-export")
            << "abc" << 1 << "1" << "x" << 5 << 2 << "/cgi-bin/playback?key=abc&id=1&resolution=1" + tail << "";
        // Digits as UTC wall clock: an hour across a change of clocks stays an hour.
        QTest::newRow("across a daylight-saving change")
            << "abc" << 1 << "1" << "20240331013000" << 0 << 3600
            << "/cgi-bin/playback?key=abc&id=1&resolution=1&starttime=20240331013000&endtime=20240331023001" + tail
            << "2024-03-31 02:30:00.000";
        // One second after 23:59:59 is midnight, so day, month and year all roll over; the extra
        // second of the request makes it 00:00:01.
        QTest::newRow("across midnight") << "abc" << 1 << "1" << "20241231235959" << 0 << 1
                                         << "/cgi-bin/playback?key=abc&id=1&resolution=1&starttime=20241231235959"
                                            "&endtime=20250101000001" + tail
                                         << "2025-01-01 00:00:00.000";
    }
    void request()
    {
        QFETCH(QString, session);
        QFETCH(int, cam);
        QFETCH(QString, resolution);
        QFETCH(QString, start);
        QFETCH(int, preExport);
        QFETCH(int, exportTime);
        QFETCH(QString, path);
        QFETCH(QString, endTimestamp);
        // In this zone 02:30 on 31 March 2024 does not exist, so an end worked out in local time
        // would be off by an hour and fail.
        qputenv("TZ", "Europe/Paris");
        // The exporter is never started; both texts are worked out from the constructor's values
        // alone.
        WZDownload_encode_data exporter("http", "127.0.0.1", "80", session, start, "/tmp/x.mp4", "h264", resolution,
                                        "cam", cam, preExport, 0, exportTime);
        QCOMPARE(exporter.get_request_path(), path);
        QCOMPARE(exporter.get_end_timestamp(), endTimestamp);
        qunsetenv("TZ");
    }

    void reencode_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<int>("firstFrameMs"); // the recording starts this long after the export
        QTest::addColumn<int>("stallAfter");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<QString>("probed"); // empty: no file left
        // 10 frames a second up to the end second included: a recording from
        // +100 ms gives 50 frames, from +200 ms 49.
        QTest::newRow("H264, 50 frames") << "H264" << "0" << 100 << -1 << QList<int>{} << "h264,50";
        QTest::newRow("h265") << "h265" << "0" << 100 << -1 << QList<int>{} << "hevc,50";
        // Starting with the export itself, frames run from 0.0 to 5.0 seconds, ten a second with
        // both ends included: 51.
        QTest::newRow("mjpeg from jpeg") << "mjpeg" << "mjpeg" << 0 << -1 << QList<int>{} << "mjpeg,51";
        // One frame short of 50 is too few: the export ends with an error and its file is removed.
        QTest::newRow("49 frames") << "h264" << "0" << 200 << -1 << QList<int>{-14} << "";
        // The stream breaks off, but 50 frames are enough to keep, so the error is raised and the
        // file stays and can be read.
        QTest::newRow("stall after 50 frames") << "h264" << "0" << 0 << 50 << QList<int>{-10} << "h264,50";
        // The same break after 20 frames is reported as too few frames, and the video is removed.
        QTest::newRow("stall after 20 frames") << "h264" << "0" << 0 << 20 << QList<int>{-14} << "";
        QTest::newRow("encoder that does not open") << "nosuchcodec" << "0" << 0 << -1 << QList<int>{-5} << "";
    }
    void reencode()
    {
        QFETCH(QString, format);
        QFETCH(QString, resolution);
        QFETCH(int, firstFrameMs);
        QFETCH(int, stallAfter);
        QFETCH(QList<int>, errors);
        QFETCH(QString, probed);
        // The recording goes on for ten minutes, so a row comes up short only through its late
        // start or its stall.
        m_playback->setRecording(kStart.addMSecs(firstFrameMs), kStart.addSecs(600));
        m_playback->setStallAfter(stallAfter);
        // The row's name goes into the path because an export refuses a file that already exists;
        // a shared path would fail from the second row on.
        const QString path = m_tmp.filePath(QString("enc_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-'));
        std::unique_ptr<WZDownload_encode_data> exporter(make(path, format, resolution));
        const Outcome outcome = run_export(*exporter);
        QCOMPARE(outcome.errors, errors);
        // An export ends in an error or in finished(), never in both, even when a file is kept.
        QCOMPARE(outcome.finished, errors.isEmpty() ? 1 : 0);
        QCOMPARE(QFile::exists(path), !probed.isEmpty());
        if (!probed.isEmpty())
            QCOMPARE(probe(path), probed);
        // The last frame's time is the end second itself, which shows that the end is included.
        if (errors.isEmpty())
            QCOMPARE(outcome.lastTime, QStringLiteral("2024-03-05 14:30:05.000"));
    }

    void userStopRemovesTheVideo()
    {
        // The playback halts after 80 of the 201 frames that 20 seconds would give, so the export
        // cannot reach its end before the stop takes effect.
        m_playback->setStallAfter(80);
        const QString path = m_tmp.filePath("stopped.mp4");
        std::unique_ptr<WZDownload_encode_data> exporter(make(path, "h264", "0", 20));
        const Outcome outcome = run_export(*exporter, [](WZDownload_encode_data &e, int frames) {
            // Sixty frames are more than the 50 needed to keep a file, so it is the stop that
            // removes the video and not a lack of frames.
            if (frames == 60)
                e.set_stop_from_user();
        });
        QCOMPARE(outcome.errors, QList<int>{-34});
        QCOMPARE(outcome.finished, 0);
        QVERIFY(!QFile::exists(path));
    }

    void fullDiskLeavesNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("downloadFolderFull"); // else the export's own folder
        QTest::addColumn<int>("kib");
        QTest::addColumn<int>("minFrames");
        // Full once more than the 50 frames of a kept export are written.
        QTest::newRow("re-encoded H.264") << "h264" << false << 400 << 50;
        // The frames' data fits in the download folder; the file made of them does not.
        QTest::newRow("remuxed") << "raw" << false << 64 << 301;
        QTest::newRow("remuxed, download folder full") << "raw" << true << 64 << 1;
    }
    // A disk that fills up: the write error with its cause, no broken file
    // under the export's name nor anywhere else in its folder, no temporary
    // left, and nothing more written or retried after the write that failed.
    void fullDiskLeavesNothing()
    {
        QFETCH(QString, format);
        QFETCH(bool, downloadFolderFull);
        QFETCH(int, kib);
        QFETCH(int, minFrames);
        const QString folder = m_tmp.filePath("small-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        // The small disk takes the place of the folder that is to fill up. It is declared before
        // the exporter, so it is unmounted only after the exporter has closed its files.
        const SmallTmpfs disk(downloadFolderFull ? WZDownload_log::download_dir() : folder, kib);
        // Mounting may not be allowed on the machine, and the row is then skipped with the reason.
        if (!disk.mounted())
            QSKIP(qPrintable(disk.why()));
        const QString path = folder + "/full.mp4";
        // Thirty seconds at ten frames a second, both ends included, are 301 frames, so the first
        // remuxed row demands that all frames came in before the write failed.
        std::unique_ptr<WZDownload_encode_data> exporter(make(path, format, "0", 30));
        QSignalSpy causes(exporter.get(), &WZDownload_encode_data::write_failed);
        LogCapture log;
        const Outcome outcome = run_export(*exporter);
        QCOMPARE(outcome.errors, QList<int>{-4});
        QCOMPARE(causes.size(), 1);
        // The cause must be the system's own text for a full disk, not a general message.
        QCOMPARE(causes.first().first().toString(), qt_error_string(ENOSPC));
        QCOMPARE(outcome.finished, 0);
        QVERIFY2(outcome.frames >= minFrames, qPrintable(QString::number(outcome.frames)));
        QVERIFY(!QFile::exists(path));
        // Hidden and system entries are listed too, since a temporary file may have a name that a
        // plain listing leaves out.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(QDir(WZDownload_log::download_dir()).entryList({"tmp-*"}, QDir::Files).isEmpty());
        // One line for the full disk shows that writing stopped at the first failure; going on
        // would log the cause again.
        QCOMPARE(log.count(qt_error_string(ENOSPC)), 1);
        QCOMPARE(log.count("refused by the encoder"), 0);
        QCOMPARE(log.count("retry to remux file"), 0);
        QVERIFY(log.count("[ERROR] WZStream") <= 1);
    }

    void existingFilesRefusedBeforeTheRequest_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("code");
        QTest::newRow("archive") << true << "h264" << -29;
        QTest::newRow("video, re-encoded") << false << "h264" << -9;
        QTest::newRow("video, remuxed") << false << "raw" << -9;
    }
    void existingFilesRefusedBeforeTheRequest()
    {
        QFETCH(bool, archive);
        QFETCH(QString, format);
        QFETCH(int, code);
        const QString existing = m_tmp.filePath(archive ? "there.zip" : "there.mp4");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        // The recorder keeps the requests of earlier tests, so the count is compared with this one
        // and not with zero.
        const int before = m_sim.requests().size();
        std::unique_ptr<WZDownload_encode_data> exporter(
            make(archive ? m_tmp.filePath("new.mp4") : existing, format));
        // In this row the video's own path is free, so the refusal can come only from the archive
        // name.
        if (archive)
            exporter->set_archive_file_name(existing);
        const Outcome outcome = run_export(*exporter);
        QCOMPARE(outcome.errors, QList<int>{code});
        QCOMPARE(outcome.finished, 0);
        QCOMPARE(m_sim.requests().size(), before);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Opening the file for writing would have emptied it, so its old text proves it was never
        // opened that way.
        QCOMPARE(file.readAll(), QByteArray("mine"));
        file.close();
        QFile::remove(existing);
    }

    void noRecording_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("code");
        // Without any frame, the two ways of exporting end in different codes.
        QTest::newRow("re-encoded") << "h264" << -10;
        QTest::newRow("remuxed") << "raw" << -1;
    }
    void noRecording()
    {
        QFETCH(QString, format);
        QFETCH(int, code);
        m_playback->setNoRecording(true);
        const QString path = m_tmp.filePath("none_" + format + ".mp4");
        std::unique_ptr<WZDownload_encode_data> exporter(make(path, format));
        const Outcome outcome = run_export(*exporter);
        QCOMPARE(outcome.errors, QList<int>{code});
        QCOMPARE(outcome.finished, 0);
        QVERIFY(!QFile::exists(path));
        QDir tmp(WZDownload_log::download_dir());
        // A remux gathers its data in tmp- files first, and these must go even when no frame came.
        QVERIFY(tmp.entryList({"tmp-*"}, QDir::Files).isEmpty());
    }

    // Two remuxes side by side, into a folder with blanks, a file name with one.
    void remuxTwoAtOnce()
    {
        const QString folder = m_tmp.filePath("my exports");
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<WZDownload_encode_data> a(make(folder + "/first export.mp4", "RAW"));
        // This one lasts three seconds and the other five, so each result shows by its length
        // which export it came from.
        std::unique_ptr<WZDownload_encode_data> b(make(folder + "/second.mp4", "raw", "0", 3));
        // The blank in the file name becomes an underscore while the folder keeps its own, so
        // callers must ask for the real path instead of reusing the one they gave.
        QCOMPARE(a->get_register_filepath(), folder + "/first_export.mp4");
        QSignalSpy aEnded(a.get(), &QThread::finished);
        QSignalSpy bEnded(b.get(), &QThread::finished);
        QSignalSpy aDone(a.get(), &WZDownload_encode_data::finished);
        QSignalSpy bDone(b.get(), &WZDownload_encode_data::finished);
        QSignalSpy aError(a.get(), &WZDownload_encode_data::error);
        QSignalSpy bError(b.get(), &WZDownload_encode_data::error);
        a->start();
        b->start();
        // The first export may end before or after the second, so the second is polled for below
        // instead of waited for by its signal.
        QVERIFY(aEnded.wait(60000) || a->isFinished());
        QTRY_VERIFY_WITH_TIMEOUT(b->isFinished(), 60000);
        // Delivers signals still queued from the two threads before they are counted.
        QCoreApplication::processEvents();
        QCOMPARE(aError.count(), 0);
        QCOMPARE(bError.count(), 0);
        QCOMPARE(aDone.count(), 1);
        QCOMPARE(bDone.count(), 1);
        // Five seconds give 51 frames and three give 31; temporary files shared between the two
        // would mix these counts.
        QCOMPARE(probe(folder + "/first_export.mp4"), QStringLiteral("h264,51"));
        QCOMPARE(probe(folder + "/second.mp4"), QStringLiteral("h264,31"));
        QDir tmp(WZDownload_log::download_dir());
        QVERIFY(tmp.entryList({"tmp-*"}, QDir::Files).isEmpty());
    }

    // No length given: the frame rate comes from the frames' own times.
    void remuxWithoutLength()
    {
        const QString path = m_tmp.filePath("nolength.mp4");
        // The length is zero and the pre-export two seconds, so the range runs from 14:30:08 to
        // 14:30:10.
        std::unique_ptr<WZDownload_encode_data> exporter(new WZDownload_encode_data(
            "http", "127.0.0.1", QString::number(m_sim.httpPort()), "k", "20240305143010", path, "raw", "0", "c", 1,
            2, 0, 0));
        const Outcome outcome = run_export(*exporter);
        QCOMPARE(outcome.errors, QList<int>{});
        QCOMPARE(outcome.frames, 21); // 14:30:08.0 to 14:30:10.0
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=avg_frame_rate",
                                  "-of", "csv=p=0", path});
        ffprobe.waitForFinished(30000);
        // The 21 frames have 20 gaps over two seconds, which makes 10 a second; dividing the
        // frames themselves by the time would give 10.5.
        QCOMPARE(QString::fromLatin1(ffprobe.readAllStandardOutput()).trimmed(), QStringLiteral("10/1"));
    }
};

QTEST_MAIN(TestWZDownloadEncode)
#include "tst_wzdownload_encode.moc"
