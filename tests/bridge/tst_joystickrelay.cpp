// The page's joystick relay: what it hands its widget and when, the messages
// it passes on, and its end while the camera moves (the stop goes out first,
// the widget goes once that request has finished).
#include "../ptz/fakeptzdriver.h"
#include "../support/logcapture.h"
#include "../support/virtualjoysticks.h"
#include "../support/fakepagehost.h"
#include "joystickplugin.h"
#include "qjoystick.h"
#include "wzjoystick.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// Drives the relay with virtual SDL sticks and a fake camera driver, so neither a device nor a
// camera is needed. Settings go in through the relay's setters and reach its widget either at once
// or with start(); the tests read them back from the widget, from the recorded factory calls and
// from the send_mesg signal. A stick has to be attached before the relay is built, because the
// widget does not open one that comes later. The hooks go in between building the relay and
// starting it, since start() is what makes the widget ask for a driver.
class TestJoystickRelay : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void start_before_any_setter();
    void settings_reach_the_widget_data();
    void settings_reach_the_widget();
    void native_parameters_data();
    void native_parameters();
    void no_joystick_only_warns();
    void destroyed_while_moving();
    void destroyed_while_idle();
    void page_host_view();
};

namespace {
// Makes the relay's widget build fake drivers and treat the view as active.
struct Hooks
{
    // The factory captures this, so a Hooks object has to stay at its address for as long as the
    // widget may ask for a driver.
    explicit Hooks(WZJoystick *widget)
    {
        // The test views are never shown, so the real checks could not count them as active, and
        // vectors would be ignored as in page_host_view.
        JoystickViewSeam seam;
        seam.is_active_window = [] { return true; };
        seam.is_visible = [] { return true; };
        widget->set_view_seam(seam);
        widget->set_driver_factory([this](const QString &type, const QString &proto, const QString &ip,
                                          const QString &port, const QString &user, const QString &password,
                                          const QString &pt, const QString &zs,
                                          const QString &channel) -> NativePTZInterface * {
            // One string for a whole call, so a test compares all nine arguments at once; an empty
            // argument shows as two bars in a row.
            calls.append(QStringList{type, proto, ip, port, user, password, pt, zs, channel}.join(QLatin1Char('|')));
            driver = new FakePtzDriver;
            return driver;
        });
    }
    QStringList calls;
    // Watches the latest driver without owning it, and turns null when the widget's side destroys
    // it.
    QPointer<FakePtzDriver> driver;
};
} // namespace

// Qt Test runs this after every test function and after every data row, also when a check has
// failed, so no stick is left to be counted by the next one.
void TestJoystickRelay::cleanup()
{
    VirtualJoysticks::detach_all();
}

void TestJoystickRelay::start_before_any_setter()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    LogCapture log;
    QWidget view;
    JoystickPlugin relay(&view);
    Hooks hooks(relay.bridge());
    // The loaded message is sent during start(), so the spy has to exist before it.
    QSignalSpy messages(&relay, &JoystickPlugin::send_mesg);
    relay.start();
    // With no setter called, the widget keeps an empty event URL and a sensitivity of 1.0, and no
    // native driver is asked for; polling starts all the same.
    QCOMPARE(relay.bridge()->get_event_url(), QString());
    QCOMPARE(relay.bridge()->get_sensitivity(), 1.0);
    QCOMPARE(hooks.calls, QStringList{});
    QVERIFY(relay.bridge()->is_polling());
    // The widget's messages pass unchanged.
    QCOMPARE(messages.count(), 1);
    // The outer first() takes the first emission, the inner one its only argument.
    const QJsonObject loaded = messages.first().first().toJsonObject();
    QCOMPARE(loaded.value(QStringLiteral("state")).toString(), QStringLiteral("loaded"));
    QCOMPARE(loaded.value(QStringLiteral("name")).toString(), QStringLiteral("Stick"));
    // An exact list, so an additional relay line fails too. It is compared before the second start
    // and covers construction and one start.
    QCOMPARE(log.matching(QStringLiteral("Joystick Plugin ::")),
             (QStringList{QStringLiteral("[INFO] Joystick Plugin :: Create"),
                          QStringLiteral("[INFO] Joystick Plugin :: create and start wzjoystick :: start wzplugin")}));
    // A second start (a keypad after a joystick) keeps going.
    relay.start();
    QVERIFY(relay.bridge()->is_polling());
}

