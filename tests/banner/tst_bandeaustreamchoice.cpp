#include "bandeaucamera.h"
#include "bandeaustreamchoice.h"

#include <QTest>

// Which stream a banner tile asks for: the profile of the quality names a
// stream id ("proxy" and "video" taken out), the first stream containing it is
// chosen (a later one containing the full id replaces it), and the request
// carries the token as key.
class TestBandeauStreamChoice : public QObject
{
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void streamPort_data();
    void streamPort();
    void qualityText();
};

namespace {
// "id:codec:size" streams, "profile=stream" profiles.
BandeauCamera camera(const QStringList &streams, const QStringList &profiles)
{
    BandeauCamera c;
    c.camera_id = QStringLiteral("12");
    c.camera_name = QStringLiteral("Quai");
    for (const QString &s : streams) {
        const QStringList f = s.split(QLatin1Char(':'));
        c.camera_videostreams << BandeauVideoStream{f.value(0), f.value(1), f.value(2), QString()};
    }
    for (const QString &p : profiles) {
        const QStringList f = p.split(QLatin1Char('='));
        c.camera_videoprofiles << BandeauVideoProfile{f.value(0), f.value(1), QString()};
    }
    return c;
}
} // namespace

void TestBandeauStreamChoice::choice_data()
{
    QTest::addColumn<QStringList>("streams");
    QTest::addColumn<QStringList>("profiles");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<bool>("motion");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("request");

    const QStringList two{"video1:H.264:1920x1080", "video2:MJPEG:640x480"};
    const QStringList profiles{"MOBILE=videoproxy2", "LAN=video1"};
    const QString base = QStringLiteral("/cgi-bin/camera?key=T0K&id=12&wzmultipart=1&wztextoverlay=1&resolution=");
    QTest::newRow("MOBILE through videoproxy2")
        << two << profiles << "MOBILE" << false << true << "mjpeg" << QSize(640, 480) << base + "video2";
    QTest::newRow("LAN") << two << profiles << "LAN" << false << true << "libx264" << QSize(1920, 1080)
                         << base + "video1";
    QTest::newRow("empty quality: first stream")
        << QStringList{"video2:MJPEG:640x480", "video1:H.264:1920x1080"} << profiles << "" << false << true
        << "mjpeg" << QSize(640, 480) << base + "video2";
    QTest::newRow("later stream containing the full id wins")
        << QStringList{"video1:H.264:1920x1080", "video1b:H.265:800x600"} << QStringList{"LAN=1"} << "LAN" << false
        << true << "hevc" << QSize(800, 600) << base + "video1b";
    QTest::newRow("later matching profile wins")
        << two << QStringList{"WAN=video1", "WAN=video2"} << "WAN" << false << true << "mjpeg" << QSize(640, 480)
        << base + "video2";
    QTest::newRow("profile naming no stream") << two << QStringList{"LAN=video7"} << "LAN" << false << false << ""
                                              << QSize(0, 0) << base + "7";
    QTest::newRow("profiles but no stream") << QStringList{} << profiles << "LAN" << false << false << "" << QSize(0, 0)
                                            << base + "1";
    QTest::newRow("motion") << two << profiles << "LAN" << true << true << "libx264" << QSize(1920, 1080)
                            << base + "video1&onlyobjframes=1";
    QTest::newRow("h.264 in lower case: no codec name")
        << QStringList{"video1:h.264:640x360"} << QStringList{} << "" << false << true << "" << QSize(640, 360)
        << base + "video1";
    QTest::newRow("MPEG4, size not numbers")
        << QStringList{"video1:MPEG4:axb"} << QStringList{} << "" << false << true << "mpeg4" << QSize(0, 0)
        << base + "video1";
    QTest::newRow("size without x: offline") << QStringList{"video1:H.264:1920"} << QStringList{} << "" << false
                                              << false << "libx264" << QSize(0, 0) << base + "video1";
    QTest::newRow("empty size: offline") << QStringList{"video1:H.264:"} << QStringList{} << "" << false << false
                                         << "libx264" << QSize(0, 0) << base + "video1";
}

void TestBandeauStreamChoice::choice()
{
    QFETCH(QStringList, streams);
    QFETCH(QStringList, profiles);
    QFETCH(QString, quality);
    QFETCH(bool, motion);
    QFETCH(bool, usable);
    QFETCH(QString, codec);
    QFETCH(QSize, size);
    QFETCH(QString, request);

    const BandeauStreamChoice c = chooseBandeauStream(camera(streams, profiles), quality, motion, QStringLiteral("T0K"));
    QCOMPARE(c.usable, usable);
    QCOMPARE(c.request, request);
    if (!usable)
        return;
    QCOMPARE(c.codec_name, codec);
    QCOMPARE(QSize(c.width, c.height), size);
}

void TestBandeauStreamChoice::streamPort_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http 80") << "http" << "80" << "79";
    QTest::newRow("http 8080") << "http" << "8080" << "79";
    QTest::newRow("https 443") << "https" << "443" << "443";
    QTest::newRow("https 8443") << "https" << "8443" << "8443";
}

void TestBandeauStreamChoice::streamPort()
{
    QFETCH(QString, scheme);
    QFETCH(QString, port);
    QFETCH(QString, expected);
    QCOMPARE(bandeauStreamPort(scheme, port), expected);
}

void TestBandeauStreamChoice::qualityText()
{
    const QStringList texts{bandeauQualityText(-1), bandeauQualityText(0), bandeauQualityText(1),
                            bandeauQualityText(2), bandeauQualityText(3), bandeauQualityText(7)};
    QCOMPARE(texts, (QStringList{"", "", "WAN", "MOBILE", "LAN", ""}));
}

QTEST_APPLESS_MAIN(TestBandeauStreamChoice)
#include "tst_bandeaustreamchoice.moc"
