/*
 * Carries camera commands from callers to a driver through a store for one command:
 * send_command_body fills the pending members and check_update hands them to do_PTZ on the timer.
 * Two flags steer this: command_pending says a triple waits, request_done says the driver may take
 * one, and ptz_request_finished sets the latter again. Commands are refused until
 * create_instance_body has made a driver. A negative code, returned at once or reported later,
 * ends in disconnect_native_ptz, which brings flags, timer and driver back to idle.
 */
#include "ptzplugin.h"

#include "logger.h"
#include "nativeptzinterface.h"
#include "objectthread.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {
void log_info(const QString &text)
{
    logLine(QStringLiteral("[INFO] PtzPlugin :: ") + text);
}
void log_warn(const QString &text)
{
    logLine(QStringLiteral("[WARN] PtzPlugin :: ") + text);
}
} // namespace

PtzPlugin::PtzPlugin(int id, QObject *parent) : QObject(parent), plugin_id(id)
{
    network_manager = new QNetworkAccessManager(this);
    driver_factory = default_ptz_driver_factory();
    log_tls_support();
}

PtzPlugin::~PtzPlugin()
{
    // The handlers of the aborted requests would tear down a plugin that is
    // already going: cut them first.
    for (QPointer<QNetworkReply> *member : {&camera_reply, &port_forward_reply}) {
        if (*member)
            (*member)->disconnect(this);
        abort_pending_reply(*member);
    }
    if (update_timer) {
        if (update_timer->isActive())
            update_timer->stop();
        delete update_timer;
        update_timer = nullptr;
    }
    release_native_driver(true);
    // The manager is a child of this object and is deleted by QObject's destructor, so only the
    // pointer is dropped here.
    network_manager = nullptr;
    clear_pending_command();
    get_status_message(QStringLiteral("disconnected"));
}

void PtzPlugin::set_driver_factory(PtzDriverFactory factory)
{
    if (run_in_object_thread(this, [this, factory] { set_driver_factory(factory); }))
        return;
    driver_factory = std::move(factory);
}

bool PtzPlugin::native_ptz_create_instance()
{
    return call_in_object_thread(this, [this] { return create_instance_body() ? 1 : 0; }) != 0;
}

// Makes the driver from the stored parameters; the five tested here must be filled. An existing
// driver is kept and counts as success, so parameters stored since it was made reach a driver only
// after disconnect_native_ptz.
bool PtzPlugin::create_instance_body()
{
    if (driver.isEmpty() || login.isEmpty() || password.isEmpty() || ip.isEmpty() || port.isEmpty()) {
        log_warn(QStringLiteral("missing param to set native driver"));
        return false;
    }
    if (native_ptz) {
        log_info(QStringLiteral("native driver already set to ") + native_ptz->driverName());
        return true;
    }
    const QString kind = driver.toLower();
    if (is_known_ptz_driver_type(kind) && driver_factory)
        native_ptz = driver_factory(kind, proto, ip, port, login, password, pantilt_ratio, zoom_ratio, channel);
    if (!native_ptz) {
        log_warn(QStringLiteral("unknown native driver: ") + driver);
        return false;
    }
    connect(native_ptz, &NativePTZInterface::send_request_finished, this, &PtzPlugin::ptz_request_finished);
    connect(native_ptz, &NativePTZInterface::status_message, this, &PtzPlugin::get_direct_ptz_message);
    // disconnect_native_ptz only stops the timer, so a later driver finds it here and restarts it.
    // At 50 ms a driver gets at most about 20 commands a second.
    if (!update_timer) {
        update_timer = new QTimer(this);
        update_timer->setInterval(50);
        connect(update_timer, &QTimer::timeout, this, &PtzPlugin::check_update);
        update_timer->start();
    } else if (!update_timer->isActive()) {
        update_timer->start();
    }
    return true;
}

void PtzPlugin::setup_nativeptz_params(QString driver_type, QString proto_text, QString ip_text, QString port_text,
                                       QString login_text, QString password_text, double pantilt, double zoom,
                                       QString channel_text)
{
    if (run_in_object_thread(this, [=] {
            setup_nativeptz_params(driver_type, proto_text, ip_text, port_text, login_text, password_text,
                                   pantilt, zoom, channel_text);
        }))
        return;
    log_info(QStringLiteral("set Native PTZ { ") + driver_type + QStringLiteral(" } ") + ip_text
             + QLatin1Char(':') + port_text);
    proto = proto_text;
    ip = ip_text;
    port = port_text;
    login = login_text;
    password = password_text;
    // The ratios are kept as text with up to six significant digits: 0.5 becomes "0.5", 0.1234567
    // becomes "0.123457".
    pantilt_ratio = QString::number(pantilt, 'g', 6);
    zoom_ratio = QString::number(zoom, 'g', 6);
    channel = channel_text;
    driver = driver_type;
    // Connected means here that a driver object exists; the driver's own isConnected is asked
    // later, when a command comes.
    get_status_message(create_instance_body() ? QStringLiteral("connected") : QStringLiteral("disconnected"));
}

