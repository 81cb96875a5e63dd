// The transcode engine without a window: what it reports by job key on the
// whole road, and the journal that cannot be saved.
#include "../support/logcapture.h"
#include "privatemount.h"
#include "transcodeenginefixture.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wz_transcode_queues.h"
#include "wz_transmitter.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace transcodeengine;

namespace {
const QString kCode = QStringLiteral("ENGI2024");

QByteArray contents(const QString &path)
{
    // A path that cannot be opened, a folder included, gives an empty array, the same as an empty
    // file. A test that relies on there being content has to check for that separately.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A minute pair of three frames from 10:00:10 on the 1st of March 2024.
QString write_pair(const QString &base)
{
    QDir().mkpath(QFileInfo(base).absolutePath());
    QFile video(base + ".wzvideo");
    QFile seek(base + ".wzseek");
    // A null string tells the caller that the pair could not be opened.
    if (!video.open(QIODevice::WriteOnly) || !seek.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i < 3; ++i) {
        video.write(QByteArray(100, char('a' + i)));
        // For i = 0 the line starts with 20240301100010000, that is 10:00:10.000, and i = 2 gives
        // 10:00:12.000. The last field, 100, must equal the number of bytes written for the frame
        // just above.
        seek.write("202403011000" + QByteArray::number(10 + i) + "000:video1:frame/h264:160x120:1:100\n");
    }
    // The base comes back without an extension; callers add ".wzvideo" to get the name under which
    // the queues know the upload.
    return base;
}

// Every job cancelled and the thread objects gone.
void finish(WZ_Transcode_queues &queues)
{
    queues.stop_transcode();
    queues.stop_transmit();
    // Objects given to deleteLater normally wait for the event loop. Sending the deferred deletes
    // here removes them before the test's local objects and mounts go away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every report of the engine as a text line, kept per job key; progress
// values and texts only as the last one of each key.
struct Recorder
{
    // Progress stays out of these lists, since its number of reports varies with speed; that is
    // what lets a test compare a key's whole history exactly.
    QHash<QString, QStringList> lines;
    QHash<QString, QString> last_text;
    QList<int> transcode_counts;
    QList<int> upload_counts;
    QStringList journal;

    // With q as the context, each lambda runs in q's thread, even for a signal emitted by a
    // worker, so the containers need no lock. The connections last as long as q while the lambdas
    // hold this, so no report may come after the recorder is gone.
    explicit Recorder(WZ_Transcode_queues &q)
    {
        using Q = WZ_Transcode_queues;
        // Only the pointer is captured, which is enough because every caller passes a string
        // literal.
        auto line = [this](const char *what) {
            return [this, what](const QString &key) { lines[key] << QString::fromLatin1(what); };
        };
        // One space is put between word and text. A text that itself begins with a space therefore
        // shows two, as in "added  Encodage en attente" against "added Transfert en attente".
        auto texted = [this](const char *what) {
            return [this, what](const QString &key, const QString &text) {
                lines[key] << QString::fromLatin1(what) + QLatin1Char(' ') + text;
            };
        };
        auto shown = [this](const QString &key, const QString &text) { last_text[key] = text; };
        QObject::connect(&q, &Q::transcode_added, &q, texted("added"));
        QObject::connect(&q, &Q::transcode_failed, &q, line("failed"));
        QObject::connect(&q, &Q::transcode_retried, &q, texted("retried"));
        QObject::connect(&q, &Q::transcode_done, &q, line("done"));
        QObject::connect(&q, &Q::transcode_progress_text, &q, shown);
        QObject::connect(&q, &Q::transcode_count, &q, [this](int n) { transcode_counts << n; });
        QObject::connect(&q, &Q::upload_added, &q, texted("added"));
        QObject::connect(&q, &Q::upload_refused, &q, line("refused"));
        QObject::connect(&q, &Q::upload_failed, &q, line("failed"));
        QObject::connect(&q, &Q::upload_retried, &q, texted("retried"));
        QObject::connect(&q, &Q::upload_done, &q, line("done"));
        QObject::connect(&q, &Q::upload_progress_text, &q, shown);
        QObject::connect(&q, &Q::upload_count, &q, [this](int n) { upload_counts << n; });
        QObject::connect(&q, &Q::journal_failed, &q, [this](const QString &message, const QString &path) {
            journal << message + QStringLiteral(" | ") + path;
        });
    }
};
}

class TstTranscodeEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so every one starts with
        // no journal and no leftover minutes. The folder itself may be missing afterwards.
        QDir(WZ_Transcode_log::transmission_dir()).removeRecursively();
    }

