/*
 * Carries stick vectors from the poll timer to the camera and reports to the page on the way.
 * updateJoystick stores the wanted vector in current_, send_ptz_move hands it to the native driver
 * or the web PTZ and copies it to sent_, and ptz_request_finished frees the slot and sends what
 * changed meanwhile. ptz_ready is the slot for moves, and move_pending marks a vector waiting for
 * it. Once stop has set quit_requested, the same finish signal instead drives the camera's last
 * stop and quit_done.
 */
#include "wzjoystick.h"

#include "logger.h"
#include "nativeptzinterface.h"
#include "pagetext.h"
#include "ptzctrlweb.h"
#include "qjoystick.h"

#include <SDL.h>

#include <QEvent>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace {
void log_info(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZJoystick :: ") + text);
}

int scaled(float value, double factor)
{
    // Truncated toward zero; an absurd sensitivity cannot overflow the int.
    return int(std::clamp(double(value) * factor, -1.0e9, 1.0e9));
}
} // namespace

WZJoystick::WZJoystick(QWidget *view_widget) : QWidget(nullptr), view(view_widget)
{
    joystick_driver = new QJoystick;
    connect(joystick_driver, &QJoystick::update, this, &WZJoystick::updateJoystick);
    connect(joystick_driver, &QJoystick::send_button, this, &WZJoystick::send_button);
    joystick_driver->open_all();
    poll_timer = new QTimer(this);
    poll_timer->setInterval(10);
    connect(poll_timer, &QTimer::timeout, this, &WZJoystick::getJoystickEvents);

    view_seam.is_active_window = [this] { return view && view->isActiveWindow(); };
    view_seam.is_visible = [this] { return view && view->isVisible(); };
    driver_factory = default_ptz_driver_factory();
}

// Must not run inside a signal of the drivers, because they are deleted at once here and not
// deferred as in the release methods. It sends no camera stop of its own: for that, call stop
// first and wait for quit_done.
WZJoystick::~WZJoystick()
{
    log_info(QStringLiteral("destroy"));
    release_poll_timer();
    if (joystick_driver) {
        joystick_driver->stop();
        delete joystick_driver;
        joystick_driver = nullptr;
    }
    delete native_ptz;
    native_ptz = nullptr;
    delete web_ptz;
    web_ptz = nullptr;
}

void WZJoystick::set_view_seam(const JoystickViewSeam &seam)
{
    if (seam.is_active_window)
        view_seam.is_active_window = seam.is_active_window;
    if (seam.is_visible)
        view_seam.is_visible = seam.is_visible;
    if (seam.is_plugin_window_active)
        view_seam.is_plugin_window_active = seam.is_plugin_window_active;
}

void WZJoystick::set_driver_factory(PtzDriverFactory factory)
{
    driver_factory = std::move(factory);
}

bool WZJoystick::sdl_reports_joystick() const
{
    return SDL_NumJoysticks() >= 1;
}

// Asks SDL for the devices present now, while names come from the list opened in the constructor,
// so a count of 2 may go with a single readable name. -1 means the driver has been released.
int WZJoystick::joystick_count() const
{
    return joystick_driver ? SDL_NumJoysticks() : -1;
}

bool WZJoystick::has_joystick() const
{
    return joystick_driver && sdl_reports_joystick();
}

bool WZJoystick::is_polling() const
{
    return poll_timer && poll_timer->isActive();
}

QString WZJoystick::joystick_name(int index) const
{
    return joystick_driver ? QJoystick::joystick_name(joystick_driver->joystick_at(index)) : QString();
}

QString WZJoystick::joystick_uuid(int index) const
{
    return joystick_driver ? QJoystick::joystick_guid_text(joystick_driver->joystick_at(index)) : QString();
}

void WZJoystick::start()
{
    if (joystick_driver && sdl_reports_joystick()) {
        send_current_joystick_name_to_js(QStringLiteral("loaded"));
        // The timer still exists whenever the driver does, because both places that release the
        // driver release the timer first.
        poll_timer->start();
        return;
    }
    send_state_to_js(QStringLiteral("no joystick detected"), false);
    // From here on has_joystick stays false: nothing rebuilds the driver, so a later start reports
    // no joystick again even if one has been plugged in.
    release_poll_timer();
    release_joystick_driver();
}

void WZJoystick::getJoystickEvents()
{
    // A slot that spins an event loop inside poll lets the timer fire again; the nested tick is
    // dropped here.
    if (joystick_driver && !joystick_driver->is_busy())
        joystick_driver->poll();
}

void WZJoystick::set_event_url(QString url)
{
    event_url = url;
    log_info(QStringLiteral("event url :  ") + PageText::for_log(event_url));
}

void WZJoystick::set_sens(double value)
{
    log_info(QStringLiteral("set sens :: ") + QString::number(value, 'g', 6));
    sensitivity = value;
}

