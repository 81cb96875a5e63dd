/*
 * Turns gestures on a view's picture and commands from the page into camera moves. While the
 * native driver is usable it gets them; otherwise gestures go out as web PTZ posts and page
 * commands are dropped. A hold repeats through hold_timer, whose ticks lead to send_hold_vector,
 * while click_timer delays clicks and wheel_timer spaces wheel steps. A continuous move needs a
 * stop, so stops follow releases, a pointer that leaves and driver answers, and the security stops
 * for the driver give way while hold_timer or wheel_timer runs. The driver pointer may be null, so
 * driver_ready or native_ptz_usable has to be checked before a command is sent.
 */
#include "canvasptz.h"

#include "logger.h"
#include "nativeptzinterface.h"
#include "pagetext.h"
#include "ptzctrlweb.h"
#include "ptzdriverfactory.h"

#include <QColor>
#include <QGraphicsEllipseItem>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTimer>

#include <cmath>

// The hold and wheel timers exist from the start because their isActive() is asked without a null
// check. The click and page stop timers are made on first use and are tested for null instead.
CanvasPtz::CanvasPtz(std::function<View()> view_of, QObject *parent) : QObject(parent), view(std::move(view_of))
{
    hold_timer = new QTimer(this);
    wheel_timer = new QTimer(this);
}

CanvasPtz::~CanvasPtz()
{
    // These three have no QObject parent here, so they are deleted by hand. The other timers are
    // children of this object and go with it.
    delete page_stop_timer;
    delete ptz_web;
    delete ptz_driver;
}

// The prefix leaves a bracket open after "Plugin", so a step must begin with "]" to close it
// around the view's name.
void CanvasPtz::log_info(const QString &step) const
{
    logLine(QStringLiteral("[INFO] Plugin [") + view().log_name + step);
}

// --- The native driver ---

int CanvasPtz::get_ptz_channel() const
{
    // Text that is empty or not a number gives channel 0, so "12" gives 12 and "cam1" gives 0.
    bool ok = false;
    const int channel = ptz_channel.toInt(&ok, 10);
    return ok ? channel : 0;
}

void CanvasPtz::set_native_ptz(const QString &type, const QString &scheme, const QString &host,
                               const QString &port_text, const QString &user, double pantilt_speed,
                               double zoom_speed, const QString &password, const QString &channel)
{
    logLine(QStringLiteral("[INFO] Plugin ") + view().log_name + QStringLiteral(" :: set Native PTZ { ")
            + PageText::for_log(type) + QStringLiteral(" } ") + PageText::for_log(host) + QLatin1Char(':')
            + PageText::for_log(port_text));
    // The channel is stored before the early return, so a later call still changes the channel
    // sent with each move even though the existing driver is kept.
    ptz_channel = channel;
    if (ptz_driver)
        return;
    // The type is matched without regard to case. An unknown type leaves both the driver and
    // native_ptz untouched, so moves stay with the web PTZ.
    const QString kind = type.toLower();
    if (kind != QLatin1String("axis") && kind != QLatin1String("hik") && kind != QLatin1String("hanwha")
        && kind != QLatin1String("onvif"))
        return;
    native_ptz = true;
    ptz_driver = make_ptz_driver(kind, scheme, host, port_text, user, password, QString::number(pantilt_speed, 'g', 6),
                                 QString::number(zoom_speed, 'g', 6), channel);
}

void CanvasPtz::set_ptz_driver(NativePTZInterface *driver)
{
    // Handing over the driver already held must do nothing: going on would delete it and then keep
    // the dangling pointer.
    if (ptz_driver == driver)
        return;
    delete ptz_driver;
    ptz_driver = driver;
    native_ptz = driver != nullptr;
}

// Leaves native_ptz as it was, so is_native_ptz() can still be true afterwards.
// native_ptz_usable() turns false because it also needs the pointer, and set_native_ptz can build
// a new driver.
bool CanvasPtz::release_driver()
{
    if (!ptz_driver)
        return false;
    delete ptz_driver;
    ptz_driver = nullptr;
    return true;
}

bool CanvasPtz::driver_ready() const
{
    return ptz_driver && ptz_driver->isEnabled() && ptz_driver->isConnected();
}

