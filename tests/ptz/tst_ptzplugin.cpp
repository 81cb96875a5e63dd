// The PTZ plugin with a fake driver: the 50 ms tick that coalesces commands,
// the busy tick, the disconnections and their reasons, the driver by type,
// and its operations called from another thread.
#include "../support/logcapture.h"
#include "fakeptzdriver.h"
#include "ptzplugin.h"

#include <QAtomicPointer>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
// A plugin whose factory builds fake drivers and records its calls.
struct Fixture
{
    // The factory captures this, so a fixture has to stay where it was built: no copy, no move. It
    // is installed before setup() because that call already builds the driver.
    Fixture() : plugin(7)
    {
        plugin.set_driver_factory([this](const QString &type, const QString &proto, const QString &ip,
                                         const QString &port, const QString &user, const QString &password,
                                         const QString &pt, const QString &zs,
                                         const QString &channel) -> NativePTZInterface * {
            factory.append(
                QStringList{type, proto, ip, port, user, password, pt, zs, channel}.join(QLatin1Char('|')));
            // Recorded for the threading test, which expects the factory to run in the plugin's
            // thread and not in the caller's.
            factory_thread = QThread::currentThread();
            driver = new FakePtzDriver;
            return driver;
        });
    }
    // The defaults describe a complete, accepted camera, so a test changes just the parameter it
    // is about. The channel is handed over as text; the plugin turns it into a number later.
    void setup(const QString &type = QStringLiteral("hik"), const QString &channel = QStringLiteral("5"),
               const QString &password = QStringLiteral("pw"))
    {
        plugin.setup_nativeptz_params(type, QStringLiteral("http"), QStringLiteral("10.0.0.7"),
                                      QStringLiteral("80"), QStringLiteral("admin"), password, 0.5, 1.0, channel);
    }
    PtzPlugin plugin;
    QStringList factory;
    QThread *factory_thread = nullptr;
    // The fixture does not own the driver. The QPointer turns null once the plugin has dropped it,
    // which is how the tests see the deletion; do not dereference it after a teardown.
    QPointer<FakePtzDriver> driver;
};

// Builds the text the fake driver records for one move, so move(1, -2, 3) gives
// "Joystick_ContinuousMove 1,-2,3 ch5". The default channel matches the one in Fixture::setup()
// and must change with it.
QString move(int p, int t, int z, int channel = 5)
{
    return QStringLiteral("Joystick_ContinuousMove %1,%2,%3 ch%4").arg(p).arg(t).arg(z).arg(channel);
}
} // namespace

// Qt Test pairs a slot with its rows by name: channel_data() runs first and channel() then runs
// once per row. Rename both together.
class TestPtzPlugin : public QObject
{
    Q_OBJECT
private slots:
    void two_commands_one_tick();
    void busy_tick_keeps_the_command();
    void disconnect_reasons_data();
    void disconnect_reasons();
    void driver_by_type_data();
    void driver_by_type();
    void driver_kept_once_built();
    void program_drivers_data();
    void program_drivers();
    void channel_data();
    void channel();
    void status_texts_data();
    void status_texts();
    void timer_restarts_after_disconnect();
    void calls_from_another_thread();
};

void TestPtzPlugin::two_commands_one_tick()
{
    Fixture f;
    f.setup();
    QCOMPARE(f.plugin.get_status(), 2);
    // Both commands are accepted before the event loop runs again, so no tick can fall between
    // them and the second replaces the first.
    QVERIFY(f.plugin.send_command(10, 20, 30));
    QVERIFY(f.plugin.send_command(1, -2, 3));
    QTRY_COMPARE(f.driver->calls.size(), 1);
    QCOMPARE(f.driver->calls, QStringList{move(1, -2, 3)});
    // 120 ms covers two more ticks. The count staying at 1 shows that a command is sent once and
    // not repeated on later ticks.
    QTest::qWait(120);
    QCOMPARE(f.driver->calls.size(), 1);
}

