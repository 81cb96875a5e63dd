// The whole banner road against the simulated recorder, in a real X display:
// the first opening shows the configuration, three tiles drawn and saved, the
// banner window with two live tiles and an offline one, double clicks to the
// camera pages, the keep-alive, and ✕. Screenshots land in build/screenshots/.
#include "../app/storefixture.h"
#include "bandeau_display.h"
#include "bandeauconfig.h"
#include "bandeauconfigcontroller.h"
#include "bandeaushell.h"
#include "bandeautile.h"
#include "canvas.h"
#include "curltls.h"
#include "displaythreadhandback.h"
#include "korvanesim.h"
#include "settings.h"
#include "simbanner.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

// The road is one long test function because every step lives on the one before: the saved grid is
// what makes the window open, and the window's tiles are what gets double-clicked. The members are
// filled in initTestCase() and destroyed in reverse order of declaration, the store last.
class TestBandeauE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wholeRoad();
    void cleanupTestCase();

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimBanner> m_banner;
};

namespace {
// The same text is given to the simulated server and to the display, then expected in the page
// signals and in the keep-alive query.
const QString kToken = QStringLiteral("Tok3nBandeauE2E9");

// Plays the application around the banner. It accepts every non-null widget as a main window, so
// the plain QWidget of the test can be the parent; it makes no window itself and does nothing on
// adoption.
class ParentShell : public BandeauShell
{
public:
    bool is_main_window(QWidget *widget) override { return widget != nullptr; }
    QWidget *new_main_window() override { return nullptr; }
    void adopt_bandeau(QWidget *, Bandeau_display *) override {}
};

// mkpath() also succeeds when the directory is already there, so each picture can ask for it
// again.
QString shotPath(const QString &name)
{
    const QString dir = QStringLiteral(LUMORA_TEST_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Window 0 means the whole screen, cut here to the widget's frame. The picture therefore holds the
// title bar, if there is one, and also whatever lies on top of the widget. False means that the
// file was not saved.
bool shoot(QWidget *widget, const QString &name)
{
    const QRect r = widget->frameGeometry();
    return widget->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(shotPath(name));
}

// The default of -1 asks for the middle of the item; a given point is in the item's own
// coordinates. Only x is tested, so a point with a negative x also ends up in the middle. The
// result is in scene coordinates, which the mouse events sent to the QQuickWidget use.
QPoint centreOf(QQuickItem *item, QPointF local = QPointF(-1, -1))
{
    if (local.x() < 0)
        local = QPointF(item->width() / 2, item->height() / 2);
    return item->mapToScene(local).toPoint();
}
} // namespace

void TestBandeauE2E::initTestCase()
{
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
    m_sim = std::make_unique<KorvaneSim>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    // The test authority is registered twice: in Qt's default configuration, for requests made
    // with Qt's network classes, and as a file for CurlTls.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_sim->pki()->caCertificate());
    QSslConfiguration::setDefaultConfiguration(tls);
    CurlTls::set_authority_file(m_sim->pki()->certificatePath(TestPki::Kind::Ca));
    m_banner = std::make_unique<SimBanner>();
    m_banner->setToken(kToken);
    m_banner->install(*m_sim);
    // Static because install() is given a plain pointer: a local shell would be gone when
    // wholeRoad() runs.
    static ParentShell shell;
    BandeauShell::install(&shell);
}

void TestBandeauE2E::wholeRoad()
{
    const QString base = m_sim->httpsUrl().toString(QUrl::StripTrailingSlash);
    // The settings of a banner are stored under the server address, a dash and the user name. The
    // reads below find the saved grid only with this exact key.
    const QString scope = base + QStringLiteral("-ops");
    QWidget main;
    main.setWindowTitle(QStringLiteral("Lumora"));
    main.setGeometry(300, 200, 1000, 700);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    auto banner = std::make_unique<Bandeau_display>(kToken, QStringLiteral("ops"), base, &main);
    // Leaves the unique_ptr as the only owner, so banner.reset() at the end decides when the
    // display goes. The dialog is still looked for under main, which was passed to the
    // constructor.
    banner->setParent(nullptr);
    banner->set_keep_alive_interval(300);
    QSignalSpy pages(banner.get(), &Bandeau_display::bandeau_display_camera);
    QSignalSpy closed(banner.get(), &Bandeau_display::bandeau_closed);

    // 1. No grid yet: the configuration opens instead of a window.
    BandeauConfig *dialog = nullptr;
    // The search is repeated until the dialog exists and shows; the && keeps isVisible() from
    // being called on a null pointer.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = main.findChild<BandeauConfig *>()) && dialog->isVisible(), 15000);
    QVERIFY(!banner->has_window());
    QQuickWidget *quick = dialog->quickWidget();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QQuickItem *root = quick->rootObject();
    QVERIFY(root);
    QStringList groups;
    for (const QVariant &g : dialog->controller()->cameraTree())
        groups << g.toMap().value("name").toString();
    QCOMPARE(groups, (QStringList{"Accueil", "Extérieur", "Non classées"}));
    QVERIFY(shoot(dialog, QStringLiteral("banner-configuration.png")));

    // 2. Three 1 by 1 tiles drawn on the grid, then "Enregistrer".
    auto *draw = root->findChild<QQuickItem *>(QStringLiteral("drawArea"));
    QVERIFY(draw);
    // Cells are 64 wide, so the presses land in the middle of the first three at x = 32, 96 and
    // 160, all at y = 32. The drag of 4 pixels stays inside the cell, which is what makes each
    // tile 1 by 1.
    for (int c = 0; c < 3; ++c) {
        const QPoint at = centreOf(draw, QPointF(c * 64 + 32, 32));
        QTest::mousePress(quick, Qt::LeftButton, {}, at);
        QTest::mouseMove(quick, at + QPoint(4, 4));
        QTest::mouseRelease(quick, Qt::LeftButton, {}, at + QPoint(4, 4));
    }
    QTRY_COMPARE(root->property("tiles").toList().size(), 3);
    // The scene as it renders now (the screen shows it at the next frame).
    QVERIFY(quick->grabFramebuffer().save(shotPath(QStringLiteral("banner-configuration-tiles.png"))));
    auto *save = root->findChild<QQuickItem *>(QStringLiteral("saveButton"));
    QVERIFY(save && save->isEnabled());
    QTest::mouseClick(quick, Qt::LeftButton, {}, centreOf(save));

    Settings settings;
    // Only the count is retried. The values below are read once, so they must already be stored
    // when the count reaches 3.
    QTRY_COMPARE(settings.get_bandeau_ActiveCams(scope), 3);
    QCOMPARE(settings.get_bandeau_grid_rows(scope), 3);
    QCOMPARE(settings.get_bandeau_grid_cols(scope), 3);
    // Slots follow the order of drawing, and the cameras were handed out in turn. The third tile,
    // pressed at x = 160, is in column 2 (160 / 64, rounded down).
    QCOMPARE((QList<int>{settings.get_bandeau_camera(scope, 0), settings.get_bandeau_camera(scope, 1),
                         settings.get_bandeau_camera(scope, 2)}),
             (QList<int>{11, 12, 13}));
    QCOMPARE(settings.get_bandeau_cell_col(scope, 2), 2);

    // 3. The banner window: three cells, two live tiles, one "Hors ligne".
    QTRY_VERIFY_WITH_TIMEOUT(banner->has_window(), 15000);
    QMainWindow *window = banner->get_window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("bandeauCount"))->text(), QStringLiteral("· 3 caméras"));
    // An offline camera has a null entry here but still a BandeauTile in the window, which is why
    // the offline ones are counted through the tiles. The null check also guards the uses of
    // tiles[0] and tiles[1] below.
    const QList<QPointer<Canvas>> tiles = banner->get_tiles();
    QCOMPARE(tiles.size(), 3);
    QVERIFY(tiles[0] && tiles[1] && !tiles[2]);
    int offline = 0;
    for (BandeauTile *tile : window->findChildren<BandeauTile *>())
        offline += tile->isOffline() ? 1 : 0;
    QCOMPARE(offline, 1);
    QTRY_VERIFY_WITH_TIMEOUT(tiles[0]->live_stream()->get_frames_accepted() > 3 && tiles[1]->live_stream()->get_frames_accepted() > 3, 20000);
    const quint64 seen = tiles[0]->live_stream()->get_frames_accepted();
    QTRY_VERIFY_WITH_TIMEOUT(tiles[0]->live_stream()->get_frames_accepted() > seen + 5, 10000); // more frames painted for the picture
    QVERIFY(shoot(window, QStringLiteral("banner-window.png")));

