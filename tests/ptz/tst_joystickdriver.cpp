// The SDL joystick driver against SDL's virtual joysticks: scaling, dead
// zones, the emit threshold, buttons tagged with their device, the quit event.
#include "../support/logcapture.h"
#include "qjoystick.h"
#include "../support/virtualjoysticks.h"

#include <QSignalSpy>
#include <QtTest>

// Checks how stick positions and button presses become Qt signals, by driving QJoystick with SDL
// virtual devices. Qt Test runs the private slots, and a slot ending in _data fills the table that
// the slot of the same name reads row by row. Scaling and dead zones are checked on plain numbers.
// Most device slots attach virtual sticks before open_all, change axes or buttons, call poll by
// hand and read the result from signal spies. SDL's device list and event queue are shared by the
// whole process, so cleanup detaches the devices after each run.
class TestJoystickDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void scale_axis_data();
    void scale_axis();
    void deadzone_data();
    void deadzone();
    void raw_axes_data();
    void raw_axes();
    void emit_threshold_data();
    void emit_threshold();
    void button_on_second_device();
    void no_joystick();
    void open_logs_each_device();
    void full_deadzone_zeroes_once();
    void quit_event();
};

namespace {
struct Vector
{
    float x, y, z;
};

// Gives the recorded vectors oldest first. The spy must watch a signal with at least three
// arguments, since at() requires a valid index.
QList<Vector> vectors(const QSignalSpy &spy)
{
    QList<Vector> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(0).toFloat(), args.at(1).toFloat(), args.at(2).toFloat()});
    return out;
}
} // namespace

void TestJoystickDriver::initTestCase()
{
    VirtualJoysticks sdl;
    // A failure here makes Qt Test skip the test functions, so a failed SDL set-up shows as one
    // error with SDL's own text.
    QVERIFY2(sdl.is_ready(), SDL_GetError());
}

// Qt Test calls this after each test function and each data row, also when a check has returned
// early. A device left attached could take index 0, and first_joystick in the next row would be
// the wrong stick.
void TestJoystickDriver::cleanup()
{
    VirtualJoysticks::detach_all();
}

void TestJoystickDriver::scale_axis_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("scaled");
    QTest::newRow("full right") << 32767 << 100;
    // The negative end is one step longer than the positive one: 32768 * 100 / 32767 is 100.003,
    // cut to 100.
    QTest::newRow("full left") << -32768 << -100;
    // 328 * 100 / 32767 is 1.001 and 327 * 100 / 32767 is 0.998, so this row and the next sit on
    // either side of the first whole step.
    QTest::newRow("smallest one") << 328 << 1;
    QTest::newRow("rounds down to zero") << 327 << 0;
    QTest::newRow("toward zero when negative") << -327 << 0;
    QTest::newRow("half") << 16384 << 50;
}

void TestJoystickDriver::scale_axis()
{
    QFETCH(int, raw);
    QFETCH(int, scaled);
    QCOMPARE(QJoystick::scale_axis(raw), scaled);
}

