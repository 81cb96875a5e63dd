// A transmission over https to a destination whose certificate no authority
// of the program vouches for: the operator accepts it once, at the first
// check, and every later request of that destination (the code check, each
// transmitter's check on its own thread, every upload, the next send) goes
// through without another question. The destination holds the recordings
// byte for byte.
#include "sslprompter.h"
#include "transcodesendfixture.h"
#include "wz_transcode_test_connection.h"
#include "wz_transmitter.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace transcodesend;

namespace {
const QString kCode = QStringLiteral("TLS12024");

// Accepts every certificate it is asked about and keeps the questions; with
// whileAsking, runs it first, as the box's event loop would run meanwhile.
class AcceptingPrompter : public SslPrompter
{
public:
    AcceptingPrompter() { NetworkAccessManager::setPrompter(this); }
    ~AcceptingPrompter() override { NetworkAccessManager::setPrompter(nullptr); }
    Answer ask(const Question &question) override
    {
        questions.append(question);
        if (whileAsking)
            whileAsking();
        return Answer::Accepted;
    }
    QList<Question> questions;
    std::function<void()> whileAsking;
};

// A recording pair of random frames, frames per minute from 10:00 on the
// 1st of March 2024 for each given minute; returns the data bytes.
QByteArray make_pair(const QString &base, const QList<int> &minutes, int frames)
{
    QDir().mkpath(QFileInfo(base).absolutePath());
    QFile video(base + ".wzvideo");
    QFile seek(base + ".wzseek");
    if (!video.open(QIODevice::WriteOnly) || !seek.open(QIODevice::WriteOnly))
        return {};
    QRandomGenerator random(quint32(qHash(base)));
    QByteArray all;
    for (int minute : minutes) {
        for (int i = 0; i < frames; ++i) {
            QByteArray data(200 + int(random.bounded(300)), Qt::Uninitialized);
            for (char &c : data)
                c = char(random.bounded(256));
            video.write(data);
            all += data;
            seek.write(QStringLiteral("202403011%1%2%3:video1:frame/h264:160x120:%4:%5\n")
                           .arg(minute, 3, 10, QLatin1Char('0'))
                           .arg(i * 2, 2, 10, QLatin1Char('0'))
                           .arg(0, 3, 10, QLatin1Char('0'))
                           .arg(i == 0 ? 1 : 0)
                           .arg(data.size())
                           .toLatin1());
        }
    }
    return all;
}
}

class TestTranscodeHttps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void acceptedOnceForTheWholeRun();
    void lateAnswer_data();
    void lateAnswer();

private:
    void send(WZ_Transcode_presentation &window, const QStringList &paths);

    QTemporaryDir dir;
    TestPki trusted{TestPki::Profile::EmbeddedAuthority};
    TestPki served{TestPki::Profile::Simulator};
    SimRecImport recImport;
    std::unique_ptr<KorvaneSim> sim;
};

void TestTranscodeHttps::initTestCase()
{
    QVERIFY(trusted.generate());
    QVERIFY(served.generate());
    // The program trusts an authority that did not issue the destination's certificate.
    NetworkAccessManager::setCaCertificateFile(trusted.certificatePath(TestPki::Kind::Ca));
    NetworkAccessManager::acceptedFingerprints().clear();
    Http_singleton::instance()->generate_nonce(10);
    sim = std::make_unique<KorvaneSim>();
    sim->setCertificate(served.certificate(TestPki::Kind::IpServer), served.key(TestPki::Kind::IpServer));
    recImport.install(*sim);
    QVERIFY(sim->start());
    recImport.acceptCode(kCode);
    QFile::remove(WZ_Transcode_log::journal_path());
}

void TestTranscodeHttps::send(WZ_Transcode_presentation &window, const QStringList &paths)
{
    fill(window, QStringLiteral("127.0.0.1"), QString::number(sim->httpsPort()), kCode);
    for (const QString &path : paths)
        window.insert_into_transmit_list(path);
    QCOMPARE(window.file_widgets().size(), paths.size());
    window.transcode_test_connection();
    QTRY_VERIFY_WITH_TIMEOUT(window.file_widgets().isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window.engine()->transmit_waiting_list().isEmpty(), 30000);
}

