// The parts an overlay is made of, each on its own: the PTZ sets its view is
// given, the proxy its stream goes through, and its window's placement.
#include "../support/logcapture.h"
#include "canvas.h"
#include "overlaygeometry.h"
#include "overlayproxyprobe.h"
#include "overlayptz.h"
#include "videopluginreader.h"

#include <QJsonDocument>
#include <QTest>
#include <QWidget>

// Checks three helpers of an overlay directly, without a page or a recorder. The PTZ and proxy
// tests turn each result into text or a list of log lines and compare it whole, so a changed order
// or an extra entry fails as well as a wrong value. The geometry tests drive a real widget and
// then an object without one. No state is shared between the tests, so they can run alone and in
// any order.
class TestOverlayParts : public QObject
{
    Q_OBJECT
private slots:
    void ptzSets_data();
    void ptzSets();
    void ptzLogKeepsSecretsOut();
    void proxyChoice_data();
    void proxyChoice();
    void geometry();
    void geometryWithoutWindow();
};

namespace {

OverlayDescription described(const QString &keys)
{
    // The rows give bare keys without braces. Broken JSON parses to an empty object, which would
    // look like a message without keys, so it ends the program; only an empty row may yield an
    // empty object.
    const QJsonObject m = QJsonDocument::fromJson(QStringLiteral("{%1}").arg(keys).toUtf8()).object();
    if (m.isEmpty() && !keys.isEmpty())
        qFatal("bad fixture %s", qPrintable(keys));
    return read_overlay_description(m, QStringLiteral("S"));
}

QString text_of(const QList<OverlayPtz::Driver> &drivers)
{
    QStringList out;
    for (const OverlayPtz::Driver &d : drivers)
        out << QStringLiteral("%1 %2://%3:%4 %5/%6 %7 %8 ch%9")
                   .arg(d.set == OverlayPtz::Driver::Set::Onvif ? "onvif-set" : "direct-set", d.type + " " + d.proto,
                        d.ip, d.port, d.user, d.password)
                   .arg(d.speed_ratio)
                   .arg(d.zoomspeed_ratio)
                   .arg(d.channel);
    return out.join(QStringLiteral(" | "));
}

QNetworkProxy proxy(QNetworkProxy::ProxyType type, const QString &host = QString(), quint16 port = 0)
{
    return QNetworkProxy(type, host, port);
}

} // namespace

void TestOverlayParts::ptzSets_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("drivers");
    // The two ratios differ from each other and from the default 1, so a swapped or lost value
    // shows in the text.
    const QString onvif = R"("onvif_ip":"10.0.0.6","onvif_port":8080,"onvif_user":"u","onvif_password":"p",
        "onvif_ptz_speed_ratio":0.5,"onvif_ptz_zoomspeed_ratio":2)";
    const QString direct = R"("direct_ptz_driver":"HANWHA","direct_ptz_proto":"https","direct_ptz_ip":"10.0.0.7",
        "direct_ptz_port":443,"direct_ptz_user":"du","direct_ptz_password":"dp","direct_ptz_channel":3)";
    QTest::newRow("none") << "" << "";
    // No protocol or channel is given here: the set falls back to http and to channel -1.
    QTest::newRow("ONVIF") << onvif << "onvif-set onvif http://10.0.0.6:8080 u/p 0.5 2 ch-1";
    QTest::newRow("vendor, driver in lower case")
        << direct << "direct-set hanwha https://10.0.0.7:443 du/dp 1 1 ch3";
    // The channel comes from the vendor keys alone, yet the ONVIF set has it too: ch3 here against
    // ch-1 in the row with ONVIF only. The ratios are not shared, so the vendor set keeps 1 and 1.
    QTest::newRow("both: ONVIF first, one channel")
        << onvif + "," + direct
        << "onvif-set onvif http://10.0.0.6:8080 u/p 0.5 2 ch3 | "
           "direct-set hanwha https://10.0.0.7:443 du/dp 1 1 ch3";
    // An absent port reads "-1": the address alone decides.
    QTest::newRow("address without port") << R"("onvif_ip":"10.0.0.6")"
                                          << "onvif-set onvif http://10.0.0.6:-1 / 1 1 ch-1";
    QTest::newRow("port without address") << R"("onvif_port":8080,"direct_ptz_port":80)" << "";
    // A vendor set naming the ONVIF driver is still the vendor set.
    QTest::newRow("vendor set of the ONVIF kind")
        << R"("direct_ptz_driver":"Onvif","direct_ptz_ip":"10.0.0.8")"
        << "direct-set onvif http://10.0.0.8:-1 / 1 1 ch-1";
    // Both sets are complete, as in the row that yields two drivers; the added wzshapes key alone
    // makes the list empty.
    QTest::newRow("shape zones: none") << onvif + "," + direct + R"(,"wzshapes":"e30=")" << "";
}

