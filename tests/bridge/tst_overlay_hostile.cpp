// Hostile overlay messages from a page of the recorder, under Xvfb, against the
// simulated recorder, with a listener on 127.0.0.2 that nothing may reach:
// each message is refused with its error line, and no overlay is made of it.
#include "../support/logcapture.h"
#include "../shell/testwebcertificateprompter.h"
#include "browserapplication.h"
#include "canvas.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "plugincontroller.h"
#include "simbridgepage.h"
#include "simtraplistener.h"
#include "simvideostream.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "videoplugin.h"
#include "webview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

// Sends overlay messages through the script bridge of a real page in a real main window and checks
// that refused ones leave an error line and no trace in the view's state. initTestCase starts the
// listener and the recorder, then loads a page that places one good overlay and waits until it
// shows video. The load rows then try to add an overlay 7, and the placement rows try to move
// overlay 1. All tests share that window, view and overlay, so a row that changed any of them
// would disturb the rows after it. The listener's connection count runs on from start to end.
class TestOverlayHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hostileLoad_data();
    void hostileLoad();
    void hostilePosition_data();
    void hostilePosition();
    void positionFlood();
    void cleanupTestCase();

private:
    void run(const QString &script);
    // The row's text with "TRAP" as the 127.0.0.2 port and "SIM" as the recorder's.
    QString filled(QString text) const;

    // The pages are built on m_sim and declared after it, so they are destroyed before it. Keep
    // this order.
    KorvaneSim m_sim;
    SimTrapListener m_trap;
    std::unique_ptr<SimWebPages> m_pages;
    std::unique_ptr<SimBridgePage> m_bridge;
    TestWebCertificatePrompter m_prompter;
    // Made in initTestCase and deleted in cleanupTestCase; the view and the canvas are borrowed
    // from it and must not be deleted here.
    MainWindow *m_window = nullptr;
    WebView *m_view = nullptr;
    Canvas *m_canvas = nullptr;  // the page's one good overlay, id 1
};

QString TestOverlayHostile::filled(QString text) const
{
    // Both ports are known only once the servers run, so this is called from the tests and not
    // from the data functions. The replacement is case sensitive and hits every occurrence, so a
    // row may not use either word for anything else.
    text.replace(QLatin1String("TRAP"), QString::number(m_trap.port()));
    text.replace(QLatin1String("SIM"), QString::number(m_sim.httpPort()));
    return text;
}