void TestPtzPlugin::busy_tick_keeps_the_command()
{
    LogCapture log;
    Fixture f;
    f.setup();
    // The fake driver stays busy with this move until finish() is called, which keeps the
    // following ticks busy for as long as the test needs.
    f.plugin.send_command(10, 0, 0);
    QTRY_COMPARE(f.driver->calls.size(), 1);
    f.plugin.send_command(20, 0, 0);
    const QString busy = QStringLiteral("[WARN] PtzPlugin :: send command :: previous request not finished");
    QTRY_VERIFY(log.count(busy) >= 3); // once a tick
    QCOMPARE(f.driver->calls.size(), 1);
    // Ending the request with 1, a success, frees the driver, and the next tick sends the command
    // that was held back, 20,0,0.
    f.driver->finish(1);
    QTRY_COMPARE(f.driver->calls.size(), 2);
    QCOMPARE(f.driver->calls.last(), move(20, 0, 0));
}

// The "how" column selects what the test does to the driver, "lines" are whole log lines that must
// appear, and "torn_down" tells whether the driver has to be gone afterwards.
void TestPtzPlugin::disconnect_reasons_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("torn_down");
    QTest::newRow("do_PTZ refuses")
        << "refuse"
        << QStringList{"[WARN] PtzPlugin :: check_update :: do PTZ returned error -1",
                       "[WARN] PtzPlugin :: disconnect native ptz :: do PTZ immediate failure -1"}
        << true;
    QTest::newRow("request ends in error")
        << "finish -2" << QStringList{"[WARN] PtzPlugin :: disconnect native ptz :: PTZ request returned error code -2"}
        << true;
    QTest::newRow("request ends without answer")
        << "finish -1" << QStringList{"[WARN] PtzPlugin :: disconnect native ptz :: PTZ request returned error code -1"}
        << true;
    // A status message carrying -99 is not the end of a request: it is logged as information and
    // the driver stays connected, unlike an error code passed to finish().
    QTest::newRow("-99 from the driver is only logged")
        << "status"
        << QStringList{"[INFO] PtzPlugin :: get direct PTZ message { FAKE} Joystick_ContinuousMove / gone[-99]"}
        << false;
    QTest::newRow("asked, without a reason")
        << "empty" << QStringList{"[WARN] PtzPlugin :: disconnect native ptz"} << true;
}

void TestPtzPlugin::disconnect_reasons()
{
    QFETCH(QString, how);
    QFETCH(QStringList, lines);
    QFETCH(bool, torn_down);
    LogCapture log;
    Fixture f;
    f.setup();
    // The refusal has to be in place before the command is sent, as the next tick already asks the
    // driver.
    if (how == QLatin1String("refuse"))
        f.driver->result = -1;
    f.plugin.send_command(10, 0, 0);
    // A refused command tears the driver down in the same tick, so f.driver may be null by the
    // time the wait looks again. This case therefore waits on the log, while the others wait for
    // the recorded call.
    if (how == QLatin1String("refuse"))
        QTRY_VERIFY(log.has(lines.first()));
    else
        QTRY_COMPARE(f.driver->calls.size(), 1);
    // The number after the space is the result code: "finish -2" ends the request with -2.
    if (how.startsWith(QLatin1String("finish")))
        f.driver->finish(how.section(QLatin1Char(' '), 1).toInt());
    else if (how == QLatin1String("status"))
        f.driver->status(-99, QStringLiteral("gone"));
    else if (how == QLatin1String("empty"))
        f.plugin.disconnect_native_ptz(QString());
    // The list is searched for an entry equal to the whole line, so the row without a reason also
    // checks that no separator is left hanging at the end.
    for (const QString &line : lines)
        QVERIFY2(log.matching(QStringLiteral("PtzPlugin ::")).contains(line), qPrintable(line));
    // Pointer and status are read without running the event loop in between: the plugin lets go of
    // the driver at once, even though the object itself is deleted later.
    QCOMPARE(f.plugin.get_native_ptz() == nullptr, torn_down);
    QCOMPARE(f.plugin.get_status(), torn_down ? 0 : 2);
    if (!torn_down)
        return;
    // Dropped later, in the plugin's thread; commands are refused meanwhile.
    QTRY_VERIFY(f.driver.isNull());
    QVERIFY(!f.plugin.send_command(1, 1, 1));
    QVERIFY(log.has(QStringLiteral("[WARN] PtzPlugin :: send command :: native driver not set")));
}