void TestOverlayParts::ptzSets()
{
    QFETCH(QString, keys);
    QFETCH(QString, drivers);
    QCOMPARE(text_of(OverlayPtz::drivers(described(keys))), drivers);
}

// Each set's lines in order; no password anywhere, no user name in the overlay's lines.
void TestOverlayParts::ptzLogKeepsSecretsOut()
{
    // Both passwords begin with Pa55 and both user names with Us3r, so one search for each
    // beginning covers the two sets. Keep this if the values change.
    const OverlayDescription d = described(R"("onvif_ip":"10.0.0.6","onvif_port":8080,"onvif_user":"Us3rOnvif",
        "onvif_password":"Pa55Onvif","onvif_ptz_speed_ratio":0.25,"direct_ptz_driver":"axis","direct_ptz_ip":"10.0.0.7",
        "direct_ptz_port":80,"direct_ptz_user":"Us3rAxis","direct_ptz_password":"Pa55Axis","direct_ptz_zoomspeed_ratio":1.5)");
    Canvas canvas(nullptr);
    // Capturing starts after the canvas is made, so lines from its construction are not mixed in.
    LogCapture log;
    OverlayPtz::set_up(d, canvas);
    const QString head = QStringLiteral("[INFO] VideoPlugin :: create & set display :: ");
    // The whole list is compared, so an added line fails too. A ratio that is not given is logged
    // as 1, and only the vendor set has a protocol line.
    QCOMPARE(log.matching(head), (QStringList{head + "onvif ptz ip       + 10.0.0.6",
                                              head + "onvif ptz port     + 8080",
                                              head + "onvif ptz speed    + 0.25",
                                              head + "onvif ptz zspeed   + 1",
                                              head + "direct_ptz ptz proto    + http",
                                              head + "direct_ptz ptz ip       + 10.0.0.7",
                                              head + "direct_ptz ptz port     + 80",
                                              head + "direct_ptz ptz speed    + 1",
                                              head + "direct_ptz ptz zspeed   + 1.5"}));
    // The password search covers every captured line, the user name search only those that begin
    // with the overlay's prefix.
    QVERIFY2(!log.has(QStringLiteral("Pa55")), qPrintable(log.text()));
    QVERIFY(log.matching(head).filter(QStringLiteral("Us3r")).isEmpty());
    // The first set of a known kind builds the view's driver.
    QVERIFY(canvas.ptz_control()->is_native_ptz());
    QVERIFY(canvas.ptz_control()->get_ptz_driver());
}

void TestOverlayParts::proxyChoice_data()
{
    QTest::addColumn<QList<QNetworkProxy>>("system");
    QTest::addColumn<QList<QNetworkProxy>>("best");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("lines");
    const QNetworkProxy none = proxy(QNetworkProxy::NoProxy);
    const QNetworkProxy http = proxy(QNetworkProxy::HttpProxy, "proxy.site", 3128);
    const QNetworkProxy socks = proxy(QNetworkProxy::Socks5Proxy, "socks.site", 1080);
    QTest::newRow("nothing") << QList<QNetworkProxy>{} << QList<QNetworkProxy>{} << "" << QStringList{};
    QTest::newRow("the system's list is only logged")
        << QList<QNetworkProxy>{http} << QList<QNetworkProxy>{} << ""
        << QStringList{"Check system proxy", "proxy hostname    + proxy.site", "proxy port        + 3128"};
    // An entry of type NoProxy is logged with an empty host and port 0, but it is not a choice, so
    // there is no closing line with a proxy to use.
    QTest::newRow("no proxy only") << QList<QNetworkProxy>{} << QList<QNetworkProxy>{none} << ""
                                   << QStringList{"Check best proxy for query", "proxy hostname    + ",
                                                  "proxy port        + 0"};
    // The first entry is NoProxy and is passed over, so proxy.site wins. The SOCKS entry behind it
    // is still logged, and the line with the choice comes after the complete list.
    QTest::newRow("the first that is one")
        << QList<QNetworkProxy>{none} << QList<QNetworkProxy>{none, http, socks} << "proxy.site:3128"
        << QStringList{"Check system proxy", "proxy hostname    + ", "proxy port        + 0",
                       "Check best proxy for query", "proxy hostname    + ", "proxy port        + 0",
                       "proxy hostname    + proxy.site", "proxy port        + 3128",
                       "proxy hostname    + socks.site", "proxy port        + 1080",
                       "Proxy to use    + proxy.site / 3128"};
}