void TestOverlayHostile::run(const QString &script)
{
    // The flag is shared with the callback, because a timeout leaves this method while the script
    // may still answer later; a plain local would be gone by then. World 0 is the page's own
    // script world, where wzBridge lives. A timeout returns from this helper only, and the calling
    // test runs on with a failure recorded.
    auto done = std::make_shared<bool>(false);
    m_view->page()->runJavaScript(script, 0, [done](const QVariant &) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
}

void TestOverlayHostile::initTestCase()
{
    QVERIFY(m_trap.start(QStringLiteral("127.0.0.2")));
    SimVideoStream::install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_bridge = std::make_unique<SimBridgePage>(m_sim);

    m_window = new MainWindow();
    m_window->setGeometry(60, 40, 1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    TabWidget *tabs = m_window->get_tab_widget();
    const int before = tabs->count();
    // The message travels in the query of the page address, hence the percent encoding: the
    // quotes, braces and slashes of the JSON must not be read as part of the URL.
    const QJsonObject good{{"mesg_type", "video_overlay_load"}, {"video_id", 1}, {"codec", "h264"},
                           {"url", SimBridgePage::streamPath("sd")}, {"left", 30}, {"top", 40},
                           {"width", 320}, {"height", 180}};
    QUrl page = m_sim.httpsUrl(QStringLiteral("/bridge.php"));
    page.setQuery(QStringLiteral("gap=100&msgs=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(
                      QString::fromUtf8(QJsonDocument(QJsonArray{good}).toJson(QJsonDocument::Compact)))));
    m_window->connection(m_sim.httpsUrl().toString(), page.toString(), false);
    // The connection opens its page in a new tab, so the count is taken before it and the view is
    // then looked up as the last tab.
    QTRY_COMPARE(tabs->count(), before + 1);
    m_view = qobject_cast<WebView *>(tabs->widget(tabs->count() - 1));
    QVERIFY(m_view);
    PluginController *registry = m_view->get_plugin_controller();
    QTRY_VERIFY_WITH_TIMEOUT(registry->has_video_plugin(1), 30000);
    m_canvas = registry->get_video_plugin(1)->get_canvas();
    QVERIFY(m_canvas);
    // Waiting for an accepted frame makes sure the overlay is really playing before any test tries
    // to move it.
    QTRY_VERIFY_WITH_TIMEOUT(m_canvas->live_stream()->get_frames_accepted() > 0, 20000);
    // The rows with width 1921 and height 1081 are one pixel too large only on a desktop of this
    // size, so another screen stops the run here.
    QCOMPARE(VideoPlugin::desktop_size(), QSize(1920, 1080));
}

void TestOverlayHostile::cleanupTestCase()
{
    // The window goes before the last count, so the count also covers connections made after a
    // row's own check or while the page was closing.
    delete m_window;
    QCOMPARE(m_trap.connections(), 0);
}

void TestOverlayHostile::hostileLoad_data()
{
    QTest::addColumn<QString>("keys");    // what the row puts into a good load message
    QTest::addColumn<QString>("refusal"); // the overlay's error line
    // Overlay 1 is taken by the good one, so 7 is a number that no overlay has before or after a
    // row.
    const QString id = QStringLiteral(R"("video_id": 7, )");
    for (const char *scheme : {"gopher", "dict", "ftp", "telnet", "smtp", "file", "ws", "HTTP"})
        QTest::newRow(scheme) << id + QStringLiteral(R"("proto": "%1", "ip": "127.0.0.2", "videoport": TRAP)")
                                         .arg(QLatin1String(scheme))
                              << "scheme refused";
    QTest::newRow("file path in ip") << id + R"("ip": "localhost/etc/hostname#")" << "ip refused";
    QTest::newRow("device path in ip") << id + R"("ip": "localhost/dev/zero#")" << "ip refused";
    QTest::newRow("path to another host in ip") << id + R"("ip": "127.0.0.1/@127.0.0.2:TRAP")" << "ip refused";
    QTest::newRow("user part in ip") << id + R"("ip": "user@127.0.0.2", "videoport": TRAP)" << "ip refused";
    QTest::newRow("port beyond range") << id + R"("videoport": 70000)" << "port refused";
    QTest::newRow("@host in url") << id + R"("url": "@127.0.0.2:TRAP/x")" << "url refused";
    QTest::newRow("//host in url") << id + R"("url": "//127.0.0.2:TRAP/x")" << "url refused";
    // The script reads the doubled backslash as one, so the bridge gets a slash and a backslash
    // before the host. Browsers' URL rules treat the two alike for http.
    QTest::newRow("backslash host in url") << id + R"("url": "/\\127.0.0.2:TRAP/x")" << "url refused";
    // 2147483000 + 1000 is 2147484000, which is 353 above the largest 32-bit int. Each value fits
    // by itself; only the sum does not.
    QTest::newRow("left plus width beyond int") << id + R"("left": 2147483000, "width": 1000)"
                                                << "geometry refused";
    QTest::newRow("top plus height beyond int") << id + R"("top": 2147483000, "height": 1000)"
                                                << "geometry refused";
    // The area here is 400,000,000 and still fits a 32-bit int. In the next row it is
    // 10,000,000,000, which would wrap to the positive 1,410,065,408, so a check of the sign alone
    // would not notice it.
    QTest::newRow("20000 x 20000") << id + R"("width": 20000, "height": 20000)" << "geometry refused";
    QTest::newRow("100000 x 100000") << id + R"("width": 100000, "height": 100000)" << "geometry refused";
    QTest::newRow("wider than the desktop") << id + R"("width": 1921)" << "geometry refused";
    QTest::newRow("negative size") << id + R"("width": -320, "height": -180)" << "geometry refused";
    // The smallest int has no positive counterpart in 32 bits, so code that negates it or takes
    // its absolute value overflows.
    QTest::newRow("int min size") << id + R"("width": -2147483648, "height": -2147483648)" << "geometry refused";
}

void TestOverlayHostile::hostileLoad()
{
    QFETCH(QString, keys);
    QFETCH(QString, refusal);
    LogCapture log;
    PluginController *registry = m_view->get_plugin_controller();
    const int overlays = registry->video_plugin_count();
    // A good load, then the row's keys over it.
    const QString message = filled(QStringLiteral(
        R"({"mesg_type": "video_overlay_load", "proto": "http", "ip": "127.0.0.1", "videoport": SIM,
            "codec": "h264", "url": "%1", "left": 10, "top": 10, "width": 320, "height": 180, %2})"))
                                .arg(SimBridgePage::streamPath("sd"), filled(keys));
    // The row's keys come last in the object, and of two equal keys the later one counts in a
    // script. A typing error in a row is caught here; otherwise it would show only as a log line
    // that does not come.
    QVERIFY2(!QJsonDocument::fromJson(message.toUtf8()).isNull(), qPrintable(message));
    run(QStringLiteral("wzBridge.mesg(") + message + QStringLiteral(")"));
    // The message crosses from the page to the shell asynchronously, so the first line is waited
    // for. What follows is checked at once and must hold by the time that line is seen.
    QTRY_VERIFY(log.has(QStringLiteral("[ERROR] VideoPlugin :: create & set display :: ") + refusal
                        + QStringLiteral(" :: id 7")));
    QVERIFY(log.has(QStringLiteral("[ERROR] JSInterface :: video_overlay_load :: overlay refused, plugin deleted")));
    QVERIFY(!registry->has_video_plugin(7));
    QCOMPARE(registry->video_plugin_count(), overlays);
    QCOMPARE(m_trap.connections(), 0);
}

void TestOverlayHostile::hostilePosition_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::newRow("left plus width beyond int") << R"({"id": 1, "left": 2147483000, "top": 0, "width": 1000, "height": 10})";
    QTest::newRow("top plus height beyond int") << R"({"id": 1, "left": 0, "top": 2147483000, "width": 10, "height": 1000})";
    QTest::newRow("20000 x 20000") << R"({"id": 1, "left": 0, "top": 0, "width": 20000, "height": 20000})";
    QTest::newRow("100000 x 100000") << R"({"id": 1, "left": 0, "top": 0, "width": 100000, "height": 100000})";
    // The height is one more than the 1080 of the desktop, while the width is small, so the height
    // alone has to cause the refusal.
    QTest::newRow("taller than the desktop") << R"({"id": 1, "left": 0, "top": 0, "width": 10, "height": 1081})";
    QTest::newRow("negative size") << R"({"id": 1, "left": 0, "top": 0, "width": -320, "height": -180})";
    QTest::newRow("int min size") << R"({"id": 1, "left": 0, "top": 0, "width": -2147483648, "height": -2147483648})";
}