// a and b pass the radial zone as one pair, axial_in passes the axial zone alone. The rows fit
// (length - zone) * 100 / (100 - zone), cut toward zero: output starts near 0 at the edge of the
// zone and still reaches 100.
void TestJoystickDriver::deadzone_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("out_a");
    QTest::addColumn<int>("out_b");
    QTest::addColumn<int>("axial_in");
    QTest::addColumn<int>("axial_out");
    // The pair 4, 3 has length 5, exactly the zone, so the edge itself counts as inside.
    QTest::newRow("inside the default zone") << 0.05 << 4 << 3 << 0 << 0 << 5 << 0;
    // 6 is 1 past the zone: 1 * 100 / 95 is 1.05, cut to 1. The axial 7 gives 2 * 100 / 95, which
    // is 2.1, cut to 2.
    QTest::newRow("just outside") << 0.05 << 6 << 0 << 1 << 0 << 7 << 2;
    QTest::newRow("half deflection") << 0.05 << 50 << 0 << 47 << 0 << 50 << 47;
    QTest::newRow("negative keeps its sign") << 0.05 << -50 << 0 << -47 << 0 << -50 << -47;
    // The length 141.4 is brought back to 100 with the direction kept, which leaves 70.7 on each
    // axis, cut to 70.
    QTest::newRow("diagonal is limited to 100") << 0.0 << 100 << 100 << 70 << 70 << 100 << 100;
    QTest::newRow("full deflection") << 0.05 << 0 << -100 << 0 << -100 << 100 << 100;
    QTest::newRow("negative zone counts as none") << -0.2 << 3 << 0 << 3 << 0 << -3 << -3;
    // A single step is left outside the zone and is stretched to the whole range: (100 - 99) * 100
    // / 1 is 100.
    QTest::newRow("zone 99 keeps a full stick") << 0.99 << 100 << 0 << 100 << 0 << 100 << 100;
    // At 1.0 no range is left to stretch and 100 - zone would be a divisor of 0, so even full
    // deflection has to give 0.
    QTest::newRow("zone above 99 gives nothing") << 1.0 << 100 << 0 << 0 << 0 << 100 << 0;
}

void TestJoystickDriver::deadzone()
{
    QFETCH(double, fraction);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, out_a);
    QFETCH(int, out_b);
    QFETCH(int, axial_in);
    QFETCH(int, axial_out);
    QJoystick driver;
    driver.set_deadzone(fraction);
    // Starts at -1, a value no row expects, so an output left unwritten cannot pass as a zero.
    int ra = -1;
    int rb = -1;
    driver.apply_radial_deadzone(a, b, &ra, &rb);
    QCOMPARE(ra, out_a);
    QCOMPARE(rb, out_b);
    QCOMPARE(driver.apply_axial_deadzone(axial_in), axial_out);
}

void TestJoystickDriver::raw_axes_data()
{
    QTest::addColumn<int>("axes");
    QTest::addColumn<QList<int>>("raw");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    // 16384 scales to 50, and a zone of 5 turns that into 45 * 100 / 95, cut to 47.
    QTest::newRow("x half, default zone") << 3 << QList<int>{16384, 0, 0} << 47.f << 0.f << 0.f;
    QTest::newRow("axis 1 is negated") << 3 << QList<int>{0, -32768, 0} << 0.f << 100.f << 0.f;
    QTest::newRow("zoom on axis 2") << 3 << QList<int>{0, 0, -16384} << 0.f << 0.f << -47.f;
    // With fewer than three axes the z column is not compared; raw_axes expects its preset 33
    // instead.
    QTest::newRow("two axes: z untouched") << 2 << QList<int>{0, 32767} << 0.f << -100.f << 0.f;
    QTest::newRow("one axis: y is 0") << 1 << QList<int>{32767} << 100.f << 0.f << 0.f;
}

void TestJoystickDriver::raw_axes()
{
    QFETCH(int, axes);
    QFETCH(QList<int>, raw);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    VirtualJoysticks sticks;
    // Index 0 shows that no earlier device is left, so first_joystick is this stick.
    QCOMPARE(sticks.attach("Stick", axes, 4, 1), 0);
    QJoystick driver;
    driver.open_all();
    driver.z = 33; // a device without a zoom axis never changes it
    QSignalSpy updates(&driver, &QJoystick::update);
    for (int i = 0; i < raw.size(); ++i)
        SDL_JoystickSetVirtualAxis(driver.first_joystick(), i, Sint16(raw.at(i)));
    // One pass takes in all the axis changes made above, so they must arrive as a single update.
    driver.poll();
    QCOMPARE(updates.count(), 1);
    const Vector v = vectors(updates).first();
    QCOMPARE(v.x, x);
    QCOMPARE(v.y, y);
    QCOMPARE(v.z, axes >= 3 ? z : 33.f);
    QVERIFY(!driver.is_busy());
}