    // A video of two minutes goes to the destination; each job is told by
    // its key, and the window would only have to show it.
    void reportsByKey()
    {
        Destination destination;
        QVERIFY(destination.start(kCode));
        const QString video = dir.filePath("road/clip.mp4");
        QVERIFY(make_video(video, 70));

        WZ_Transcode_queues queues;
        Recorder recorder(queues);
        // The job is in the list and running when this call returns; the two checks below do not
        // wait for it.
        queues.transcode_file(video, {"127.0.0.1", destination.port(), kCode}, "2024-03-15 14:26:30", "LOW (640x480)");
        QCOMPARE(queues.transcode_waiting_list(), QStringList{video});
        QVERIFY(queues.transcode_job(video)->isRunning());
        // Both lists have to be empty: once the transcoding is over, its minutes may still be
        // waiting for their upload.
        QTRY_VERIFY_WITH_TIMEOUT(queues.transcode_waiting_list().isEmpty() && queues.transmit_waiting_list().isEmpty(),
                                 120000);

        QCOMPARE(recorder.lines.value(video), (QStringList{"added  Encodage en attente ...  [" + video + "]", "done"}));
        QCOMPARE(recorder.last_text.value(video), "Encodage termine  [" + video + "]");
        QCOMPARE(recorder.transcode_counts, (QList<int>{1, 0}));
        const QString folder = WZ_Transcode_log::destination_dir("127.0.0.1", destination.port(), kCode);
        // The video starts at 14:26:30 and crosses one minute boundary, so it yields two files.
        // Each is named after the start of its minute, hence 142600 and not 142630.
        for (const QString name : {QStringLiteral("1_20240315_142600"), QStringLiteral("1_20240315_142700")}) {
            const QString key = folder + name + ".wzvideo";
            QCOMPARE(recorder.lines.value(key),
                     (QStringList{"added Transfert en attente ...  [" + name + ".wzvideo]", "done"}));
            QVERIFY2(recorder.last_text.value(key).startsWith(name + ".wzvideo - Transfert terminé - "),
                     qPrintable(recorder.last_text.value(key)));
            QVERIFY(!QFile::exists(key));
        }
        // One key for the video and two for its minutes: a report under any other key would raise
        // this number.
        QCOMPARE(recorder.lines.size(), 3);
        QCOMPARE(recorder.upload_counts.last(), 0);
        QCOMPARE(destination.recImport.uploads().size(), 2);
        QVERIFY(recorder.journal.isEmpty());
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
        QVERIFY(!queues.halted());
        finish(queues);
    }