void WZJoystick::set_deadzone(double fraction)
{
    if (!joystick_driver)
        return;
    log_info(QStringLiteral("set deadzone :: ") + QString::number(fraction, 'g', 6));
    joystick_driver->set_deadzone(fraction);
}

void WZJoystick::send_current_joystick_name_to_js(QString state)
{
    if (!send_to_js_enabled)
        return;
    log_info(QStringLiteral("send current joystick name to JS"));
    QJsonObject message;
    message.insert(QStringLiteral("mesg_type"), QStringLiteral("joystick_control"));
    message.insert(QStringLiteral("name"), joystick_name(0));
    message.insert(QStringLiteral("device_uuid"), joystick_uuid(0));
    message.insert(QStringLiteral("state"), state);
    message.insert(QStringLiteral("is_joystick_loaded"), true);
    emit send_mesg(message);
}

void WZJoystick::send_state_to_js(QString state, bool loaded)
{
    if (!send_to_js_enabled)
        return;
    QJsonObject message;
    message.insert(QStringLiteral("mesg_type"), QStringLiteral("joystick_control"));
    message.insert(QStringLiteral("state"), state);
    message.insert(QStringLiteral("is_joystick_loaded"), loaded);
    emit send_mesg(message);
}

void WZJoystick::send_vector_to_js(int p, int t, int z)
{
    send_state_to_js(QStringLiteral("P: %1 T: %2 Z: %3").arg(p).arg(t).arg(z), true);
}