void TestPtzPlugin::driver_by_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("warning");
    QTest::newRow("AXIS") << "AXIS" << "pw" << "axis|http|10.0.0.7|80|admin|pw|0.5|1|5" << "";
    QTest::newRow("hik") << "hik" << "pw" << "hik|http|10.0.0.7|80|admin|pw|0.5|1|5" << "";
    QTest::newRow("Hanwha") << "Hanwha" << "pw" << "hanwha|http|10.0.0.7|80|admin|pw|0.5|1|5" << "";
    QTest::newRow("onvif") << "onvif" << "pw" << "onvif|http|10.0.0.7|80|admin|pw|0.5|1|5" << "";
    // The factory is not called for an unknown type, and the warning quotes the type as the caller
    // wrote it, "Fuji" and not "fuji".
    QTest::newRow("unknown, in its own case")
        << "Fuji" << "pw" << "" << "[WARN] PtzPlugin :: unknown native driver: Fuji";
    // An empty password counts as a missing parameter and stops the set-up before the factory.
    QTest::newRow("a parameter missing")
        << "hik" << "" << "" << "[WARN] PtzPlugin :: missing param to set native driver";
}

void TestPtzPlugin::driver_by_type()
{
    QFETCH(QString, type);
    QFETCH(QString, password);
    QFETCH(QString, factory);
    QFETCH(QString, warning);
    LogCapture log;
    Fixture f;
    f.setup(type, QStringLiteral("5"), password);
    // The empty case needs its own branch: a QStringList holding one empty text has size 1 and
    // would not equal the empty list of a factory that was never called.
    QCOMPARE(f.factory, factory.isEmpty() ? QStringList{} : QStringList{factory});
    QCOMPARE(f.plugin.get_status(), factory.isEmpty() ? 0 : 2);
    if (!warning.isEmpty())
        QVERIFY(log.has(warning));
    // This line is expected in each row, also where no driver results, and it carries the type in
    // the caller's case and the address.
    QVERIFY(log.has(QStringLiteral("[INFO] PtzPlugin :: set Native PTZ { ") + type
                    + QStringLiteral(" } 10.0.0.7:80")));
    // The password is looked for behind a "|" or a space, the places where a joined or spaced
    // parameter list would show it.
    if (!password.isEmpty())
        QVERIFY(!log.text().contains(QStringLiteral("|pw")) && log.matching(QStringLiteral(" pw")).isEmpty());
    // The parameters stay: a later attempt uses them.
    if (!factory.isEmpty())
        return;
    // For the rows without a driver, a second attempt works from the stored parameters and fails
    // in the same way.
    QCOMPARE(f.plugin.native_ptz_create_instance(), false);
}

void TestPtzPlugin::driver_kept_once_built()
{
    LogCapture log;
    Fixture f;
    f.setup();
    // A plain pointer kept for comparing identity: the later setup must leave this very object in
    // place, not an equal new one.
    FakePtzDriver *first = f.driver;
    // A different type and channel do not replace an existing driver. To change cameras the plugin
    // has to be disconnected first.
    f.setup(QStringLiteral("axis"), QStringLiteral("9"));
    QVERIFY(f.plugin.native_ptz_create_instance());
    QCOMPARE(f.plugin.get_native_ptz(), first);
    QCOMPARE(f.factory.size(), 1);
    // One line comes from the second setup and one from the direct call. The first setup found no
    // driver and logs none.
    QCOMPARE(log.count(QStringLiteral("[INFO] PtzPlugin :: native driver already set to FAKE")), 2);
}