void TestJoystickRelay::settings_reach_the_widget_data()
{
    QTest::addColumn<double>("sens");
    QTest::addColumn<double>("deadzone");
    QTest::addColumn<double>("widget_sens");
    QTest::addColumn<double>("driver_deadzone");
    // The page gives the dead zone as a fraction and the driver holds it in percent: 0.1 becomes
    // 10.0. The sensitivity passes unscaled.
    QTest::newRow("both given") << 2.5 << 0.1 << 2.5 << 10.0;
    // Zero and negative values are ignored, which leaves the defaults: sensitivity 1.0 and a dead
    // zone of 5.0 percent.
    QTest::newRow("zero: kept as they were") << 0.0 << 0.0 << 1.0 << 5.0;
    QTest::newRow("negative: kept as they were") << -1.0 << -0.5 << 1.0 << 5.0;
}

void TestJoystickRelay::settings_reach_the_widget()
{
    QFETCH(double, sens);
    QFETCH(double, deadzone);
    QFETCH(double, widget_sens);
    QFETCH(double, driver_deadzone);
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    QWidget view;
    JoystickPlugin relay(&view);
    relay.set_sensibility(sens);
    relay.set_deadzone(deadzone);
    // Passed at once, before any start.
    QCOMPARE(relay.bridge()->get_sensitivity(), widget_sens);
    // The dead zone is kept by the joystick driver inside the widget, not by the widget itself.
    QCOMPARE(relay.bridge()->get_joystick_driver()->get_deadzone(), driver_deadzone);
    relay.set_event_url(QStringLiteral("http://127.0.0.1:1/cgi-bin/wzptzevent?cam=3"));
    relay.start();
    QCOMPARE(relay.bridge()->get_event_url(), QStringLiteral("http://127.0.0.1:1/cgi-bin/wzptzevent?cam=3"));
    QCOMPARE(relay.bridge()->get_sensitivity(), widget_sens);
}

void TestJoystickRelay::native_parameters_data()
{
    QTest::addColumn<QString>("proto");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("factory");
    // The two numbers reach the factory as text without trailing zeros, 0.5 as "0.5" and 1.0 as
    // "1". The password, given after them to the relay, comes before them here.
    QTest::newRow("all given") << "https" << "8443" << "2" << "hik|https|10.0.0.5|8443|admin|pw|0.5|1|2";
    // An empty protocol becomes http and an empty channel becomes 0.
    QTest::newRow("empty proto and channel") << "" << "80" << "" << "hik|http|10.0.0.5|80|admin|pw|0.5|1|0";
    // The port decides: without one the factory is not called at all, even though a type and an
    // address are given.
    QTest::newRow("no port: web PTZ") << "http" << "" << "1" << "";
}

void TestJoystickRelay::native_parameters()
{
    QFETCH(QString, proto);
    QFETCH(QString, port);
    QFETCH(QString, channel);
    QFETCH(QString, factory);
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    QWidget view;
    JoystickPlugin relay(&view);
    Hooks hooks(relay.bridge());
    relay.set_native_ptz_params(QStringLiteral("hik"), proto, QStringLiteral("10.0.0.5"), port,
                                QStringLiteral("admin"), 0.5, 1.0, QStringLiteral("pw"), channel);
    QCOMPARE(hooks.calls, QStringList{}); // only start hands them on
    relay.start();
    // An empty expectation means no call, which is an empty list and not a list holding one empty
    // string.
    QCOMPARE(hooks.calls, factory.isEmpty() ? QStringList{} : QStringList{factory});
}

void TestJoystickRelay::no_joystick_only_warns()
{
    // Nothing is attached yet, so the relay below is built while there is no joystick.
    VirtualJoysticks sdl;
    LogCapture log;
    QWidget view;
    JoystickPlugin relay(&view);
    QSignalSpy messages(&relay, &JoystickPlugin::send_mesg);
    relay.start();
    QVERIFY(log.has(QStringLiteral("[WARN] Joystick Plugin :: create and start wzjoystick :: no joystick available")));
    QCOMPARE(messages.count(), 0);
    QVERIFY(relay.bridge());
    // Its widget opened nothing and never will: a device plugged in later
    // gets past the count but reads no vector and no button.
    sdl.attach("Late", 3, 8, 4);
    relay.start();
    QVERIFY(relay.bridge()->get_joystick_driver()->first_joystick() == nullptr);
    // The widget holds no handle to this device, so the test opens its own; SDL sets virtual axes
    // and buttons through an open joystick.
    SDL_Joystick *late = SDL_JoystickOpen(0);
    // The end of the axis range, far outside any dead zone, so a widget that did read the stick
    // would report it.
    SDL_JoystickSetVirtualAxis(late, 0, 32767);
    SDL_JoystickSetVirtualButton(late, 0, SDL_PRESSED);
    // Drops what the second start sent, so that the loop sees only messages from the wait, in
    // which a polling timer can fire.
    messages.clear();
    QTest::qWait(60);
    // No message at all is fine, and so is a loaded one. A vector carries another state and a
    // button message carries none, so either would fail.
    for (const QList<QVariant> &m : messages)
        QVERIFY(m.first().toJsonObject().value(QStringLiteral("state")).toString() == QLatin1String("loaded"));
    SDL_JoystickClose(late);
}

