/*
 * Runs a real banner window against a simulated recorder and checks what it requests, shows, logs
 * and stores. The simulator, the trusted authority and the process-wide hooks are set up once,
 * while each test gets a new store, a reset simulator and a new parent window. Most tests write a
 * layout first, then construct the banner, which starts its work by itself, and wait for the
 * window before asserting. The store and the banner meet through the scope string, so both must be
 * built from the same address and user.
 */
#include "../app/storefixture.h"
#include "../support/logcapture.h"
#include "bandeau_display.h"
#include "bandeauconfig.h"
#include "bandeauconfigcontroller.h"
#include "bandeaushell.h"
#include "bandeautile.h"
#include "canvas.h"
#include "curltls.h"
#include "displaythreadhandback.h"
#include "korvanesim.h"
#include "logger.h"
#include "settings.h"
#include "simbanner.h"
#include "simfault.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

#include <memory>

// The banner window against the simulated recorder over TLS (the tile
// streams use the server's own port): the first configuration, offline tiles,
// the page of a double-clicked camera, the keep-alive, closing and geometry,
// and the masked token of the logged addresses.
class TestBandeauDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noLayoutOpensConfiguration();
    void cameraListDuringFirstConfiguration();
    void emptyCameraListShowsOfflineTiles();
    void tilesAndPlacement();
    void refusedCertificate();
    void headerDrags_data();
    void headerDrags();
    void pageCheck_data();
    void pageCheck();
    void keepAliveWhileShown();
    void closeStoresGeometryRebuildDoesNot();
    void tokensMaskedInLog();

private:
    QString base() const { return m_sim->httpsUrl().toString(QUrl::StripTrailingSlash); }
    // The suffix must match the user name open() passes, or the banner would look for its layout
    // under another scope than the one storeLayout() fills.
    QString scope() const { return base() + QStringLiteral("-ops"); }
    void storeLayout(int rows, int cols, const QList<QPair<int, QPoint>> &cells);
    std::unique_ptr<Bandeau_display> open();

    std::unique_ptr<StoreFixture> m_store;
    // Lives for the whole run, so its state has to be reset in init(), whereas the store and the
    // parent are built anew for each test.
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimBanner> m_banner;
    std::unique_ptr<QWidget> m_parent;
};

namespace {
// One recognisable value shared by the simulator and open(), so a test can find it again in
// requests, signals and log lines.
const QString kToken = QStringLiteral("Tok3nBandeau0002");

// Searches the top-level widgets because the overlay is a window of its own. An overlay that
// exists but is hidden counts as not shown.
bool loadingOverlayShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("bandeauLoading") && w->isVisible())
            return true;
    return false;
}

// Accepts any non-null widget as a main window, so the plain QWidget built in init() qualifies. It
// never supplies a window of its own.
class NoShell : public BandeauShell
{
public:
    bool is_main_window(QWidget *widget) override { return widget != nullptr; }
    QWidget *new_main_window() override { return nullptr; }
    void adopt_bandeau(QWidget *, Bandeau_display *) override {}
};
} // namespace

void TestBandeauDisplay::initTestCase()
{
    m_sim = std::make_unique<KorvaneSim>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    // The client trusts the test authority: Qt for the lists, libcurl for the streams.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_sim->pki()->caCertificate());
    // The default configuration applies only to connections made afterwards, so this has to come
    // before any banner is opened.
    QSslConfiguration::setDefaultConfiguration(tls);
    // libcurl does not see Qt's configuration and needs the same authority as a file.
    CurlTls::set_authority_file(m_sim->pki()->certificatePath(TestPki::Kind::Ca));
    m_banner = std::make_unique<SimBanner>();
    m_banner->setToken(kToken);
    m_banner->install(*m_sim);
    // Static because install() is given the address and banners use the shell long after this
    // function returns.
    static NoShell shell;
    BandeauShell::install(&shell);
    // A real message box would wait for a click that nobody makes during the run.
    BandeauConfig::set_message_box([](QWidget *, QMessageBox::Icon, const QString &, const QString &) {});
}

void TestBandeauDisplay::init()
{
    // The new fixture is built before the old one is destroyed, and use() comes after both steps,
    // so the old one's destructor cannot run after the new store is in use.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
    // Tests that expect zero requests rely on this, as do those that follow refusedCertificate()
    // and need an accepted certificate again.
    m_sim->reset();
    // Undoes the 500 that emptyCameraListShowsOfflineTiles() leaves on the banner object, which
    // also lives for the whole run.
    m_banner->setCamerasStatus(200);
    m_parent = std::make_unique<QWidget>();
    m_parent->setGeometry(100, 100, 400, 300);
    m_parent->show();
}

