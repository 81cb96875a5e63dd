/*
 * Stores the page's joystick settings and passes them to a WZJoystick widget that does the actual
 * work. The setters may be called before start(), which hands over the event URL and the native
 * PTZ values; sensibility and dead zone also reach the widget at once. Messages travel the other
 * way, from the widget through recv_mesg_from_joystick to send_mesg. The widget is held by a
 * QPointer, so its uses after construction first test whether it still exists.
 */
#include "joystickplugin.h"

#include "logger.h"
#include "pagehost.h"
#include "plugincontroller.h"
#include "wzjoystick.h"

#include <QWidget>

namespace {
void log_info(const QString &text)
{
    logLine(QStringLiteral("[INFO] Joystick Plugin :: ") + text);
}
} // namespace

JoystickPlugin::JoystickPlugin(QWidget *view_widget, QObject *parent) : QObject(parent), view(view_widget)
{
    log_info(QStringLiteral("Create"));
    joystick = new WZJoystick(view_widget);
    if (auto *host = dynamic_cast<PageHost *>(view_widget)) {
        JoystickViewSeam seam;
        QPointer<QWidget> guard(view_widget);
        // host and guard refer to the same object. The guard turns null when the view is
        // destroyed, so the raw host pointer is not used after that and the answer becomes false.
        seam.is_plugin_window_active = [host, guard] {
            PluginController *registry = guard ? host->get_plugin_controller() : nullptr;
            return registry && registry->is_plugin_window_active();
        };
        joystick->set_view_seam(seam);
    }
    connect(joystick.data(), &WZJoystick::send_mesg, this, &JoystickPlugin::recv_mesg_from_joystick);
}

JoystickPlugin::~JoystickPlugin()
{
    log_info(QStringLiteral("Destroy"));
    if (!joystick)
        return;
    WZJoystick *widget = joystick.data();
    // Cuts the widget's signals to this object, which is going away while the widget may live on
    // until its stop is done.
    widget->disconnect(this);
    if (widget->is_polling()) {
        log_info(QStringLiteral("wzjoystick instance is active"));
        log_info(QStringLiteral("stop wzjoystick instance"));
        // The widget outlives the relay until its stop request has finished.
        connect(widget, &WZJoystick::quit_done, widget, &QObject::deleteLater);
        // Called after the connection to quit_done is made, so the signal is not missed even if it
        // comes immediately.
        widget->stop();
    } else {
        log_info(QStringLiteral("delete wzjoystick instance"));
        widget->deleteLater();
    }
}

void JoystickPlugin::set_event_url(QString url)
{
    event_url = url;
}

void JoystickPlugin::set_sensibility(double value)
{
    sensibility = value;
    // Zero or less counts as "not set": it is stored, but the widget keeps the value it has.
    if (value > 0 && joystick)
        joystick->set_sens(value);
}

void JoystickPlugin::set_deadzone(double value)
{
    deadzone = value;
    if (value > 0 && joystick)
        joystick->set_deadzone(value);
}

void JoystickPlugin::set_native_ptz_params(QString type, QString proto_text, QString ip_text, QString port_text,
                                           QString user_text, double pan_tilt, double zoom, QString password_text,
                                           QString channel_text)
{
    ptz_type = type;
    proto = proto_text.isEmpty() ? QStringLiteral("http") : proto_text;
    ip = ip_text;
    port = port_text;
    user = user_text;
    pan_tilt_ratio = pan_tilt;
    zoom_ratio = zoom;
    password = password_text;
    channel = channel_text.isEmpty() ? QStringLiteral("0") : channel_text;
}

void JoystickPlugin::start()
{
    if (!joystick) {
        logLine(QStringLiteral("[ERROR] Joystick Plugin :: create and start wzjoystick :: joystick object empty"));
        return;
    }
    if (joystick->joystick_count() < 1) {
        logLine(QStringLiteral("[WARN] Joystick Plugin :: create and start wzjoystick :: no joystick available"));
        return;
    }
    joystick->set_event_url(event_url);
    if (sensibility > 0)
        joystick->set_sens(sensibility);
    // Native PTZ is set up only when both address and port are known; otherwise the widget gets
    // just the event URL and sensibility.
    if (!ip.isEmpty() && !port.isEmpty())
        joystick->set_native_ptz(ptz_type, proto, ip, port, user, pan_tilt_ratio, zoom_ratio, password, channel);
    log_info(QStringLiteral("create and start wzjoystick :: start wzplugin"));
    joystick->start();
}

void JoystickPlugin::recv_mesg_from_joystick(QJsonObject message)
{
    emit send_mesg(QJsonObject(message));
}
