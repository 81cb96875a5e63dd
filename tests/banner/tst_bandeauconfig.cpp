/*
 * Runs the real dialog over plain HTTP. Building a BandeauConfig is enough to start its camera and
 * zone requests; the tests steer the answers through SimBanner, by holding a route, changing its
 * status or emptying the list, and then watch the signals. Holds and statuses are set before the
 * dialog is built, so that they apply to its first requests. Every run gets a new store and
 * simulator, and the message boxes are turned into text so that none blocks the test.
 */
#include "../app/storefixture.h"
#include "../support/logcapture.h"
#include "bandeauconfig.h"
#include "bandeauconfigcontroller.h"
#include "korvanesim.h"
#include "logger.h"
#include "simbanner.h"

#include <QApplication>
#include <QQuickWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The configuration dialog against the simulated recorder: both answers in
// either order before the editor shows, a failed zone list, failed camera
// lists, and one closed() for every way out.
class TestBandeauConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answerOrder_data();
    void answerOrder();
    void zonesFailed();
    void camerasFailed_data();
    void camerasFailed();
    void endsEmitClosedOnce_data();
    void endsEmitClosedOnce();
    void tokenMaskedInLog();
    void placedInsideTheScreen();

private:
    // Without its final slash the address can be joined with "/ctrl/..." and is the first part of
    // the settings key.
    QString base() const { return m_sim->httpUrl().toString(QUrl::StripTrailingSlash); }

    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<KorvaneSim> m_sim;
    std::unique_ptr<SimBanner> m_banner;
    QStringList m_boxes;
};

namespace {
const QString kToken = QStringLiteral("Tok3nBandeau0001");

// Group names in the order of the tree, which the tests compare as well.
QStringList groupNames(const BandeauConfigController *controller)
{
    QStringList names;
    for (const QVariant &g : controller->cameraTree())
        names << g.toMap().value("name").toString();
    return names;
}
} // namespace

void TestBandeauConfig::init()
{
    // The assignment destroys the fixture of the run before, after the new one is built. use()
    // comes last, so that the new store is the one selected.
    m_store = std::make_unique<StoreFixture>();
    m_store->use();
    KorvaneSim::Options options;
    options.https = false;
    m_sim = std::make_unique<KorvaneSim>(options);
    m_banner = std::make_unique<SimBanner>();
    m_banner->setToken(kToken);
    m_banner->install(*m_sim);
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_boxes.clear();
    // Each box becomes "icon|title|text" with the icon as a number. The function captures this
    // test object, so cleanup() takes it out again.
    BandeauConfig::set_message_box([this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
        // Title and text go in with one arg() call, so a "%3" inside the title would not be taken
        // for the place of the text.
        m_boxes << QStringLiteral("%1|%2|%3").arg(int(icon)).arg(title, text);
    });
}

void TestBandeauConfig::cleanup()
{
    BandeauConfig::set_message_box(nullptr);
    m_sim.reset();
}

void TestBandeauConfig::answerOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("cameras first") << "/ctrl/cameras" << "/ctrl/zones";
    QTest::newRow("zones first") << "/ctrl/zones" << "/ctrl/cameras";
}

void TestBandeauConfig::answerOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Both routes are held before the dialog exists; otherwise an answer could be through before
    // the test chose the order.
    m_banner->hold(QStringLiteral("/ctrl/cameras"));
    m_banner->hold(QStringLiteral("/ctrl/zones"));
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), nullptr);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QSignalSpy closed(&dialog, &BandeauConfig::closed);
    // The sum alone does not tell one request per route from two on the same one. The two
    // release() calls, each expected to return 1, settle that.
    QTRY_COMPARE(m_banner->heldCount(first) + m_banner->heldCount(second), 2);
    QCOMPARE(m_banner->release(first), 1);
    // One answer in: nothing is built yet.
    QTRY_VERIFY(m_sim->requestCount(first) == 1);
    // Lets pending events run, so that a dialog which wrongly built its editor after one answer
    // would have done so before the checks below.
    QTest::qWait(0);
    QVERIFY(!dialog.controller());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(m_banner->release(second), 1);
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.count(), 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.controller());
    QCOMPARE(groupNames(dialog.controller()), (QStringList{"Accueil", "Extérieur", "Non classées"}));
    // Ready means that the QML was loaded without errors; uiReady alone would not show that.
    QCOMPARE(dialog.quickWidget()->status(), QQuickWidget::Ready);
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_sim->lastRequest("/ctrl/zones")->queryItems().value("token"), kToken);
}

void TestBandeauConfig::zonesFailed()
{
    m_banner->setZonesStatus(500);
    // Made before the dialog, so that no line logged during its construction is missed.
    LogCapture log;
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), nullptr);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QVERIFY(ready.wait(10000));
    // Missing zones do not stop the dialog: all four cameras land in the group for those without a
    // zone, and the user gets no box, just a warning in the log.
    QCOMPARE(groupNames(dialog.controller()), (QStringList{"Non classées"}));
    QCOMPARE(dialog.controller()->cameraNames().size(), 4);
    QVERIFY(log.has(QStringLiteral("[WARN] Bandeau Configuration :: zones :: erreur réseau (UI sans zones)")));
    QVERIFY(m_boxes.isEmpty());
}

