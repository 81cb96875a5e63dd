/*
 * Builds overlays from page messages through JSONparser, gives them a canvas inside a tab
 * rectangle and checks the configuration that canvas ends up with. displayed() does this for most
 * tests, with extra JSON fields per case. The other tests change the address after display, derive
 * a best-stream shadow, or feed huge texts and measure the captured log lines. The reader has to
 * be installed before a message is parsed, which initTestCase() does once.
 */
#include "videoplugin.h"

#include "../support/logcapture.h"
#include "canvas.h"
#include "jsonparser.h"
#include "pageinput.h"
#include "videopluginreader.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

// What an overlay hands its canvas, and what its best-stream shadow keeps.
class TestVideoPluginDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { install_video_plugin_reader(); }
    void parameters_data();
    void parameters();
    void setUrl();
    void shadow();
    void pageTextCapped();
};

namespace {

// `extra` is spliced in right after the height, so it must be empty or start with a comma. The
// caller owns the returned overlay, which has a canvas that is not shown yet.
std::unique_ptr<VideoPlugin> displayed(const QString &extra, const QRect &tab = QRect(100, 50, 800, 600))
{
    const QJsonObject m = QJsonDocument::fromJson(
        QStringLiteral(R"({"mesg_type":"video_overlay_load","proto":"http","ip":"127.0.0.1","videoport":9,
            "url":"/sd?id=4","video_id":4,"left":10.7,"top":5,"width":320,"height":180%1})").arg(extra).toUtf8()).object();
    // Malformed JSON parses to an empty object. Stopping here keeps a typing error in a row from
    // looking like a failure of the overlay.
    if (m.isEmpty())
        qFatal("bad fixture %s", qPrintable(extra));
    JSONparser parser;
    std::unique_ptr<VideoPlugin> p(parser.create_video_plugin(m, QStringLiteral("S3551ON")));
    p->create_and_set_display(nullptr, tab, false);
    return p;
}

} // namespace

void TestVideoPluginDisplay::parameters_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("textOverlay");
    // With no buffer in the message the canvas gets 0, and values are held within 0 to 3000: -5
    // becomes 0, 5000 becomes 3000 and 1200 passes unchanged.
    QTest::newRow("defaults") << "" << 0 << false << false;
    QTest::newRow("buffer below zero") << R"(,"videobuffer":-5)" << 0 << false << false;
    QTest::newRow("buffer above 3000") << R"(,"videobuffer":5000)" << 3000 << false << false;
    QTest::newRow("buffer kept") << R"(,"videobuffer":1200)" << 1200 << false << false;
    // The empty item between the two commas is kept, so the list has three entries.
    QTest::newRow("event types") << R"(,"eventtype":"motion,,line")" << 0 << true << false;
    QTest::newRow("text size") << R"(,"wztextoverlay":"small")" << 0 << false << true;
}

void TestVideoPluginDisplay::parameters()
{
    QFETCH(QString, extra);
    QFETCH(int, buffer);
    QFETCH(bool, events);
    QFETCH(bool, textOverlay);
    const auto p = displayed(extra);
    Canvas *c = p->get_canvas();
    QVERIFY(c);
    QCOMPARE(c->config().buffer_size_in_ms, buffer);
    QCOMPARE(c->config().events_enabled, events);
    if (events)
        QCOMPARE(c->config().event_types, (QStringList{"motion", "", "line"}));
    QCOMPARE(c->config().text_overlay, textOverlay);
    // The tab's corner is added to the overlay's: 100 + 10.7 gives 110, with the fraction dropped
    // and not rounded up, and 50 + 5 gives 55.
    QCOMPARE(c->geometry(), QRect(110, 55, 320, 180));
    QCOMPARE(c->config().stream_address.scheme(), QStringLiteral("http"));
    QCOMPARE(c->config().stream_address.port_text(), QStringLiteral("9"));
    QCOMPARE(c->config().stream_address.request(), QStringLiteral("/sd?id=4"));
    QCOMPARE(c->config().session_id, QStringLiteral("S3551ON"));
    // Creating the display must not show it; that is a separate call.
    QVERIFY(!c->isVisible());
}

void TestVideoPluginDisplay::setUrl()
{
    const auto p = displayed(QString());
    // Replaces the address once the canvas exists, so the canvas's own configuration has to
    // follow, both the request and the id taken from it (4 before, 12 after).
    p->set_url(QStringLiteral("/playback?cam=1&id=12&x=&video_id=7"));
    QCOMPARE(p->get_canvas()->config().stream_address.request(), QStringLiteral("/playback?cam=1&id=12&x=&video_id=7"));
    // The query's "id", by name: "video_id" is another item.
    QCOMPARE(p->get_canvas()->config().plugin_id, QStringLiteral("12"));
}