void TestBandeauDisplay::cleanup()
{
    // Also deletes a configuration dialog still open, since dialogs are children of this widget.
    // The test's own banner is a local and is already gone.
    m_parent.reset();
    // The retry keeps the event loop running while display threads finish, so none of them reaches
    // into the next test.
    QTRY_COMPARE_WITH_TIMEOUT(DisplayThreadHandback::live_count(), 0, 15000);
}

// Each cell is a camera id and a point whose x is the column and y the row: {12, {2, 1}} puts
// camera 12 in row 1, column 2. Cells get a 1 by 1 span and -1 for their own options.
void TestBandeauDisplay::storeLayout(int rows, int cols, const QList<QPair<int, QPoint>> &cells)
{
    Settings settings;
    settings.set_bandeau_grid(scope(), rows, cols);
    for (int i = 0; i < cells.size(); ++i) {
        settings.set_bandeau_camera(scope(), i, "c", QString::number(cells[i].first), i);
        settings.set_bandeau_camera_cell(scope(), i, cells[i].second.y(), cells[i].second.x(), 1, 1, -1, -1, -1, -1,
                                         -1);
    }
    // The number of cells is stored apart from the cells and decides how many of them are read
    // back.
    settings.set_bandeau_config(scope(), int(cells.size()), 0, 3, false, true, false);
}

// The parent is needed at construction, then dropped so that the unique_ptr is the only owner and
// deleting m_parent cannot delete the banner as well.
std::unique_ptr<Bandeau_display> TestBandeauDisplay::open()
{
    auto banner = std::make_unique<Bandeau_display>(kToken, QStringLiteral("ops"), base(), m_parent.get());
    banner->setParent(nullptr); // owned by the test
    return banner;
}

void TestBandeauDisplay::noLayoutOpensConfiguration()
{
    auto banner = open();
    QSignalSpy closed(banner.get(), &Bandeau_display::bandeau_closed);
    BandeauConfig *dialog = nullptr;
    // The assignment sits inside the condition so that each retry searches again. The dialog
    // belongs to the parent window, not to the banner.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_parent->findChild<BandeauConfig *>()) && dialog->isVisible(), 10000);
    QVERIFY(!banner->has_window());
    QTRY_VERIFY(!loadingOverlayShown());
    dialog->controller()->cancel();
    // Checked without waiting: cancelling the first configuration has to close the banner within
    // the call itself.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!banner->has_window());
    // The keep-alive belongs to a shown window, and none was ever shown here.
    QCOMPARE(m_sim->requestCount("/ctrl/auth/usersession"), 0);
}

// A camera list that still arrives while the first configuration is open
// opens no second dialog.
void TestBandeauDisplay::cameraListDuringFirstConfiguration()
{
    auto banner = open();
    BandeauConfig *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_parent->findChild<BandeauConfig *>()) && dialog->isVisible(), 10000);
    LogCapture log;
    banner->rebuild();
    // This line proves that the second list has arrived. Without the wait, the count below could
    // be 1 merely because the reply was still on its way.
    QTRY_VERIFY_WITH_TIMEOUT(log.has("[INFO] Bandeau Display :: get response :: configuration already open"), 5000);
    QCOMPARE(m_parent->findChildren<BandeauConfig *>().size(), 1);
}

void TestBandeauDisplay::emptyCameraListShowsOfflineTiles()
{
    storeLayout(1, 3, {{11, {0, 0}}, {12, {1, 0}}, {14, {2, 0}}});
    // Set before open(), because constructing the banner already sends the request.
    m_banner->setCamerasStatus(500);
    auto banner = open();
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    QMainWindow *window = banner->get_window();
    // The label counts the cells of the layout, not the cameras that answer.
    QCOMPARE(window->findChild<QLabel *>("bandeauCount")->text(), QStringLiteral("· 3 caméras"));
    const QList<BandeauTile *> tiles = window->findChildren<BandeauTile *>();
    QCOMPARE(tiles.size(), 3);
    for (BandeauTile *tile : tiles)
        QVERIFY(tile->isOffline());
    for (const QPointer<Canvas> &canvas : banner->get_tiles())
        QVERIFY(!canvas);
}

