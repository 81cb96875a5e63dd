/*
 * Runs WZ_Transmitter against an HTTPS simulator on loopback and checks what arrives, what the
 * progress bar shows, what the logs hold and which files remain. Test recordings are written as a
 * data file plus a text index; a job is configured and started through two helpers, and the
 * simulator's upload records are compared with the source bytes. Each test row gets a fresh
 * simulator on which the shared import handler is installed again, so request counts and uploads
 * belong to that row. Answers, stalls and certificates are scripted before the job starts. Pure
 * formatting and percentage functions are checked at the end without a job.
 */
#include "wz_transmitter.h"

#include "../net/testprompter.h"
#include "../support/logcapture.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "simrecimport.h"
#include "networkaccessmanager.h"
#include "testpki.h"
#include "wz_transcode_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// The leak checks search log lines, paths and job logs for exactly this text, so it must be
// distinctive enough not to turn up there by chance.
const QString kCode = QStringLiteral("K7Q2X9ZP");

// An HTTP proxy on loopback that opens CONNECT tunnels and relays their
// bytes; counts the tunnels it opened.
class TunnelProxy : public QTcpServer
{
public:
    TunnelProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                serve(client);
        });
    }
    int tunnels = 0;

private:
    // Each client passes through two phases on the same readyRead handler: while the target socket
    // is unconnected, input is gathered as the CONNECT head; once connectToHost has been called,
    // input is relayed untouched.
    void serve(QTcpSocket *client)
    {
        // The target is a child of the client, so deleting the client also frees the target.
        auto *target = new QTcpSocket(client);
        connect(client, &QTcpSocket::readyRead, client, [this, client, target] {
            if (target->state() != QAbstractSocket::UnconnectedState) {
                target->write(client->readAll());
                return;
            }
            // A request head may arrive in several pieces. What came so far is kept in the
            // client's "head" property and put in front of the next read until the blank line is
            // found.
            QByteArray head = client->property("head").toByteArray() + client->readAll();
            const int end = head.indexOf("\r\n\r\n");
            if (end < 0) {
                client->setProperty("head", head);
                return;
            }
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            const int colon = words.value(1).lastIndexOf(':');
            if (words.value(0) != "CONNECT" || colon < 0) {
                client->close();
                return;
            }
            ++tunnels;
            // Bytes after the blank line (four characters, hence the + 4) already belong to the
            // tunnel. They are held until the target is connected, and dropping them would cut the
            // start of the client's stream.
            const QByteArray early = head.mid(end + 4);
            connect(target, &QTcpSocket::connected, client, [client, target, early] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!early.isEmpty())
                    target->write(early);
            });
            connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
            // Closing one side closes the other, so neither end waits on a half-dead tunnel.
            // disconnectFromHost first sends what is still waiting to be written.
            connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, target, &QTcpSocket::disconnectFromHost);
            target->connectToHost(QString::fromLatin1(words[1].left(colon)), words[1].mid(colon + 1).toUShort());
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
};
}

// Qt Test runs the private slots as tests: a slot ending in _data supplies the rows of its
// namesake, and init() and cleanup() surround each row. The handler and the certificates are
// declared before the simulator, so they are destroyed after it.
class TstTransmitter : public QObject
{
    Q_OBJECT

    TestPki pki{TestPki::Profile::EmbeddedAuthority};
    SimRecImport recImport;
    // Replaced for every row by init(). port() and destination() dereference it, so they may be
    // called only between init() and cleanup().
    std::unique_ptr<KorvaneSim> sim;
    // Lives for the whole run and is not emptied between rows. Recordings placed here stand for
    // the user's own files, which a job must leave in place.
    QTemporaryDir outside;

    QString port() const { return QString::number(sim->httpsPort()); }
    // Callers append file names directly, as in destination() + "wzlogfile.log", so they rely on
    // the returned path ending with a separator.
    QString destination() const { return WZ_Transcode_log::destination_dir("127.0.0.1", port(), kCode); }

    // A recording pair with `frames` frames in each of the given minutes
    // ("yyyyMMddHHmm"); returns the base path.
    static QString make_pair(const QString &dir, const QStringList &minutes, int frames)
    {
        QDir().mkpath(dir);
        const QString base = dir + "/1_" + minutes.first().left(8) + "_" + minutes.first().mid(8) + "00";
        QFile video(base + ".wzvideo"), seek(base + ".wzseek");
        if (!video.open(QIODevice::WriteOnly) || !seek.open(QIODevice::WriteOnly))
            return {};
        // The fixed seed makes the same arguments produce the same sizes and bytes on every run,
        // so a failure can be repeated.
        QRandomGenerator random(42);
        for (const QString &minute : minutes) {
            for (int i = 0; i < frames; ++i) {
                // Sizes run from 100 to 499 bytes, so a frame is never empty here; make_sized_pair
                // covers empty frames.
                QByteArray data(100 + int(random.bounded(400)), Qt::Uninitialized);
                for (char &c : data)
                    c = char(random.bounded(256));
                video.write(data);
                // The timestamp is minute, two digits of seconds and three of milliseconds. With
                // 12 frames, frame 7 gets 7 * 10 / 12 = 5, times 6 = 30 seconds, and milliseconds
                // 007: "20240315120030007". Seconds reach 54 at most, so a frame never slips into
                // the next minute, and the index used as milliseconds keeps the stamps distinct
                // and rising. The three-digit field holds for up to 1000 frames. The first frame
                // of each minute carries the flag 1.
                seek.write(QStringLiteral("%1%2%3:video1:frame/h264:160x120:%4:%5\n")
                               .arg(minute)
                               .arg(i * 10 / frames * 6, 2, 10, QLatin1Char('0'))
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(i == 0 ? 1 : 0)
                               .arg(data.size())
                               .toLatin1());
            }
        }
        // Both files are locals, closed and flushed when the function returns, so a caller can
        // read or damage them at once.
        return base;
    }