void TestVideoPluginDisplay::shadow()
{
    LogCapture log;
    const auto plain = displayed(QString());
    // Without a best-stream address the result is null and a warning is logged.
    QVERIFY(!plain->create_best_stream_shadow());
    QVERIFY(log.has(QStringLiteral("[WARN] VideoPlugin [4] :: create_best_stream_shadow :: no best stream available")));

    const auto p = displayed(QStringLiteral(R"(,"codec":"h264","best_videostream_url":"/hd","videobuffer":400,
        "overlaytext":"Quai","eventtype":"motion","wzshapes":"e30=","zoom":true,"direct_ptz_ip":"10.0.0.9")"));
    // The token is not part of the page message, so it is set before the shadow is made, to be
    // found in the shadow's description below.
    p->set_auth_token(QStringLiteral("tok"));
    std::unique_ptr<VideoPlugin> hd(p->create_best_stream_shadow());
    QVERIFY(hd);
    QCOMPARE(hd->get_url(), QStringLiteral("/hd"));
    QCOMPARE(hd->description().codec, QStringLiteral("h264"));
    QCOMPARE(hd->description().session_id, QStringLiteral("S3551ON"));
    QCOMPARE(hd->description().auth_token, QStringLiteral("tok"));
    QCOMPARE(hd->description().videobuffer, 400);
    QVERIFY(hd->description().zoom);
    // The page did not switch full screen off and the default is on, so false here is set for the
    // shadow.
    QVERIFY(!hd->description().fullscreen_enable);
    // Texts, event types, shapes and the direct address were all given above; they stay with the
    // overlay and must not reach the shadow.
    QVERIFY(hd->description().overlaytext.isEmpty());
    QVERIFY(hd->description().eventtype.isEmpty());
    QVERIFY(hd->description().wzshapes.isEmpty());
    QVERIFY(hd->description().direct_ip.isEmpty());
    // The shadow has no best stream of its own, so it cannot give rise to a further shadow.
    QVERIFY(!hd->has_best_stream());
    // It comes without a canvas; creating one is left to the caller.
    QVERIFY(!hd->get_display());
    QVERIFY(log.has(QStringLiteral("] :: create_best_stream_shadow :: shadow created :: codec=h264 url=/hd")));
}

// A page that writes a megabyte into every text of an overlay: the overlay,
// its canvas, the display thread and the stream reader (connecting, failing,
// reconnecting) each log at most the cap of it in any line.
void TestVideoPluginDisplay::pageTextCapped()
{
    const QString big(1 << 20, QLatin1Char('x'));
    QJsonObject m = QJsonDocument::fromJson(QByteArrayLiteral(
        R"({"mesg_type":"video_overlay_load","proto":"http","ip":"127.0.0.1","videoport":9,"video_id":4,
            "left":10,"top":5,"width":320,"height":180})")).object();
    // The large texts are inserted into the parsed object, which avoids writing a megabyte of JSON
    // for each one.
    m.insert(QStringLiteral("url"), QStringLiteral("/sd?id=") + big);
    for (const char *key : {"codec", "overlaytext", "eventurl", "eventsnapshoturl", "eventtype",
                            "direct_ptz_ip", "direct_ptz_proto", "direct_ptz_driver", "best_stream_codec",
                            "best_stream_resolution"})
        m.insert(QLatin1String(key), big);
    m.insert(QStringLiteral("best_videostream_url"), QStringLiteral("/hd?") + big);
    m.insert(QStringLiteral("direct_ptz_port"), 80);

    LogCapture log;
    JSONparser parser;
    std::unique_ptr<VideoPlugin> p(parser.create_video_plugin(m, QStringLiteral("S3551ON")));
    QVERIFY(p->create_and_set_display(nullptr, QRect(0, 0, 800, 600), false));
    Canvas *canvas = p->get_canvas();
    canvas->force_start_stream();
    // The closed port fails the transfer, and the reader plans its reconnection.
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("] :: stream parsing finished :: ")), 20000);
    std::unique_ptr<VideoPlugin> shadow(p->create_best_stream_shadow());
    QVERIFY(shadow);
    // Destroys the overlay before the log is read, so the lines of its teardown are measured too.
    p.reset();

    const QStringList lines = log.texts();
    // Guards against an almost empty log, in which the limits below would prove little.
    QVERIFY(lines.size() > 20);
    int longest_line = 0, longest_run = 0;
    for (const QString &line : lines) {
        longest_line = qMax(longest_line, int(line.size()));
        // Length of the current run of "x", reset by any other character: "axxbx" counts 0, 1, 2,
        // 0, 1, so its longest run is 2.
        int run = 0;
        for (const QChar c : line) {
            run = c == QLatin1Char('x') ? run + 1 : 0;
            longest_run = qMax(longest_run, run);
        }
    }
    // Equality checks both sides: no text went over the cap, and at least one was long enough to
    // reach it.
    QCOMPARE(longest_run, PageInput::log_cap);
    // No line carries more than three page texts (the best-stream line: codec,
    // resolution, address), each within the cap.
    QVERIFY2(longest_line <= 3 * (PageInput::log_cap + 6) + 300, qPrintable(QString::number(longest_line)));
}

QTEST_MAIN(TestVideoPluginDisplay)
#include "tst_videoplugin_display.moc"