void TestTranscodeHttps::acceptedOnceForTheWholeRun()
{
    AcceptingPrompter prompter;
    TestTranscodePrompter boxes;
    QStringList texts;
    record_boxes(boxes, &texts);
    const QString first = dir.filePath("recordings/cam1_20240301_100000");
    const QString second = dir.filePath("recordings/cam1_20240301_100200");
    const QByteArray bytes = make_pair(first, {0, 1}, 12) + make_pair(second, {2}, 12);
    QVERIFY(!bytes.isEmpty());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = dir.filePath("pictures/cam1_20240301_100130.png");
    QDir().mkpath(QFileInfo(png).absolutePath());
    QVERIFY(picture.save(png));

    WZ_Transcode_presentation window;
    send(window, {first + ".wzvideo", png});
    send(window, {second + ".wzvideo"});

    QCOMPARE(texts, QStringList());
    QCOMPARE(window.engine()->transmit_error_list(), QStringList());
    // One question in the whole run, for the destination's own certificate.
    QCOMPARE(prompter.questions.size(), 1);
    QCOMPARE(prompter.questions.first().fingerprint,
             NetworkAccessManager::fingerprint(served.certificate(TestPki::Kind::IpServer)));
    QCOMPARE(prompter.questions.first().host, QStringLiteral("127.0.0.1"));
    QCOMPARE(prompter.questions.first().port, int(sim->httpsPort()));
    // Three minutes in three uploads, the picture in one.
    QCOMPARE(recImport.uploads().size(), 3);
    QCOMPARE(recImport.conflicts(kCode), 0);
    QVERIFY(recImport.reassembled(kCode) == bytes);
    QCOMPARE(recImport.images().size(), 1);
    finish(window, boxes);
}

// The operator leaves the certificate question of the tab's destination check
// open longer than the check's transfer timeout (1 s here, 15 s in the
// program), then answers "Oui": no failure box opens under the question, and
// the recording arrives.
void TestTranscodeHttps::lateAnswer_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::newRow("answered within the timeout") << 200;
    QTest::newRow("answered after the timeout") << 2000;
}

void TestTranscodeHttps::lateAnswer()
{
    QFETCH(int, answerMs);
    NetworkAccessManager::acceptedFingerprints().clear();
    QFile::remove(WZ_Transcode_log::journal_path());
    recImport.reset();
    recImport.acceptCode(kCode);
    AcceptingPrompter prompter;
    TestTranscodePrompter boxes;
    QStringList texts;
    record_boxes(boxes, &texts);
    const int minute = answerMs / 1000 + 3;
    const QString base = dir.filePath(QStringLiteral("late/cam2_20240301_10%100").arg(minute, 2, 10, QLatin1Char('0')));
    const QByteArray bytes = make_pair(base, {minute}, 12);
    QVERIFY(!bytes.isEmpty());
    // Only the tab's check gets the short timeout: the question is about it.
    WZ_Transcode_test_connection::set_default_transfer_timeout(1000);
    prompter.whileAsking = [answerMs] {
        WZ_Transcode_test_connection::set_default_transfer_timeout(WZ_Transcode_test_connection::TransferTimeoutMs);
        QTest::qWait(answerMs);
    };

    WZ_Transcode_presentation window;
    send(window, {base + ".wzvideo"});
    WZ_Transcode_test_connection::set_default_transfer_timeout(WZ_Transcode_test_connection::TransferTimeoutMs);

    QCOMPARE(texts, QStringList());
    QCOMPARE(window.engine()->transmit_error_list(), QStringList());
    QCOMPARE(prompter.questions.size(), 1);
    QCOMPARE(recImport.uploads().size(), 1);
    QVERIFY(recImport.reassembled(kCode) == bytes);
    finish(window, boxes);
}

QTEST_MAIN(TestTranscodeHttps)
#include "tst_transcode_https.moc"