    // Work left in the journal goes on at the next start with the code the
    // journal kept, whether written now (ciphered, in the folder named now)
    // or before (in clear, in the folder named by the code's bare digest);
    // no file, folder name or log line of the way shows the code in clear.
    void resumeWithTheKeptCode_data()
    {
        QTest::addColumn<bool>("written_before");
        QTest::addColumn<bool>("transcoding");
        QTest::newRow("written now, a minute waits") << false << false;
        QTest::newRow("written before, a minute waits") << true << false;
        QTest::newRow("written before, transcoded again") << true << true;
    }
    void resumeWithTheKeptCode()
    {
        QFETCH(bool, written_before);
        QFETCH(bool, transcoding);
        // Created before the server and the queues, so that the lines they log are among those
        // searched for the code at the end.
        LogCapture log;
        Destination destination;
        QVERIFY(destination.start(kCode));
        const QString server = QStringLiteral("127.0.0.1");
        const QString port = destination.port();
        const QString folder = written_before ? WZ_Transcode_log::former_destination_dir(server, port, kCode)
                                              : WZ_Transcode_log::destination_dir(server, port, kCode);
        // "written now, a minute waits" becomes "written_now_a_minute_waits". The temporary folder
        // is shared by all rows, so the tag gives each one its own origin.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
        const QString origin = dir.filePath(tag + "/clip.mp4");
        QString minute;
        if (transcoding) {
            // Its one minute reached the destination before the stop.
            QVERIFY(make_video(origin, 2));
            // Only the name is set here and no file is written: the resumed job has to produce
            // this minute again from the video, whose start at 14:26:30 falls in the minute
            // 142600.
            minute = folder + "1_20240315_142600.wzvideo";
        } else {
            minute = write_pair(folder + "1_20240301_100000") + ".wzvideo";
        }
        if (written_before) {
            // The entry is built by hand because json_add_video_file would write today's ciphered
            // form. is_transcoding = 1 makes the resume transcode the origin again, while a filled
            // waiting list makes it upload the files named there.
            QJsonObject e{{"is_transcoding", transcoding ? 1 : 0}, {"server", server}, {"port", port},
                          {"transmission_key", kCode}, {"datetime", "2024-03-15 14:26:30"}};
            e.insert("transmission_waiting_list", transcoding ? QJsonArray() : QJsonArray{minute});
            if (transcoding)
                e.insert("sent_files", QJsonArray{minute});
            // json_save takes the document as it is, so the code really stands in clear in the
            // file before the resume.
            QVERIFY(WZ_Transcode_log::json_save(QJsonDocument(QJsonObject{{origin, e}})));
        } else {
            QVERIFY(WZ_Transcode_log::json_add_video_file(origin, minute, server, port, kCode, ""));
            QVERIFY(WZ_Transcode_log::json_set_video_transcoding(origin, 0));
            // Checked before the queues exist, which shows that the ordinary write already hides
            // the code, without help from a resume.
            QVERIFY(!contents(WZ_Transcode_log::journal_path()).contains(kCode.toUtf8()));
        }

        WZ_Transcode_queues queues;
        Recorder recorder(queues);
        // The resume fills the queues before it returns; the checks below read the lists at once.
        queues.check_app_log();
        // The resume wrote the journal again: the code in clear went with it.
        QVERIFY(!contents(WZ_Transcode_log::journal_path()).contains(kCode.toUtf8()));
        // The reader still gives the code in clear although the file no longer contains it, so
        // callers need not know how it is stored.
        QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(origin).value("transmission_key"), kCode);
        if (transcoding) {
            QCOMPARE(queues.transcode_waiting_list(), QStringList{origin});
            // The resumed work stays in the folder where it was left, even one with the former
            // name. Moving to the folder named now would part it from the minutes and the log
            // already there.
            QCOMPARE(queues.transcode_job(origin)->get_output_dir(), folder);
        } else {
            QCOMPARE(queues.transmit_waiting_list(), QStringList{minute});
            QCOMPARE(queues.transmitter(minute)->job_log_dir(), folder);
        }
        QTRY_VERIFY_WITH_TIMEOUT(queues.transcode_waiting_list().isEmpty() && queues.transmit_waiting_list().isEmpty(),
                                 120000);
        // What the destination held already is not sent twice.
        QCOMPARE(destination.recImport.uploads().size(), transcoding ? 0 : 1);
        QCOMPARE(destination.recImport.frames(kCode).size(), transcoding ? 0 : 3);
        if (!transcoding)
            QCOMPARE(recorder.lines.value(minute).last(), QStringLiteral("done"));
        QVERIFY(!QFile::exists(minute));
        QVERIFY(WZ_Transcode_log::json_get_video_files().isEmpty());
        if (!transcoding)
            QVERIFY(contents(folder + "wzlogfile.log").contains("Transmit video file :: "));