    // 4. Double clicks: a page found on the server, then one that is not.
    QTest::mouseDClick(tiles[0], Qt::LeftButton, {}, QPoint(tiles[0]->width() / 2, tiles[0]->height() / 2));
    // The page is first looked for on the server, so the signal is waited for and not read right
    // after the click. Its first argument is the address, the second the token.
    QTRY_COMPARE_WITH_TIMEOUT(pages.count(), 1, 10000);
    QCOMPARE(pages.at(0).at(0).toString(), base + QStringLiteral("/view_k.php?idcam=11"));
    QCOMPARE(pages.at(0).at(1).toString(), kToken);
    QTest::mouseDClick(tiles[1], Qt::LeftButton, {}, QPoint(tiles[1]->width() / 2, tiles[1]->height() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(pages.count(), 2, 10000);
    QCOMPARE(pages.at(1).at(0).toString(), base + QStringLiteral("/main.php?section=liveview&idcam=12"));
    QCOMPARE(pages.at(1).at(1).toString(), kToken);

    // 5. The keep-alive, after the shortened interval.
    QVERIFY(m_sim->waitForRequest(QStringLiteral("/ctrl/auth/usersession"), 10000));
    QCOMPARE(m_sim->lastRequest(QStringLiteral("/ctrl/auth/usersession"))->queryItems().value("token"), kToken);

    // 6. ✕ stores the geometry and closes the window.
    window->move(window->x() + 40, window->y() + 30);
    QTRY_VERIFY(window->pos().x() > 0);
    // Read back from the window, since a window manager may not put it exactly where move() asked,
    // and read before the click, which ends the window. pos() counts the frame and size() does
    // not; the stored geometry must be this same pair.
    const QPoint pos = window->pos();
    const QSize size = window->size();
    // Becomes null when the window is destroyed, so the wait below is for its deletion and not
    // just for its hiding. The raw window pointer must not be used after that.
    QPointer<QMainWindow> gone(window);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("bandeauClose")), Qt::LeftButton);
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(settings.get_bandeau_geometry(scope), QRect(pos, size));
    // The display has to go first; the count is then retried while the event loop runs, until it
    // is back at 0.
    banner.reset();
    QTRY_COMPARE_WITH_TIMEOUT(DisplayThreadHandback::live_count(), 0, 15000);
}

void TestBandeauE2E::cleanupTestCase()
{
    BandeauShell::install(nullptr);
}

int main(int argc, char **argv)
{
    // The editor scene renders in software: the X server here has no GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    // main() is written by hand so that the variable is set before the application and the first
    // Quick scene exist.
    QApplication app(argc, argv);
    TestBandeauE2E test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bandeau_e2e.moc"