void TestOverlayParts::proxyChoice()
{
    QFETCH(QList<QNetworkProxy>, system);
    QFETCH(QList<QNetworkProxy>, best);
    QFETCH(QString, chosen);
    QFETCH(QStringList, lines);
    LogCapture log;
    const std::optional<QNetworkProxy> p = OverlayProxyProbe::choose(system, best);
    // No choice becomes an empty string, which equals the empty text in the rows; a choice reads
    // host:port, as in proxy.site:3128.
    QCOMPARE(p ? p->hostName() + ':' + QString::number(p->port()) : QString(), chosen);
    const QString head = QStringLiteral("[INFO] VideoPlugin :: create & set display :: ");
    QStringList expected;
    for (const QString &l : lines)
        expected << head + l;
    QCOMPARE(log.matching(head), expected);
}

void TestOverlayParts::geometry()
{
    QWidget window;
    // Without a frame the widget's rectangle is also its outer one, so the numbers below need no
    // allowance for borders.
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    const OverlayGeometry g(&window);
    QVERIFY(g.place(QRect(110, 55, 320, 180)));
    QCOMPARE(g.rect(), QRect(110, 55, 320, 180));
    // Placing sets the rectangle but does not show the window; that takes a call of its own.
    QVERIFY(g.is_hidden() && !g.is_visible());
    QVERIFY(g.show_raised());
    QVERIFY(!g.is_hidden() && g.is_visible());

    // Moved with the page's size, truncated to whole pixels.
    QVERIFY(g.move(10, 20, 100.9, 50.2));
    // 100.9 becomes 100 and 50.2 becomes 50: the fraction is cut off, not rounded.
    QCOMPARE(g.rect(), QRect(10, 20, 100, 50));
    // A size that is no number of pixels leaves the window where it is.
    QVERIFY(!g.move(30, 40, 1e300, 50));
    // NaN compares false with every number, so a test for too small or too large does not catch
    // it. For 1e300 the conversion to int is undefined in C++, so both must be turned away before
    // it.
    QVERIFY(!g.move(30, 40, 100, qQNaN()));
    QCOMPARE(g.rect(), QRect(10, 20, 100, 50));
    QVERIFY(g.resize(64, 48));
    // A resize keeps the corner at 10, 20 and changes the size alone.
    QCOMPARE(g.rect(), QRect(10, 20, 64, 48));

    QVERIFY(g.hide());
    QVERIFY(g.is_hidden());
    // Behind another one, which gets the focus.
    QWidget front;
    QVERIFY(g.show_behind(OverlayGeometry(&front)));
    QVERIFY(g.is_visible());
    QVERIFY(g.screen_rect().isValid());
}

void TestOverlayParts::geometryWithoutWindow()
{
    const OverlayGeometry g;
    QVERIFY(!g.has_window());
    // Each call has to report false and do nothing. The calls are joined with &&, so the first one
    // that returns true ends the chain and fails the check.
    QVERIFY(!g.show() && !g.hide() && !g.show_raised() && !g.bring_to_front());
    QVERIFY(!g.place(QRect(0, 0, 10, 10)) && !g.move(0, 0, 10, 10) && !g.resize(10, 10));
    QVERIFY(!g.show_behind(OverlayGeometry()));
    // Without a window the object counts as hidden, so callers that ask first need no separate
    // case for it.
    QVERIFY(g.is_hidden() && !g.is_visible() && !g.is_active());
    QCOMPARE(g.rect(), QRect());
    QCOMPARE(g.screen_rect(), QRect());
}

QTEST_MAIN(TestOverlayParts)
#include "tst_overlay_parts.moc"
