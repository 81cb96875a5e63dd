// A virtual joystick moves cameras through the page's relay: through the
// recorder's web PTZ, and straight to a simulated Hikvision camera; a button
// reaches the page as a keypad message.
#include "../support/logcapture.h"
#include "../support/virtualjoysticks.h"
#include "joystickplugin.h"
#include "korvanesim.h"
#include "nativeptzinterface.h"
#include "qjoystick.h"
#include "simcamera.h"
#include "simcamera_hik.h"
#include "simwebptz.h"
#include "wzjoystick.h"

#include <QJsonObject>
#include <QPointer>
#include <QtTest>

namespace {
// A relay for a test view that counts as active and visible, with its
// messages to the page.
struct Page
{
    // The stick comes before the relay, whose widget opens its device when it is built. The view
    // seam and the message connection are in place before a test calls start(), so the loaded
    // message is caught as well.
    Page()
    {
        sticks.attach("Operator stick", 3, 8, 0x21);
        relay = std::make_unique<JoystickPlugin>(&view);
        JoystickViewSeam seam;
        seam.is_active_window = [] { return true; };
        seam.is_visible = [] { return true; };
        relay->bridge()->set_view_seam(seam);
        QObject::connect(relay.get(), &JoystickPlugin::send_mesg, relay.get(),
                         [this](const QJsonObject &m) { messages.append(m); });
    }
    // The relay goes first, while the stick, the view and the message list still exist. Left to
    // member order, messages would be destroyed before the relay, although the connected lambda
    // appends to it.
    ~Page()
    {
        relay.reset();
        VirtualJoysticks::detach_all();
    }
    // The handle the widget itself opened, so an axis or button set on it is what the widget
    // polls. Not to be called once relay has been reset.
    SDL_Joystick *stick() const { return relay->bridge()->get_joystick_driver()->first_joystick(); }
    // Takes only joystick_control messages; a button arrives as external_keypad and is left out.
    QStringList states() const
    {
        QStringList out;
        for (const QJsonObject &m : messages) {
            if (m.value(QStringLiteral("mesg_type")) == QLatin1String("joystick_control"))
                out.append(m.value(QStringLiteral("state")).toString());
        }
        return out;
    }

    VirtualJoysticks sticks;
    QWidget view;
    std::unique_ptr<JoystickPlugin> relay;
    QList<QJsonObject> messages;
};
} // namespace

// The tests look at both ends: what the page was told, through states() or messages, and what the
// simulated device received. Where a device is simulated, it is declared before Page, so the relay
// is destroyed while the device can still answer.
class TestJoystickRelayE2e : public QObject
{
    Q_OBJECT
private slots:
    void web_ptz_moves_and_stops();
    void hikvision_moves_and_stops();
    void unloaded_while_a_web_move_is_in_flight();
    void onvif_device_that_cannot_be_driven();
    void button_reaches_the_page();
};

void TestJoystickRelayE2e::web_ptz_moves_and_stops()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    QVERIFY(sim.start());
    Page page;
    // The URL already has a query, so the relay's own items follow it with an ampersand, as in
    // cam=4&joystick=47,0,0.
    page.relay->set_event_url(sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?cam=4"));
    page.relay->start();
    QVERIFY(page.relay->bridge()->is_polling());

    // Half deflection is reported as 47, not 50. This fits a dead zone of 5 percent with the rest
    // stretched over the full range: (50 - 5) / 95 is 0.47. Full deflection still gives 100, as
    // the unloading test shows.
    SDL_JoystickSetVirtualAxis(page.stick(), 0, 16384);
    QTRY_VERIFY(page.states().contains(QStringLiteral("P: 47 T: 0 Z: 0")));
    QVERIFY(sim.waitForRequest(SimWebPtz::path(), 3000));
    // No session was set for this view, so PHPSESSID is sent with an empty value.
    QCOMPARE(sim.requests(SimWebPtz::path()).first().query, QByteArray("cam=4&joystick=47,0,0&PHPSESSID="));

    // Let go: the zero vector follows once the move has finished.
    SDL_JoystickSetVirtualAxis(page.stick(), 0, 0);
    QTRY_VERIFY(page.states().contains(QStringLiteral("P: 0 T: 0 Z: 0")));
    // The last argument waits for the second request on this path; without it the move already
    // received would satisfy the wait.
    QVERIFY(sim.waitForRequest(SimWebPtz::path(), 3000, 2));
    QCOMPARE(sim.requests(SimWebPtz::path()).last().query, QByteArray("cam=4&joystick=0,0,0&PHPSESSID="));
}

