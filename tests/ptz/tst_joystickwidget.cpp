// The joystick bridge widget with a fake camera driver: the view's gate, the
// sensitivity, one request in flight with the newest vector winning, the
// stops, and the driver's faults (-2, -99, the finished code 2).
#include "../support/logcapture.h"
#include "../support/virtualjoysticks.h"
#include "fakeptzdriver.h"
#include "qjoystick.h"
#include "wzjoystick.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {
// A widget with a virtual joystick, a view whose state the test sets, and a
// fake driver that the widget builds for the type "hik".
struct Fixture
{
    // The seam and the factory are set before set_native_ptz, because that call asks the factory
    // for a driver. The lambdas capture this and read the members when called, so a test can
    // change the flags at any time, and the object must stay where it is. If with_driver is false,
    // driver stays null until the test calls set_native_ptz itself.
    explicit Fixture(bool with_driver = true)
    {
        sticks.attach("Stick", 3, 8, 1);
        widget = std::make_unique<WZJoystick>(&view);
        JoystickViewSeam seam;
        seam.is_active_window = [this] { return active; };
        seam.is_visible = [this] { return visible; };
        seam.is_plugin_window_active = [this] { return overlay_active; };
        widget->set_view_seam(seam);
        // The unnamed parameters are not recorded. The two sensitivities arrive as text, so 1.0
        // appears as 1 in the recorded line.
        widget->set_driver_factory([this](const QString &type, const QString &, const QString &, const QString &,
                                          const QString &, const QString &, const QString &pt, const QString &zs,
                                          const QString &channel) -> NativePTZInterface * {
            factory_calls.append(type + QLatin1Char(' ') + pt + QLatin1Char(' ') + zs + QLatin1Char(' ') + channel);
            // The widget takes over this object and disposes of it; the QPointer member just
            // watches it and turns null when it is deleted.
            driver = new FakePtzDriver;
            return driver;
        });
        QObject::connect(widget.get(), &WZJoystick::send_mesg, widget.get(),
                         [this](const QJsonObject &m) { messages.append(m); });
        if (with_driver)
            widget->set_native_ptz(QStringLiteral("hik"), QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("80"), QStringLiteral("admin"), 1, 1, QStringLiteral("pw"),
                                   QStringLiteral("2"));
    }
    ~Fixture()
    {
        // Members are destroyed after this body, so without the reset the devices would be
        // detached while the widget still existed.
        widget.reset();
        VirtualJoysticks::detach_all();
    }
    // A message without a state, such as a button's, gives an empty string and still counts in the
    // size.
    QStringList states() const
    {
        QStringList out;
        for (const QJsonObject &m : messages)
            out.append(m.value(QStringLiteral("state")).toString());
        return out;
    }

    VirtualJoysticks sticks;
    // Stands before widget, which is built on it, so that the widget is destroyed first.
    QWidget view;
    // These defaults leave the gate open: active, visible, no overlay.
    bool active = true;
    bool visible = true;
    bool overlay_active = false;
    std::unique_ptr<WZJoystick> widget;
    QPointer<FakePtzDriver> driver;
    // One line for each driver built, so the size shows whether a second set-up built another.
    QStringList factory_calls;
    QList<QJsonObject> messages;
};

// Builds the text the fake driver records for a move. The default channel 2 is the one Fixture
// sets up.
QString move(int p, int t, int z, int channel = 2)
{
    return QStringLiteral("Joystick_ContinuousMove %1,%2,%3 ch%4").arg(p).arg(t).arg(z).arg(channel);
}
const QString stop_line = QStringLiteral("STOP_PanTilt_ContinuousMove 0,0,0 ch2");
} // namespace

class TestJoystickWidget : public QObject
{
    Q_OBJECT
private slots:
    void gate_data();
    void gate();
    void sensitivity_data();
    void sensitivity();
    void newest_wins_data();
    void newest_wins();
    void refused_move_retries();
    void stop_data();
    void stop();
    void release_is_never_dropped_data();
    void release_is_never_dropped();
    void fault_mutes_for_a_second();
    void connection_failed_tears_down();
    void finished_two_sends_security_stop();
    void driver_by_type_data();
    void driver_by_type();
    void start_with_and_without_joystick();
    void messages_to_the_page();
};

