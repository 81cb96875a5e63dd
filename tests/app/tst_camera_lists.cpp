#include "jsonparser.h"

#include "bandeaucamera.h"
#include "bandeauzone.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

// The "/ctrl/cameras" and "/ctrl/zones" answers, read from fixtures.
class TestCameraLists : public QObject
{
    Q_OBJECT
private slots:
    void cameras();
    void capabilityWords();
    void zones();
    void missingArrays_data();
    void missingArrays();
};

static QJsonObject fixture(const char *name)
{
    QFile f(QStringLiteral(LUMORA_TEST_SOURCE_DIR "/tests/app/fixtures/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    JSONparser parser;
    return parser.parse_json_object(QString::fromUtf8(f.readAll()));
}

void TestCameraLists::cameras()
{
    JSONparser parser;
    const QList<BandeauCamera> cams = parser.parse_cameras(fixture("ctrl_cameras.json"));
    QCOMPARE(cams.size(), 4);

    const BandeauCamera &a = cams[0];
    QCOMPARE(a.camera_id, QStringLiteral("12"));
    QCOMPARE(a.camera_isconnected, 1);
    QCOMPARE(a.camera_name, QString::fromUtf8("Entrée nord"));
    QCOMPARE(a.camera_zone_id, QStringLiteral("3"));
    QCOMPARE(a.camera_videostreams.size(), 2);
    QCOMPARE(a.camera_videostreams[1].video_stream_id, QStringLiteral("s2"));
    QCOMPARE(a.camera_videostreams[1].video_stream_codec, QStringLiteral("mjpeg"));
    QCOMPARE(a.camera_videostreams[1].video_stream_codec_size, QStringLiteral("640x360"));
    QVERIFY(a.camera_videostreams[1].video_stream_extra.isEmpty());
    QCOMPARE(a.camera_videoprofiles.size(), 2);
    QCOMPARE(a.camera_videoprofiles[0].video_profile_id, QStringLiteral("p1"));
    QCOMPARE(a.camera_videoprofiles[0].video_stream_id, QStringLiteral("s1"));
    QCOMPARE(a.camera_videoprofiles[0].video_stream_fps, QStringLiteral("25"));
    QCOMPARE(a.camera_videoprofiles[1].video_stream_fps, QStringLiteral("0")); // digits string
    QVERIFY(a.has_ptz_capability);
    QVERIFY(a.ptz_capability.valid);
    QVERIFY(a.ptz_capability.home && a.ptz_capability.left && a.ptz_capability.zoomtele
            && a.ptz_capability.pluginclic);
    QVERIFY(!a.ptz_capability.right && !a.ptz_capability.zoomwide && !a.ptz_capability.pluginzoom);
    QVERIFY(!a.banner_flag && a.banner_texts.isEmpty());

    // Wrong kinds take their defaults; an empty capability array means no PTZ.
    const BandeauCamera &b = cams[1];
    QCOMPARE(b.camera_id, QStringLiteral("0"));
    QCOMPARE(b.camera_isconnected, 0);
    QCOMPARE(b.camera_name, QString());
    QCOMPARE(b.camera_zone_id, QStringLiteral("0"));
    QVERIFY(b.camera_videostreams.isEmpty());
    QVERIFY(!b.has_ptz_capability);
    QVERIFY(b.ptz_capability.valid && !b.ptz_capability.home);

    // Numbers outside 32 bits read as the default; non-objects read as empty objects.
    const BandeauCamera &c = cams[2];
    QCOMPARE(c.camera_id, QStringLiteral("0"));
    QCOMPARE(c.camera_isconnected, 0);
    QCOMPARE(c.camera_zone_id, QStringLiteral("-2"));
    QCOMPARE(c.camera_videostreams.size(), 2);
    QCOMPARE(c.camera_videostreams[0].video_stream_id, QString());
    QCOMPARE(c.camera_videostreams[1].video_stream_id, QString());
    QVERIFY(c.camera_videoprofiles.isEmpty());
    QVERIFY(c.has_ptz_capability && c.ptz_capability.home);

    const BandeauCamera &d = cams[3];
    QCOMPARE(d.camera_id, QStringLiteral("0"));
    QVERIFY(!d.has_ptz_capability);
}

void TestCameraLists::capabilityWords()
{
    PtzCapability cap;
    QVERIFY(cap.valid);
    cap.set_from_json(QJsonArray{"home", "upperleft", "zoomstop", "pluginrightclic", "pluginarea",
                                 "Zoomtele", "lowerright", true});
    QVERIFY(cap.home && cap.upperleft && cap.zoomstop && cap.pluginrightclic && cap.pluginarea
            && cap.lowerright);
    QVERIFY(!cap.zoomtele && !cap.upper && !cap.lower);
    cap.set_from_json(QJsonArray{"upper"}); // never clears
    QVERIFY(cap.home && cap.upper);
}

void TestCameraLists::zones()
{
    JSONparser parser;
    const QList<BandeauZone> zones = parser.parse_zones(fixture("ctrl_zones.json"));
    QCOMPARE(zones.size(), 3);
    QCOMPARE(zones[0].zone_id, QStringLiteral("3"));
    QCOMPARE(zones[0].zone_name, QStringLiteral("Parking"));
    QCOMPARE(zones[0].zone_cameras_list.size(), 2);
    QCOMPARE(zones[0].zone_cameras_list[1].toObject().value("camera_id").toInt(), 14);
    QVERIFY(zones[0].cameras.isEmpty());
    QCOMPARE(zones[1].zone_id, QStringLiteral("0"));
    QCOMPARE(zones[1].zone_name, QString());
    QVERIFY(zones[1].zone_cameras_list.isEmpty());
    QCOMPARE(zones[2].zone_id, QStringLiteral("0"));
    QVERIFY(zones[2].zone_cameras_list.isEmpty());
}

void TestCameraLists::missingArrays_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("empty") << "{}";
    QTest::newRow("not arrays") << R"({"cameras":{"camera_id":1},"zones":"x"})";
    QTest::newRow("not json") << "<html>";
}

void TestCameraLists::missingArrays()
{
    QFETCH(QString, answer);
    JSONparser parser;
    const QJsonObject o = parser.parse_json_object(answer);
    QVERIFY(parser.parse_cameras(o).isEmpty());
    QVERIFY(parser.parse_zones(o).isEmpty());
}

QTEST_APPLESS_MAIN(TestCameraLists)
#include "tst_camera_lists.moc"