// Two live cameras and an offline one; quality from the banner (LAN), the
// stream on the server's port, the window sized from the grid and centred on
// the main window.
void TestBandeauDisplay::tilesAndPlacement()
{
    storeLayout(2, 3, {{11, {0, 0}}, {13, {1, 0}}, {12, {2, 1}}});
    auto banner = open();
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    QMainWindow *window = banner->get_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Visualisation"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
    // Three columns and two rows give 510 + 14 = 524 by 340 + 46 = 386, the size used again below.
    QCOMPARE(window->size(), QSize(3 * 170 + 14, 2 * 170 + 46));
    const QRect frame = m_parent->frameGeometry();
    // QRect::right() is left + width - 1. With no frame margins the parent spans 100 to 499 and
    // 100 to 399, so the centre is (299, 249) and the window starts at (37, 56).
    const QPoint centre((frame.left() + frame.right()) / 2, (frame.top() + frame.bottom()) / 2);
    QCOMPARE(window->geometry(), QRect(centre - QPoint(524 / 2, 386 / 2), QSize(524, 386)));
    const QList<QPointer<Canvas>> &tiles = banner->get_tiles();
    QCOMPARE(tiles.size(), 3);
    // The offline camera 13 keeps its slot as a null pointer, so an index in this list still
    // matches the stored cell.
    QVERIFY(tiles[0] && !tiles[1] && tiles[2]);
    QCOMPARE(tiles[0]->config().stream_address.port_text(), QString::number(m_sim->httpsPort()));
    QCOMPARE(tiles[0]->config().stream_address.request(), "/cgi-bin/camera?key=" + kToken + "&id=11&wzmultipart=1&wztextoverlay=1&resolution=video1");
    QCOMPARE(tiles[0]->config().codec_lower(), QStringLiteral("libx264"));
    QVERIFY(tiles[0]->config().bandeau_mode);
    QCOMPARE(tiles[0]->config().plugin_id, QStringLiteral("11"));
    QCOMPARE(tiles[2]->config().stream_address.request(), "/cgi-bin/camera?key=" + kToken + "&id=12&wzmultipart=1&wztextoverlay=1&resolution=video1");
    // Two requests, one for each live tile.
    QVERIFY(m_sim->waitForRequest("/cgi-bin/camera", 10000, 2));
    QCOMPARE(m_sim->lastRequest("/cgi-bin/camera")->queryItems().value("key"), kToken);
}

// A certificate the client's policy refuses fails the camera list like a
// network error: the cells show offline, nothing accepts it on its own.
void TestBandeauDisplay::refusedCertificate()
{
    QVERIFY(m_sim->setCertificate(TestPki::Kind::Expired));
    storeLayout(1, 1, {{11, {0, 0}}});
    auto banner = open();
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    // Shows that the handshake is what failed. The zero below follows from it, as no HTTP request
    // is sent before TLS is established.
    QVERIFY(m_sim->tlsFailures() > 0);
    QCOMPARE(m_sim->requestCount("/ctrl/cameras"), 0);
    const QList<BandeauTile *> tiles = banner->get_window()->findChildren<BandeauTile *>();
    QCOMPARE(tiles.size(), 1);
    QVERIFY(tiles.first()->isOffline());
}

void TestBandeauDisplay::headerDrags_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("header") << "bandeauHeader" << int(Qt::LeftButton) << true;
    QTest::newRow("title") << "bandeauTitle" << int(Qt::LeftButton) << true;
    QTest::newRow("count") << "bandeauCount" << int(Qt::LeftButton) << true;
    // The same label that moves the window under the left button must leave it in place under the
    // right one.
    QTest::newRow("title, right button") << "bandeauTitle" << int(Qt::RightButton) << false;
    QTest::newRow("a tile") << "bandeauTile" << int(Qt::LeftButton) << false;
}

void TestBandeauDisplay::headerDrags()
{
    QFETCH(QString, part);
    QFETCH(int, button);
    QFETCH(bool, moves);
    storeLayout(1, 1, {{13, {0, 0}}});
    auto banner = open();
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    QMainWindow *window = banner->get_window();
    auto *widget = window->findChild<QWidget *>(part);
    QVERIFY(widget);
    const QPoint before = window->pos();
    const QPoint start = widget->mapToGlobal(QPoint(4, 4));
    const auto b = Qt::MouseButton(button);
    // The local position is worked out again from the global one at each event, because the window
    // moves under the pointer. Once it has followed the move by (30, 20), the release is back at
    // local (4, 4).
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        QMouseEvent event(type, widget->mapFromGlobal(QPointF(global)), QPointF(global), b, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, start, b);
    send(QEvent::MouseMove, start + QPoint(30, 20), b);
    // Released at the point of the last move, so the total shift stays exactly (30, 20).
    send(QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::NoButton);
    QCOMPARE(window->pos(), moves ? before + QPoint(30, 20) : before);
}