// A vector passes when the view or an overlay window is active and the view is also visible.
// Neither condition is enough without the other.
void TestJoystickWidget::gate_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("moves");
    QTest::newRow("active and visible") << true << false << true << true;
    QTest::newRow("an overlay window is active") << false << true << true << true;
    QTest::newRow("nothing active") << false << false << true << false;
    QTest::newRow("hidden") << true << false << false << false;
}

void TestJoystickWidget::gate()
{
    QFETCH(bool, active);
    QFETCH(bool, overlay);
    QFETCH(bool, visible);
    QFETCH(bool, moves);
    Fixture f;
    f.active = active;
    f.overlay_active = overlay;
    f.visible = visible;
    f.widget->updateJoystick(10, -10, 0);
    // A closed gate holds the vector back from the camera and from the page, hence an empty list
    // in both checks.
    QCOMPARE(f.driver->calls, moves ? QStringList{move(10, -10, 0)} : QStringList{});
    QCOMPARE(f.states(), moves ? QStringList{QStringLiteral("P: 10 T: -10 Z: 0")} : QStringList{});
    // Buttons reach the page whatever the view's state.
    f.widget->send_button(QStringLiteral("abc"), 3, QStringLiteral("PRESSED"));
    QCOMPARE(f.messages.last().value(QStringLiteral("mesg_type")).toString(), QStringLiteral("external_keypad"));
}

void TestJoystickWidget::sensitivity_data()
{
    QTest::addColumn<double>("sens");
    QTest::addColumn<QList<float>>("vector");
    QTest::addColumn<QString>("sent");
    QTest::newRow("2.5") << 2.5 << QList<float>{10, -10, 0} << move(25, -25, 0);
    // Taken as a factor, 0 would turn each move into a stop, so the vector has to go out as given.
    QTest::newRow("0 means unscaled") << 0.0 << QList<float>{10, -10, 0} << move(10, -10, 0);
    QTest::newRow("negative means unscaled") << -3.0 << QList<float>{10, -10, 4} << move(10, -10, 4);
    // 1.5 becomes 1 and -1.5 becomes -1, so both directions keep the same speed; the zoom is 100 *
    // 0.15 = 15.
    QTest::newRow("truncated toward zero") << 0.15 << QList<float>{10, -10, 100} << move(1, -1, 15);
    // 10 * 1e300 does not fit an int, and converting it would be undefined in C++, so the value is
    // held at 1000000000.
    QTest::newRow("absurd factor stays an int") << 1e300 << QList<float>{10, 0, 0} << move(1000000000, 0, 0);
}

void TestJoystickWidget::sensitivity()
{
    QFETCH(double, sens);
    QFETCH(QList<float>, vector);
    QFETCH(QString, sent);
    Fixture f;
    f.widget->set_sens(sens);
    f.widget->updateJoystick(vector.at(0), vector.at(1), vector.at(2));
    QCOMPARE(f.driver->calls, QStringList{sent});
}

void TestJoystickWidget::newest_wins_data()
{
    // Vectors given while the first request is in flight, and what follows
    // its end; the finishing code 0 (nothing sent) frees the slot too.
    QTest::addColumn<QList<int>>("during");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("calls");
    // Includes the first vector: 10, 20, 30 and 40 make 4. Sending the held vector later adds no
    // message.
    QTest::addColumn<int>("page_messages");
    QTest::newRow("three: only the last")
        << QList<int>{20, 30, 40} << 1 << QStringList{move(10, 0, 0), move(40, 0, 0)} << 4;
    // 20 waits, then 10 matches the vector already sent and cancels the wait. Sending 20 at the
    // end would leave the camera on a vector the stick has already left. The returning 10 is not
    // shown to the page either, hence 2.
    QTest::newRow("back to the sent one: nothing")
        << QList<int>{20, 10} << 1 << QStringList{move(10, 0, 0)} << 2;
    QTest::newRow("nothing sent frees the slot")
        << QList<int>{50} << 0 << QStringList{move(10, 0, 0), move(50, 0, 0)} << 2;
    // The waiting vector is the zero: if an error kept the slot taken, the camera's stop would
    // stay stuck behind it.
    QTest::newRow("an error frees the slot")
        << QList<int>{0} << -1 << QStringList{move(10, 0, 0), move(0, 0, 0)} << 2;
}

