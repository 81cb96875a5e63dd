/*
 * Feeds page messages to JSONparser::create_video_plugin() and checks the description of the
 * overlay it returns, field by field. load() wraps a fragment of JSON fields into a complete load
 * message, so each row states only what it is about. The tests cover messages that are not loads,
 * an empty one, a full one, and then the conversion rules for ids, ports, quality, flags and
 * ratios. A field of the wrong kind or out of range does not reject the message: the overlay is
 * still built, with a default in that place.
 */
#include "jsonparser.h"

#include "../support/logcapture.h"
#include "videoplugin.h"
#include "videopluginreader.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// The overlay built from a "video_overlay_load" page message.
class TestVideoPluginReader : public QObject
{
    Q_OBJECT
private slots:
    // Has to run before the first message is parsed, as the parser's overlays come through the
    // installed reader.
    void initTestCase() { install_video_plugin_reader(); }
    void notALoadMessage_data();
    void notALoadMessage();
    void defaults();
    void fullMessage();
    void videoId_data();
    void videoId();
    void port_data();
    void port();
    void quality_data();
    void quality();
    void flags_data();
    void flags();
    void ratio_data();
    void ratio();
    void bestStream();
    void hugeNumbers();
};

// `extra` holds bare JSON fields without a leading comma: "video_id":12 gives
// {"mesg_type":"video_overlay_load","video_id":12}. The caller owns the overlay.
static std::unique_ptr<VideoPlugin> load(const QString &extra, const QString &session = QString())
{
    // The comma is added only when there are fields, since JSON allows no trailing one. Both
    // markers are filled in a single pass, so a percent sign inside `extra` is not expanded again.
    const QString text = QStringLiteral("{\"mesg_type\":\"video_overlay_load\"%1%2}")
                             .arg(extra.isEmpty() ? QString() : QStringLiteral(","), extra);
    JSONparser parser;
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    // A fragment that does not parse gives an empty object; the run stops with its text, as the
    // parser would otherwise be tested on nothing.
    if (m.isEmpty())
        qFatal("bad fixture %s", qPrintable(text));
    return std::unique_ptr<VideoPlugin>(parser.create_video_plugin(m, session));
}

// A type that is missing, empty or not text is logged as an error. A readable type that is merely
// different yields no overlay and no error line, and the comparison is case-sensitive.
void TestVideoPluginReader::notALoadMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("logged");
    QTest::newRow("missing type") << R"({"video_id":1})" << true;
    QTest::newRow("empty type") << R"({"mesg_type":""})" << true;
    QTest::newRow("type not text") << R"({"mesg_type":12})" << true;
    QTest::newRow("other type") << R"({"mesg_type":"video_overlay_show"})" << false;
    QTest::newRow("case differs") << R"({"mesg_type":"VIDEO_OVERLAY_LOAD"})" << false;
}

void TestVideoPluginReader::notALoadMessage()
{
    QFETCH(QString, message);
    QFETCH(bool, logged);
    LogCapture log;
    JSONparser parser;
    VideoPlugin *p = parser.create_video_plugin(QJsonDocument::fromJson(message.toUtf8()).object(), "s");
    QVERIFY(!p);
    // Compared with the expected flag in both directions, so an error line for an ordinary message
    // of another type fails as well.
    QCOMPARE(log.has("[ERROR] JSONparser :: mesg_type :: data is empty"), logged);
}