// The page's own placement of a live overlay: the rectangle is refused, the
// overlay keeps its place.
void TestOverlayHostile::hostilePosition()
{
    QFETCH(QString, plugin);
    LogCapture log;
    const QRect before = m_canvas->geometry();
    run(QStringLiteral(R"(wzBridge.mesg({"mesg_type": "video_plugins_position", "video_plugins": [)") + plugin
        + QStringLiteral("]})"));
    QTRY_VERIFY(log.has(QStringLiteral(
        "[INFO] JSInterface :: MESG value (jsonobject) :: video_plugins_position :: plugin 1 : geometry refused")));
    // A refusal line is not enough: the rectangle must not have been applied as well, so the log
    // is searched for the line of a placement too.
    QVERIFY(!log.has(QStringLiteral(": set geometry")));
    QCOMPARE(m_canvas->geometry(), before);
}

// One placement message of 100,000 entries: each is applied (refused here),
// and the log gets the first few with one count of all, not lines by entry.
void TestOverlayHostile::positionFlood()
{
    LogCapture log;
    const QRect before = m_canvas->geometry();
    // Odd entries name overlay 1 with a negative size, even ones name 99, which does not exist. So
    // 50000 count as refused, the other 50000 are neither placed nor refused, and 100000 - 99992
    // leaves 8 entries logged one by one. The page builds the array itself, which keeps the script
    // short.
    run(QStringLiteral(R"(wzBridge.mesg({"mesg_type": "video_plugins_position", "video_plugins":
        Array.from({length: 100000}, (_, i) => i % 2 ? {id: 1, left: 0, top: 0, width: -320, height: -180}
                                                     : {id: 99, left: 0, top: 0, width: 320, height: 180})}))"));
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("[INFO] JSInterface :: MESG value (jsonobject) :: "
                                                    "video_plugins_position :: 100000 entries, 0 placed, 50000 "
                                                    "refused, 99992 not logged")),
                             20000);
    // This counts every captured line, whatever wrote it, so the limit leaves room above the few
    // lines of the message.
    QVERIFY2(log.all().size() < 100, qPrintable(QString::number(log.all().size())));
    QCOMPARE(m_canvas->geometry(), before);
}

int main(int argc, char *argv[])
{
    // Qt reads this attribute when the application object is made, so it has to be set before
    // that. The test object is declared after the application and is destroyed before it, while Qt
    // still runs.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestOverlayHostile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overlay_hostile.moc"