void WZJoystick::send_button(QString controler_uuid, int id, QString type)
{
    // Buttons pass without the view test that moves need; those pressed while the page is muted
    // after a fault are dropped, not kept.
    if (!send_to_js_enabled)
        return;
    QJsonObject message;
    message.insert(QStringLiteral("mesg_type"), QStringLiteral("external_keypad"));
    message.insert(QStringLiteral("device_uuid"), controler_uuid);
    message.insert(QStringLiteral("button_id"), id);
    message.insert(QStringLiteral("action"), type);
    message.insert(QStringLiteral("is_joystick_loaded"), true);
    log_info(QStringLiteral("send values to js :: ")
             + QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    emit send_mesg(message);
}

bool WZJoystick::view_allows_moves() const
{
    if (!view)
        return false;
    const bool active = (view_seam.is_active_window && view_seam.is_active_window())
                        || (view_seam.is_plugin_window_active && view_seam.is_plugin_window_active());
    const bool visible = view_seam.is_visible && view_seam.is_visible();
    // The mute after a fault also blocks new moves, not just messages.
    return active && visible && send_to_js_enabled;
}

void WZJoystick::updateJoystick(float x, float y, float z)
{
    // Zero, negative and NaN sensitivities count as 1. The product is not capped at 100: 60 at a
    // sensitivity of 2 gives 120.
    const double factor = sensitivity > 0 ? sensitivity : 1.0;
    const int p = scaled(x, factor);
    const int t = scaled(y, factor);
    const int zz = scaled(z, factor);
    if (!view_allows_moves()) {
        // The stick let go while the view cannot take moves: the driver reports
        // zero only once, so the camera's stop goes out now or never.
        if (p == 0 && t == 0 && zz == 0 && !sent_is_zero()) {
            current_p = current_t = current_z = 0;
            if (ptz_ready)
                send_ptz_move();
            else
                move_pending = true;
        }
        return;
    }
    current_p = p;
    current_t = t;
    current_z = zz;
    // The stick may return to the vector already sent while a request is in flight. With 20 sent,
    // 30 waiting and then 20 again, nothing is left to send.
    if (current_is_sent()) {
        move_pending = false;
        return;
    }
    if (has_joystick())
        send_vector_to_js(current_p, current_t, current_z);
    if (ptz_ready)
        send_ptz_move();
    else
        move_pending = true;
}

bool WZJoystick::native_usable() const
{
    return native_ptz && native_ptz->isEnabled() && native_ptz->isConnected();
}

int WZJoystick::channel_number() const
{
    bool ok = false;
    const int value = channel.toInt(&ok);
    return ok ? value : 0;
}

void WZJoystick::send_ptz_move()
{
    if (native_ptz_enabled) {
        // With a native driver chosen but not usable, the move is not rerouted to the web PTZ, and
        // ptz_ready stays true as nothing was sent.
        if (!native_usable())
            return;
        // Cleared before the call, because a finish signalled from inside do_PTZ would otherwise
        // be overwritten and block the moves after it.
        ptz_ready = false;
        const int result = native_ptz->do_PTZ(QStringLiteral("Joystick_ContinuousMove"), true, -1, -1,
                                              channel_number(), float(current_p), float(current_t),
                                              float(current_z), -1, -1);
        // A negative result means the move was refused: the slot is freed here, and sent_ keeps
        // the last accepted vector, so current_ still counts as unsent.
        if (result < 0) {
            ptz_ready = true;
            return;
        }
        sent_p = current_p;
        sent_t = current_t;
        sent_z = current_z;
        move_pending = false;
        return;
    }
    ensure_web_ptz();
    ptz_ready = false;
    web_joystick(current_p, current_t, current_z);
    sent_p = current_p;
    sent_t = current_t;
    sent_z = current_z;
    move_pending = false;
}

void WZJoystick::ensure_web_ptz()
{
    if (web_ptz)
        return;
    web_ptz = new PtzCtrlWeb;
    connect(web_ptz, &PtzCtrlWeb::send_request_finished, this, &WZJoystick::ptz_request_finished);
    connect(web_ptz, &PtzCtrlWeb::security_stop, this, &WZJoystick::wzptz_request_security_stop);
}

void WZJoystick::web_joystick(double x, double y, double z)
{
    web_ptz->joystick(event_url, QString(), x, y, z);
}

// Both PTZ paths end here. The slot is freed before the quit and pending checks, since the calls
// they make test or take ptz_ready.
void WZJoystick::ptz_request_finished(int request_code)
{
    ptz_ready = true;
    if (request_code == 2)
        QTimer::singleShot(500, this, &WZJoystick::onvif_request_security_stop);
    if (quit_requested) {
        // This end is the earlier move's; the queued stop has its own end to come, and that one
        // emits quit_done.
        if (stop_queued) {
            stop_queued = false;
            return;
        }
        if (stop_pending) {
            // The stop met the move still in flight: it goes now that the slot is free.
            stop_pending = false;
            send_quit_stop();
            return;
        }
        log_info(QStringLiteral("send quit request"));
        emit quit_done();
        return;
    }
    // Only the newest vector goes: with 20 in flight, 30 and then 45 leave a single request for
    // 45.
    if (move_pending && !current_is_sent())
        send_ptz_move();
    else
        move_pending = false;
}

void WZJoystick::onvif_request_security_stop()
{
    if (native_usable()) {
        const bool in_flight = !ptz_ready;
        log_info(QStringLiteral("send security stop"));
        const int result = native_ptz->do_PTZ(QStringLiteral("STOP_PanTilt_ContinuousMove"), false, -1, -1,
                                              channel_number(), 0, 0, 0, -1, -1);
        if (result >= 0) {
            // Queued behind a move in flight: the end to wait for is the stop's.
            stop_queued = quit_requested && in_flight;
            ptz_ready = false;
            return;
        }
        if (quit_requested && in_flight) {
            // Refused behind a move in flight: ending now would drop the
            // driver with the camera still moving. Sent again when it ends.
            stop_pending = true;
            return;
        }
        ptz_ready = true;
    }
    // Reached when the driver is unusable, or refused with nothing in flight. No finish will
    // follow, so quit_done is emitted here or the owner would wait for ever.
    if (quit_requested) {
        log_info(QStringLiteral("send quit request"));
        emit quit_done();
    }
}

// Goes straight to the web PTZ, so neither the view test nor ptz_ready holds the stop back. sent_
// and current_ stay as they are.
void WZJoystick::wzptz_request_security_stop()
{
    ensure_web_ptz();
    web_joystick(0, 0, 0);
}

// With nothing moving, or with a native stop that cannot be sent, quit_done can be emitted before
// this returns, so connect to it first. quit_requested is not cleared again: later finishes keep
// taking the quit branch.
void WZJoystick::stop()
{
    log_info(QStringLiteral("stop"));
    quit_requested = true;
    if (poll_timer && poll_timer->isActive())
        poll_timer->stop();
    if (joystick_driver) {
        joystick_driver->stop();
        joystick_driver->x = 0;
        joystick_driver->y = 0;
        joystick_driver->z = 0;
    }
    // Read before sent_ is cleared below, or the camera's stop would be skipped.
    const bool moving = !sent_is_zero();
    log_info(QStringLiteral("stop :: %1 %2 %3").arg(sent_p).arg(sent_t).arg(sent_z));
    current_p = current_t = current_z = 0;
    sent_p = sent_t = sent_z = 0;
    move_pending = false;
    if (moving && native_ptz_enabled) {
        onvif_request_security_stop();
        return;
    }
    if (moving && web_ptz) {
        // A busy web PTZ refuses the zero vector: it is sent again once the
        // request in flight has ended, before quit_done.
        stop_pending = web_ptz->is_busy();
        ptz_ready = false;
        web_joystick(0, 0, 0);
        return;
    }
    emit quit_done();
}

// Runs from ptz_request_finished with the slot free. A native stop refused now therefore ends in
// quit_done instead of setting stop_pending again, so the retry cannot loop.
void WZJoystick::send_quit_stop()
{
    if (native_ptz_enabled) {
        onvif_request_security_stop();
        return;
    }
    if (!web_ptz) {
        emit quit_done();
        return;
    }
    ptz_ready = false;
    web_joystick(0, 0, 0);
}

void WZJoystick::get_direct_ptz_message(int status, QString command, QString fault, QString driver)
{
    log_info(QStringLiteral("get direct PTZ message { ") + PageText::for_log(driver) + QStringLiteral("} ")
             + PageText::for_log(command) + QStringLiteral(" / ") + PageText::for_log(fault) + QLatin1Char('[')
             + QString::number(status) + QLatin1Char(']'));
    if (status == -2) {
        // Sent before the mute is set, because send_state_to_js drops messages while muted. No
        // vector text then follows the fault for fault_mute_ms, 1000 ms.
        send_state_to_js(fault, true);
        send_to_js_enabled = false;
        QTimer::singleShot(fault_mute_ms, this, &WZJoystick::enable_send_to_js);
        return;
    }
    if (status == NativePTZInterface::StatusUnreachable) {
        // Marked first, so that the stop below finds the driver unusable and goes on to quit_done
        // without a request to an unreachable camera.
        if (native_ptz)
            native_ptz->setConnected(false);
        send_state_to_js(QStringLiteral("Connection failed."), false);
        if (has_joystick()) {
            // quit_done may be emitted inside stop, and the lines after it still use this object,
            // so a slot on that signal must use deleteLater, not delete.
            stop();
            release_poll_timer();
            release_joystick_driver();
            release_native_driver();
        }
    }
}

void WZJoystick::enable_send_to_js()
{
    send_to_js_enabled = true;
    send_vector_to_js(0, 0, 0);
}

void WZJoystick::set_native_ptz(QString type, QString proto, QString ip, QString port, QString user,
                                double pan_tilt_ratio, double zoom_ratio, QString password, QString channel_text)
{
    logLine(QStringLiteral("[INFO] WZJOYSTICK :: Native PTZ {") + PageText::for_log(type) + QStringLiteral("} ")
            + PageText::for_log(ip) + QStringLiteral(" + ") + PageText::for_log(port) + QStringLiteral(" + ")
            + PageText::for_log(user));
    // The channel is taken on each call, but a driver that already exists keeps its address and
    // login: the other arguments are ignored until release_native_driver has run.
    channel = channel_text;
    if (native_ptz)
        return;
    NativePTZInterface *driver = nullptr;
    if (is_known_ptz_driver_type(type) && driver_factory)
        driver = driver_factory(type.toLower(), proto, ip, port, user, password,
                                QString::number(pan_tilt_ratio, 'g', 6), QString::number(zoom_ratio, 'g', 6),
                                channel);
    if (!driver) {
        logLine(QStringLiteral("[WARN] WZJOYSTICK :: Native PTZ type ") + PageText::for_log(type)
                + QStringLiteral("not found"));
        return;
    }
    native_ptz = driver;
    // Set once a driver exists, so an unknown type on the first call leaves moves on the web PTZ.
    native_ptz_enabled = true;
    connect(native_ptz, &NativePTZInterface::send_request_finished, this, &WZJoystick::ptz_request_finished);
    connect(native_ptz, &NativePTZInterface::status_message, this, &WZJoystick::get_direct_ptz_message);
}

void WZJoystick::release_poll_timer()
{
    if (!poll_timer)
        return;
    poll_timer->stop();
    delete poll_timer;
    poll_timer = nullptr;
}

void WZJoystick::release_joystick_driver()
{
    if (!joystick_driver)
        return;
    joystick_driver->stop();
    // Deferred: the driver may be inside its own poll (a button or vector slot).
    joystick_driver->disconnect(this);
    joystick_driver->deleteLater();
    joystick_driver = nullptr;
}

// native_ptz_enabled stays true, so later moves end at the native_usable test instead of passing
// to the web PTZ, until set_native_ptz builds another driver.
void WZJoystick::release_native_driver()
{
    if (!native_ptz)
        return;
    // Deferred: this runs inside one of the driver's own signals.
    native_ptz->disconnect(this);
    native_ptz->deleteLater();
    native_ptz = nullptr;
}

// Only logs: whether moves are allowed follows the view's visibility through view_seam, not this
// widget's.
void WZJoystick::showEvent(QShowEvent *event)
{
    log_info(QStringLiteral("showEvent"));
    log_info(QStringLiteral("showEvent :: SHOW"));
    QWidget::showEvent(event);
}

void WZJoystick::hideEvent(QHideEvent *event)
{
    log_info(QStringLiteral("hideEvent"));
    log_info(QStringLiteral("hideEvent :: HIDE"));
    QWidget::hideEvent(event);
}
