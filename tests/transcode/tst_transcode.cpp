/*
 * Runs real transcode jobs on small generated videos and checks the pairs of .wzvideo and .wzseek
 * files they write, one pair per clock minute. The inputs are made once in a temporary folder;
 * transcode() then runs a job to its end and gathers its signals, and the tests read the pairs
 * back through the seek parser and ffprobe. Tests write to subfolders of their own under the
 * transmission folder, so that one's files do not disturb another's listing. The full-disk test
 * also depends on main() having entered a private mount namespace before the application object
 * exists.
 */
#include "privatemount.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wzseekparser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QtTest>

#include <malloc.h>

// Fixtures come from the ffmpeg program, results are checked with ffprobe.
class TstTranscode : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;

    QString fixture(const QString &name) const { return fixtures.path() + "/" + name; }

    // Overwrites its output without asking and prints errors alone. False when the program does
    // not start, takes over two minutes or exits with another code than 0.
    static bool ffmpeg(const QStringList &args)
    {
        QProcess p;
        p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }

    // What one job reported. The bases are paths without suffix, in the order announced; the ends
    // are counted rather than flagged, so a job that reports its end twice is noticed.
    struct Result
    {
        QStringList bases;
        int finished = 0;
        int errors = 0;
        QString error_message;
        QString bar_text;
    };

    // Runs one job to its end and returns what it signalled. An empty quality leaves the job's own
    // default in place.
    Result transcode(const QString &input, const QString &sub, const QString &datetime,
                     const QString &quality = QString())
    {
        Result r;
        WZ_Transcode t;
        t.set_filename(input);
        t.append_output_path(sub);
        t.set_file_datetime(datetime);
        if (!quality.isEmpty())
            t.set_quality(quality);
        // With this as the context object, the lambdas run in the test's thread whichever thread
        // emits, so r needs no lock.
        connect(&t, &WZ_Transcode::progress_text, this, [&](const QString &text) { r.bar_text = text; });
        connect(&t, &WZ_Transcode::minute_finished, this,
                [&](const QString &, const QString &base) { r.bases << base; });
        connect(&t, &WZ_Transcode::finished, this, [&](const QString &) { ++r.finished; });
        connect(&t, &WZ_Transcode::error, this, [&](const QString &) { ++r.errors; });
        t.start();
        // A timeout just warns: r then counts neither an end nor an error, and the caller's
        // comparisons fail.
        if (!QTest::qWaitFor([&] { return r.finished + r.errors > 0; }, 240000))
            qWarning("transcode did not end");
        t.quit();
        // The thread must have ended before t goes out of scope, and before its error message is
        // read below.
        t.wait();
        // Delivers signals that were still queued when the thread ended, such as a second end.
        QCoreApplication::processEvents();
        r.error_message = t.get_error_message();
        return r;
    }

    // The records of one pair's index, in file order; an index that cannot be opened gives an
    // empty list.
    static QList<WZFrame> seek_lines(const QString &base)
    {
        QFile seek(base + ".wzseek");
        if (!seek.open(QIODevice::ReadOnly))
            return {};
        WZSeekParser parser(RecordingLayout::StreamType::Video, QFileInfo(base + ".wzvideo").size());
        parser.feed(seek.readAll());
        parser.finish();
        return parser.take_records();
    }

    // Frames ffprobe decodes from one data file on its own, -1 when it fails.
    static int decoded_frames(const QString &data)
    {
        QProcess p;
        // The data file is a bare H.264 stream under a suffix of its own, so the format is named.
        // -count_frames makes ffprobe decode the stream instead of trusting a header.
        p.start("ffprobe", {"-v", "error", "-f", "h264", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", data});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return -1;
        return p.readAllStandardOutput().trimmed().toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        // 100 s at 10 pictures a second: 1000 pictures, the total checked later.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=100", "-c:v", "mpeg4",
                        fixture("hundred.mp4")}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001:duration=20", "-c:v", "mpeg4",
                        fixture("ntsc.mkv")}));
        // Two video streams of different sizes, so the size of the result tells which one was
        // taken.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=5", "-f", "lavfi", "-i",
                        "testsrc=size=96x64:rate=10:duration=5", "-map", "0:v", "-map", "1:v", "-c:v", "mpeg4",
                        fixture("two.mkv")}));
        // Nine pictures, 0.9 s: the input for the job that fails for being under a second.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=0.9", "-c:v", "mpeg4",
                        fixture("short.mp4")}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", fixture("sound.wav")}));
        // 40 s started at 14:26:30 cross one minute boundary, which makes two pairs.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=360x240:rate=25:duration=40", "-c:v", "libx264",
                        "-preset", "veryfast", fixture("bframes.mp4")}));
    }

    // From 14:26:30 the 100 s split at the clock's minutes into 30 s, 60 s and 10 s, or 300, 600
    // and 100 pictures. The first pair is still named after the full minute, 142600.
    void hundred_seconds_make_three_minutes()
    {
        const Result r = transcode(fixture("hundred.mp4"), "hundred/", "2024-03-15 14:26:30");
        QCOMPARE(r.errors, 0);
        QCOMPARE(r.finished, 1);
        const QString dir = WZ_Transcode_log::transmission_dir() + "hundred/";
        QCOMPARE(r.bases, QStringList({dir + "1_20240315_142600", dir + "1_20240315_142700",
                                       dir + "1_20240315_142800"}));
        QCOMPARE(r.bar_text, "Encodage termine  [" + fixture("hundred.mp4") + "]");
        // Nothing but the three pairs and the text log: no stray encoder output.
        QStringList expected{"wzlogfile.log"};
        for (const QString &base : r.bases)
            expected << QFileInfo(base).fileName() + ".wzseek" << QFileInfo(base).fileName() + ".wzvideo";
        // The log was put in first, while the folder listing comes sorted by name.
        expected.sort();
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(!QFile::exists(QDir::currentPath() + "/1_20240315_142600.wzvideo"));

        int lines = 0;
        for (int i = 0; i < r.bases.size(); ++i) {
            const QList<WZFrame> frames = seek_lines(r.bases[i]);
            QVERIFY(!frames.isEmpty());
            // The minute the pair is named after: for i = 1, 202403151427.
            const QString minute = QStringLiteral("2024031514%1").arg(26 + i);
            qint64 total = 0;
            for (const WZFrame &f : frames) {
                QVERIFY2(f.get_timestamp().startsWith(minute), qPrintable(f.get_timestamp()));
                QCOMPARE(f.get_content_type(), QStringLiteral("frame/h264"));
                QCOMPARE(f.get_framesize(), QStringLiteral("160x120"));
                total += f.get_size();
            }
            // The indexed sizes add up to the whole data file, so no byte lies outside the index.
            QCOMPARE(total, QFileInfo(r.bases[i] + ".wzvideo").size());
            lines += frames.size();
            // Decoded without its neighbours, a minute must give more than 80 % of its pictures:
            // over 240 of the first pair's 300.
            const int decoded = decoded_frames(r.bases[i] + ".wzvideo");
            QVERIFY2(decoded > frames.size() * 8 / 10, qPrintable(QString::number(decoded)));
            if (i == 0)
                QCOMPARE(frames.first().get_timestamp(), QStringLiteral("20240315142630000"));
            // A full minute: its first picture falls in seconds 00 to 09 and its last in 50 to 59.
            if (i == 1) {
                QVERIFY(frames.first().get_timestamp().startsWith("2024031514270"));
                QVERIFY(frames.last().get_timestamp().startsWith("2024031514275"));
            }
        }
        // Every picture reaches a pair, the held ones included.
        QCOMPARE(lines, 1000);
        // Picture 1000 comes 99.9 s after 14:26:30, which is 14:28:09.900.
        QCOMPARE(seek_lines(r.bases.last()).last().get_timestamp(), QStringLiteral("20240315142809900"));
    }

    void frame_times_follow_the_input()
    {
        // 30000/1001: 20 s of pictures stay 20 s of recording.
        const Result r = transcode(fixture("ntsc.mkv"), "ntsc/", "2024-03-15 10:00:00");
        QCOMPARE(r.errors, 0);
        QCOMPARE(r.bases.size(), 1);
        const QList<WZFrame> frames = seek_lines(r.bases.first());
        QVERIFY(frames.size() >= 599);
        const QDateTime first = QDateTime::fromString(frames.first().get_timestamp(), "yyyyMMddHHmmsszzz");
        const QDateTime last = QDateTime::fromString(frames.last().get_timestamp(), "yyyyMMddHHmmsszzz");
        const qint64 span = first.msecsTo(last);
        // The expected span is the number of gaps times 1001/30 ms: 600 pictures give 599 * 1001 /
        // 30 = 19986 ms. The 40 ms allowed are a little more than one picture.
        QVERIFY2(qAbs(span - qint64(frames.size() - 1) * 1001 / 30) <= 40, qPrintable(QString::number(span)));
    }

    // The source size expected is 96x64, that of the second stream. "medium" in lower case keeps
    // it, while the full LOW and HIGH labels scale to the size they name.
    void second_video_stream_and_presets_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("size");
        QTest::newRow("original") << "Qualité originale" << "96x64";
        QTest::newRow("lower-case medium") << "medium" << "96x64";
        QTest::newRow("low") << "LOW (640x480)" << "640x480";
        QTest::newRow("high") << "HIGH (1920x1080)" << "1920x1080";
    }
    void second_video_stream_and_presets()
    {
        QFETCH(QString, quality);
        QFETCH(QString, size);
        const QString sub = QString(QTest::currentDataTag()).replace(' ', '_') + "/";
        const Result r = transcode(fixture("two.mkv"), sub, "2024-03-15 10:00:00", quality);
        QCOMPARE(r.errors, 0);
        QCOMPARE(r.bases.size(), 1);
        const QList<WZFrame> frames = seek_lines(r.bases.first());
        // 5 s at 10 pictures a second: one stream's worth, with none mixed in from the other.
        QCOMPARE(frames.size(), 50);
        QCOMPARE(frames.first().get_framesize(), size);
    }

    // Two runs over the same input write the same pairs, byte for byte.
    void same_input_same_bytes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("pairs");
        QTest::newRow("three minutes") << "hundred.mp4" << "ORIGINAL" << 3;
        QTest::newRow("h264 with b-frames, 360x240") << "bframes.mp4" << "ORIGINAL" << 2;
    }
    void same_input_same_bytes()
    {
        QFETCH(QString, input);
        QFETCH(QString, quality);
        QFETCH(int, pairs);
        // Makes the row's name fit for a folder: "three minutes" becomes "three_minutes".
        const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]"), "_");
        QList<QByteArray> runs[2];
        for (int run = 0; run < 2; ++run) {
            // Each run with other bytes in fresh and freed heap blocks: an
            // encoder that reads memory it never wrote shows it at once.
            mallopt(M_PERTURB, run == 0 ? 0x11 : 0x5a);
            const Result r = transcode(fixture(input), "same_" + tag + QString::number(run) + "/",
                                       "2024-03-15 14:26:30", quality);
            // Switched off before the checks, since a failing one returns at once and would leave
            // the filling on for later tests.
            mallopt(M_PERTURB, 0);
            QCOMPARE(r.errors, 0);
            QCOMPARE(r.bases.size(), pairs);
            for (const QString &base : r.bases)
                for (const char *suffix : {".wzvideo", ".wzseek"}) {
                    // Both runs add their files in the same order, so equal positions below are
                    // the same minute and kind of file.
                    QFile file(base + suffix);
                    QVERIFY(file.open(QIODevice::ReadOnly));
                    runs[run] << file.readAll();
                    QVERIFY(!runs[run].last().isEmpty());
                }
        }
        for (int i = 0; i < runs[0].size(); ++i) {
            const QByteArray &a = runs[0].at(i);
            const QByteArray &b = runs[1].at(i);
            // Finds the first differing byte for the message. When one file is the start of the
            // other, this is the shorter size.
            qsizetype at = 0;
            while (at < qMin(a.size(), b.size()) && a.at(at) == b.at(at))
                ++at;
            QVERIFY2(a == b, qPrintable(QStringLiteral("file %1 of %2: sizes %3/%4, first difference at byte %5")
                                            .arg(i + 1).arg(runs[0].size()).arg(a.size()).arg(b.size()).arg(at)));
        }
    }

    void failures_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        // This failure has no message of its own, so the bar text falls back to "Echec de
        // transcodage".
        QTest::newRow("under a second") << "short.mp4" << "";
        QTest::newRow("no video") << "sound.wav" << "Flux video introuvable.";
        QTest::newRow("missing") << "absent.mp4" << "No such file or directory";
    }
    void failures()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        const Result r = transcode(fixture(input), "fail/", "2024-03-15 10:00:00");
        // One error and no end: a failed job reports once, and announces no minute.
        QCOMPARE(r.errors, 1);
        QCOMPARE(r.finished, 0);
        QVERIFY(r.bases.isEmpty());
        QCOMPARE(r.error_message, message);
        QCOMPARE(r.bar_text, "[" + fixture(input) + "] Erreur - "
                                 + (message.isEmpty() ? QStringLiteral("Echec de transcodage") : message));
    }

    // The file planted has the very name the job would write for 10:00, and the transcode log
    // lists it as queued. The job must fail and leave its content as it was.
    void queued_pair_is_never_emptied()
    {
        const QString dir = WZ_Transcode_log::transmission_dir() + "queued/";
        QVERIFY(QDir().mkpath(dir));
        const QString base = dir + "1_20240315_100000";
        QFile old(base + ".wzvideo");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("waiting for upload");
        old.close();
        WZ_Transcode_log::json_add_video_file(fixture("two.mkv"), base + ".wzvideo", "s", "1", "k", "");
        const Result r = transcode(fixture("two.mkv"), "queued/", "2024-03-15 10:00:00");
        QCOMPARE(r.errors, 1);
        // Reopened by name, so this reads what is on the disk after the job.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("waiting for upload"));
        // Takes the entry out of the log again, so that later tests do not find it queued.
        WZ_Transcode_log::json_remove_file_from_all(base + ".wzvideo");
    }

    void full_disk_leaves_nothing_behind()
    {
        if (!privatemount::entered())
            QSKIP("mounting a small file system needs root");
        // How much the first minute takes, from a run with room enough.
        const Result roomy = transcode(fixture("hundred.mp4"), "roomy/", "2024-03-15 14:26:30");
        QCOMPARE(roomy.bases.size(), 3);
        const qint64 first = QFileInfo(roomy.bases.at(0) + ".wzvideo").size()
                           + QFileInfo(roomy.bases.at(0) + ".wzseek").size();
        const qint64 second = QFileInfo(roomy.bases.at(1) + ".wzvideo").size();
        // Half of the second minute is then more than 8 pages, above the 4 spare pages added
        // below, so the second minute cannot fit.
        QVERIFY(second > 16 * 4096);
        // Room for the first minute, its log lines and half the second minute.
        const QString folder = WZ_Transcode_log::transmission_dir() + "full/";
        QVERIFY(QDir().mkpath(folder));
        // Rounded down to whole pages, plus 4 pages for the log and for partly filled pages. With
        // minutes of 100000 and 80000 bytes: 140000 becomes 34 pages, 139264, and with the spare
        // 155648, short of the 180000 needed.
        QVERIFY(privatemount::tmpfs(folder, (first + second / 2) / 4096 * 4096 + 4 * 4096));

        const Result r = transcode(fixture("hundred.mp4"), "full/", "2024-03-15 14:26:30");
        QCOMPARE(r.errors, 1);
        QCOMPARE(r.finished, 0);
        QCOMPARE(r.error_message, QStringLiteral("Echec d'encodage de la frame"));
        // The minute announced stays for the queue; the one cut short is gone.
        QCOMPARE(r.bases.size(), 1);
        // Files and log are read while the small file system is mounted; they vanish with it.
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll("wzlogfile.log");
        QCOMPARE(left, (QStringList{"1_20240315_142600.wzseek", "1_20240315_142600.wzvideo"}));
        QFile log(folder + "wzlogfile.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY(lines.contains("Remove video file :: " + QFile::encodeName(folder) + "1_20240315_142700.wzvideo"));
        QVERIFY(lines.contains("Remove seek file :: " + QFile::encodeName(folder) + "1_20240315_142700.wzseek"));
        QVERIFY(lines.contains("Transcode ERROR :: " + QFile::encodeName(fixture("hundred.mp4"))
                               + " :: Echec d'encodage de la frame"));
        // The log is still open here; the unmount detaches the folder at once and lets go of the
        // file system when the file closes.
        QVERIFY(privatemount::unmount(folder));
    }

    void stop_emits_nothing_data()
    {
        QTest::addColumn<int>("stopAt"); // picture at which the job is told to stop
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("in the first minute") << 5 << QStringList{};
        // The first minute holds 300 pictures, so picture 350 lies about 5 s into 14:27, after the
        // first pair was announced.
        QTest::newRow("in the second minute") << 350 << QStringList{"1_20240315_142600"};
    }
    // Stopped, the job reports nothing more: the minutes it announced stay for
    // the queue, and the one it was writing goes, with a line in the job log.
    void stop_emits_nothing()
    {
        QFETCH(int, stopAt);
        QFETCH(QStringList, announced);
        const QString sub = QStringLiteral("stopped-%1/").arg(stopAt);
        WZ_Transcode t;
        t.set_filename(fixture("hundred.mp4"));
        t.append_output_path(sub);
        t.set_file_datetime("2024-03-15 14:26:30");
        int signals_seen = 0;
        QStringList bases;
        connect(&t, &WZ_Transcode::minute_finished, this, [&](const QString &, const QString &base) {
            bases << QFileInfo(base).fileName();
        });
        connect(&t, &WZ_Transcode::finished, this, [&] { ++signals_seen; });
        connect(&t, &WZ_Transcode::error, this, [&] { ++signals_seen; });
        // Set in the thread that emits the progress and read in the test's, hence atomic.
        std::atomic_bool stopped{false};
        // The direct connection runs the lambda inside the emit, so the stop is asked for at that
        // very picture. A queued one would arrive after the job had moved on.
        connect(&t, &WZ_Transcode::set_progress, &t, [&](int n) {
            if (n == stopAt) {
                t.stop();
                stopped = true;
            }
        }, Qt::DirectConnection);
        t.start();
        QTRY_VERIFY_WITH_TIMEOUT(stopped.load(), 60000);
        t.quit();
        QVERIFY(t.wait(60000));
        // Signals queued before the thread ended are delivered here; without this, the zero below
        // would prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(signals_seen, 0);
        QCOMPARE(bases, announced);
        const QString folder = WZ_Transcode_log::transmission_dir() + sub;
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll("wzlogfile.log");
        QStringList expected;
        // The listing is sorted by name, which puts .wzseek before .wzvideo.
        for (const QString &base : announced)
            expected << base + ".wzseek" << base + ".wzvideo";
        QCOMPARE(left, expected);
        // The minute being written when the stop came: the one after the last announced, or the
        // first.
        const QString open_base = folder + (announced.isEmpty() ? "1_20240315_142600" : "1_20240315_142700");
        QFile log(folder + "wzlogfile.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY(lines.contains("Remove video file :: " + QFile::encodeName(open_base) + ".wzvideo"));
        QVERIFY(lines.contains("Remove seek file :: " + QFile::encodeName(open_base) + ".wzseek"));
        QVERIFY(lines.contains("Transcode STOPPED :: " + QFile::encodeName(fixture("hundred.mp4"))));
    }
};

// The order matters: unshare() moves the calling thread, and threads and child processes started
// later inherit its namespace, while a thread started earlier would keep the old mounts.
int main(int argc, char **argv)
{
    privatemount::enter(); // before any thread exists
    QCoreApplication app(argc, argv);
    TstTranscode test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transcode.moc"