void TestJoystickRelayE2e::hikvision_moves_and_stops()
{
    SimCamera camera(SimCameraHik::name_());
    QVERIFY(camera.start());
    // The same user and password are given to the relay below, so the authorized flag checked
    // later shows that the driver answered the digest challenge.
    camera.setAuth(SimCamera::Auth::Digest, QStringLiteral("admin"), QStringLiteral("secret"));
    Page page;
    // The web address leads nowhere useful: the move can reach the camera only through the native
    // driver.
    page.relay->set_event_url(QStringLiteral("http://127.0.0.1:9/unused"));
    page.relay->set_native_ptz_params(QStringLiteral("hik"), QStringLiteral("http"), camera.host(),
                                      QString::number(camera.port()), QStringLiteral("admin"), 1, 1,
                                      QStringLiteral("secret"), QStringLiteral("1"));
    page.relay->start();
    QVERIFY(page.relay->bridge()->get_native_ptz());
    auto *hik = camera.personalityAs<SimCameraHik>();

    SDL_JoystickSetVirtualAxis(page.stick(), 0, 16384);
    QTRY_VERIFY(page.states().contains(QStringLiteral("P: 47 T: 0 Z: 0")));
    // The vector the page hears, 47,0,0, goes to the camera unchanged. The leading 1 is the
    // channel given as text above.
    QTRY_COMPARE_WITH_TIMEOUT(hik->commands(), QStringList{QStringLiteral("1 continuous pan=47 tilt=0 zoom=0")},
                              5000);
    // Copied, because lastRequest() returns a pointer and the stop sent later is a new last
    // request.
    const SimCameraRequest move = *camera.lastRequest();
    QCOMPARE(move.method, QByteArray("PUT"));
    QCOMPARE(move.path, QStringLiteral("/ISAPI/PTZCtrl/channels/1/continuous"));
    QVERIFY(move.authorized);

    SDL_JoystickSetVirtualAxis(page.stick(), 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(hik->commands().size(), 2, 5000);
    QCOMPARE(hik->commands().last(), QStringLiteral("1 continuous pan=0 tilt=0 zoom=0"));
    // The camera's own state for channel 1, not just the text of the last command, must say that
    // it stands still.
    QVERIFY(!hik->moving(1));
}

void TestJoystickRelayE2e::unloaded_while_a_web_move_is_in_flight()
{
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim sim(options);
    SimWebPtz web;
    web.install(sim);
    // Set before anything is sent, so the answer to the first move is withheld and the move stays
    // in flight.
    web.setHold(true);
    QVERIFY(sim.start());
    Page page;
    page.relay->set_event_url(sim.httpUrl(SimWebPtz::path()).toString() + QStringLiteral("?cam=2"));
    page.relay->start();
    // The other end of the axis range, which gives a pan of exactly -100.
    SDL_JoystickSetVirtualAxis(page.stick(), 0, -32768);
    QTRY_COMPARE(web.held(), 1);
    // Taken now, since bridge() cannot be reached once the relay is gone.
    QPointer<WZJoystick> widget = page.relay->bridge();

    // The page unloads the joystick while the camera moves: the zero vector,
    // refused behind the move in flight, still goes before the widget does.
    page.relay.reset();
    // The widget outlives its relay as long as the move has no answer.
    QVERIFY(widget);
    // Switched off before the release: the stop goes out once the move is answered, and would
    // otherwise be held as well.
    web.setHold(false);
    web.release();
    QTRY_COMPARE_WITH_TIMEOUT(web.gestures().size(), 2, 3000);
    // Exactly two requests in this order, the stop last; anything sent after it could set the
    // camera moving again.
    QCOMPARE(web.rawQueries(), (QStringList{QStringLiteral("cam=2&joystick=-100,0,0&PHPSESSID="),
                                            QStringLiteral("cam=2&joystick=0,0,0&PHPSESSID=")}));
    // The widget goes only after its stop has been answered, so this comes after the check of the
    // queries.
    QTRY_VERIFY(widget.isNull());
}

void TestJoystickRelayE2e::onvif_device_that_cannot_be_driven()
{
    // A device whose clock answer holds no time: the ONVIF driver cannot sign
    // its requests and gives up (-99); the page hears it and the joystick is
    // torn down.
    KorvaneSim::Options options;
    options.https = false;
    KorvaneSim device(options);
    // The wildcard gives the same answer to a POST on any path, whichever service the driver asks.
    device.addRoute("POST", QStringLiteral("/*"), [](const SimRequest &) {
        return SimResponse::text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
            "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><s:Body><tds:GetSystemDateAndTimeResponse/>"
            "</s:Body></s:Envelope>",
            200, "application/soap+xml; charset=utf-8");
    });
    QVERIFY(device.start());
    LogCapture log;
    Page page;
    page.relay->set_event_url(QStringLiteral("http://127.0.0.1:9/unused"));
    page.relay->set_native_ptz_params(QStringLiteral("onvif"), QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                      QString::number(device.httpPort()), QStringLiteral("admin"), 1, 1,
                                      QStringLiteral("pw"), QStringLiteral("0"));
    page.relay->start();
    // The driver exists right after start(); the failure comes later, with the device's answer,
    // and is waited for below.
    QVERIFY(page.relay->bridge()->get_native_ptz());
    QCOMPARE(page.relay->bridge()->get_native_ptz()->driverName(), QStringLiteral("ONVIF"));
    QTRY_VERIFY2_WITH_TIMEOUT(page.states().contains(QStringLiteral("Connection failed.")),
                              qPrintable(log.text()), 10000);
    QCOMPARE(page.messages.last().value(QStringLiteral("is_joystick_loaded")).toBool(), false);
    // -1 marks a joystick that was torn down, which differs from a count of zero devices.
    QCOMPARE(page.relay->bridge()->joystick_count(), -1);
    QVERIFY(!page.relay->bridge()->is_polling());
    // The widget drops its driver after the failure, so a pointer obtained earlier must not be
    // used past this point.
    QCOMPARE(page.relay->bridge()->get_native_ptz(), nullptr);
}

void TestJoystickRelayE2e::button_reaches_the_page()
{
    // Neither an event URL nor native parameters are set: a button reaches the page without any
    // camera to drive.
    Page page;
    page.relay->start();
    const QString guid = page.relay->bridge()->joystick_uuid(0);
    // An SDL joystick GUID has 16 bytes, written as 32 hexadecimal digits.
    QCOMPARE(guid.size(), 32);
    // Removes the loaded message of start(), so the size of 1 below counts the button alone.
    page.messages.clear();
    SDL_JoystickSetVirtualButton(page.stick(), 6, SDL_PRESSED);
    QTRY_COMPARE(page.messages.size(), 1);
    // The whole object is compared, so a missing or an additional key fails. The button number is
    // SDL's own zero-based index, passed on unchanged.
    QCOMPARE(page.messages.first(), (QJsonObject{{"mesg_type", "external_keypad"},
                                                 {"device_uuid", guid},
                                                 {"button_id", 6},
                                                 {"action", "PRESSED"},
                                                 {"is_joystick_loaded", true}}));
}

QTEST_MAIN(TestJoystickRelayE2e)
#include "tst_joystickrelay_e2e.moc"