void TestJoystickWidget::newest_wins()
{
    QFETCH(QList<int>, during);
    QFETCH(int, code);
    QFETCH(QStringList, calls);
    QFETCH(int, page_messages);
    Fixture f;
    f.widget->updateJoystick(10, 0, 0);
    // Not ready means that a request holds the slot until finish() ends it.
    QVERIFY(!f.widget->is_ptz_ready());
    for (int p : during)
        f.widget->updateJoystick(float(p), 0, 0);
    QCOMPARE(f.driver->calls.size(), 1);
    f.driver->finish(code);
    QCOMPARE(f.driver->calls, calls);
    // The page saw each vector that differed from the one sent, as it came.
    QCOMPARE(f.states().size(), page_messages);
}

void TestJoystickWidget::refused_move_retries()
{
    Fixture f;
    // Sets the return value of the coming driver call, so this move is refused on the spot.
    f.driver->next_results = {-1};
    f.widget->updateJoystick(10, 0, 0);
    // A refused move has no end to wait for, so the slot must be free at once or later vectors
    // would stay held.
    QVERIFY(f.widget->is_ptz_ready());
    // Not taken as sent: the next change tries again, the same vector too.
    f.widget->updateJoystick(10, 0, 0);
    // An accepted vector would have been skipped the second time as already sent.
    QCOMPARE(f.driver->calls, (QStringList{move(10, 0, 0), move(10, 0, 0)}));
    QVERIFY(!f.widget->is_ptz_ready());
}

// The columns give the state in which stop() is called. quit_done has to follow the end of the
// stop request; sent earlier, it would announce the end while the camera could still be moving.
void TestJoystickWidget::stop_data()
{
    // How many request ends quit_done waits for, 0 when it comes at once.
    QTest::addColumn<bool>("moving");
    QTest::addColumn<bool>("in_flight");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("stop_result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("ends");
    const QStringList moved{move(10, 0, 0), stop_line};
    // Nothing was sent, so there is nothing to stop and quit_done comes within stop() itself.
    QTest::newRow("still") << false << false << true << 1 << QStringList{} << 0;
    // The move's request has ended but the camera still runs at 10, so one stop goes out and its
    // end is waited for.
    QTest::newRow("moving: stop first") << true << false << true << 1 << moved << 1;
    // No stop is tried on a disconnected driver, and no end is waited for.
    QTest::newRow("moving, driver gone") << true << false << false << 1 << QStringList{move(10, 0, 0)} << 0;
    // The driver accepts the stop while the move is in flight, so two ends follow: the move's,
    // then the stop's.
    QTest::newRow("move in flight, stop queued behind it") << true << true << true << 1 << moved << 2;
    // The driver answers the stop with -1. The end of the move brings a second try, and the end of
    // that one releases quit_done.
    QTest::newRow("move in flight, stop refused: sent again after it")
        << true << true << true << -1 << QStringList{move(10, 0, 0), stop_line, stop_line} << 2;
}

void TestJoystickWidget::stop()
{
    QFETCH(bool, moving);
    QFETCH(bool, in_flight);
    QFETCH(bool, connected);
    QFETCH(int, stop_result);
    QFETCH(QStringList, calls);
    QFETCH(int, ends);
    Fixture f;
    f.widget->start();
    QVERIFY(f.widget->is_polling());
    if (moving) {
        f.widget->updateJoystick(10, 0, 0);
        if (!in_flight)
            f.driver->finish();
    }
    f.driver->setConnected(connected);
    // Set after the move, so that it applies to the stop; in rows that send no stop it stays
    // unused.
    f.driver->next_results = {stop_result};
    // Must exist before stop(), because in the rows with 0 ends quit_done is emitted before that
    // call returns.
    QSignalSpy done(f.widget.get(), &WZJoystick::quit_done);
    f.widget->stop();
    QVERIFY(!f.widget->is_polling());
    QVERIFY(f.widget->get_joystick_driver()->is_stopped());
    // quit_done must still be absent before each end, so it can come with the last one but not
    // sooner.
    for (int i = 0; i < ends; ++i) {
        QCOMPARE(done.count(), 0);
        f.driver->finish();
    }
    QCOMPARE(f.driver->calls, calls);
    QCOMPARE(done.count(), 1);
}

void TestJoystickWidget::release_is_never_dropped_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("view no longer active") << "inactive";
    QTest::newRow("view hidden") << "hidden";
    QTest::newRow("muted after a fault") << "fault";
}