// A message with nothing but its type. The values here are what the later tests fall back to for
// unusable input.
void TestVideoPluginReader::defaults()
{
    LogCapture log;
    auto p = load(QString(), "sess-1");
    QVERIFY(p);
    // No parent object will delete the overlay, so whoever asked for it must; load() does it
    // through the unique_ptr.
    QVERIFY(!p->parent());
    QCOMPARE(p->description().codec, QString());
    QCOMPARE(p->description().ip, QString());
    QCOMPARE(p->description().proto, QString());
    QCOMPARE(p->get_url(), QString());
    // -1 stands for "not given" in the whole-number fields, as 0 could be a real value.
    QCOMPARE(p->get_video_id(), -1);
    QCOMPARE(p->description().height, -1.0);
    QCOMPARE(p->description().width, -1.0);
    QCOMPARE(p->description().left, -1.0);
    QCOMPARE(p->description().top, -1.0);
    QCOMPARE(p->description().videoport, -1); // no protocol: not defaulted
    QCOMPARE(p->description().eventsnapshoturl, QString());
    QCOMPARE(p->description().overlaytext, QString());
    QCOMPARE(p->description().wzshapes, QString());
    QCOMPARE(p->description().wztextoverlay, QString());
    QCOMPARE(p->description().eventtype, QString());
    QCOMPARE(p->description().eventurl, QString());
    QCOMPARE(p->description().videoinfos, false);
    QCOMPARE(p->description().videobuffer, -1);
    QCOMPARE(p->description().videoloop, false);
    // The only flag that starts as true, so a page has to switch it off explicitly.
    QCOMPARE(p->description().fullscreen_enable, true);
    QCOMPARE(p->description().dewarp360_enable, false);
    QCOMPARE(p->description().zoom, false);
    QCOMPARE(p->description().send_timestamp, false);
    QCOMPARE(p->description().ptz_adaptative_vector, false);
    QCOMPARE(p->description().ptz_pantilt_speed, 1.0);
    QCOMPARE(p->description().ptz_zoom_speed, 0.5);
    QCOMPARE(p->description().onvif_proto, QStringLiteral("http"));
    QCOMPARE(p->description().direct_proto, QStringLiteral("http"));
    // These ports and the channel are kept as text, so "not given" is the string "-1" and not the
    // number.
    QCOMPARE(p->description().onvif_port, QStringLiteral("-1"));
    QCOMPARE(p->description().direct_port, QStringLiteral("-1"));
    QCOMPARE(p->description().ptz_channel, QStringLiteral("-1"));
    QCOMPARE(p->description().onvif_ip, QString());
    QCOMPARE(p->description().onvif_user, QString());
    QCOMPARE(p->description().onvif_password, QString());
    QCOMPARE(p->description().direct_driver, QString());
    QCOMPARE(p->description().direct_ip, QString());
    QCOMPARE(p->description().direct_user, QString());
    QCOMPARE(p->description().direct_password, QString());
    // A ratio of 1 leaves a speed unchanged when it is multiplied by it.
    QCOMPARE(p->description().onvif_speed_ratio, 1.0);
    QCOMPARE(p->description().onvif_zoomspeed_ratio, 1.0);
    QCOMPARE(p->description().direct_speed_ratio, 1.0);
    QCOMPARE(p->description().direct_zoomspeed_ratio, 1.0);
    // The same value as for "high" in quality_data().
    QCOMPARE(p->description().videoquality, 1024);
    QCOMPARE(p->description().aspect_ratio, false);
    // The session comes from the second argument of create_video_plugin(), not from the message.
    QCOMPARE(p->description().session_id, QStringLiteral("sess-1"));
    // No best stream: those fields keep their initial values, nothing logged.
    QCOMPARE(p->description().best_videostream_url, QString());
    QCOMPARE(p->description().best_stream_id, -1);
    QVERIFY(!log.has("best stream detected"));
}