void TestPtzPlugin::program_drivers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("hik") << "hik" << "HIK";
    QTest::newRow("AXIS") << "AXIS" << "AXIS";
    QTest::newRow("hanwha") << "hanwha" << "HANWHA";
    QTest::newRow("Onvif") << "Onvif" << "ONVIF";
}

// No factory is set here, so the plugin picks from its built-in drivers.
void TestPtzPlugin::program_drivers()
{
    // The program's own drivers by type; port 9 on loopback refuses at once.
    QFETCH(QString, type);
    QFETCH(QString, name);
    PtzPlugin plugin(2);
    plugin.setup_nativeptz_params(type, QStringLiteral("http"), QStringLiteral("127.0.0.1"), QStringLiteral("9"),
                                  QStringLiteral("admin"), QStringLiteral("pw"), 1, 1, QStringLiteral("1"));
    // Status 2 is reached although nothing answers on that port: it means that a driver was built,
    // not that the camera was reached.
    QCOMPARE(plugin.get_status(), 2);
    QVERIFY(plugin.get_native_ptz());
    QCOMPARE(plugin.get_native_ptz()->driverName(), name);
}

// Text that is no number, or one above the int maximum of 2147483647 such as 99999999999, becomes
// channel 0. A readable negative number passes unchanged.
void TestPtzPlugin::channel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("decimal") << "3" << 3;
    QTest::newRow("initial -1") << "-1" << -1;
    QTest::newRow("not a number") << "cam" << 0;
    QTest::newRow("beyond an int") << "99999999999" << 0;
}

void TestPtzPlugin::channel()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    Fixture f;
    f.setup(QStringLiteral("hik"), text);
    f.plugin.send_command(1, 2, 3);
    QTRY_COMPARE(f.driver->calls.size(), 1);
    // The converted number shows only in the driver's call, as the factory still gets the text:
    // "cam" ends as "Joystick_ContinuousMove 1,2,3 ch0".
    QCOMPARE(f.driver->calls.first(), move(1, 2, 3, number));
}

// The four known words map to 0 to 3 by exact, case-sensitive comparison; other text gives -1.
void TestPtzPlugin::status_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("status");
    QTest::newRow("disconnected") << "disconnected" << 0;
    QTest::newRow("connecting") << "connecting" << 1;
    QTest::newRow("connected") << "connected" << 2;
    QTest::newRow("disconnecting") << "disconnecting" << 3;
    QTest::newRow("compared with case") << "Connected" << -1;
    QTest::newRow("anything else") << "" << -1;
}

void TestPtzPlugin::status_texts()
{
    QFETCH(QString, text);
    QFETCH(int, status);
    PtzPlugin plugin(1);
    // A new plugin starts at -1, distinct from 0, which stands for a driver that was dropped or
    // could not be built.
    QCOMPARE(plugin.get_status(), -1);
    QCOMPARE(plugin.get_plugin_id(), 1);
    plugin.get_status_message(text);
    QCOMPARE(plugin.get_status(), status);
}

void TestPtzPlugin::timer_restarts_after_disconnect()
{
    Fixture f;
    f.setup();
    f.plugin.disconnect_native_ptz(QStringLiteral("test"));
    // The timer is a child of the plugin, so findChildren() can find it. A disconnect stops it but
    // keeps the object.
    QCOMPARE(f.plugin.findChildren<QTimer *>().size(), 1);
    QVERIFY(!f.plugin.findChildren<QTimer *>().first()->isActive());
    f.setup();
    QCOMPARE(f.plugin.get_status(), 2);
    // Still one timer: the second setup restarts the existing one. A second timer would give two
    // ticks per period.
    QCOMPARE(f.plugin.findChildren<QTimer *>().size(), 1);
    // The command can only reach the new driver if the restarted timer really ticks.
    f.plugin.send_command(4, 4, 4);
    QTRY_COMPARE(f.driver->calls.size(), 1);
}