bool CanvasPtz::native_ptz_usable() const
{
    return native_ptz && driver_ready();
}

// Built on first use, so a view that moves only through its driver never creates one. The
// connection is made in the same step and therefore exists once.
PtzCtrlWeb *CanvasPtz::web_ptz()
{
    if (!ptz_web) {
        ptz_web = new PtzCtrlWeb();
        connect(ptz_web, &PtzCtrlWeb::security_stop, this, &CanvasPtz::wzptz_request_security_stop);
    }
    return ptz_web;
}

// Uses ptz_driver without a check: call it only after driver_ready() or native_ptz_usable()
// returned true. The two -1 values stand where an area move passes its width and height.
void CanvasPtz::send_ptz(const QString &command, float x, float y, float z)
{
    const QSize codec = view().placement.codec;
    ptz_driver->do_PTZ(command, false, codec.width(), codec.height(), get_ptz_channel(), x, y, z, -1, -1);
}

// Unique connections let this run again for the same driver without its answers being handled
// twice.
void CanvasPtz::connect_ptz_driver()
{
    if (!ptz_driver)
        return;
    log_info(QStringLiteral("] :: connect ptz driver"));
    connect(ptz_driver, &NativePTZInterface::send_request_finished, this, &CanvasPtz::onvif_request_finished,
            Qt::UniqueConnection);
    connect(ptz_driver, &NativePTZInterface::status_message, this, &CanvasPtz::get_direct_ptz_message,
            Qt::UniqueConnection);
    const QString name = ptz_driver->driverName().toUpper();
    get_direct_ptz_message(1, QStringLiteral("starting"), QStringLiteral("starting"), name);
    // A driver whose name contains ONVIF stays at "starting" here. For the others, a second
    // message replaces the first at once and shows their capabilities as the text in brackets.
    if (!name.contains(QLatin1String("ONVIF")))
        get_direct_ptz_message(1, QStringLiteral("ON"), ptz_driver->capabilities(), name);
}

// --- The driver's messages ---

void CanvasPtz::get_direct_ptz_message(int status, QString command, QString fault, QString driver)
{
    log_info(QStringLiteral("] :: get direct PTZ message { ") + PageText::for_log(driver) + QStringLiteral("} ")
             + PageText::for_log(command) + QStringLiteral(" / ") + PageText::for_log(fault) + QStringLiteral(" / ")
             + QString::number(status));
    last_message = Message{status, command, fault, driver};
    const bool no_ptz = fault.contains(QLatin1String("no-ptz"));
    // Either sign of a lost camera marks the driver as not connected, which makes
    // native_ptz_usable() false and sends later gestures to the web PTZ. For "no-ptz" the status
    // is forced to -1, so the line reads as an OFF error whatever status came in.
    if (status == NativePTZInterface::StatusUnreachable || no_ptz) {
        emit lost();
        if (ptz_driver)
            ptz_driver->setConnected(false);
        if (no_ptz)
            last_message.status = -1;
    }
    QTimer::singleShot(3000, Qt::CoarseTimer, this, &CanvasPtz::reset_direct_ptz_message);
    emit changed();
}