// The values given differ from those in defaults(), so a field that was skipped would show up as
// its default.
void TestVideoPluginReader::fullMessage()
{
    auto p = load(R"("codec":"h264","ip":"10.0.0.5","proto":"https","url":"/stream?id=3",
        "video_id":3,"height":240.5,"width":320,"left":10,"top":20,"videoport":8443,
        "eventsnapshoturl":"/snap","overlaytext":"Cam 3","wztextoverlay":"large","wzshapes":"e30=",
        "videoinfos":true,"videobuffer":500,"videoloop":true,"fullscreen_enable":false,
        "dewarp360_enable":true,"zoom":true,"send_timestamp":true,"eventtype":"a,b","eventurl":"/ev",
        "ptz_adaptative_vector":true,"ptz_pantilt_speed":0.7,"ptz_zoom_speed":0.2,
        "onvif_proto":"https","onvif_ip":"10.0.0.6","onvif_port":8080,"onvif_user":"u",
        "onvif_password":"p","onvif_ptz_speed_ratio":0.5,"onvif_ptz_zoomspeed_ratio":"0.25",
        "direct_ptz_driver":"AXIS","direct_ptz_proto":"https","direct_ptz_ip":"10.0.0.7",
        "direct_ptz_port":443,"direct_ptz_user":"du","direct_ptz_password":"dp",
        "direct_ptz_speed_ratio":2,"direct_ptz_zoomspeed_ratio":3,"direct_ptz_channel":2,
        "videoquality":"low","aspect_ratio":true)", "sess");
    QVERIFY(p);
    QCOMPARE(p->description().codec, QStringLiteral("h264"));
    QCOMPARE(p->description().ip, QStringLiteral("10.0.0.5"));
    QCOMPARE(p->description().proto, QStringLiteral("https"));
    QCOMPARE(p->get_url(), QStringLiteral("/stream?id=3"));
    QCOMPARE(p->get_video_id(), 3);
    // Sizes are reals, so the half survives.
    QCOMPARE(p->description().height, 240.5);
    QCOMPARE(p->description().width, 320.0);
    QCOMPARE(p->description().left, 10.0);
    QCOMPARE(p->description().top, 20.0);
    QCOMPARE(p->description().videoport, 8443);
    QCOMPARE(p->description().eventsnapshoturl, QStringLiteral("/snap"));
    QCOMPARE(p->description().overlaytext, QStringLiteral("Cam 3"));
    QCOMPARE(p->description().wztextoverlay, QStringLiteral("large"));
    QCOMPARE(p->description().wzshapes, QStringLiteral("e30="));
    QVERIFY(p->description().videoinfos);
    QCOMPARE(p->description().videobuffer, 500);
    QVERIFY(p->description().videoloop);
    QVERIFY(!p->description().fullscreen_enable);
    QVERIFY(p->description().dewarp360_enable);
    QVERIFY(p->description().zoom);
    QVERIFY(p->description().send_timestamp);
    QCOMPARE(p->description().eventtype, QStringLiteral("a,b"));
    QCOMPARE(p->description().eventurl, QStringLiteral("/ev"));
    QVERIFY(p->description().ptz_adaptative_vector);
    QCOMPARE(p->description().ptz_pantilt_speed, 0.7);
    QCOMPARE(p->description().ptz_zoom_speed, 0.2);
    QCOMPARE(p->description().onvif_proto, QStringLiteral("https"));
    QCOMPARE(p->description().onvif_ip, QStringLiteral("10.0.0.6"));
    // Sent as the number 8080 and stored as text; the direct port and the channel are converted in
    // the same way.
    QCOMPARE(p->description().onvif_port, QStringLiteral("8080"));
    QCOMPARE(p->description().onvif_user, QStringLiteral("u"));
    QCOMPARE(p->description().onvif_password, QStringLiteral("p"));
    QCOMPARE(p->description().onvif_speed_ratio, 0.5);
    // Sent as the string "0.25": ratios are accepted as text as well as numbers.
    QCOMPARE(p->description().onvif_zoomspeed_ratio, 0.25);
    // The driver name is lowered, from "AXIS" to "axis", while the other texts here keep their
    // case.
    QCOMPARE(p->description().direct_driver, QStringLiteral("axis"));
    QCOMPARE(p->description().direct_proto, QStringLiteral("https"));
    QCOMPARE(p->description().direct_ip, QStringLiteral("10.0.0.7"));
    QCOMPARE(p->description().direct_port, QStringLiteral("443"));
    QCOMPARE(p->description().direct_user, QStringLiteral("du"));
    QCOMPARE(p->description().direct_password, QStringLiteral("dp"));
    QCOMPARE(p->description().direct_speed_ratio, 2.0);
    QCOMPARE(p->description().direct_zoomspeed_ratio, 3.0);
    QCOMPARE(p->description().ptz_channel, QStringLiteral("2"));
    QCOMPARE(p->description().videoquality, 1);
    QVERIFY(p->description().aspect_ratio);
}

// `value` is raw JSON, so a text value brings its own escaped quotes. Numbers and strings of
// digits are both accepted.
void TestVideoPluginReader::videoId_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("id");
    QTest::newRow("digits") << "\"12\"" << 12;
    QTest::newRow("negative digits") << "\"-3\"" << -3;
    // The fraction is cut towards zero: 12.9 gives 12, and -12.9 gives -12 where rounding down
    // would give -13.
    QTest::newRow("fraction") << "12.9" << 12;
    QTest::newRow("negative fraction") << "-12.9" << -12;
    QTest::newRow("letters") << "\"abc\"" << -1;
    QTest::newRow("empty string") << "\"\"" << -1;
    // A boolean is not read as 1, null is not read as 0, and an array is not searched for a
    // number.
    QTest::newRow("true") << "true" << -1;
    QTest::newRow("null") << "null" << -1;
    QTest::newRow("array") << "[5]" << -1;
    // The largest int is kept. One more must give -1, not wrap round to -2147483648, and the row
    // below the smallest int checks the other end.
    QTest::newRow("int max") << "2147483647" << 2147483647;
    QTest::newRow("just above int") << "2147483648" << -1;
    QTest::newRow("just below int") << "-2147483649" << -1;
    QTest::newRow("huge") << "1e300" << -1;
    QTest::newRow("int64") << "9223372036854775807" << -1;
    // Digits in a string are held to the same range: too many of them give the default, not a
    // clipped value.
    QTest::newRow("huge digits") << "\"99999999999999999999\"" << -1;
}