void TestJoystickDriver::emit_threshold_data()
{
    // Raw values that scale, without a dead zone, to 10, 11, 12, 1 and 0.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("emits");
    QTest::newRow("10 to 11: silent") << 3277 << 3605 << false;
    QTest::newRow("10 to 12") << 3277 << 3932 << true;
    QTest::newRow("12 to 11: silent") << 3932 << 3605 << false;
    // A step of 1 is reported after all when it ends on 0. Held back, it would leave the receiver
    // with a vector of 1 after the stick is centred.
    QTest::newRow("1 back to 0") << 328 << 0 << true;
}

void TestJoystickDriver::emit_threshold()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, emits);
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 4, 1);
    QJoystick driver;
    driver.open_all();
    // The default zone would turn 10 into 5 and upset the steps the rows rely on.
    driver.set_deadzone(0);
    SDL_Joystick *stick = driver.first_joystick();
    QSignalSpy updates(&driver, &QJoystick::update);
    if (from < 3277) { // 1 is too small a change from 0 to be reported: pass by 10
        SDL_JoystickSetVirtualAxis(stick, 0, 3277);
        driver.poll();
    }
    SDL_JoystickSetVirtualAxis(stick, 0, Sint16(from));
    driver.poll();
    // The set-up gives one report when from is 10 or 12, and two when it is 1 (0 to 10, then 10 to
    // 1). Counting from here leaves just the last move to check.
    const int before = updates.count();
    QVERIFY(before >= 1);
    SDL_JoystickSetVirtualAxis(stick, 0, Sint16(to));
    driver.poll();
    QCOMPARE(updates.count() - before, emits ? 1 : 0);
    // Nothing moves: nothing more is reported.
    driver.poll();
    QCOMPARE(updates.count() - before, emits ? 1 : 0);
}

void TestJoystickDriver::button_on_second_device()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    sticks.attach("Keypad", 0, 16, 2);
    QJoystick driver;
    driver.open_all();
    QCOMPARE(driver.joystick_list_size(), 2);
    SDL_Joystick *stick = driver.joystick_at(0);
    SDL_Joystick *keypad = driver.joystick_at(1);
    const QString stick_guid = QJoystick::joystick_guid_text(stick);
    const QString keypad_guid = QJoystick::joystick_guid_text(keypad);
    // A GUID has 16 bytes, written as two hex digits each.
    QCOMPARE(keypad_guid.size(), 32);
    QVERIFY(keypad_guid != stick_guid);
    QCOMPARE(QJoystick::joystick_name(keypad), QStringLiteral("Keypad"));
    QCOMPARE(driver.joystick_at(2), nullptr);
    QCOMPARE(driver.joystick_at(-1), nullptr);

    QSignalSpy buttons(&driver, &QJoystick::send_button);
    QSignalSpy updates(&driver, &QJoystick::update);
    driver.poll(); // the devices' own arrival events
    SDL_JoystickSetVirtualButton(keypad, 5, SDL_PRESSED);
    // Both devices change in one pass: the button must carry the keypad's GUID while the vector
    // comes from the stick.
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    driver.poll();
    SDL_JoystickSetVirtualButton(keypad, 5, SDL_RELEASED);
    driver.poll();
    QCOMPARE(buttons.count(), 2);
    QCOMPARE(buttons.at(0), (QList<QVariant>{keypad_guid, 5, QStringLiteral("PRESSED")}));
    QCOMPARE(buttons.at(1), (QList<QVariant>{keypad_guid, 5, QStringLiteral("RELEASED")}));
    // The pass after the release finds the axis where it was, so it adds no update.
    QCOMPARE(updates.count(), 1);
    QCOMPARE(vectors(updates).first().x, 100.f);
}