QString CanvasPtz::status_text(const Message &message, QColor *colour)
{
    const int status = message.status;
    const QString &command = message.command, &fault = message.fault, &driver = message.driver;
    // A fault containing "not supported" names the command instead of quoting the fault. For
    // example status 0, driver "AXIS", command "zoom" gives "[WARNING] AXIS ptz ctrl : ON (command
    // zoom not supported)".
    const bool unsupported = fault.contains(QLatin1String("not supported"));
    switch (status) {
    case -2:
        *colour = Qt::red;
        return unsupported ? QStringLiteral("[ERROR] ") + driver + QStringLiteral(" ptz ctrl : command ") + command
                                 + QStringLiteral(" not supported")
                           : QStringLiteral("[ERROR] ") + driver + QStringLiteral(" ptz ctrl : ") + fault;
    case -1:
        *colour = Qt::red;
        return unsupported ? QStringLiteral("[ERROR] ") + driver + QStringLiteral(" ptz ctrl : OFF (command ")
                                 + command + QStringLiteral(" not supported)")
                           : QStringLiteral("[ERROR] ") + driver + QStringLiteral(" ptz ctrl : OFF (") + fault
                                 + QStringLiteral(")");
    case 0:
        *colour = QColor::fromString("orange");
        return unsupported ? QStringLiteral("[WARNING] ") + driver + QStringLiteral(" ptz ctrl : ON (command ")
                                 + command + QStringLiteral(" not supported)")
                           : QStringLiteral("[WARNING] ") + driver + QStringLiteral(" ptz ctrl : ON (") + fault
                                 + QStringLiteral(")");
    case 1:
        *colour = Qt::green;
        // Matches the "starting" command that connect_ptz_driver reports; other commands with
        // status 1 show the fault text, which there holds the capabilities.
        if (command.contains(QLatin1String("start")))
            return driver + QStringLiteral(" ptz ctrl : starting ...");
        return QStringLiteral("[OK] ") + driver + QStringLiteral(" ptz ctrl : ON (") + fault + QStringLiteral(")");
    default:
        *colour = QColor();
        return QString();
    }
}

// Clearing the command and the fault is enough to take the line off the view. Status and driver
// name stay readable through message().
void CanvasPtz::reset_direct_ptz_message()
{
    last_message.command.clear();
    last_message.fault.clear();
    emit changed();
}

// --- Hold moves and stops ---

void CanvasPtz::start_hold()
{
    // The timer may still be set up by an earlier hold: send_hold_vector can change its interval,
    // and leave() makes it single shot and connects it to mousehold_Stop. Interval, slot and mode
    // are therefore all set again before it starts.
    hold_timer->setInterval(250);
    disconnect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold_Stop);
    disconnect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold);
    connect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold, Qt::UniqueConnection);
    hold_timer->setSingleShot(false);
    hold_timer->start();
}

bool CanvasPtz::is_holding() const
{
    return hold_timer->isActive();
}

void CanvasPtz::stop_hold_timer()
{
    hold_timer->stop();
}

void CanvasPtz::mousehold()
{
    input.hold_tick();
    // A hold and a dragged area exclude each other, so a tick drops the rectangle.
    area_rect = QRect();
    const QPoint hold_point = input.hold_point();
    const View v = view();
    const QSize widget = v.placement.widget, codec = v.placement.codec;
    if (native_ptz_usable()) {
        input.set_hold_running(true);
        // A hold point with both coordinates negative means the hold is over. The pair -10000,
        // -10000 is the stop signal that send_hold_vector recognises.
        if (hold_point.x() < 0 && hold_point.y() < 0) {
            input.set_hold_started(false);
            send_hold_vector(-10000, -10000);
            return;
        }
        // A pointer that has not moved sends nothing: the camera goes on with the continuous move
        // it already has.
        if (hold_point == input.last_hold_point())
            return;
        QPoint vector;
        if (!PtzPictureInput::hold_vector(hold_point, widget, codec, &vector))
            return;
        send_hold_vector(vector.x(), vector.y());
        return;
    }
    if (hold_point != input.last_hold_point()) {
        const QPointF h = PtzPictureInput::hold_in_stream(hold_point, widget, codec);
        // The point is remembered only when the post returns more than 0, so after another result
        // the next tick tries the same point again.
        if (web_ptz()->post_continuous(v.event_url, true, codec.width(), codec.height(), v.session, float(h.x()),
                                       float(h.y()))
            > 0)
            input.set_last_hold_point(hold_point);
    }
}

void CanvasPtz::send_hold_vector(int sx, int sy)
{
    // Both values must lie below -9999 for a stop: -10000, -10000 stops, while -9999, -9999 would
    // be treated as a move. The timer is stopped even when the driver is not ready, so the hold
    // ends here in either case.
    if (sx < -9999 && sy < -9999) {
        input.end_hold();
        hold_timer->stop();
        if (driver_ready())
            send_ptz(QStringLiteral("ContinuousMove"), 0, 0, 0);
        return;
    }
    // The gesture state does the throttling: it says whether this vector is sent now and how long
    // to wait for the next tick. A negative interval leaves the timer as it is.
    const PtzPictureInput::HoldStep step = input.step_hold(QPoint(sx, sy), hold_timer->isActive());
    if (step.send && driver_ready())
        send_ptz(QStringLiteral("ContinuousMove"), float(sx), float(sy), 0);
    if (step.interval >= 0)
        hold_timer->setInterval(step.interval);
}