void TestJoystickWidget::release_is_never_dropped()
{
    QFETCH(QString, why);
    Fixture f;
    f.widget->updateJoystick(30, 0, 0);
    // Frees the slot, so that a vector missing below was held back by the gate or the mute and not
    // by a request in flight.
    f.driver->finish();
    if (why == QLatin1String("inactive"))
        f.active = false;
    else if (why == QLatin1String("hidden"))
        f.visible = false;
    else
        f.driver->status(-2, QStringLiteral("busy"));
    // Other vectors are ignored; the return to zero still stops the camera.
    f.widget->updateJoystick(40, 0, 0);
    QCOMPARE(f.driver->calls, QStringList{move(30, 0, 0)});
    // If the zero were dropped as well, the camera would go on at 30 after the stick is let go.
    f.widget->updateJoystick(0, 0, 0);
    QCOMPARE(f.driver->calls, (QStringList{move(30, 0, 0), move(0, 0, 0)}));
    // Once stopped, nothing more goes out.
    f.driver->finish();
    f.widget->updateJoystick(0, 0, 0);
    QCOMPARE(f.driver->calls.size(), 2);
}

void TestJoystickWidget::fault_mutes_for_a_second()
{
    Fixture f;
    f.widget->updateJoystick(10, 0, 0);
    f.driver->finish();
    // Drops the message of the move, so that the first entry below is the fault.
    f.messages.clear();
    QElapsedTimer clock;
    clock.start();
    f.driver->status(-2, QStringLiteral("Invalid Parameter"));
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages.first().value(QStringLiteral("state")).toString(), QStringLiteral("Invalid Parameter"));
    // Fault -2 leaves the joystick loaded, whereas -99 reports false in this field.
    QCOMPARE(f.messages.first().value(QStringLiteral("is_joystick_loaded")).toBool(), true);
    // The second of silence: no vector, no button, no state.
    f.widget->updateJoystick(20, 0, 0);
    f.widget->send_button(QStringLiteral("abc"), 1, QStringLiteral("PRESSED"));
    f.widget->send_state_to_js(QStringLiteral("x"), true);
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.driver->calls.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 2, 3000);
    // Asks for 900 ms rather than the full second, which leaves room for a timer that fires
    // slightly early.
    QVERIFY(clock.elapsed() >= 900);
    // The end of the mute shows the page a zero vector, though no zero was sent to the camera.
    QCOMPARE(f.messages.last().value(QStringLiteral("state")).toString(), QStringLiteral("P: 0 T: 0 Z: 0"));
    // The sent vector was kept: the camera still moves at 10 until told otherwise.
    f.widget->updateJoystick(10, 0, 0);
    QCOMPARE(f.driver->calls.size(), 1);
    f.widget->updateJoystick(20, 0, 0);
    // 20 was also given during the mute. That it goes out now shows that a muted vector is not
    // taken as sent.
    QCOMPARE(f.driver->calls.last(), move(20, 0, 0));
}

void TestJoystickWidget::connection_failed_tears_down()
{
    LogCapture log;
    Fixture f;
    f.widget->start();
    f.widget->updateJoystick(10, 0, 0);
    f.driver->finish();
    f.messages.clear();
    // Must exist before the fault, since with no stop to wait for quit_done comes while status()
    // runs.
    QSignalSpy done(f.widget.get(), &WZJoystick::quit_done);
    f.driver->status(-99, QStringLiteral("Connection failed."));
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages.first().value(QStringLiteral("state")).toString(), QStringLiteral("Connection failed."));
    QCOMPARE(f.messages.first().value(QStringLiteral("is_joystick_loaded")).toBool(), false);
    QVERIFY(!f.widget->is_polling());
    // The teardown gives -1, while a widget that merely found no device counts 0 before its start.
    QCOMPARE(f.widget->joystick_count(), -1);
    QCOMPARE(f.widget->joystick_name(0), QString());
    QCOMPARE(f.widget->get_native_ptz(), nullptr);
    // The disconnected driver could not take the stop; it goes with the event loop.
    QCOMPARE(f.driver->calls, QStringList{move(10, 0, 0)});
    QCOMPARE(done.count(), 1);
    // The fault is handled while the driver's own status() is still running, so deleting the
    // driver there would destroy an object in use. This wait runs the event loop that carries out
    // the deletion.
    QTRY_VERIFY(f.driver.isNull());
    // With the driver gone the vector must be ignored, without a message to the page.
    f.widget->updateJoystick(30, 0, 0);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(log.has(QStringLiteral("[INFO] WZJoystick :: get direct PTZ message { FAKE} Joystick_ContinuousMove "
                                   "/ Connection failed.[-99]")));
}

