// A video goes all the way: transcoded into minute pairs, each pair uploaded
// minute by minute to the simulated destination, which holds the same bytes.
#include "http_singleton.h"
#include "korvanesim.h"
#include "simrecimport.h"
#include "networkaccessmanager.h"
#include "testpki.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wz_transmitter.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstTransmissionRoad : public QObject
{
    Q_OBJECT

private slots:
    // Needs ffmpeg on the path. The clip starts at 14:26:30 and lasts 100 seconds, so cutting at
    // whole minutes gives parts of 30, 60 and 10 seconds: three pairs.
    void hundred_seconds_to_the_destination()
    {
        QTemporaryDir fixtures;
        const QString input = fixtures.path() + "/hundred.mp4";
        QProcess ffmpeg;
        // 100 seconds at 10 frames a second give the 1,000 frames counted at the end.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=100",
                                "-c:v", "mpeg4", input});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);

        TestPki pki{TestPki::Profile::EmbeddedAuthority};
        QVERIFY(pki.generate());
        // Set before any connection, so that the client accepts the simulator's certificate, which
        // is issued for an IP address like the one used below.
        NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
        Http_singleton::instance()->generate_nonce(10);
        SimRecImport recImport;
        KorvaneSim sim;
        recImport.install(sim);
        sim.setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
        QVERIFY(sim.start());
        const QString code = QStringLiteral("ROAD2024");
        recImport.acceptCode(code);
        const QString server = QStringLiteral("127.0.0.1");
        // Read after start(), when the simulator is listening.
        const QString port = QString::number(sim.httpsPort());
        const QString folder = WZ_Transcode_log::destination_dir(server, port, code);

        WZ_Transcode transcoder;
        transcoder.set_filename(input);
        // Cuts the common root off the front, which relies on destination_dir() beginning with
        // transmission_dir().
        transcoder.append_output_path(folder.mid(WZ_Transcode_log::transmission_dir().size()));
        transcoder.set_file_datetime("2024-03-15 14:26:30");
        QStringList pairs;
        bool finished = false;
        // With this as context the lambdas run in the test's thread, so the list and the flag are
        // not touched from another one.
        connect(&transcoder, &WZ_Transcode::minute_finished, this,
                [&](const QString &, const QString &base) { pairs << base; });
        connect(&transcoder, &WZ_Transcode::finished, this, [&] { finished = true; });
        transcoder.start();
        QTRY_VERIFY_WITH_TIMEOUT(finished, 240000);
        transcoder.quit();
        // The thread must have ended before its files are read and the object goes away.
        transcoder.wait();
        QCOMPARE(pairs.size(), 3);

        // Read before the uploads, because each minute's video is deleted once it has been sent.
        QByteArray source;
        for (const QString &base : pairs) {
            QFile f(base + ".wzvideo");
            QVERIFY(f.open(QIODevice::ReadOnly));
            source += f.readAll();
        }
        for (const QString &base : pairs) {
            WZ_Transcode_log::json_add_video_file(input, base + ".wzvideo", server, port, code, "");
            WZ_Transmitter transmitter;
            transmitter.set_destination(server, port, code);
            transmitter.set_files(base + ".wzvideo", base + ".wzseek", QString());
            transmitter.set_origin(input);
            // Errors raise ends but not done, so a failed upload stops the wait at once and is
            // caught by the check on done.
            int ends = 0;
            int done = 0;
            connect(&transmitter, &WZ_Transmitter::finished, this, [&] { ++ends; ++done; });
            connect(&transmitter, &WZ_Transmitter::error, this, [&] { ++ends; });
            transmitter.start();
            QTRY_VERIFY_WITH_TIMEOUT(ends > 0, 60000);
            QVERIFY(transmitter.wait(10000));
            QCOMPARE(done, 1);
            WZ_Transcode_log::json_remove_video_file(input, base + ".wzvideo");
            QVERIFY(!QFile::exists(base + ".wzvideo"));
        }
        const QList<SimRecImport::Upload> uploads = recImport.uploads();
        QCOMPARE(uploads.size(), 3);
        // Uploads carry the start of their minute: the first is stamped 14:26:00 although its
        // pictures begin at 14:26:30.
        QCOMPARE(uploads[0].datetime, QStringLiteral("20240315142600"));
        QCOMPARE(uploads[1].datetime, QStringLiteral("20240315142700"));
        QCOMPARE(uploads[2].datetime, QStringLiteral("20240315142800"));
        QCOMPARE(recImport.frames(code).size(), 1000);
        QVERIFY(recImport.reassembled(code) == source);
    }
};

// A core application is enough, since no widget is used, and it still runs the event loop that
// signals and network need.
QTEST_GUILESS_MAIN(TstTransmissionRoad)
#include "tst_transmission_road.moc"