// The delayed stop that leave() puts on hold_timer. It goes through send_hold_vector, which also
// stops the timer and ends the hold in the gesture state.
void CanvasPtz::mousehold_Stop()
{
    input.hold_tick();
    area_rect = QRect();
    log_info(QStringLiteral("] :: MOUSE HOLD STOP"));
    if (native_ptz_usable()) {
        input.set_hold_started(false);
        input.set_hold_running(true);
        send_hold_vector(-10000, -10000);
    }
}

void CanvasPtz::stop_ptz(const QString &reason)
{
    // The two delayed calls below come back with a reason starting with "retry", which is how
    // begin_stop tells them from a new stop. When it returns false nothing is sent and no further
    // call is scheduled, so it is what ends the chain.
    const bool retry = reason.startsWith(QLatin1String("retry"));
    if (!input.begin_stop(retry))
        return;
    hold_timer->stop();
    area_rect = QRect();
    if (native_ptz_usable()) {
        send_ptz(QStringLiteral("ContinuousMove"), 0, 0, 0);
    } else {
        const View v = view();
        web_ptz()->post_continuous(v.event_url, false, v.placement.codec.width(), v.placement.codec.height(),
                                   v.session, 0, 0);
    }
    // Both calls are bound to this object, so they are dropped if it is destroyed before they are
    // due.
    QTimer::singleShot(150, this, [this]() { stop_ptz(QStringLiteral("retry150ms")); });
    QTimer::singleShot(400, this, [this]() { stop_ptz(QStringLiteral("retry400ms")); });
}

void CanvasPtz::leave()
{
    if (!hold_timer->isActive())
        return;
    hold_timer->stop();
    // The press had not become a move yet, so stopping the timer is enough and the camera gets no
    // command.
    if (!input.is_hold_started())
        return;
    if (native_ptz_usable()) {
        // The same timer now serves as a 150 ms delay before the stop. Its tick slot has to be
        // disconnected first, or mousehold would run on that timeout as well and could send
        // another move.
        hold_timer->setSingleShot(true);
        disconnect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold);
        disconnect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold_Stop);
        connect(hold_timer, &QTimer::timeout, this, &CanvasPtz::mousehold_Stop, Qt::UniqueConnection);
        hold_timer->start(150);
        return;
    }
    const View v = view();
    if (web_ptz()->post_continuous(v.event_url, false, v.placement.codec.width(), v.placement.codec.height(),
                                   v.session, 0, 0)
        > 0)
        input.set_last_hold_point(QPoint(0, 0));
}

void CanvasPtz::onvif_request_finished(int code)
{
    // Recorded before the early return, since setWheelOn waits on the gesture state's readiness
    // even while a timer runs.
    input.request_answered();
    if (hold_timer->isActive() || wheel_timer->isActive())
        return;
    // A negative code and code 2 lead to a stop half a second later; other codes need none. Both
    // slots check the timers again, because a new hold or wheel step may have begun in the
    // meantime.
    if (code < 0)
        QTimer::singleShot(500, this, &CanvasPtz::onvif_request_security);
    else if (code == 2)
        QTimer::singleShot(500, this, &CanvasPtz::onvif_request_security_stop);
}

void CanvasPtz::onvif_request_security()
{
    if (hold_timer->isActive() || wheel_timer->isActive())
        return;
    // Goes on only when both coordinates of the last hold point are negative. The point -9999,
    // -9999 set below keeps that true, so a later failed request can send the stop again.
    if (input.last_hold_point().x() >= 0 || input.last_hold_point().y() >= 0 || !native_ptz_usable())
        return;
    input.set_ready(false);
    send_ptz(QStringLiteral("PanTilt_ContinuousMove"), 0, 0, 0);
    input.set_hold_running(false);
    input.set_last_hold_point(QPoint(-9999, -9999));
}