    // One minute whose frames have the given sizes; returns the base path.
    static QString make_sized_pair(const QString &dir, const QList<qint64> &sizes)
    {
        QDir().mkpath(dir);
        const QString base = dir + "/1_20240315_120000";
        QFile video(base + ".wzvideo"), seek(base + ".wzseek");
        if (!video.open(QIODevice::WriteOnly) || !seek.open(QIODevice::WriteOnly))
            return {};
        QRandomGenerator random(7);
        for (int i = 0; i < sizes.size(); ++i) {
            QByteArray data(sizes[i], Qt::Uninitialized);
            for (char &c : data)
                c = char(random.bounded(256));
            video.write(data);
            // All frames share second 00 and differ only in the milliseconds, so they fall into
            // one minute. A size of 0 adds no data but still gets its index line, and so counts as
            // a frame.
            seek.write(QStringLiteral("20240315120000%1:video1:frame/h264:1920x1080:%2:%3\n")
                           .arg(i, 3, 10, QLatin1Char('0'))
                           .arg(i == 0 ? 1 : 0)
                           .arg(sizes[i])
                           .toLatin1());
        }
        return base;
    }

    // `openssl dgst -sha256` of a file, or empty.
    static QString openssl_sha256(const QString &path)
    {
        QProcess openssl;
        // With -r the tool prints the digest first and the file name after a space, so the first
        // space-separated section is the digest.
        openssl.start("openssl", {"dgst", "-sha256", "-r", path});
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return {};
        return QString::fromLatin1(openssl.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).trimmed();
    }

    // An unreadable file gives the same empty array as an empty one, so a caller that cares about
    // the difference has to check for the file separately.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Counters and not flags, so that a job which signals its end twice, or signals both success
    // and error, fails the comparisons with 1 and 0.
    struct Job
    {
        int finished = 0;
        int errors = 0;
        QString bar;
    };

    // What a progress bar would show: the last text and value.
    struct Bar
    {
        QString text;
        int value = 0;
        // The slots hold this object's address, so a Bar must stay where it was built while its
        // transmitter can still emit. Build it before run(), or the early texts and values are
        // missed.
        explicit Bar(WZ_Transmitter &t)
        {
            connect(&t, &WZ_Transmitter::progress_text, &t, [this](const QString &shown) { text = shown; });
            connect(&t, &WZ_Transmitter::set_progress, &t, [this](int v) { value = v; });
        }
    };

    // Runs one job to its end and returns the signal counts with the bar's last text. It can be
    // called again on the same transmitter, which is how the restart test continues a failed job.
    static Job run(WZ_Transmitter &t, Bar &bar)
    {
        Job job;
        QMetaObject::Connection a = connect(&t, &WZ_Transmitter::finished, &t, [&] { ++job.finished; });
        QMetaObject::Connection b = connect(&t, &WZ_Transmitter::error, &t, [&] { ++job.errors; });
        t.start();
        // The wait spins the event loop, which the simulator in this process needs in order to
        // answer. A timeout only warns: both counts stay 0 and the caller's comparisons fail.
        if (!QTest::qWaitFor([&] { return job.finished + job.errors > 0; }, 30000))
            qWarning("transmission did not end");
        // The end signal can come before the worker has stopped. Waiting here lets the caller look
        // at files and logs, or start the transmitter again, once the work is over.
        t.wait(10000);
        // Delivers signals still queued when the worker stopped, so a second end signal is counted
        // and the last progress text is in the bar before it is copied.
        QCoreApplication::processEvents();
        // The slots refer to the local job. Left connected, they would write to a dead object on a
        // second run with the same transmitter.
        disconnect(a);
        disconnect(b);
        job.bar = bar.text;
        return job;
    }

    // Sets up a recording job: the third file argument, the picture, stays empty, while the image
    // tests fill only that one. A test that needs another destination overrides it after this call
    // and before run().
    void configure(WZ_Transmitter &t, const QString &base, const QString &origin = "/v/a.mp4")
    {
        t.set_destination("127.0.0.1", port(), kCode);
        t.set_files(base + ".wzvideo", base + ".wzseek", QString());
        t.set_origin(origin);
    }

    // A failed QVERIFY2 leaves only this helper, not the calling test, so the call belongs at the
    // end of a test.
    void verify_code_hidden(const LogCapture &log)
    {
        for (const QString &line : log.texts())
            QVERIFY2(!line.contains(kCode), qPrintable(line));
        // File and folder names are checked as well as log contents, because the job's directory
        // is derived from the destination, of which the code is a part.
        QDirIterator it(WZ_Transcode_log::transmission_dir(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.contains(kCode), qPrintable(path));
            if (path.endsWith("wzlogfile.log"))
                QVERIFY2(!contents(path).contains(kCode.toUtf8()), qPrintable(path));
        }
    }

private slots:
    // The order matters: the certificates must exist before the authority's file is handed to the
    // network layer and before init() reads the server's certificate and key.
    void initTestCase()
    {
        QVERIFY(outside.isValid());
        Http_singleton::instance()->generate_nonce(10);
        QVERIFY2(pki.generate(), qPrintable(pki.errorString()));
        NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
    }

