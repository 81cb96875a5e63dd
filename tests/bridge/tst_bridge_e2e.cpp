// A recorder page drives the client's native overlays through the web channel,
// under Xvfb, against the simulated recorder.
#include "../net/testprompter.h"
#include "../shell/testwebcertificateprompter.h"
#include "../support/logcapture.h"
#include "browserapplication.h"
#include "canvas.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "mainwindow.h"
#include "plugincontroller.h"
#include "simbridgepage.h"
#include "simsnapshotreceiver.h"
#include "simvideostream.h"
#include "simwebpages.h"
#include "tabwidget.h"
#include "videoplugin.h"
#include "webview.h"

#include <QImage>
#include <QJsonDocument>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <memory>

class TestBridgeEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageDrivesOverlays();
    void cleanupTestCase();

private:
    void run(const QString &script);
    bool received(const QString &type) const;

    KorvaneSim m_sim;
    std::unique_ptr<SimWebPages> m_pages;
    std::unique_ptr<SimBridgePage> m_bridge;
    std::unique_ptr<SimSnapshotReceiver> m_snapshots;
    TestWebCertificatePrompter m_prompter;
    TestPrompter m_tlsPrompter; // the snapshot upload meets the recorder's own certificate
    MainWindow *m_window = nullptr;
    WebView *m_view = nullptr;
};

void TestBridgeEndToEnd::initTestCase()
{
    // The user accepts the recorder's certificate when the snapshot upload asks.
    m_tlsPrompter.answer = SslPrompter::Answer::Accepted;
    auto *uploads = new NetworkAccessManager(this);
    uploads->setUseCaCertificate(true);
    SnapshotUpload::set_network_access([uploads] { return static_cast<QNetworkAccessManager *>(uploads); });
    SimVideoStream::install(m_sim);
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    // The patterns are encoded before the timed parts: the HD shadow has 3 s
    // for its first picture.
    QVERIFY(!SimVideoStream::packets(QStringLiteral("h264"), 640, 360, 50, 25).isEmpty());
    QVERIFY(!SimVideoStream::packets(QStringLiteral("h264"), 1280, 720, 50, 25).isEmpty());
    m_pages = std::make_unique<SimWebPages>(m_sim);
    m_bridge = std::make_unique<SimBridgePage>(m_sim);
    m_snapshots = std::make_unique<SimSnapshotReceiver>(m_sim);
}

void TestBridgeEndToEnd::cleanupTestCase()
{
    delete m_window;
}

void TestBridgeEndToEnd::run(const QString &script)
{
    auto done = std::make_shared<bool>(false);
    m_view->page()->runJavaScript(script, 0, [done](const QVariant &) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
}

bool TestBridgeEndToEnd::received(const QString &type) const
{
    for (const QJsonObject &m : m_bridge->received()) {
        if (m.value(QStringLiteral("mesg_type")).toString() == type)
            return true;
    }
    return false;
}

// Distinct colours in the screen area: a test pattern has many, a blank window one.
static int colours_on_screen(const QRect &rect)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(),
                                                                      rect.height()).toImage();
    QSet<QRgb> seen;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            seen.insert(shot.pixel(x, y) & 0xF0F0F0);
    return seen.size();
}