void TestJoystickWidget::finished_two_sends_security_stop()
{
    Fixture f;
    f.widget->updateJoystick(10, 0, 0);
    f.driver->finish(2);
    // The stop does not go out within finish(); it follows after a delay, for which the next line
    // waits up to 2 seconds.
    QCOMPARE(f.driver->calls.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.driver->calls.size(), 2, 2000);
    QCOMPARE(f.driver->calls.last(), stop_line);
    // The stop is a request like a move and holds the slot until it ends.
    QVERIFY(!f.widget->is_ptz_ready());
}

// The factory gets the type in lower case, followed by the 0.5, 1.0 and 3 given in driver_by_type.
// An empty factory column means that no driver may be built.
void TestJoystickWidget::driver_by_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("factory");
    QTest::newRow("axis in capitals") << "AXIS" << "axis 0.5 1 3";
    QTest::newRow("hik") << "hik" << "hik 0.5 1 3";
    QTest::newRow("onvif mixed case") << "OnVif" << "onvif 0.5 1 3";
    QTest::newRow("hanwha") << "hanwha" << "hanwha 0.5 1 3";
    QTest::newRow("unknown") << "fuji" << "";
}

void TestJoystickWidget::driver_by_type()
{
    QFETCH(QString, type);
    QFETCH(QString, factory);
    LogCapture log;
    // Starts without a driver, since an existing one would keep the set-up below from reaching the
    // factory.
    Fixture f(false);
    f.widget->set_native_ptz(type, QStringLiteral("http"), QStringLiteral("10.0.0.9"), QStringLiteral("80"),
                             QStringLiteral("admin"), 0.5, 1.0, QStringLiteral("s3cret-pw"), QStringLiteral("3"));
    QCOMPARE(f.factory_calls, factory.isEmpty() ? QStringList{} : QStringList{factory});
    // The log keeps the type as given, so AXIS stays in capitals here while the factory sees axis.
    QVERIFY(log.has(QStringLiteral("[INFO] WZJOYSTICK :: Native PTZ {") + type
                    + QStringLiteral("} 10.0.0.9 + 80 + admin")));
    // Searches the whole captured text, so the password may not turn up in any line of it.
    QVERIFY(!log.text().contains(QStringLiteral("s3cret-pw")));
    // Runs for the unknown type too, where the call has to return without a driver to use.
    f.widget->updateJoystick(10, 0, 0);
    if (factory.isEmpty()) {
        QVERIFY(log.has(QStringLiteral("[WARN] WZJOYSTICK :: Native PTZ type fujinot found")));
        QCOMPARE(f.widget->get_native_ptz(), nullptr);
        return;
    }
    // 10 goes out unscaled although the set-up gave 0.5: that number is handed to the driver,
    // while the widget's own factor comes from set_sens.
    QCOMPARE(f.driver->calls, QStringList{move(10, 0, 0, 3)});
    // A second set-up keeps the driver and its single connection.
    f.widget->set_native_ptz(QStringLiteral("axis"), QString(), QString(), QString(), QString(), 2, 2, QString(),
                             QStringLiteral("x"));
    QCOMPARE(f.factory_calls.size(), 1);
    // Waits behind the first move until finish(), then goes out with channel 0 from the second
    // set-up; the first move keeps its 3.
    f.widget->updateJoystick(20, 0, 0);
    f.driver->finish();
    // The channel text that is not a number is channel 0; connected once, the
    // end of the first move sends the second and leaves it in flight.
    QCOMPARE(f.driver->calls, (QStringList{move(10, 0, 0, 3), move(20, 0, 0, 0)}));
    // A second connection would handle the same end twice and could free the slot that 20 has just
    // taken.
    QVERIFY(!f.widget->is_ptz_ready());
}