void CanvasPtz::onvif_request_security_stop()
{
    // A stop that falls due during a newer hold or wheel step is dropped, as it would cut that
    // move short.
    if (hold_timer->isActive() || wheel_timer->isActive() || !native_ptz_usable())
        return;
    log_info(QStringLiteral("] :: send security stop"));
    send_ptz(QStringLiteral("STOP_PanTilt_ContinuousMove"), 0, 0, 0);
    input.set_ready(false);
    input.set_last_hold_point(QPoint(-9999, -9999));
    input.set_hold_running(false);
}

// Answers the web PTZ's own request for a stop, the counterpart of onvif_request_security_stop. No
// timer is checked here.
void CanvasPtz::wzptz_request_security_stop()
{
    const View v = view();
    if (web_ptz()->post_continuous(v.event_url, false, v.placement.codec.width(), v.placement.codec.height(),
                                   v.session, 0, 0)
        > 0)
        input.set_last_hold_point(QPoint(0, 0));
}

// --- Clicks, areas and the wheel ---

void CanvasPtz::right_click(bool web_allowed)
{
    const View v = view();
    const QSize codec = v.placement.codec;
    // web_allowed limits only the web PTZ; a usable driver gets the click regardless. With
    // neither, nothing is sent.
    if (native_ptz_usable()) {
        ptz_driver->do_PTZ(QStringLiteral("right_clic"), false, codec.width(), codec.height(), get_ptz_channel(), 0,
                           0, 0, -1, -1);
    } else if (web_allowed) {
        logLine(QStringLiteral("[INFO] Plugin [") + v.log_name + QStringLiteral("] :: PtzCtrlWeb :: postRightClic"));
        web_ptz()->post_rightclic(v.event_url, codec.width(), codec.height(), v.session);
    }
}

void CanvasPtz::wheel(bool zoom_in)
{
    // Closes the wheel until setWheelOn opens it again, 500 ms after the latest step at the
    // earliest.
    input.set_wheel_ready(false);
    wheel_timer->stop();
    connect(wheel_timer, &QTimer::timeout, this, &CanvasPtz::setWheelOn, Qt::UniqueConnection);
    wheel_timer->setSingleShot(true);
    wheel_timer->start(500);
    const View v = view();
    const QSize codec = v.placement.codec;
    if (native_ptz_usable()) {
        // The sign gives the direction: a zoom speed of 0.5 sends 50 to zoom in and -50 to zoom
        // out. The true flag marks a move that only zooms.
        const float z = float(100 * v.zoom_speed);
        ptz_driver->do_PTZ(QStringLiteral("ContinuousMove"), true, codec.width(), codec.height(), get_ptz_channel(),
                           0, 0, zoom_in ? z : -z, -1, -1);
        // The delay must be longer than the wheel's 500 ms, because the stop is dropped while
        // wheel_timer runs. With steps at 0 and 600 ms, the stop due at 750 is dropped and the one
        // due at 1350 ends the zoom, provided the wheel has opened by then.
        QTimer::singleShot(750, this, &CanvasPtz::onvif_request_security_stop);
    } else {
        web_ptz()->post_zoom(v.event_url, zoom_in ? QStringLiteral("1") : QStringLiteral("0"),
                             zoom_in ? QStringLiteral("0") : QStringLiteral("1"), codec.width(), codec.height(),
                             v.session);
    }
}

void CanvasPtz::setWheelOn()
{
    // While the driver's previous request is unanswered the wheel stays closed and this runs again
    // every 25 ms. The web PTZ has no such wait.
    if (native_ptz_usable() && !input.is_ready()) {
        log_info(QStringLiteral("] :: wheelEvent :: Previous request not finished"));
        wheel_timer->setSingleShot(true);
        wheel_timer->start(25);
        return;
    }
    input.set_wheel_ready(true);
    wheel_timer->stop();
}