    // Runs before every row. The certificate and the handler are put in place before the simulator
    // starts listening, and the handler is reset first because it outlives the simulators and
    // would otherwise carry over uploads from the previous row.
    void init()
    {
        // Clears journals, logs and recordings left there by an earlier row; a leftover log could
        // satisfy a later check for the same text.
        QDir(WZ_Transcode_log::transmission_dir()).removeRecursively();
        sim = std::make_unique<KorvaneSim>();
        sim->setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
        recImport.reset();
        recImport.install(*sim);
        QVERIFY2(sim->start(), qPrintable(sim->errorString()));
        recImport.acceptCode(kCode);
    }

    void cleanup() { sim.reset(); }

    void minutes_uploaded_data()
    {
        QTest::addColumn<QStringList>("minutes");
        QTest::addColumn<bool>("generated");
        QTest::newRow("three minutes, generated") << QStringList{"202403151200", "202403151201", "202403151202"}
                                                  << true;
        // Minute 1201 has no frames: two uploads are expected, and no empty one for the gap.
        QTest::newRow("gap minute") << QStringList{"202403151200", "202403151202"} << true;
        // The two minutes straddle the end of a month, 31 January 23:59 and 1 February 00:00, so
        // the split must follow the whole timestamp and not just the clock time.
        QTest::newRow("store recording") << QStringList{"202401312359", "202402010000"} << false;
    }
    // Expects one upload per minute, in order, each stamped with its minute plus "00", and the
    // joined payload frames equal to the source file.
    void minutes_uploaded()
    {
        QFETCH(QStringList, minutes);
        QFETCH(bool, generated);
        LogCapture log;
        // The directory alone decides the fate of the files: a finished job deletes a pair lying
        // in its destination directory and keeps a pair lying elsewhere.
        const QString dir = generated ? destination() : outside.path() + "/2024-03-15/120000";
        const QString base = make_pair(dir, minutes, 12);
        QVERIFY(!base.isEmpty());
        // Read before the run, since a finished job may delete the file.
        const QByteArray source = contents(base + ".wzvideo");

        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 0);
        QCOMPARE(job.finished, 1);

