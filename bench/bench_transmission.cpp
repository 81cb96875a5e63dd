// One recording minute sent by the program's transmitter to the simulated
// destination (its import interface over TLS, on a thread of its own), against
// `curl -F` posting the same bytes to the same server: the minute's upload in
// its wire form (the same payload, form fields and digest the transmitter
// sends, built beforehand), so that the server does the same work for both.
// The recording: one minute of 1080p25 pictures (random bytes, a key picture a
// second, about 118 MB). Interleaved pairs (transmitter, curl ...), medians,
// ranges and the ratio against its goal; during each transmission a 2 ms timer
// on the GUI thread measures how late it turns, the longest busy stretch of
// that thread, against its goal.
//   bench_transmission [--cpus N] [--pairs K] [megabytes=118]
#include "benchutil.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "networkaccessmanager.h"
#include "simrecimport.h"
#include "testpki.h"
#include "wz_transmitter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace benchutil;

namespace {

const QString kCode = QStringLiteral("K7Q2X9ZP");
const QString kMinute = QStringLiteral("202403151200");

struct Recording
{
    QString base;       // without extension
    QByteArray payload; // the minute's upload payload, as the destination reads it
    qint64 bytes = 0;
};

// 1500 pictures of one minute (25 fps) in a .wzvideo with its .wzseek; the
// upload payload of that minute written from the import's wire form.
Recording make_recording(const QString &dir, qint64 megabytes)
{
    Recording r;
    r.base = dir + QStringLiteral("/1_20240315_120000");
    QFile video(r.base + QStringLiteral(".wzvideo")), seek(r.base + QStringLiteral(".wzseek"));
    if (!video.open(QIODevice::WriteOnly) || !seek.open(QIODevice::WriteOnly))
        return r;
    constexpr int kPictures = 1500;
    // Key pictures four times the size of the others.
    const qint64 unit = megabytes * 1000 * 1000 / (kPictures + 3 * kPictures / 25);
    QRandomGenerator random(57);
    r.payload = "Content-type: multipart/mixed/wzdata; boundary=\"myboundary\"\n\n";
    const QDateTime start = QDateTime::fromString(kMinute + QStringLiteral("00000"), QStringLiteral("yyyyMMddHHmmsszzz"));
    for (int i = 0; i < kPictures; ++i) {
        const bool key = i % 25 == 0;
        QByteArray data(((key ? 4 : 1) * unit + qint64(random.bounded(1000))) & ~qint64(3), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        const QByteArray stamp = start.addMSecs(qint64(i) * 40).toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1();
        video.write(data);
        seek.write(stamp + ":video1:frame/h264:1920x1080:" + (key ? "1" : "0") + ":" + QByteArray::number(data.size())
                   + "\n");
        r.payload += "--myboundary\nStreamid: video1\nContent-Type: frame/h264\nFramesize: 1920x1080\nKeyframe: "
                   + QByteArray(key ? "1" : "0") + "\nContent-Length: " + QByteArray::number(data.size())
                   + "\nTimestamp: " + stamp + "\n\n" + data + "\n";
        r.bytes += data.size();
    }
    return r;
}

struct Transmission
{
    double seconds = -1;
    double busy_ms = 0;
    int over_50 = 0;
};

Transmission transmit(const Recording &recording, const QString &port, int run)
{
    Transmission t;
    WZ_Transmitter transmitter;
    transmitter.set_destination(QStringLiteral("127.0.0.1"), port, kCode);
    transmitter.set_files(recording.base + QStringLiteral(".wzvideo"), recording.base + QStringLiteral(".wzseek"), QString());
    // Each run its own origin, so that none resumes after the minute an earlier one sent.
    transmitter.set_origin(QStringLiteral("/bench/run%1.mp4").arg(run));
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&transmitter, &WZ_Transmitter::finished, &loop, [&] { finished = true; loop.quit(); });
    QObject::connect(&transmitter, &WZ_Transmitter::error, &loop, [&] { loop.quit(); });
    StallProbe probe(2);
    probe.start();
    QElapsedTimer timer;
    timer.start();
    transmitter.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    probe.stop();
    transmitter.wait();
    if (!finished)
        return t;
    t.seconds = seconds;
    t.busy_ms = probe.longest_ms();
    t.over_50 = probe.over(50);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    Options o = options(argc, argv);
    argc = o.argc();
    argv = o.argv();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int pairs = o.pairs;
    const int megabytes = argc > 1 ? qMax(1, atoi(argv[1])) : 118;
    print_machine();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());  // the transmission folder and its logs stay in here