void TestVideoPluginReader::videoId()
{
    QFETCH(QString, value);
    QFETCH(int, id);
    auto p = load(QStringLiteral("\"video_id\":%1").arg(value));
    // A bad id does not stop the overlay from being built; it only leaves the id at -1.
    QVERIFY(p);
    QCOMPARE(p->get_video_id(), id);
}

// The port depends on two fields. A usable "videoport" wins; otherwise "http" gives 80 and "https"
// gives 443, and another protocol leaves -1.
void TestVideoPluginReader::port_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("port");
    QTest::newRow("https default") << R"("proto":"https")" << 443;
    // Zero counts as no port, so the protocol's default replaces it.
    QTest::newRow("http zero") << R"("proto":"http","videoport":0)" << 80;
    QTest::newRow("other scheme") << R"("proto":"rtsp")" << -1;
    // The protocol is matched with its case: "HTTPS" gets no default port.
    QTest::newRow("scheme case") << R"("proto":"HTTPS")" << -1;
    QTest::newRow("given port") << R"("proto":"https","videoport":8443)" << 8443;
    // Unlike the video id, a port given as a string is not read, and with no protocol here nothing
    // replaces the -1.
    QTest::newRow("digits string") << R"("videoport":"8443")" << -1;
    // Goes through both steps: 1e12 does not fit an int and counts as not given, then "http"
    // supplies 80.
    QTest::newRow("huge number") << R"("proto":"http","videoport":1e12)" << 80;
}

void TestVideoPluginReader::port()
{
    QFETCH(QString, extra);
    QFETCH(int, port);
    auto p = load(extra);
    QVERIFY(p);
    QCOMPARE(p->description().videoport, port);
}

// Only the exact words "medium" and "low" lead away from 1024, so "high", an unknown word, other
// letter case or an empty text all end at the same value.
void TestVideoPluginReader::quality_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("quality");
    QTest::newRow("high") << "\"high\"" << 1024;
    QTest::newRow("medium") << "\"medium\"" << 4;
    QTest::newRow("Medium") << "\"Medium\"" << 1024;
    QTest::newRow("low") << "\"low\"" << 1;
    // The number 4 is what "medium" turns into, but a number is not accepted as input.
    QTest::newRow("number") << "4" << 1024;
    QTest::newRow("empty") << "\"\"" << 1024;
}

void TestVideoPluginReader::quality()
{
    QFETCH(QString, value);
    QFETCH(int, quality);
    auto p = load(QStringLiteral("\"videoquality\":%1").arg(value));
    QCOMPARE(p->description().videoquality, quality);
}

// Each row gives all three results, so a key that disturbed another flag would be noticed.
void TestVideoPluginReader::flags_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("videoinfos");
    QTest::addColumn<bool>("dewarp");
    QTest::addColumn<bool>("fullscreen");
    // This flag also takes the text "true", in lower case only. The number 1 does not count as
    // true.
    QTest::newRow("videoinfos string true") << R"("videoinfos":"true")" << true << false << true;
    QTest::newRow("videoinfos string TRUE") << R"("videoinfos":"TRUE")" << false << false << true;
    QTest::newRow("videoinfos number") << R"("videoinfos":1)" << false << false << true;
    // The older key is read only when the newer one is missing from the message.
    QTest::newRow("dewarp old key") << R"("360dewarp_enable":true)" << false << true << true;
    QTest::newRow("dewarp new key wins") << R"("dewarp360_enable":false,"360dewarp_enable":true)"
                                         << false << false << true;
    // Presence of the new key decides, not its kind: the text "true" is not a boolean and gives
    // false, and the old key's true is not consulted.
    QTest::newRow("dewarp wrong kind") << R"("dewarp360_enable":"true","360dewarp_enable":true)"
                                       << false << false << true;
    // The text "false" is not a boolean, so the default of true stays; only a real false turns
    // full screen off, as in the next row.
    QTest::newRow("fullscreen string") << R"("fullscreen_enable":"false")" << false << false << true;
    QTest::newRow("fullscreen false") << R"("fullscreen_enable":false)" << false << false << false;
}