void TestJoystickWidget::start_with_and_without_joystick()
{
    {
        // The inner block destroys this fixture before the part that needs an empty device list.
        Fixture f(false);
        f.widget->start();
        QCOMPARE(f.messages.size(), 1);
        const QJsonObject m = f.messages.first();
        QCOMPARE(m.value(QStringLiteral("mesg_type")).toString(), QStringLiteral("joystick_control"));
        QCOMPARE(m.value(QStringLiteral("name")).toString(), QStringLiteral("Stick"));
        QCOMPARE(m.value(QStringLiteral("device_uuid")).toString(), f.widget->joystick_uuid(0));
        QCOMPARE(m.value(QStringLiteral("device_uuid")).toString().size(), 32);
        QCOMPARE(m.value(QStringLiteral("state")).toString(), QStringLiteral("loaded"));
        QCOMPARE(m.value(QStringLiteral("is_joystick_loaded")).toBool(), true);
        QVERIFY(f.widget->is_polling());
        QCOMPARE(f.widget->joystick_count(), 1);
    }
    VirtualJoysticks::detach_all();
    VirtualJoysticks sdl;
    QWidget view;
    // Built by hand because Fixture would attach a stick. Declared after view, so it is destroyed
    // first.
    WZJoystick widget(&view);
    QList<QJsonObject> messages;
    connect(&widget, &WZJoystick::send_mesg, &widget, [&](const QJsonObject &m) { messages.append(m); });
    // No device was found, which counts 0; start() then gives the joystick up and the count turns
    // to -1.
    QCOMPARE(widget.joystick_count(), 0);
    widget.start();
    QCOMPARE(messages.size(), 1);
    // The whole object is compared, so name and device_uuid must be absent.
    QCOMPARE(messages.first(), (QJsonObject{{"mesg_type", "joystick_control"},
                                            {"state", "no joystick detected"},
                                            {"is_joystick_loaded", false}}));
    QVERIFY(!widget.is_polling());
    QCOMPARE(widget.joystick_count(), -1);
    QCOMPARE(widget.joystick_uuid(0), QString());
    // A device plugged in later is never opened.
    sdl.attach("Late", 3, 4, 7);
    widget.start();
    QCOMPARE(widget.joystick_count(), -1);
    QVERIFY(!widget.is_polling());
}

void TestJoystickWidget::messages_to_the_page()
{
    LogCapture log;
    Fixture f;
    f.widget->send_button(QStringLiteral("0300aa"), 7, QStringLiteral("RELEASED"));
    QCOMPARE(f.messages.last(), (QJsonObject{{"mesg_type", "external_keypad"},
                                             {"device_uuid", "0300aa"},
                                             {"button_id", 7},
                                             {"action", "RELEASED"},
                                             {"is_joystick_loaded", true}}));
    QVERIFY(log.has(QStringLiteral("[INFO] WZJoystick :: send values to js :: {")));
    // Writes to the page alone: the last check of this test finds no driver call for 35, -12, 0.
    f.widget->send_vector_to_js(35, -12, 0);
    QCOMPARE(f.messages.last(), (QJsonObject{{"mesg_type", "joystick_control"},
                                             {"state", "P: 35 T: -12 Z: 0"},
                                             {"is_joystick_loaded", true}}));
    // A polled vector of the virtual stick reaches the page the same way.
    f.widget->set_sens(1);
    f.widget->start();
    // 16384 scales to 50, and the dead zone of 5 makes it 45 * 100 / 95, cut to 47.
    SDL_JoystickSetVirtualAxis(f.widget->get_joystick_driver()->first_joystick(), 0, 16384);
    // Nothing calls poll by hand here; the wait runs the event loop so that the widget's own
    // polling can work.
    QTRY_COMPARE(f.messages.last().value(QStringLiteral("state")).toString(), QStringLiteral("P: 47 T: 0 Z: 0"));
    // Several polls may pass during the wait, yet the unchanged axis must give a single move.
    QCOMPARE(f.driver->calls, QStringList{move(47, 0, 0)});
}

// This test creates QWidget objects, which need the full QApplication that this main sets up.
QTEST_MAIN(TestJoystickWidget)
#include "tst_joystickwidget.moc"