bool PtzPlugin::send_command(int pan, int tilt, int zoom)
{
    return call_in_object_thread(this, [=] { return send_command_body(pan, tilt, zoom) ? 1 : 0; }) != 0;
}

// True means stored, not sent. A triple still waiting is overwritten: 10,0,0 followed by 20,0,0
// within one tick sends only the second. command_pending marks the wait rather than the values, so
// 0,0,0 is passed on like any other.
bool PtzPlugin::send_command_body(int pan, int tilt, int zoom)
{
    log_info(QStringLiteral("send command { %1,%2,%3 } ").arg(pan).arg(tilt).arg(zoom));
    if (native_ptz && native_ptz->isEnabled() && native_ptz->isConnected()) {
        pending_pan = pan;
        pending_tilt = tilt;
        pending_zoom = zoom;
        command_pending = true;
        return true;
    }
    log_warn(QStringLiteral("send command :: native driver not set"));
    return false;
}

void PtzPlugin::check_update()
{
    if (!command_pending)
        return;
    if (!native_ptz || !native_ptz->isEnabled() || !native_ptz->isConnected()) {
        log_warn(QStringLiteral("check_update :: PTZ unavailable, dropping pending command"));
        // Also sets request_done, so an answer that never came cannot hold back later commands.
        clear_pending_command();
        return;
    }
    if (!request_done) {
        log_warn(QStringLiteral("send command :: previous request not finished"));
        return;
    }
    // Both flags change before the call: a driver that reports its end from inside do_PTZ sets
    // request_done, and clearing it afterwards would block the commands that follow.
    request_done = false;
    command_pending = false;
    bool ok = false;
    // A channel text of "2" gives 2 and the default "-1" gives -1; text that is no number gives 0.
    int channel_number = channel.toInt(&ok);
    if (!ok)
        channel_number = 0;
    const int result = native_ptz->do_PTZ(QStringLiteral("Joystick_ContinuousMove"), true, -1, -1, channel_number,
                                          float(pending_pan), float(pending_tilt), float(pending_zoom), -1, -1);
    if (result < 0) {
        log_warn(QStringLiteral("check_update :: do PTZ returned error ") + QString::number(result));
        disconnect_native_ptz(QStringLiteral("do PTZ immediate failure ") + QString::number(result));
    }
}

void PtzPlugin::clear_pending_command()
{
    pending_pan = 0;
    pending_tilt = 0;
    pending_zoom = 0;
    command_pending = false;
    // No request counts as running after a reset. Left false, the flag would keep a new driver
    // waiting for an answer of the old one, whose signals are cut.
    request_done = true;
}

void PtzPlugin::ptz_request_finished(int request_code)
{
    request_done = true;
    if (request_code < 0)
        disconnect_native_ptz(QStringLiteral("PTZ request returned error code ") + QString::number(request_code));
}

void PtzPlugin::get_direct_ptz_message(int code, QString command, QString fault, QString driver_text)
{
    log_info(QStringLiteral("get direct PTZ message { ") + driver_text + QStringLiteral("} ") + command
             + QStringLiteral(" / ") + fault + QLatin1Char('[') + QString::number(code) + QLatin1Char(']'));
}

// Exact words only: "connected" gives 2, "Connected" gives -1.
void PtzPlugin::get_status_message(QString message)
{
    if (message == QLatin1String("disconnected"))
        status = 0;
    else if (message == QLatin1String("connecting"))
        status = 1;
    else if (message == QLatin1String("connected"))
        status = 2;
    else if (message == QLatin1String("disconnecting"))
        status = 3;
    else
        status = -1;
}

void PtzPlugin::disconnect_native_ptz(const QString &reason)
{
    if (run_in_object_thread(this, [this, reason] { disconnect_native_ptz(reason); }))
        return;
    if (reason.isEmpty())
        log_warn(QStringLiteral("disconnect native ptz"));
    else
        log_warn(QStringLiteral("disconnect native ptz :: ") + reason);
    if (update_timer && update_timer->isActive())
        update_timer->stop();
    // Aborting an unfinished reply runs its finished handler, which may come back into this
    // method. The nested call ends because abort_pending_reply empties the member before it
    // aborts.
    abort_pending_reply(camera_reply);
    abort_pending_reply(port_forward_reply);
    clear_pending_command();
    release_native_driver(false);
    get_status_message(QStringLiteral("disconnected"));
}

void PtzPlugin::release_native_driver(bool at_once)
{
    NativePTZInterface *old = native_ptz;
    native_ptz = nullptr;
    if (!old)
        return;
    // A late finish or error of the old driver would otherwise set request_done or tear down its
    // successor.
    disconnect(old, nullptr, this, nullptr);
    // A disconnection may come from inside one of the driver's own signals,
    // which goes on using the driver afterwards: it then goes with its thread's
    // event loop. The plugin's own end deletes it at once.
    if (at_once)
        run_in_thread_of(old, [old] { delete old; });
    else
        run_in_thread_of(old, [old] { old->deleteLater(); });
}