void CanvasPtz::release_area()
{
    const View v = view();
    const QSize codec = v.placement.codec;
    QRect stream_area;
    // An area that cannot be mapped to the stream is discarded without a move, but the gesture
    // still has to be ended.
    if (!PtzPictureInput::area_in_stream(area_rect, v.placement, &stream_area)) {
        area_rect = QRect();
        input.end_area();
        return;
    }
    const int left = stream_area.left(), top = stream_area.top();
    const int right = stream_area.right(), bottom = stream_area.bottom();
    // QRect's right and bottom are inclusive, so a difference of 3 is 4 stream pixels: 100 to 103
    // counts as a click, 100 to 104 as an area, if the height is as small.
    if (right - left <= 3 && bottom - top <= 3) {
        if (!input.is_pressed())
            post_click_later();
    } else if (native_ptz_usable()) {
        const int aw = right - left + 1, ah = bottom - top + 1;
        const int percent = PtzPictureInput::area_zoom_percent(stream_area, codec);
        // Hanwha drivers get the top left corner, the others the centre, halved in whole numbers:
        // left 100 and right 299 give a width of 200 and a centre x of 199.
        if (ptz_driver->driverName().toUpper().contains(QLatin1String("HANWHA")))
            ptz_driver->do_PTZ(QStringLiteral("area"), false, codec.width(), codec.height(), get_ptz_channel(),
                               float(left), float(top), float(percent), aw, ah);
        else
            ptz_driver->do_PTZ(QStringLiteral("area"), false, codec.width(), codec.height(), get_ptz_channel(),
                               float((left + right) / 2), float((top + bottom) / 2), float(percent), aw, ah);
    } else {
        web_ptz()->post_area(v.event_url, QPoint(left, top), QPoint(right, bottom), codec.width(), codec.height(),
                             v.session);
    }
    area_rect = QRect();
    input.end_area();
}

void CanvasPtz::post_click_later()
{
    if (!click_timer) {
        click_timer = new QTimer(this);
        click_timer->setSingleShot(true);
        connect(click_timer, &QTimer::timeout, this, &CanvasPtz::mouse_release_post_event);
    }
    // Starting a timer that is already pending begins its 150 ms anew, so two calls in quick
    // succession post one click.
    click_timer->start(150);
}

void CanvasPtz::cancel_click()
{
    if (!click_timer)
        return;
    // Stopped at once because deleteLater only acts when control returns to the event loop. The
    // null pointer makes the next post_click_later build a new timer.
    click_timer->stop();
    click_timer->deleteLater();
    click_timer = nullptr;
}

void CanvasPtz::mouse_release_post_event()
{
    const View v = view();
    // The press position and the view are read now, not when the click was scheduled, so a picture
    // placed differently in between changes the point sent.
    const QPointF point = PtzPictureInput::click_in_stream(input.press_position(), v.placement);
    const float x = float(point.x()), y = float(point.y());
    if (native_ptz_usable()) {
        log_info(QStringLiteral("] :: mouse release post event :: ptz ctrl native : post clic ")
                 + QString::number(x, 'g', 6) + QStringLiteral(", ") + QString::number(y, 'g', 6));
        send_ptz(QStringLiteral("clic"), x, y, 0);
    } else {
        log_info(QStringLiteral("] :: mouse release post event :: ptz ctrl web : post clic"));
        web_ptz()->clic(v.event_url, v.placement.codec.width(), v.placement.codec.height(), v.session, x, y);
    }
    input.set_pressed(false);
    // This normally runs inside the timer's own timeout signal, so the timer must not be deleted
    // directly.
    if (click_timer) {
        click_timer->deleteLater();
        click_timer = nullptr;
    }
}

// --- The page's commands ---