void TestPtzPlugin::calls_from_another_thread()
{
    QThread thread;
    // The thread has to run before the first call, since each call waits for its body to run there
    // and would otherwise never return.
    thread.start();
    // On the heap because the fixture is deleted in the other thread further down, not at the end
    // of this scope.
    auto *f = new Fixture;
    f->plugin.moveToThread(&thread);
    // Written in the plugin's thread and read in this one, hence atomic pointers with release and
    // acquire.
    QAtomicPointer<QThread> driver_gone_in;
    QAtomicPointer<QThread> plugin_gone_in;

    // From this thread: each body runs in the plugin's thread while we wait.
    f->setup();
    QCOMPARE(f->factory_thread, &thread);
    QCOMPARE(f->plugin.get_status(), 2);
    QPointer<FakePtzDriver> driver = f->driver;
    // The driver belongs to the thread it was created in, so building it there makes its timers
    // and queued calls run there too.
    QCOMPARE(driver->thread(), &thread);
    // With a direct connection the lambda runs in whichever thread deletes the driver, so
    // currentThread() is exactly the thread to check. A queued one would never reach an object
    // already destroyed.
    connect(driver.data(), &QObject::destroyed, driver.data(),
            [&] { driver_gone_in.storeRelease(QThread::currentThread()); }, Qt::DirectConnection);
    QVERIFY(f->plugin.send_command(1, 1, 1));

    // From the plugin's own thread: run at once, no self-deadlock.
    bool nested = false;
    // The blocking call returns only after the lambda is done, so "nested" can be a plain bool
    // read here afterwards.
    QMetaObject::invokeMethod(
        &f->plugin,
        [&] {
            nested = f->plugin.send_command(2, 2, 2) && f->plugin.native_ptz_create_instance();
            f->plugin.disconnect_native_ptz(QStringLiteral("from its thread"));
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(nested);
    QCOMPARE(f->plugin.get_status(), 0);
    // The driver is deleted by a later turn of the thread's event loop, not inside the disconnect,
    // so this has to be polled.
    QTRY_COMPARE(driver_gone_in.loadAcquire(), &thread);

    // Destroyed in its own thread, with a new driver.
    f->setup();
    QPointer<FakePtzDriver> second = f->driver;
    // This handler stores null over the thread pointer left by the first driver, so reading null
    // at the end proves that the second one was destroyed.
    connect(second.data(), &QObject::destroyed, second.data(),
            [&] { driver_gone_in.storeRelease(nullptr); }, Qt::DirectConnection);
    connect(&f->plugin, &QObject::destroyed, &f->plugin,
            [&] { plugin_gone_in.storeRelease(QThread::currentThread()); }, Qt::DirectConnection);
    // The deletion needs a receiver that lives in the thread and outlasts the plugin; the thread's
    // event dispatcher is both, while the plugin would be deleted during its own call.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(&thread);
    QMetaObject::invokeMethod(dispatcher, [f] { delete f; }, Qt::BlockingQueuedConnection);
    // No polling needed: the blocking call has returned, so the delete and its destroyed signals
    // are complete.
    QCOMPARE(plugin_gone_in.loadAcquire(), &thread);
    QCOMPARE(driver_gone_in.loadAcquire(), nullptr); // the second driver went with it
    // quit() only asks the event loop to end. The wait makes sure the thread has stopped before
    // the QThread object goes out of scope, as destroying a running one aborts the program.
    thread.quit();
    QVERIFY(thread.wait(5000));
}

// Timers and queued calls need an application object, and one without a GUI is enough. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPtzPlugin)
#include "tst_ptzplugin.moc"