void TestBandeauDisplay::pageCheck_data()
{
    QTest::addColumn<int>("camera");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("page");
    // Only this answer leads to the camera's own page; the three rows below fall back to the live
    // view section.
    QTest::newRow("200") << 11 << 200 << false << "/view_k.php?idcam=11";
    QTest::newRow("404") << 12 << 404 << false << "/main.php?section=liveview&idcam=12";
    // The expected page stays on base(), so the redirect's host never reaches the signal.
    QTest::newRow("redirect to another host") << 14 << 302 << false << "/main.php?section=liveview&idcam=14";
    // The status is 200 but the connection is closed, which has to count as a failure too.
    QTest::newRow("network failure") << 11 << 200 << true << "/main.php?section=liveview&idcam=11";
}

void TestBandeauDisplay::pageCheck()
{
    QFETCH(int, camera);
    QFETCH(int, status);
    QFETCH(bool, cut);
    QFETCH(QString, page);
    m_banner->setPage(camera, status, QStringLiteral("https://127.0.0.2:%1/view_k.php?idcam=%2").arg(m_sim->httpsPort()).arg(camera));
    if (cut)
        m_sim->setFault(QStringLiteral("/view_k.php"), SimFault::close());
    auto banner = open();
    QSignalSpy shown(banner.get(), &Bandeau_display::bandeau_display_camera);
    // Called straight after open() with no layout stored: the page check does not depend on a
    // banner window.
    banner->getBandeauClick(QString::number(camera));
    QVERIFY(shown.wait(10000));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), base() + page);
    QCOMPARE(shown.at(0).at(1).toString(), kToken);
    QCOMPARE(m_sim->lastRequest("/view_k.php")->queryItems().value("idcam"), QString::number(camera));
    // The token is handed on through the signal's second argument and stays out of the checked
    // address.
    QVERIFY(!m_sim->lastRequest("/view_k.php")->query.contains("token"));
}

void TestBandeauDisplay::keepAliveWhileShown()
{
    storeLayout(1, 1, {{13, {0, 0}}});
    auto banner = open();
    // Shortened before the window appears, so that two requests fit easily into the five seconds
    // allowed.
    banner->set_keep_alive_interval(100);
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    QVERIFY(m_sim->waitForRequest("/ctrl/auth/usersession", 5000, 2));
    QCOMPARE(m_sim->lastRequest("/ctrl/auth/usersession")->queryItems().value("token"), kToken);
    banner->close_window();
    QTRY_VERIFY(!banner->has_window());
    // Once the window is gone no timer of the banner runs any more.
    for (QTimer *timer : banner->findChildren<QTimer *>())
        QVERIFY2(!timer->isActive(), qPrintable(QString::number(timer->interval())));
}

void TestBandeauDisplay::closeStoresGeometryRebuildDoesNot()
{
    // The same camera may fill two cells. Camera 13 is offline, so no stream is involved.
    storeLayout(1, 2, {{13, {0, 0}}, {13, {1, 0}}});
    auto banner = open();
    QSignalSpy closed(banner.get(), &Bandeau_display::bandeau_closed);
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    banner->get_window()->setGeometry(20, 30, 300, 200);
    banner->rebuild();
    // This is what reads back when no geometry is stored, so the rebuild has not saved the 300 by
    // 200 window.
    QCOMPARE(Settings().get_bandeau_geometry(scope()), QRect(0, 0, -1, -1));
    QCOMPARE(closed.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    banner->get_window()->move(40, 50);
    // Read before the click, since the window is gone afterwards.
    const QSize size = banner->get_window()->size();
    banner->get_window()->findChild<QPushButton *>("bandeauClose")->click();
    QTRY_VERIFY(!banner->has_window());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(Settings().get_bandeau_geometry(scope()), QRect(QPoint(40, 50), size));
}

void TestBandeauDisplay::tokensMaskedInLog()
{
    storeLayout(1, 1, {{11, {0, 0}}});
    // Started before open() so that the very first request line is captured.
    LogCapture log;
    auto banner = open();
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 10000);
    const QStringList expected{
        "[INFO] Bandeau Display :: send request :: url :: " + base() + "/ctrl/cameras?token=" + kToken,
        "[INFO] Bandeau Display :: Native plugin url + " + base() + "/cgi-bin/camera?key=" + kToken
            + "&id=11&wzmultipart=1&wztextoverlay=1&resolution=video1",
    };
    // The captured text still holds the full token; the masking is done by redactSecrets(), so
    // each line is first found as logged and then passed through it.
    for (const QString &line : expected) {
        QVERIFY2(log.texts().contains(line), qPrintable(line));
        const QString shown = redactSecrets(line);
        QVERIFY2(!shown.contains(kToken), qPrintable(shown));
    }
}

int main(int argc, char **argv)
{
    // Has to be in the environment before Qt Quick creates its first window; the software renderer
    // needs no GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestBandeauDisplay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bandeaudisplay.moc"