void TestBandeauConfig::camerasFailed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("emptyList");
    // emptyList chooses what is changed: in the second row the camera list itself is emptied and
    // the status is left alone, so the 200 is only for reading. The 204 is a success code without
    // a body, which must count as a failure too.
    QTest::newRow("HTTP error") << 500 << false;
    QTest::newRow("empty camera array") << 200 << true;
    QTest::newRow("empty body") << 204 << false;
}

void TestBandeauConfig::camerasFailed()
{
    QFETCH(int, status);
    QFETCH(bool, emptyList);
    if (emptyList)
        m_banner->setCameras({});
    else
        m_banner->setCamerasStatus(status);
    // Keeps the zone answer open, so the camera failure alone has to end the dialog.
    m_banner->hold(QStringLiteral("/ctrl/zones"));
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), nullptr);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QSignalSpy closed(&dialog, &BandeauConfig::closed);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QVERIFY(closed.wait(10000));
    QCOMPARE(m_boxes, (QStringList{QStringLiteral("%1|Erreur(s)|Problème réseau détecté, veuillez recommencer.")
                                       .arg(int(QMessageBox::Warning))}));
    // The failure leaves through reject(), and exactly one box was shown before.
    QCOMPARE(rejected.count(), 1);
    // The zone list that still comes builds nothing.
    QCOMPARE(m_banner->release(QStringLiteral("/ctrl/zones")), 1);
    QTRY_COMPARE(m_sim->requestCount("/ctrl/zones"), 1);
    // The dialog is on the stack and still alive, so the late answer does reach an object. After
    // the events have run there must be no controller, no uiReady and no second closed().
    QTest::qWait(0);
    QVERIFY(!dialog.controller());
    QCOMPARE(ready.count(), 0);
    QCOMPARE(closed.count(), 1);
}

void TestBandeauConfig::endsEmitClosedOnce_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Annuler") << false;
    QTest::newRow("Enregistrer") << true;
}

void TestBandeauConfig::endsEmitClosedOnce()
{
    QFETCH(bool, save);
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), nullptr);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QSignalSpy closed(&dialog, &BandeauConfig::closed);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QVERIFY(ready.wait(10000));
    // The controller is called directly, as the scene would do. cameraIndex is the place in the
    // camera list, not the id of the camera.
    if (save)
        dialog.controller()->save(1, 1, 0, true, true, false, false, false, false,
                                  QVariantList{QVariantMap{{"cameraIndex", 0}, {"row", 0}, {"col", 0}}});
    else
        dialog.controller()->cancel();
    // Read without waiting: closed() must have been emitted by the time save() or cancel()
    // returns.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(accepted.count(), save ? 1 : 0);
    QVERIFY(!dialog.isVisible());
    // One tile saved gives 1; after a cancel the new store is still untouched and gives 0.
    QCOMPARE(Settings().get_bandeau_ActiveCams(base() + QStringLiteral("-ops")), save ? 1 : 0);
}

// The log handler masks the token of the logged addresses.
void TestBandeauConfig::tokenMaskedInLog()
{
    LogCapture log;
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), nullptr);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QVERIFY(ready.wait(10000));
    QStringList lines;
    for (const QString &line : log.texts())
        if (line.startsWith(QLatin1String("[INFO] Bandeau Configuration :: send request :: url send :: ")))
            lines << line;
    // The captured lines hold the token in clear, which proves that there is something to mask.
    // The list also fixes the order, cameras before zones.
    QCOMPARE(lines, (QStringList{
                        "[INFO] Bandeau Configuration :: send request :: url send :: " + base() + "/ctrl/cameras?token=" + kToken,
                        "[INFO] Bandeau Configuration :: send request :: url send :: " + base() + "/ctrl/zones?token=" + kToken}));
    // Masking must remove the token but leave the server address readable.
    for (const QString &line : lines) {
        const QString shown = redactSecrets(line);
        QVERIFY2(!shown.contains(kToken), qPrintable(shown));
        QVERIFY2(shown.contains(base()), qPrintable(shown));
    }
}

// Centred on a parent that lies partly off the screen, then moved inside the
// screen's available area; a dialog taller than that area sits at its top.
void TestBandeauConfig::placedInsideTheScreen()
{
    // The middle of the parent is at x = -350, so a dialog centred on it starts left of the screen
    // whatever its width, and has to be pushed to the left edge.
    QWidget parent;
    parent.setGeometry(-500, 450, 300, 200);
    parent.show();
    BandeauConfig dialog(kToken, QStringLiteral("ops"), base(), &parent);
    QSignalSpy ready(&dialog, &BandeauConfig::uiReady);
    QVERIFY(ready.wait(10000));
    const QRect area = dialog.screen()->availableGeometry();
    // Guards the case under test. With the parent's middle at y = 550, a height of 700 would reach
    // from 200 to 900; moving it up to end at 600 would put its top at -100, so the top edge has
    // to win. A shorter dialog would not test this.
    QVERIFY(dialog.height() > area.height()); // the offscreen screen is 800 by 600
    QCOMPARE(dialog.y(), area.top());
    QCOMPARE(dialog.x(), area.left());
}

int main(int argc, char **argv)
{
    // The scene renders without a GPU here.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestBandeauConfig test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bandeauconfig.moc"