    Http_singleton::instance()->generate_nonce(10);
    TestPki pki(TestPki::Profile::EmbeddedAuthority);
    if (!pki.generate()) {
        fprintf(stderr, "certificates: %s\n", qPrintable(pki.errorString()));
        return 1;
    }
    NetworkAccessManager::setCaCertificateFile(pki.certificatePath(TestPki::Kind::Ca));
    KorvaneSim::Options options;
    options.http = false;
    options.ownThread = true;
    KorvaneSim sim(options);
    sim.setCertificate(pki.certificate(TestPki::Kind::IpServer), pki.key(TestPki::Kind::IpServer));
    SimRecImport destination;
    destination.install(sim);
    if (!sim.start()) {
        fprintf(stderr, "simulated destination: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    destination.acceptCode(kCode);
    const QString port = QString::number(sim.httpsPort());

    const QString folder = home.filePath(QStringLiteral("store/2024-03-15/120000"));
    QDir().mkpath(folder);
    const Recording recording = make_recording(folder, megabytes);
    if (recording.payload.isEmpty())
        return 1;
    const QString payload_path = home.filePath(QStringLiteral("payload.bin"));
    {
        QFile out(payload_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(recording.payload) != recording.payload.size())
            return 1;
    }
    const QByteArray sha = QCryptographicHash::hash(recording.payload, QCryptographicHash::Sha256).toHex();
    const QString when = kMinute + QStringLiteral("00");
    const QStringList curl{"curl", "-sS", "--cacert", pki.certificatePath(TestPki::Kind::Ca), "-H", "Expect:",
                           "-F", "wzframe=@" + payload_path + ";filename=DSCF1055.jpg;type=application/octet-stream",
                           "-F", "key=" + kCode, "-F", "datetime=" + when, "-F", "buffertime=" + when,
                           "-F", "buffersize=" + QString::number(recording.payload.size()), "-F",
                           "sha=" + QString::fromLatin1(sha),
                           QStringLiteral("https://127.0.0.1:%1/cgi-bin/wzrecimport").arg(port)};
    printf("recording: one minute of 1500 1080p pictures, %.1f MB (upload payload %.1f MB); %d pairs\n",
           recording.bytes / 1e6, recording.payload.size() / 1e6, pairs);
    printf("curl: curl -sS --cacert ca.pem -H Expect: -F wzframe=@payload -F key -F datetime -F buffertime "
           "-F buffersize -F sha https://127.0.0.1:%s/cgi-bin/wzrecimport\n", qPrintable(port));

    Series v;
    int over_50 = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const qsizetype before = destination.uploads().size();
        const Transmission ours = transmit(recording, port, pair);
        const QList<SimRecImport::Upload> sent = destination.uploads();
        if (ours.seconds < 0 || sent.size() != before + 1 || sent.last().answer != QLatin1String("OK")) {
            fprintf(stderr, "transmission failed (%lld uploads, answer %s)\n", qint64(sent.size() - before),
                    sent.isEmpty() ? "none" : qPrintable(sent.last().answer));
            return 1;
        }
        const Command theirs = run(curl);
        const QList<SimRecImport::Upload> posted = destination.uploads();
        if (!theirs.ok() || !theirs.out.contains("OK") || posted.size() != sent.size() + 1
            || posted.last().frames != sent.last().frames) {
            fprintf(stderr, "curl failed: %s %s\n", theirs.out.constData(), theirs.err.constData());
            return 1;
        }
        over_50 += ours.over_50;
        v.add("ours", ours.seconds);
        v.add("curl", theirs.wall);
        v.add("busy", ours.busy_ms);
        printf("pair %d: transmitter %.3f s (GUI thread busy at most %.1f ms), curl %.3f s (CPU %.3f s)\n", pair + 1,
               ours.seconds, ours.busy_ms, theirs.wall, theirs.cpu);
        fflush(stdout);
    }
    if (destination.reassembled(kCode).size() != recording.bytes || destination.conflicts(kCode) != 0) {
        fprintf(stderr, "the destination does not hold the recording as sent\n");
        return 1;
    }
    printf("destination: every upload accepted, %d pictures each, the recording reassembled as sent\n",
           destination.uploads().last().frames);
    const bool speed = print_ratio("transmission / curl -F, same upload (time)", v.of("ours"), v.of("curl"),
                                   v.ratio("ratio", "ours", "curl"), 1.3, true);
    printf("GUI thread: %d stretches over 50 ms in %d transmissions\n", over_50, pairs);
    const bool gui = print_limit("GUI thread's longest busy stretch during a transmission (ms)", v.of("busy"), 50, "%.1f");
    return speed && gui ? 0 : 1;
}