        // Hidden entries are included, so a temporary or dot file holding the code would be found
        // too. Folders are also visited: their path is tested, and their contents read as empty.
        QDirIterator it(WZ_Transcode_log::transmission_dir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.contains(kCode), qPrintable(path));
            QVERIFY2(!contents(path).contains(kCode.toUtf8()), qPrintable(path));
        }
        for (const QString &line : log.all())
            QVERIFY2(!line.contains(kCode), qPrintable(line));
        finish(queues);
    }

    // A journal written before whose entries have nothing left to do is
    // written again at the start all the same: no code stays in clear.
    void resumeLeavesNoCodeInClear()
    {
        // Not transcoding and nothing waiting: the resume has no job to start for this entry, so
        // the rewriting of the journal cannot be a side effect of one.
        const QJsonObject idle{{"is_transcoding", 0}, {"server", "127.0.0.1"}, {"port", "8443"},
                               {"transmission_key", kCode}, {"transmission_waiting_list", QJsonArray()}};
        const QString origin = dir.filePath("idle/clip.mp4");
        QVERIFY(WZ_Transcode_log::json_save(QJsonDocument(QJsonObject{{origin, idle}})));
        WZ_Transcode_queues queues;
        queues.check_app_log();
        QVERIFY(queues.transcode_waiting_list().isEmpty() && queues.transmit_waiting_list().isEmpty());
        QVERIFY(!contents(WZ_Transcode_log::journal_path()).contains(kCode.toUtf8()));
        // The entry survives the rewriting with its code still readable; only its stored form
        // changes.
        QCOMPARE(WZ_Transcode_log::json_get_transmission_parameters(origin).value("transmission_key"), kCode);
        finish(queues);
    }

    // "Oui" to "annuler et supprimer les transcodages" while a job writes its
    // second minute: the first minute is the transmission queue's, in the
    // journal; the second goes. No minute is left that the journal does not know.
    void operatorStopLeavesNoMinuteUnjournaled()
    {
        Destination destination;
        QVERIFY(destination.start(kCode));
        const QString first = dir.filePath("stop/first.mp4");
        const QString video = dir.filePath("stop/clip.mp4");
        QVERIFY(make_video(first, 2));
        QVERIFY(make_video(video, 100, 10));

        WZ_Transcode_queues queues;
        const WZ_Transcode_queues::Destination to{"127.0.0.1", destination.port(), kCode};
        // This job goes first and keeps the second one waiting, which leaves time to connect to
        // the second before its thread starts.
        queues.transcode_file(first, to, "2024-03-15 10:00:00", "LOW (640x480)");
        queues.transcode_file(video, to, "2024-03-15 14:26:30", "LOW (640x480)");
        // Told to stop at a picture of its second minute, before it starts.
        WZ_Transcode *job = queues.transcode_job(video);
        QVERIFY(job && !job->isRunning());
        std::atomic_bool stopped{false};
        // The minute turns 30 seconds after 14:26:30; at ten pictures a second that is picture
        // 300, so 350 lies inside the second minute. The direct connection runs the lambda in the
        // emitting thread, so the stop takes effect at that picture; a queued call would arrive
        // some pictures later. The flag is atomic because the main thread polls it.
        QObject::connect(job, &WZ_Transcode::set_progress, job, [&](int n) {
            if (n == 350) {
                job->stop();
                stopped = true;
            }
        }, Qt::DirectConnection);
        QSignalSpy minutes(job, &WZ_Transcode::minute_finished);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.load(), 120000);
        queues.stop_transcode();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the job's thread has ended
        // Delivers what the ended job had still queued for this thread, so that a finished minute
        // is in the journal before the files are compared with it.
        QCoreApplication::processEvents();
        // The first minute alone was reported as finished; the interrupted one must never be
        // announced, or it would be queued for upload.
        QCOMPARE(minutes.size(), 1);

        const QString folder = WZ_Transcode_log::destination_dir("127.0.0.1", destination.port(), kCode);
        QVERIFY(!QFile::exists(folder + "1_20240315_142700.wzvideo"));
        QVERIFY(!QFile::exists(folder + "1_20240315_142700.wzseek"));
        // Only files still on disk are examined, so a minute already uploaded and removed does not
        // matter. The journal may know a pair by its base or by its .wzvideo name: for
        // "1_20240315_142600.wzseek" the second and third tests look up the base and the matching
        // .wzvideo.
        for (const QString &name : QDir(folder).entryList({"*.wzvideo", "*.wzseek"}, QDir::Files)) {
            const QString base = folder + QFileInfo(name).completeBaseName();
            QVERIFY2(WZ_Transcode_log::json_is_file_waiting(folder + name) || WZ_Transcode_log::json_is_file_waiting(base)
                         || WZ_Transcode_log::json_is_file_waiting(base + ".wzvideo"),
                     qPrintable(name));
        }
        QVERIFY(contents(folder + "wzlogfile.log").contains("Transcode STOPPED :: " + QFile::encodeName(video)));
        finish(queues);
    }

    // Each write of the journal says whether it reached the disk; one that
    // did not leaves the file as it was.
    void journalWritesSayWhetherSaved_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("write");
        // Two failures times nine writes make 18 rows, with names such as "full disk, in flight".
        for (const char *failure : {"read-only folder", "full disk"})
            for (const char *write : {"add", "remove", "remove from all", "transcoding", "quality", "sent", "accepted",
                                      "in flight", "save"})
                QTest::addRow("%s, %s", failure, write) << QString::fromLatin1(failure) << QString::fromLatin1(write);
    }
    void journalWritesSayWhetherSaved()
    {
        QFETCH(QString, failure);
        QFETCH(QString, write);
        if (!privatemount::entered())
            QSKIP("a read-only or full file system needs root");
        const QString folder = WZ_Transcode_log::transmission_dir();
        QVERIFY(QDir().mkpath(folder));
        // The small file system is mounted before the journal is written, since a mount hides what
        // the folder held. The read-only case is the reverse: the journal must be written first,
        // as nothing can be written afterwards.
        if (failure == "full disk")
            QVERIFY(privatemount::tmpfs(folder, 16 * 4096));
        const QString origin = QStringLiteral("/videos/a.mp4");
        QVERIFY(WZ_Transcode_log::json_add_video_file(origin, "/m/1.wzvideo", "srv", "1", kCode, ""));
        const QByteArray before = contents(WZ_Transcode_log::journal_path());
        // An empty result would also be what contents() gives for a missing file, and the
        // comparison at the end would then prove nothing.
        QVERIFY(!before.isEmpty());
        // Nothing to change: nothing to save, and that is no failure.
        QVERIFY(WZ_Transcode_log::json_set_video_transcoding("/nowhere.mp4", 1));

        if (failure == "full disk") {
            QFile filler(folder + "filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // write() may only fill QFile's buffer, so it is flush() that meets the full disk. The
            // loop ends when either one fails, and the file stays behind to keep the space
            // occupied.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else {
            QVERIFY(privatemount::read_only(folder));
        }

        // Starting from true means that a write which is not carried out fails the test. The last
        // branch takes every name not listed above it, so a new row needs its own branch or it
        // will test json_save.
        bool ok = true;
        if (write == "add")
            ok = WZ_Transcode_log::json_add_video_file(origin, "/m/2.wzvideo", "", "", "", "");
        else if (write == "remove")
            ok = WZ_Transcode_log::json_remove_video_file(origin, "/m/1.wzvideo");
        else if (write == "remove from all")
            ok = WZ_Transcode_log::json_remove_file_from_all("/m/1.wzvideo");
        else if (write == "transcoding")
            ok = WZ_Transcode_log::json_set_video_transcoding(origin, 0);
        else if (write == "quality")
            ok = WZ_Transcode_log::json_set_video_quality(origin, "LOW (640x480)");
        else if (write == "sent")
            ok = WZ_Transcode_log::json_mark_file_sent(origin, "/m/1.wzvideo");
        else if (write == "accepted")
            ok = WZ_Transcode_log::json_set_accepted_minute(origin, "/m/1.wzvideo", "202403011000");
        else if (write == "in flight")
            ok = WZ_Transcode_log::json_set_in_flight(origin, "/m/1.wzvideo", "abcd");
        else
            ok = WZ_Transcode_log::json_save(QJsonDocument(QJsonObject{{"other", QJsonObject()}}));
        QVERIFY(!ok);
        // Compared byte for byte: a failed write may neither truncate the journal nor leave half
        // of the new one in its place.
        QCOMPARE(contents(WZ_Transcode_log::journal_path()), before);
        // A mount left in place would keep the next init from removing the folder.
        QVERIFY(privatemount::unmount(folder));
    }

    // The journal is what makes a resume safe: once it cannot be saved, what
    // runs stops, nothing more starts, and the operator is told once.
    void queuesStopWhenJournalFails_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("full disk") << "full disk";
    }
    void queuesStopWhenJournalFails()
    {
        QFETCH(QString, failure);
        if (!privatemount::entered())
            QSKIP("a read-only or full file system needs root");
        LogCapture log;
        // It never answers, so the first upload stays at its check for as long as the test needs
        // and cannot finish by itself.
        SilentServer silent;
        const QString folder = WZ_Transcode_log::transmission_dir();
        QVERIFY(QDir().mkpath(folder));
        if (failure == "full disk")
            QVERIFY(privatemount::tmpfs(folder, 32 * 4096));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        // The three pairs share one file name and differ only by folder, so the queues must tell
        // them apart by the full path.
        const QString a = write_pair(dir.filePath(tag + "/a/3_20240301_100000"));
        const QString b = write_pair(dir.filePath(tag + "/b/3_20240301_100000"));
        const QString c = write_pair(dir.filePath(tag + "/c/3_20240301_100000"));
        const QString video = dir.filePath(tag + "/clip.mp4");
        QVERIFY(make_video(video, 2));

        WZ_Transcode_queues queues;
        Recorder recorder(queues);
        const QString port = silent.port_text();
        // The base serves as both origin and file, which is why the journal lists a and b
        // themselves while the queue knows them with ".wzvideo" added.
        queues.transmit_data(a, a, "127.0.0.1", port, kCode, QString());
        queues.transmit_data(b, b, "127.0.0.1", port, kCode, QString());
        QTRY_VERIFY(queues.transmitter(a + ".wzvideo")->is_running()); // at its check, which never answers
        // Taken once a and b are journaled, so this is the state that a later resume would find.
        const QByteArray before = contents(WZ_Transcode_log::journal_path());
        QCOMPARE(WZ_Transcode_log::json_get_video_files(), (QStringList{a, b}));

        if (failure == "full disk") {
            QFile filler(folder + "filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else {
            QVERIFY(privatemount::read_only(folder));
        }
        // Queuing c needs a write of the journal, and this is the write that fails. The queues
        // react before the call returns, so the checks below need no waiting.
        queues.transmit_data(c, c, "127.0.0.1", port, kCode, QString());

        QCOMPARE(recorder.journal, QStringList{WZ_Transcode_queues::journal_error_text() + " | "
                                               + WZ_Transcode_log::journal_path()});
        QCOMPARE(WZ_Transcode_queues::journal_error_text(),
                 QStringLiteral("Erreur d'enregistrement du journal de transmission : transcodages et transmissions "
                                "arrêtés"));
        QVERIFY(queues.halted());
        QVERIFY(!queues.transmitter(a + ".wzvideo")->is_running());
        // Halting stops the running upload but drops nothing from the list; even c, which the
        // journal could not take, remains visible.
        QCOMPARE(queues.transmit_waiting_list(), (QStringList{a + ".wzvideo", b + ".wzvideo", c + ".wzvideo"}));
        // Nothing starts any more: neither the next upload nor a transcode.
        queues.transcode_file(video, {"127.0.0.1", port, kCode}, "2024-03-15 14:26:30", QString());
        // New work is still accepted into the list after the halt; it is just not started.
        QCOMPARE(queues.transcode_waiting_list(), QStringList{video});
        QVERIFY(!queues.transcode_job(video)->isRunning());
        // Even an explicit retry by the operator does not get past the halt.
        queues.retry_transmit(b + ".wzvideo");
        QVERIFY(!queues.transmitter(b + ".wzvideo")->isRunning());
        QVERIFY(!queues.transmitter(c + ".wzvideo")->isRunning());
        // Still one report after the refused transcode and the refused retry: later attempts do
        // not repeat the message.
        QCOMPARE(recorder.journal.size(), 1);
        // The journal holds what it held: a resume starts from there.
        QCOMPARE(contents(WZ_Transcode_log::journal_path()), before);
        // The jobs are ended before the mount goes, so none of them is still using the folder
        // while it is unmounted.
        finish(queues);
        QVERIFY(privatemount::unmount(folder));
    }
};

int main(int argc, char **argv)
{
    // The result is not looked at here: tests that need a mount ask privatemount::entered() and
    // skip themselves, while the others run either way.
    privatemount::enter(); // before any thread exists
    QCoreApplication app(argc, argv);
    TstTranscodeEngine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transcode_engine.moc"