void TestVideoPluginReader::flags()
{
    QFETCH(QString, extra);
    QFETCH(bool, videoinfos);
    QFETCH(bool, dewarp);
    QFETCH(bool, fullscreen);
    auto p = load(extra);
    QCOMPARE(p->description().videoinfos, videoinfos);
    QCOMPARE(p->description().dewarp360_enable, dewarp);
    QCOMPARE(p->description().fullscreen_enable, fullscreen);
}

// Ratios accept a number or its text. Other kinds and texts that are not numbers give 1.0.
void TestVideoPluginReader::ratio_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("ratio");
    QTest::newRow("number") << "0.5" << 0.5;
    QTest::newRow("string") << "\"0.5\"" << 0.5;
    QTest::newRow("not a number") << "\"fast\"" << 1.0;
    // "inf" and "nan" do convert to a double in Qt, so a check for failed conversion alone would
    // let them through; they must end at 1.0 too.
    QTest::newRow("infinite string") << "\"inf\"" << 1.0;
    QTest::newRow("nan string") << "\"nan\"" << 1.0;
    QTest::newRow("bool") << "true" << 1.0;
}

void TestVideoPluginReader::ratio()
{
    QFETCH(QString, value);
    QFETCH(double, ratio);
    // arg() replaces both occurrences of the marker, so one value tests an onvif and a direct
    // field, one for speed and one for zoom.
    auto p = load(QStringLiteral("\"onvif_ptz_speed_ratio\":%1,\"direct_ptz_zoomspeed_ratio\":%1").arg(value));
    QCOMPARE(p->description().onvif_speed_ratio, ratio);
    QCOMPARE(p->description().direct_zoomspeed_ratio, ratio);
}

void TestVideoPluginReader::bestStream()
{
    {
        // The inner scope ends this capture before the next one starts, so the two cases do not
        // share log lines.
        LogCapture log;
        // The address decides: when it is empty the other best-stream fields are ignored although
        // they were given, so the id stays -1 and not 4.
        auto p = load(R"("best_videostream_url":"","best_stream_codec":"h265","best_stream_id":4)");
        QCOMPARE(p->description().best_stream_codec, QString());
        QCOMPARE(p->description().best_stream_id, -1);
        QVERIFY(!log.has("best stream detected"));
    }
    LogCapture log;
    // With an address present the same codec and id are taken over, and the detection is logged
    // with all four values.
    auto p = load(R"("best_videostream_url":"/hd","best_stream_codec":"h265",
                     "best_stream_resolution":"1920x1080","best_stream_id":4)");
    QCOMPARE(p->description().best_videostream_url, QStringLiteral("/hd"));
    QCOMPARE(p->description().best_stream_codec, QStringLiteral("h265"));
    QCOMPARE(p->description().best_stream_resolution, QStringLiteral("1920x1080"));
    QCOMPARE(p->description().best_stream_id, 4);
    QVERIFY(log.has("[INFO] JSONparser :: create_video_plugin :: best stream detected :: id=4 codec=h265 res=1920x1080 url=/hd"));
}

// Numbers far outside 32 bits take their defaults; reals stay as given.
void TestVideoPluginReader::hugeNumbers()
{
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give port 1; the result must be "-1".
    // The channel 2.5 also falls back to "-1", unlike a video id, whose fraction is cut off.
    auto p = load(R"("videobuffer":1e15,"best_videostream_url":"/hd","best_stream_id":-1e15,
                     "onvif_port":4294967297,"direct_ptz_channel":2.5,"height":1e300,"top":-1e300)");
    QCOMPARE(p->description().videobuffer, -1);
    QCOMPARE(p->description().best_stream_id, -1);
    QCOMPARE(p->description().onvif_port, QStringLiteral("-1"));
    QCOMPARE(p->description().ptz_channel, QStringLiteral("-1"));
    // Reals have no 32-bit limit here, so even 1e300 is passed on and not replaced by -1.
    QCOMPARE(p->description().height, 1e300);
    QCOMPARE(p->description().top, -1e300);
}

// Runs without an application object: these tests build and read descriptions, and create no
// display and need no event loop.
QTEST_APPLESS_MAIN(TestVideoPluginReader)
#include "tst_videoplugin_reader.moc"