void TestJoystickRelay::destroyed_while_moving()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    LogCapture log;
    QWidget view;
    // On the heap, because the test chooses the moment of destruction.
    auto *relay = new JoystickPlugin(&view);
    Hooks hooks(relay->bridge());
    relay->set_native_ptz_params(QStringLiteral("axis"), QString(), QStringLiteral("10.0.0.5"),
                                 QStringLiteral("80"), QStringLiteral("root"), 1, 1, QStringLiteral("pw"),
                                 QStringLiteral("1"));
    relay->start();
    QPointer<WZJoystick> widget = relay->bridge();
    // Calls the widget directly, past the stick and the polling, so the vector is exactly 40,0,0.
    widget->updateJoystick(40, 0, 0);
    // Completes the move request, so that no request is pending when the relay is deleted.
    hooks.driver->finish();
    QCOMPARE(hooks.driver->calls, QStringList{QStringLiteral("Joystick_ContinuousMove 40,0,0 ch1")});

    delete relay;
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Plugin :: wzjoystick instance is active")));
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Plugin :: stop wzjoystick instance")));
    // Checked straight after the delete: the stop is sent from within the destructor, not from a
    // later event.
    QCOMPARE(hooks.driver->calls.last(), QStringLiteral("STOP_PanTilt_ContinuousMove 0,0,0 ch1"));
    // Lets the event loop run, so a widget already scheduled for deletion would be gone by the
    // next check.
    QTest::qWait(50);
    QVERIFY(widget); // alive until its stop has finished
    // The end of the stop request is what releases the widget, and the driver goes with it.
    hooks.driver->finish();
    QTRY_VERIFY(widget.isNull());
    QTRY_VERIFY(hooks.driver.isNull());
}

void TestJoystickRelay::destroyed_while_idle()
{
    VirtualJoysticks sdl;
    LogCapture log;
    QWidget view;
    auto *relay = new JoystickPlugin(&view);
    QPointer<WZJoystick> widget = relay->bridge();
    delete relay;
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Plugin :: Destroy")));
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Plugin :: delete wzjoystick instance")));
    // Nothing was moving, so there is no stop to wait for and the widget goes without any request
    // being finished.
    QTRY_VERIFY(widget.isNull());
}

void TestJoystickRelay::page_host_view()
{
    // A web view: moves count only while it or one of its overlay windows is
    // active; here neither is, so a vector is ignored while buttons still pass.
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    FakePageHost view;
    JoystickPlugin relay(&view);
    Hooks hooks(relay.bridge());
    JoystickViewSeam seam;
    seam.is_active_window = [] { return false; };
    // Replaces the seam that Hooks installed, which reported the view as active.
    relay.bridge()->set_view_seam(seam);
    relay.set_native_ptz_params(QStringLiteral("hik"), QString(), QStringLiteral("10.0.0.5"), QStringLiteral("80"),
                                QStringLiteral("admin"), 1, 1, QStringLiteral("pw"), QString());
    relay.start();
    // Created after start(), so the loaded message is not counted. The one message expected below
    // is the button's, which also shows that the ignored vector told the page nothing.
    QSignalSpy messages(&relay, &JoystickPlugin::send_mesg);
    relay.bridge()->updateJoystick(30, 0, 0);
    QCOMPARE(hooks.driver->calls, QStringList{});
    relay.bridge()->send_button(QStringLiteral("g"), 1, QStringLiteral("PRESSED"));
    QCOMPARE(messages.count(), 1);
}

QTEST_MAIN(TestJoystickRelay)
#include "tst_joystickrelay.moc"