        const QList<SimRecImport::Upload> uploads = recImport.uploads();
        QCOMPARE(uploads.size(), minutes.size());
        for (int i = 0; i < uploads.size(); ++i) {
            QVERIFY(uploads[i].shaValid);
            QVERIFY(uploads[i].sizeValid);
            QCOMPARE(uploads[i].frames, 12);
            QCOMPARE(uploads[i].datetime, minutes[i] + "00");
            QCOMPARE(uploads[i].buffertime, minutes[i] + "00");
        }
        QCOMPARE(recImport.reassembled(kCode), source);
        QCOMPARE(recImport.conflicts(kCode), 0);
        QCOMPARE(QFile::exists(base + ".wzvideo"), !generated);
        QCOMPARE(QFile::exists(base + ".wzseek"), !generated);
        QVERIFY2(job.bar.startsWith(QFileInfo(base).fileName() + ".wzvideo - Transfert terminé - "),
                 qPrintable(job.bar));
        if (generated)
            QVERIFY(contents(destination() + "wzlogfile.log").contains("Video file transmit finished :: "));
        verify_code_hidden(log);
    }

    // A minute of several megabytes: the bar climbs from near 0 % to 100 %
    // with the post, against the body's whole size, never ahead of it, and
    // the last text counts the bytes of the whole post.
    void progress_follows_the_post()
    {
        const QString base = make_sized_pair(destination(), {3 * 1024 * 1024, 2 * 1024 * 1024 + 5, 3 * 1024 * 1024});
        QVERIFY(!base.isEmpty());
        WZ_Transmitter t;
        Bar bar(t);
        // Bar keeps only the last value; this second listener keeps them all, so the order of the
        // values can be checked.
        QList<int> values;
        connect(&t, &WZ_Transmitter::set_progress, &t, [&values](int v) { values.append(v); });
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.finished, 1);
        QVERIFY(!values.isEmpty());
        // The first event comes with the first piece the socket took.
        QVERIFY2(values.first() < 10, qPrintable(QString::number(values.first())));
        QCOMPARE(values.last(), 100);
        // Equal neighbours are allowed, a step back is not.
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
        const std::optional<SimRequest> post = sim->lastRequest(SimRecImport::path());
        QVERIFY(post.has_value());
        const qint64 posted = post->body.size();
        // The frames alone make 3 MiB + 2 MiB + 5 + 3 MiB = 8388613 bytes, and 8 * 1024 * 1024 is
        // 8388608, so the body must hold at least all of them. The final text is then compared
        // with this whole body, not with the frames' sum.
        QVERIFY(posted > 8 * 1024 * 1024);
        QVERIFY2(job.bar.contains(" - Transfert terminé - " + WZ_Transmitter::format_size(double(posted), false) + " en "),
                 qPrintable(job.bar));
    }

    // The digest sent with a minute is the one openssl finds in the payload
    // the destination received, whatever the frames' sizes.
    void digest_matches_openssl_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        // An empty frame is still a frame: one upload with a frame count of 1 is expected,
        // although the data file is empty.
        QTest::newRow("0 bytes") << QList<qint64>{0};
        QTest::newRow("1 byte") << QList<qint64>{1};
        // Mixes very large frames with tiny and empty ones, and puts 262143 and 262145 side by
        // side, one byte below and one above 262144. A digest that is fed in pieces must not
        // depend on where the frames' borders fall.
        QTest::newRow("many megabytes, frames across chunks")
            << QList<qint64>{9 * 1024 * 1024 + 7, 1, 262143, 262145, 0, 5 * 1024 * 1024 + 1, 100, 3 * 1024 * 1024};
    }
    void digest_matches_openssl()
    {
        QFETCH(QList<qint64>, sizes);
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            QSKIP("no openssl tool");
        const QString base = make_sized_pair(outside.path() + "/2024-03-15/120000", sizes);
        QVERIFY(!base.isEmpty());
        const QByteArray source = contents(base + ".wzvideo");
        // Must be set before the run, as the payload is needed afterwards to be hashed by the
        // outside tool.
        recImport.setKeepPayloads(true);

        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 0);
        QCOMPARE(job.finished, 1);

        const QList<SimRecImport::Upload> uploads = recImport.uploads();
        QCOMPARE(uploads.size(), 1);
        const SimRecImport::Upload &upload = uploads.first();
        QCOMPARE(upload.answer, QStringLiteral("OK"));
        QCOMPARE(upload.frames, sizes.size());
        const QString received = outside.filePath("received.payload");
        {
            QFile out(received);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(upload.payload), upload.payload.size());
        }
        const QString expected = openssl_sha256(received);
        // A SHA-256 in hex has 64 characters. This stops an empty result from a failed openssl
        // call before it is taken for the expected digest.
        QCOMPARE(expected.size(), 64);
        QCOMPARE(upload.sha, expected);
        QCOMPARE(upload.buffersize, upload.payload.size());
        QCOMPARE(recImport.reassembled(kCode), source);
        QVERIFY(QFile::remove(received));
    }

    // The first three rows end in an error with a partial count, the last one in success. The
    // texts are beginnings only, since times or byte positions follow them.
    void partial_results_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("bar_text"); // after the file name; empty: the whole file went
        QTest::addColumn<QString>("job_log");
        QTest::newRow("bad byte count at line 42")
            << "line" << 41 << " - Transfert partiel - 41 / 60 images envoyées (index illisible à la ligne 42) - "
            << " transmit PARTIAL :: 41 / 60 frames sent";
        QTest::newRow("data file ends at frame 50")
            << "data" << 50 << " - Transfert partiel - 50 / 60 images envoyées (données manquantes) - "
            << " transmit PARTIAL :: 50 / 60 frames sent";
        // The data past the index's last frame is never sent: no finished file either.
        QTest::newRow("index ends cleanly at line 30")
            << "short" << 30 << " - Transfert partiel - 30 images envoyées (index incomplet : "
            << " transmit PARTIAL :: 30 frames sent, index ends at byte ";
        // An empty line after the last record is no damage: all 60 frames go and the job finishes.
        QTest::newRow("blank line at the end") << "blank" << 60 << "" << "";
    }
    // Writes an intact pair of 60 frames, damages the index or the data in one way, and compares
    // the frames that arrived with the frames the bar and the job log claim.
    void partial_results()
    {
        QFETCH(QString, damage);
        QFETCH(int, sent);
        QFETCH(QString, bar_text);
        QFETCH(QString, job_log);
        const QString base = make_pair(destination(), {"202403151200"}, 60);
        QFile seek(base + ".wzseek");
        QVERIFY(seek.open(QIODevice::ReadOnly));
        // The file ends with a newline, so the split gives 60 lines and one empty element; joining
        // them again restores that last newline.
        QList<QByteArray> lines = seek.readAll().split('\n');
        seek.close();
        // Adds up the last field, the byte count, of the first 50 lines. Cutting the data file to
        // this length makes it end exactly after the fiftieth frame.
        qint64 kept = 0;
        for (int i = 0; i < 50; ++i)
            kept += lines.at(i).split(':').last().toLongLong();
        // Keeps everything up to the last colon and replaces only the byte count, so the line
        // stays well formed apart from its number.
        if (damage == "line")
            lines[41] = lines[41].left(lines[41].lastIndexOf(':') + 1) + "abc";
        // Together with the empty element already at the end, this makes the joined text end in
        // two newlines.
        if (damage == "blank")
            lines.append(QByteArray());
        if (damage == "short")
            lines = lines.mid(0, 30) << QByteArray();
        QVERIFY(seek.open(QIODevice::WriteOnly | QIODevice::Truncate));
        seek.write(lines.join('\n'));
        seek.close();
        if (damage == "data")
            QVERIFY(QFile::resize(base + ".wzvideo", kept));

        WZ_Transmitter t;
        Bar progress(t);
        configure(t, base);
        const Job job = run(t, progress);
        // Counted over all uploads, so the check does not depend on how the frames were spread
        // over posts.
        int frames = 0;
        for (const SimRecImport::Upload &upload : recImport.uploads())
            frames += upload.frames;
        QCOMPARE(frames, sent);
        const QString name = QFileInfo(base).fileName() + ".wzvideo";
        if (bar_text.isEmpty()) {
            QCOMPARE(job.finished, 1);
            QVERIFY2(job.bar.startsWith(name + " - Transfert terminé - "), qPrintable(job.bar));
            return;
        }
        // A file sent in part is no finished file: it says how much went, and stays.
        QCOMPARE(job.finished, 0);
        QCOMPARE(job.errors, 1);
        QVERIFY2(job.bar.startsWith(name + bar_text), qPrintable(job.bar));
        // A partial job must not leave the bar looking complete.
        QVERIFY(progress.value < 100);
        QVERIFY(QFile::exists(base + ".wzvideo"));
        QVERIFY(QFile::exists(base + ".wzseek"));
        QVERIFY(contents(destination() + "wzlogfile.log").contains(job_log.toUtf8()));
    }

    // A refusal ends the job: of two minutes only the first is posted, the answer appears
    // unchanged in the bar, and both files stay for another attempt.
    void refused_answer_keeps_files()
    {
        const QString base = make_pair(destination(), {"202403151200", "202403151201"}, 5);
        recImport.scriptUploadAnswers({"ERR_FRAME_CORRUPTED"});
        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 1);
        QCOMPARE(job.finished, 0);
        QCOMPARE(job.bar, QFileInfo(base).fileName() + ".wzvideo - ERR_FRAME_CORRUPTED");
        QVERIFY(QFile::exists(base + ".wzvideo"));
        QVERIFY(QFile::exists(base + ".wzseek"));
        QCOMPARE(recImport.uploads().size(), 1);
    }

    // A destination's answer reaches the application log and the job's text
    // log cut to one short line, with the code hidden; the bar still shows it.
    void answers_reach_the_log_capped_data()
    {
        QTest::addColumn<QString>("kind"); // "batch", "image", "image through data import"
        QTest::addColumn<QString>("answer");
        // 1048576 characters, far beyond the 2000 allowed per log line, so an uncut answer cannot
        // pass.
        const QString huge(1 << 20, QLatin1Char('E'));
        QTest::newRow("batch") << "batch" << huge;
        QTest::newRow("batch echoing the code") << "batch" << "ERR_REFUSED " + kCode;
        QTest::newRow("image") << "image" << huge;
        QTest::newRow("image echoing the code") << "image" << "ERR_REFUSED " + kCode;
        QTest::newRow("image through data import") << "data import" << huge;
    }
    // Recordings and pictures are set up differently but judged alike: the bar must show the
    // answer whole, while every line of both logs stays within 2000 units and free of the code.
    void answers_reach_the_log_capped()
    {
        QFETCH(QString, kind);
        QFETCH(QString, answer);
        WZ_Transmitter t;
        Bar bar(t);
        QString shown;
        if (kind == QLatin1String("batch")) {
            const QString base = make_pair(destination(), {"202403151200"}, 5);
            recImport.scriptUploadAnswers({answer});
            configure(t, base);
            shown = QFileInfo(base).fileName() + ".wzvideo";
        } else {
            QDir().mkpath(destination());
            const QString path = destination() + "cam1_20240515_143000.jpg";
            QImage image(32, 24, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(path));
            recImport.setImageRedirect(kind == QLatin1String("data import"));
            recImport.scriptImageAnswers({answer});
            t.set_destination("127.0.0.1", port(), kCode);
            t.set_files(QString(), QString(), path);
            t.set_origin(path);
            shown = QFileInfo(path).fileName();
        }
        // Started after the setup, so the captured lines come from the run.
        LogCapture log;
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 1);
        QCOMPARE(job.bar, shown + " - " + answer);
        for (const QString &line : log.texts()) {
            QVERIFY2(line.size() <= 2000, qPrintable(line.left(200)));
            QVERIFY2(!line.contains(kCode), qPrintable(line.left(200)));
        }
        const QByteArray text_log = contents(destination() + "wzlogfile.log");
        // Makes sure the job log exists and holds the error, otherwise the loop below would pass
        // on an empty text.
        QVERIFY(text_log.contains(" transmit ERROR :: "));
        for (const QByteArray &line : text_log.split('\n')) {
            QVERIFY2(line.size() <= 2000, line.left(200).constData());
            QVERIFY2(!line.contains(kCode.toUtf8()), line.left(200).constData());
        }
    }

    // The first run has minute 1200 accepted and 1201 refused; the second run on the same
    // transmitter must begin at 1201. That makes four uploads: 1200, 1201 refused, 1201 again,
    // 1202.
    void restart_resumes_after_accepted_minute()
    {
        const QStringList minutes{"202403151200", "202403151201", "202403151202"};
        const QString base = make_pair(destination(), minutes, 6);
        const QByteArray source = contents(base + ".wzvideo");
        const QString origin = "/v/resume.mp4";
        // The journal entry has to exist before the run, under the same origin and file name with
        // which the accepted minute is read back below.
        WZ_Transcode_log::json_add_video_file(origin, base + ".wzvideo", "127.0.0.1", port(), kCode, "");
        // The script covers the two posts of the first run; the second run relies on the handler's
        // normal answers.
        recImport.scriptUploadAnswers({"OK", "ERR_DATA_UPLOAD_FAILED"});
        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base, origin);
        Job job = run(t, bar);
        QCOMPARE(job.errors, 1);
        QCOMPARE(WZ_Transcode_log::json_get_accepted_minute(origin, base + ".wzvideo"), minutes[0]);

        job = run(t, bar);
        QCOMPARE(job.finished, 1);
        const QList<SimRecImport::Upload> uploads = recImport.uploads();
        QCOMPARE(uploads.size(), 4);
        QCOMPARE(uploads[2].datetime, minutes[1] + "00");
        QCOMPARE(uploads[3].datetime, minutes[2] + "00");
        // The accepted minute must be in the result once: sending it again or skipping the refused
        // one would make the joined bytes differ from the source.
        QCOMPARE(recImport.reassembled(kCode), source);
        QCOMPARE(recImport.conflicts(kCode), 0);
    }

    // A count of -1 makes the stall permanent, so that row ends only when the repeats are used up.
    void stalled_post_repeated_data()
    {
        QTest::addColumn<int>("stalls");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("one stall") << 1 << true;
        QTest::newRow("never answers") << -1 << false;
    }
    void stalled_post_repeated()
    {
        QFETCH(int, stalls);
        QFETCH(bool, succeeds);
        const QString base = make_pair(destination(), {"202403151200"}, 4);
        const QByteArray source = contents(base + ".wzvideo");
        // The first request on this path is the key check and must pass; the stalls begin with the
        // post.
        sim->setFaultScript(SimRecImport::path(), {SimFault::none().once(), SimFault::stall().count(stalls)});
        WZ_Transmitter t;
        // A short interval lets the watchdog go through all its repeats well within the 30 seconds
        // that run() allows.
        t.set_watchdog_interval(300);
        Bar bar(t);
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.finished + job.errors, 1);
        QCOMPARE(job.finished, succeeds ? 1 : 0);
        if (succeeds) {
            QCOMPARE(recImport.reassembled(kCode), source);
            QCOMPARE(recImport.conflicts(kCode), 0);
        } else {
            // One key check, the first post and MaxRepeats repeated posts: the limit counts
            // repeats, not attempts.
            QCOMPARE(sim->requestCount(SimRecImport::path()), 2 + WZ_Transmitter::MaxRepeats);
            QVERIFY(job.bar.endsWith(" - ERREUR DE TRANSMISSION"));
        }
    }

    // The destination shows another certificate to the upload than to its
    // check, and the operator is asked about it while the post waits: the
    // time the question stays open is no time without progress, so the
    // watchdog (shortened here) neither repeats nor drops the post, and the
    // minute arrives once.
    void certificate_question_during_upload_data()
    {
        QTest::addColumn<int>("answer_ms");
        QTest::newRow("answered within the watchdog") << 200;
        QTest::newRow("answered after the watchdog") << 2000;
    }
    // Swaps the certificate between the check and the post, holds the question open for the row's
    // time, and then expects one question, one post and one complete minute.
    void certificate_question_during_upload()
    {
        QFETCH(int, answer_ms);
        // Acceptances outlive a job. The same look-alike certificate serves both rows, so without
        // this the second row would find it already accepted and no question would come.
        NetworkAccessManager::acceptedFingerprints().clear();
        const QString base = make_pair(destination(), {"202403151200"}, 4);
        const QByteArray source = contents(base + ".wzvideo");
        KorvaneSim *server = sim.get();
        TestPki *authority = &pki;
        // The check request itself triggers the swap, so the check still runs under the first
        // certificate and the connection for the post meets the second.
        connect(server, &KorvaneSim::requestReceived, server, [server, authority](const SimRequest &request) {
            if (request.body.contains("action=checkkey"))
                server->setCertificate(authority->certificate(TestPki::Kind::LookAlike),
                                       authority->key(TestPki::Kind::LookAlike));
        });
        TestPrompter prompter;
        prompter.answer = SslPrompter::Answer::Accepted;
        // qWait keeps the event loop turning while the question is open, so timers and the
        // simulator go on working and a watchdog that wrongly counted this time would get its
        // chance to fire.
        prompter.whileAsking = [answer_ms] { QTest::qWait(answer_ms); };
        WZ_Transmitter t;
        // Lies between the two answer times: 200 ms stays inside one interval, 2000 ms spans two.
        t.set_watchdog_interval(1000);
        Bar bar(t);
        configure(t, base);
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 0);
        QCOMPARE(job.finished, 1);
        QCOMPARE(prompter.questions.size(), 1);
        // The check's code request and the one post.
        QCOMPARE(sim->requestCount(SimRecImport::path()), 2);
        QCOMPARE(recImport.uploads().size(), 1);
        QCOMPARE(recImport.reassembled(kCode), source);
        QCOMPARE(recImport.conflicts(kCode), 0);
    }

    // The proxy of the settings carries every request of the job, the
    // minute's post too. The application's proxy is never used for a
    // loopback destination by the network access object: the post goes the
    // same way as the check, direct. Either way the destination receives
    // the same post as without a proxy, byte for byte, with the same headers.
    void proxy_carries_the_post_data()
    {
        QTest::addColumn<bool>("from_settings");
        QTest::addColumn<int>("tunnels");
        QTest::newRow("proxy of the settings") << true << 3;
        QTest::newRow("application proxy, loopback destination") << false << 0;
    }
    // Sends the same recording twice, first without a proxy as the reference, then with one, and
    // compares the two posts.
    void proxy_carries_the_post()
    {
        QFETCH(bool, from_settings);
        QFETCH(int, tunnels);
        // Kept outside the destination directory so that the first job does not delete the files
        // the second one needs.
        const QString base = make_sized_pair(outside.path() + "/proxy/2024-03-15/120000", {3 * 1024 * 1024, 17, 1024 * 1024 + 1});
        QVERIFY(!base.isEmpty());
        const QByteArray source = contents(base + ".wzvideo");
        std::optional<SimRequest> direct;
        {
            WZ_Transmitter t;
            Bar bar(t);
            configure(t, base, "/v/direct.mp4");
            QCOMPARE(run(t, bar).finished, 1);
            direct = sim->lastRequest(SimRecImport::path());
        }
        QVERIFY(direct.has_value());
        // Created after the reference job, so its count covers the second job alone.
        TunnelProxy proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        QSettings settings;
        if (from_settings) {
            settings.beginGroup("proxy");
            settings.setValue("enabled", true);
            settings.setValue("type", 1);
            settings.setValue("hostName", "127.0.0.1");
            settings.setValue("port", proxy.serverPort());
            settings.endGroup();
        } else {
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.serverPort()));
        }
        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base, "/v/proxy.mp4");
        const Job job = run(t, bar);
        // Both settings are undone before the first comparison: a failed one leaves the test at
        // once, and later tests would then run through a proxy that no longer exists.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        settings.remove("proxy");
        QCOMPARE(job.errors, 0);
        QCOMPARE(job.finished, 1);
        // The check's two requests and the post, or none of them.
        QCOMPARE(proxy.tunnels, tunnels);
        const std::optional<SimRequest> post = sim->lastRequest(SimRecImport::path());
        QVERIFY(post.has_value());
        // Shows that the second job really posted; otherwise the last request would still be the
        // reference and would match itself.
        QVERIFY(post->id != direct->id);
        QVERIFY(post->body == direct->body);
        for (const QByteArray name : {"Referer", "Content-Type", "Content-Length", "Connection"})
            QCOMPARE(post->header(name), direct->header(name));
        // The User-Agent differs by its time and the key made from it alone.
        const auto agent = [](const SimRequest &r) { return r.header("User-Agent").split(';').first(); };
        QCOMPARE(agent(*post), agent(*direct));
        QCOMPARE(post->accessKey, SimRequest::AccessKey::Valid);
        QCOMPARE(direct->accessKey, SimRequest::AccessKey::Valid);
        const QList<SimRecImport::Upload> uploads = recImport.uploads();
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads.last().answer, QStringLiteral("OK"));
        QCOMPARE(uploads.last().frames, 3);
    }

    // Each row breaks one precondition of a job: the index, a usable line in it, the data, the
    // destination or the code.
    void dead_ends_report_an_error_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no seek index") << "noseek";
        QTest::newRow("no valid line") << "nolines";
        QTest::newRow("no data file") << "nodata";
        QTest::newRow("no destination") << "nodest";
        QTest::newRow("unknown code") << "badcode";
    }
    // Whatever is missing, the job must signal one error, post nothing and stop its worker, so
    // that a caller waiting for an end signal never hangs.
    void dead_ends_report_an_error()
    {
        QFETCH(QString, kind);
        const QString base = make_pair(destination(), {"202403151200"}, 3);
        if (kind == "noseek")
            QFile::remove(base + ".wzseek");
        if (kind == "nodata")
            QFile::remove(base + ".wzvideo");
        if (kind == "nolines") {
            // Opening for writing empties the index first. What remains is an audio line and a
            // blank one, so the file is readable but names no video frame.
            QFile seek(base + ".wzseek");
            QVERIFY(seek.open(QIODevice::WriteOnly));
            seek.write("20240315120000000:audio1:audio/aac:12\n\n");
        }
        WZ_Transmitter t;
        Bar bar(t);
        configure(t, base, "/not/in/journal.mp4");
        // Overrides what configure() has set, so it has to come after that call.
        if (kind == "nodest")
            t.set_destination("", "", "");
        if (kind == "badcode")
            t.set_destination("127.0.0.1", port(), "WRONG");
        const Job job = run(t, bar);
        QCOMPARE(job.errors, 1);
        QCOMPARE(job.finished, 0);
        QVERIFY(recImport.uploads().isEmpty());
        QVERIFY(!t.isRunning());
    }

    // A redirect sends the picture through the data import path. The undecodable row has a proper
    // name and extension, so only its content can give it away.
    void images_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("redirect");
        QTest::addColumn<bool>("ok");
        QTest::newRow("jpeg") << "jpg" << false << true;
        QTest::newRow("png") << "png" << false << true;
        QTest::newRow("tiff") << "tiff" << false << true;
        QTest::newRow("jpeg through data import") << "jpg" << true << true;
        QTest::newRow("undecodable") << "broken" << false << false;
    }
    // Any readable format must arrive as a JPEG of the same dimensions, and the picture, lying in
    // the destination directory, is deleted once it is sent.
    void images()
    {
        QFETCH(QString, format);
        QFETCH(bool, redirect);
        QFETCH(bool, ok);
        QDir().mkpath(destination());
        const QString path = destination() + "cam1_20240515_143000." + (format == "broken" ? "jpg" : format);
        if (format == "broken") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not an image at all");
        } else {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY2(image.save(path), qPrintable(format));
        }
        recImport.setImageRedirect(redirect);
        WZ_Transmitter t;
        Bar bar(t);
        t.set_destination("127.0.0.1", port(), kCode);
        t.set_files(QString(), QString(), path);
        t.set_origin(path);
        const Job job = run(t, bar);
        QCOMPARE(job.finished, ok ? 1 : 0);
        QCOMPARE(job.errors, ok ? 0 : 1);
        // Taken from the file name: "20240515_143000" loses its underscore and gains three zeros
        // for the milliseconds. Checked ahead of the failure branch, so it holds for an
        // undecodable picture too.
        QCOMPARE(t.get_datetime(), QStringLiteral("20240515143000000"));
        if (!ok) {
            QVERIFY(recImport.images().isEmpty());
            QCOMPARE(sim->requestCount(SimRecImport::path()), 1); // the key check only
            QVERIFY(QFile::exists(path));
            return;
        }
        const QList<SimRecImport::Image> images = recImport.images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].timestamp, QStringLiteral("20240515143000000"));
        QImage sent;
        QVERIFY(sent.loadFromData(images[0].jpeg, "JPEG"));
        QCOMPARE(sent.size(), QSize(64, 48));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(sim->requestCount(SimRecImport::dataImportPath()), redirect ? 1 : 0);
    }

    // Both rows finish; they differ in whether the file still has the bytes noted as on their way
    // when the earlier run stopped.
    void picture_on_its_way_at_the_stop_data()
    {
        QTest::addColumn<bool>("same_bytes");
        QTest::addColumn<int>("sent");
        QTest::newRow("the same picture: never a second copy") << true << 0;
        QTest::newRow("another picture under that name: sent") << false << 1;
    }
    // Builds by hand the journal of an interrupted run, then starts a job for the same picture. A
    // matching digest means the picture may already have arrived, so it is not sent again.
    void picture_on_its_way_at_the_stop()
    {
        QFETCH(bool, same_bytes);
        QFETCH(int, sent);
        const QString path = outside.path() + "/cam1_7_20240515_143000.jpg";
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path));
        // The journal of a run killed after the picture left, before its answer.
        WZ_Transcode_log::json_add_video_file(path, "cam1_7_20240515_143000.jpg", "127.0.0.1", port(), kCode,
                                              "20240515143000");
        // The digest covers the payload built for this timestamp, not the file itself. The job
        // below is given the same timestamp, otherwise its payload could differ for an unchanged
        // picture.
        const QByteArray payload = WZ_Transmitter::image_payload(path, "20240515143000");
        QVERIFY(!payload.isEmpty());
        WZ_Transcode_log::json_set_in_flight(
            path, path, QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());
        // Repainted only after the digest was noted, so the name stays the same while the content
        // no longer matches.
        if (!same_bytes) {
            image.fill(Qt::darkRed);
            QVERIFY(image.save(path));
        }
        WZ_Transmitter t;
        Bar bar(t);
        t.set_destination("127.0.0.1", port(), kCode);
        t.set_files(QString(), QString(), path);
        t.set_origin(path);
        t.set_datetime("20240515143000");
        const Job job = run(t, bar);
        QCOMPARE(job.finished, 1);
        QCOMPARE(int(recImport.images().size()), sent);
        QVERIFY(QFile::exists(path)); // the user's own picture
        if (same_bytes)
            QCOMPARE(job.bar, QStringLiteral("cam1_7_20240515_143000.jpg - Envoyé avant l'arrêt du programme, non renvoyé"));
        // Takes the hand-made entry out of the journal again so that it does not reach the next
        // row.
        WZ_Transcode_log::json_remove_video_file(path, QString());
    }

    // Units step by 1024, after the conversion to bits. So 1023 bytes stay "1023.00 octets", but
    // as 8184 bits they pass the limit and become 8184 / 1024 = 7.99 Kbits.
    void format_size_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("bits");
        QTest::newRow("100") << 100.0 << "100.00 octets" << "800.00 bits";
        QTest::newRow("1023") << 1023.0 << "1023.00 octets" << "7.99 Kbits";
        QTest::newRow("100000") << 100000.0 << "97.66 Ko" << "781.25 Kbits";
        QTest::newRow("2000000") << 2000000.0 << "1.91 Mo" << "15.26 Mbits";
    }
    void format_size()
    {
        QFETCH(double, bytes);
        QFETCH(QString, plain);
        QFETCH(QString, bits);
        QCOMPARE(WZ_Transmitter::format_size(bytes, false), plain);
        QCOMPARE(WZ_Transmitter::format_size(bytes, true), bits);
    }

    // Fractions are cut, not rounded: 59.9 gives 59 and 90 seconds give 1 minute. Minutes start
    // above 60 seconds, a rest below one second shows as 1, and a negative or infinite time gives
    // a dash.
    void progress_texts_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("90 s") << 90.0 << " - 1 minutes restant";
        QTest::newRow("59.9 s") << 59.9 << " - 59 secondes restant";
        QTest::newRow("60 s") << 60.0 << " - 60 secondes restant";
        QTest::newRow("0.4 s") << 0.4 << " - 1 secondes restant";
        QTest::newRow("speed 0") << -1.0 << " - — restant";
        QTest::newRow("infinite") << qInf() << " - — restant";
    }
    void progress_texts()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(WZ_Transmitter::time_left_text(seconds), text);
    }

    // The result is the first argument's share of the total, scaled by the part of the bytes sent
    // and cut to a whole number: 200 * 500 / 1000 = 100 records of 300, so 33.
    void progress_values()
    {
        // 300 records in three batches of 100.
        QCOMPARE(WZ_Transmitter::progress_value(100, 300, 0, 1000), 0);
        QCOMPARE(WZ_Transmitter::progress_value(100, 300, 1000, 1000), 33);
        QCOMPARE(WZ_Transmitter::progress_value(200, 300, 500, 1000), 33);
        QCOMPARE(WZ_Transmitter::progress_value(200, 300, 1000, 1000), 66);
        QCOMPARE(WZ_Transmitter::progress_value(300, 300, 1000, 1000), 100);
        // A total of 0 must give 0 and not divide by it.
        QCOMPARE(WZ_Transmitter::progress_value(0, 0, 1, 1), 0);
    }
};

// Builds a main() around a QCoreApplication, so no display is needed; QImage works without one.
// The moc include below is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TstTransmitter)
#include "tst_transmitter.moc"