void TestBridgeEndToEnd::pageDrivesOverlays()
{
    LogCapture log;
    m_window = new MainWindow();
    m_window->setGeometry(60, 40, 1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    TabWidget *tabs = m_window->get_tab_widget();
    const int before = tabs->count();

    const QJsonObject load{{"mesg_type", "video_overlay_load"}, {"video_id", 1}, {"codec", "h264"},
                           {"url", SimBridgePage::streamPath("sd")}, {"left", 30.7}, {"top", 40},
                           {"width", 320}, {"height", 180}, {"send_timestamp", true}, {"wztextoverlay", "small"},
                           {"best_videostream_url", SimBridgePage::streamPath("hd")}};
    QUrl page = m_sim.httpsUrl(QStringLiteral("/bridge.php"));
    const QString session = QStringLiteral("e2esession0123456789abcdef");
    page.setQuery(QStringLiteral("gap=100&session=") + session + QStringLiteral("&msgs=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(
                      QString::fromUtf8(QJsonDocument(QJsonArray{load}).toJson(QJsonDocument::Compact)))));
    m_window->connection(m_sim.httpsUrl().toString(), page.toString(), false);
    QTRY_COMPARE(tabs->count(), before + 1);
    m_view = qobject_cast<WebView *>(tabs->widget(tabs->count() - 1));
    QVERIFY(m_view);
    PluginController *registry = m_view->get_plugin_controller();

    // The overlay: a frameless window at the page origin plus left and top, showing the pattern.
    QTRY_VERIFY_WITH_TIMEOUT(registry->has_video_plugin(1), 30000);
    Canvas *canvas = registry->get_video_plugin(1)->get_canvas();
    QVERIFY(canvas && canvas->isWindow());
    QVERIFY(canvas->windowFlags() & Qt::FramelessWindowHint);
    QRect origin;
    QVERIFY(m_view->page_origin(&origin));
    QCOMPARE(canvas->geometry(), QRect(origin.left() + 30, origin.top() + 40, 320, 180));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(canvas->live_stream()->get_frames_accepted() > 5, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(colours_on_screen(canvas->geometry()) > 8, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("video_timestamp")), 10000);
    // The view has read the page's globals (the page's console says whether they were there).
    QTRY_VERIFY(log.has(QStringLiteral("[INFO] Web View :: loadFinished :: workspace :: no workspace to load")));

    // Snapshots: the canvas uploads a decodable JPEG to the recorder with the page's session,
    // the view as shown or the decoded frame at full size.
    QTRY_COMPARE(m_view->get_session_id(), session);
    const struct
    {
        QString type;
        QSize size;
    } shots[] = {{QString(), canvas->size()}, {QStringLiteral("full"), QSize(640, 360)}};
    for (const auto &shot : shots) {
        const int uploads = m_snapshots->uploads().size();
        run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_overlay_snapshot', video_id: 1, snapshot_type: '")
            + shot.type + QStringLiteral("', snapshot_upload_uri: '") + SimSnapshotReceiver::path()
            + QStringLiteral("?camera=3'})"));
        QTRY_COMPARE_WITH_TIMEOUT(m_snapshots->uploads().size(), uploads + 1, 10000);
        const SimSnapshotReceiver::Upload up = m_snapshots->uploads().last();
        QCOMPARE(up.cookieSession, session);
        QCOMPARE(up.fields.value(QStringLiteral("PHPSESSID")), session.toLatin1());
        QCOMPARE(up.fields.value(QStringLiteral("camera")), QByteArray("3"));
        QVERIFY(up.jpeg);
        QImage image;
        QVERIFY(image.loadFromData(up.fields.value(QStringLiteral("image")), "JPG"));
        QCOMPARE(image.size(), shot.size);
    }

    // Hide, show and the page's own placement.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_overlay_hide', video_id: 1})"));
    QTRY_VERIFY(!canvas->isVisible());
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_overlay_show', video_id: 1})"));
    QTRY_VERIFY(canvas->isVisible());
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_plugins_position', video_plugins: "
                       "[{id: 1, left: 200.9, top: 100, width: 400, height: 225}]})"));
    QTRY_COMPARE(canvas->geometry(), QRect(origin.left() + 200, origin.top() + 100, 400, 225));

    // A double click puts the overlay in full screen; with a best stream the HD shadow shows
    // its first picture and takes over. A double click on the shadow brings the overlay back.
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
    QTRY_VERIFY(registry->get_shadow(1));
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("SD→HD swap done :: id 1")), 10000);
    QVERIFY(!log.has(QStringLiteral("best stream timeout")));
    QVERIFY(!canvas->isVisible());
    Canvas *hd = registry->get_shadow(1)->get_canvas();
    QVERIFY(hd && hd->isVisible());
    QTest::mouseDClick(hd, Qt::LeftButton, Qt::NoModifier, hd->rect().center());
    QTRY_VERIFY(!registry->get_shadow(1));
    QTRY_VERIFY(canvas->isVisible());
    QCOMPARE(canvas->geometry(), QRect(origin.left() + 200, origin.top() + 100, 400, 225));

    // Unload one (its stop reaches the page as a status message), then all.
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_overlay_unload', video_id: 1})"));
    QTRY_VERIFY(registry->is_empty());
    QTRY_VERIFY_WITH_TIMEOUT(received(QStringLiteral("plugin_message")), 10000);
    run(QStringLiteral("wzBridge.mesg(") + QString::fromUtf8(QJsonDocument(load).toJson(QJsonDocument::Compact))
        + QStringLiteral(")"));
    QTRY_VERIFY_WITH_TIMEOUT(registry->has_video_plugin(1), 10000);
    run(QStringLiteral("wzBridge.mesg({mesg_type: 'video_overlay_unload', video_id: -1})"));
    QTRY_VERIFY(registry->is_empty());
    QVERIFY2(!log.has(QStringLiteral("ReferenceError")), qPrintable(log.matching(QStringLiteral("ReferenceError")).join('\n')));
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Http_singleton::instance()->set_log_level(1);
    BrowserApplication application(argc, argv);
    TestBridgeEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bridge_e2e.moc"