void TestJoystickDriver::no_joystick()
{
    LogCapture log;
    QJoystick driver;
    driver.open_all();
    QCOMPARE(log.matching(QStringLiteral("Joystick Driver :: Joystick")),
             QStringList{QStringLiteral("[INFO] Joystick Driver :: Joystick numbers 0")});
    QCOMPARE(driver.first_joystick(), nullptr);
    QCOMPARE(QJoystick::joystick_name(nullptr), QString());
    // Null gives a text of the usual 32 characters here, while joystick_name gives an empty one.
    QCOMPARE(QJoystick::joystick_guid_text(nullptr), QString(32, QLatin1Char('0')));
    QCOMPARE(QJoystick::axis_count(nullptr), -1);
    QSignalSpy updates(&driver, &QJoystick::update);
    // Events of other SDL users are left alone: the driver has nothing to read.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    driver.poll();
    QVERIFY(!driver.is_stopped());
    QCOMPARE(updates.count(), 0);
}

void TestJoystickDriver::open_logs_each_device()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick A", 3, 8, 1, 1);
    LogCapture log;
    QJoystick driver;
    driver.open_all();
    // The whole list is compared, so order counts: set-up, the device's own lines, then the total.
    QCOMPARE(log.matching(QStringLiteral("Joystick Driver ::")),
             (QStringList{QStringLiteral("[INFO] Joystick Driver :: Init Done"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick name Stick A"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick nb axes 3"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick nb buttons 8"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick nb hats 1"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick nb balls 0"),
                          QStringLiteral("[INFO] Joystick Driver :: Joystick numbers 1")}));
    driver.set_deadzone(0.1);
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Driver :: set deadzone 10")));
}

void TestJoystickDriver::full_deadzone_zeroes_once()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 4, 1);
    QJoystick driver;
    driver.open_all();
    SDL_Joystick *stick = driver.first_joystick();
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 2, 32767);
    // Reports the full deflection before the spy exists, so the count below starts with the zone
    // change.
    driver.poll();
    QSignalSpy updates(&driver, &QJoystick::update);
    // The stick stays put; the larger zone alone turns 100 into 0. The first pass reports that,
    // the second finds the same zeros and stays silent.
    driver.set_deadzone(1.0);
    driver.poll();
    driver.poll();
    QCOMPARE(updates.count(), 1);
    const Vector v = vectors(updates).first();
    QCOMPARE(v.x, 0.f);
    QCOMPARE(v.z, 0.f);
}

void TestJoystickDriver::quit_event()
{
    VirtualJoysticks sticks;
    sticks.attach("Stick", 3, 8, 1);
    LogCapture log;
    QJoystick driver;
    driver.open_all();
    SDL_Joystick *stick = driver.first_joystick();
    // Takes the arrival events first, so that they do not mix with the quit event.
    driver.poll();
    QSignalSpy buttons(&driver, &QJoystick::send_button);
    QSignalSpy updates(&driver, &QJoystick::update);
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    driver.poll();
    QVERIFY(driver.is_stopped());
    QVERIFY(log.has(QStringLiteral("[INFO] Joystick Driver :: SDL quit")));
    QVERIFY(!driver.is_busy());

    // Stopped: a pass that finds an event drops it and reads no axis...
    SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    driver.poll();
    QCOMPARE(buttons.count(), 0);
    // ...and once the queue is empty the axes are read again.
    for (int i = 0; i < 20 && updates.isEmpty(); ++i)
        driver.poll();
    // The dropped press is not made up for later, whereas the axis is read as a state and still
    // arrives. The loop above ends after 20 passes, so a missing update fails the next check
    // instead of hanging.
    QCOMPARE(buttons.count(), 0);
    QCOMPARE(updates.count(), 1);
    QCOMPARE(vectors(updates).first().x, 100.f);
}

// No window is needed, so this main creates a plain QCoreApplication. The moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJoystickDriver)
#include "tst_joystickdriver.moc"