void CanvasPtz::pluginptz(QString action, QString type, QString sensibility)
{
    // Page commands have no web PTZ path: without a usable driver they end here, before being
    // logged.
    if (!native_ptz_usable())
        return;
    log_info(QStringLiteral("] :: pluginptz : ") + PageText::for_log(action) + QStringLiteral(" / ")
             + PageText::for_log(type) + QStringLiteral(" / ") + PageText::for_log(sensibility));
    if (action.isEmpty() || type.isEmpty())
        return;
    const QSize codec = view().placement.codec;
    // An action containing "zoom" is passed on whole as the driver's command. Other actions must
    // be a comma-separated vector, and the sensibility is only logged.
    if (action.contains(QLatin1String("zoom"))) {
        ptz_driver->do_PTZ(action, true, codec.width(), codec.height(), get_ptz_channel(), 0, 0, 0, -1, -1);
        return;
    }
    if (!action.contains(QLatin1Char(',')))
        return;
    const QStringList parts = action.split(QLatin1Char(','));
    // Fewer than three parts leave the vector at zero, and a part that is not a number counts as
    // 0. The zero move is still sent, which is the same command stop_ptz uses to stop.
    double x = 0, y = 0, z = 0;
    if (parts.size() >= 3) {
        x = parts.at(0).toDouble();
        y = parts.at(1).toDouble();
        z = parts.at(2).toDouble();
    }
    log_info(QStringLiteral("] :: pluginptz :: ContinuousMove :: ") + QString::number(x, 'g', 6)
             + QStringLiteral(" / ") + QString::number(y, 'g', 6) + QStringLiteral(" / ")
             + QString::number(z, 'g', 6));
    // The flag is true only for a pure zoom: "0,0,0.5" sets it, "10,0,0.5" does not.
    ptz_driver->do_PTZ(QStringLiteral("ContinuousMove"), x == 0 && y == 0 && z != 0, codec.width(), codec.height(),
                       get_ptz_channel(), float(x), float(y), float(z), -1, -1);
    // A relative move is sent as a continuous one, so it is ended by a stop after 750 ms. A
    // further relative command restarts the timer and so postpones the stop instead of adding
    // another.
    if (type.contains(QLatin1String("relative"))
        && !ptz_driver->capabilities().contains(QLatin1String("opticszoom"))) {
        if (!page_stop_timer) {
            page_stop_timer = new QTimer();
            page_stop_timer->setSingleShot(true);
            connect(page_stop_timer, &QTimer::timeout, this, &CanvasPtz::onvif_request_security_stop);
        }
        page_stop_timer->stop();
        page_stop_timer->start(750);
    }
}

// --- The hold arrow and the area rectangle ---

void CanvasPtz::draw_ptz_overlay(QPainter *painter, QSize widget, const QGraphicsEllipseItem &centre) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (input.is_hold_started()) {
        const QPoint hold_point = input.hold_point();
        painter->setPen(QPen(QBrush(QColor(255, 0, 0, 150)), 2, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
        // No arrow is drawn in the central ellipse with the driver. The point is tested as it is,
        // so the ellipse must be in the view's coordinates.
        if (native_ptz_usable() && centre.contains(hold_point))
            return;
        draw_ptz_arrow(painter, hold_point.x(), hold_point.y(), widget.width() / 2, widget.height() / 2);
        return;
    }
    painter->setPen(QPen(QBrush(Qt::green), 3, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawRect(area_rect);
}

void CanvasPtz::draw_ptz_arrow(QPainter *painter, int x1, int y1, int x2i, int y2i) const
{
    double x2 = x2i, y2 = y2i;
    const double d = 3.14 / 3;
    // With the hold point exactly on the centre there is no direction, and the division by the
    // length below would fail.
    const double L = std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1));
    if (L <= 0)
        return;
    // acos covers only half a turn, so the angle is mirrored when the centre is level with or
    // below the hold point. For a hold at 300,100 and a centre at 100,100 it gives 3.14, and 6.28
    // - 3.14 stays 3.14.
    double a = std::acos((x2 - x1) / L);
    if (y2 - y1 >= 0)
        a = 6.28 - a;
    // The head is a triangle with 12 pixel sides and its tip on the hold point. In the same
    // example its other corners are near 290,94 and 290,106, so it points away from the centre.
    const QPointF p1(x1 + 12 * std::sin(a + d), y1 + 12 * std::cos(a + d));
    const QPointF p2(x1 + 12 * std::sin(a + 3.14 - d), y1 + 12 * std::cos(a + 3.14 - d));
    if (native_ptz_usable()) {
        // With the driver the line ends 21 pixels short of the centre, at about 121,100 in that
        // example.
        x2 -= 21 * std::sin(a + 1.57);
        y2 -= 21 * std::cos(a + 1.57);
    }
    painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    QPolygonF head;
    head << QPointF(x1, y1) << p1 << p2;
    painter->drawPolygon(head, Qt::WindingFill);
    QPainterPath path;
    path.addPolygon(head);
    painter->fillPath(path, QBrush(QColor(255, 0, 0, 150)));
}
