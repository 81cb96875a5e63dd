// The bridge's handlers of the joystick and keypad messages: the page's
// joystick relay is checked, loaded, updated and unloaded, and the connected
// devices are listed.
#include "jsinterface.h"

#include "joystickplugin.h"
#include "jsonparser.h"
#include "logger.h"
#include "pagehost.h"
#include "pageinput.h"
#include "plugincontroller.h"
#include "wzjoystick.h"

#include <QJsonArray>

namespace {

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// The Base64 text as UTF-8, or plain when it decodes to nothing.
QString password_of(const QString &plain, const QString &base64)
{
    if (base64.isEmpty())
        return plain;
    const QString decoded = QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
    return decoded.isEmpty() ? plain : decoded;
}

// A speed ratio the page left out moves at full speed: 0 would scale every
// move of the native driver to nothing.
double ratio_of(const QJsonObject &m, const QString &key)
{
    return JSONparser::read_real(m, key, 1.0);
}

PtzDriverFactory &driver_factory()
{
    static PtzDriverFactory factory;
    return factory;
}

} // namespace

void JsInterface::set_joystick_driver_factory(PtzDriverFactory factory)
{
    driver_factory() = std::move(factory);
}

JoystickPlugin *JsInterface::new_joystick_plugin()
{
    QWidget *view = m_view->host_widget();
    auto *relay = new JoystickPlugin(view, view);
    if (driver_factory() && relay->bridge())
        relay->bridge()->set_driver_factory(driver_factory());
    m_view->get_plugin_controller()->joystick_plugin = relay;
    connect(relay, &JoystickPlugin::send_mesg, this, &JsInterface::recv_mesg_from_cpp);
    return relay;
}

void JsInterface::joystick_control(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: joystick_control");
    const QString action = JSONparser::read_text(m, QStringLiteral("action"));
    const QString type = QStringLiteral("joystick_control");
    if (action.isEmpty()) {
        logText("[ERROR] JSInterface :: Unknown action ");
        send_state(type, QStringLiteral("error : empty action"));
        return;
    }
    logLine(QStringLiteral("[INFO] JSInterface :: joystick_control :: action ") + PageInput::log_text(action));
    PluginController *registry = m_view->get_plugin_controller();
    if (action == QLatin1String("check")) {
        JoystickPlugin *relay = registry->joystick_plugin;
        if (!relay)
            relay = new_joystick_plugin();
        if (relay->bridge())
            relay->bridge()->send_current_joystick_name_to_js(QStringLiteral("check"));
        return;
    }
    if (action == QLatin1String("load")) {
        registry->delete_joystick_plugin();
        JoystickPlugin *relay = new_joystick_plugin();
        const QString joystick_uri = JSONparser::read_text(m, QStringLiteral("joystick_uri"));
        const QString onvif_proto = JSONparser::read_text(m, QStringLiteral("onvif_proto"), QStringLiteral("http"));
        const QString onvif_ip = JSONparser::read_text(m, QStringLiteral("onvif_ip"));
        const QString onvif_port = JSONparser::read_number_text(m, QStringLiteral("onvif_port"), -1);
        const QString onvif_user = JSONparser::read_text(m, QStringLiteral("onvif_user"));
        const QString onvif_password = password_of(JSONparser::read_text(m, QStringLiteral("onvif_password")),
                                                   JSONparser::read_text(m, QStringLiteral("onvif_password64")));
        const double onvif_speed = ratio_of(m, QStringLiteral("onvif_ptz_speed_ratio"));
        const double onvif_zoom = ratio_of(m, QStringLiteral("onvif_ptz_zoomspeed_ratio"));
        const QString direct_proto = JSONparser::read_text(m, QStringLiteral("direct_ptz_proto"), QStringLiteral("http"));
        const QString direct_ip = JSONparser::read_text(m, QStringLiteral("direct_ptz_ip"));
        const QString direct_port = JSONparser::read_number_text(m, QStringLiteral("direct_ptz_port"), -1);
        const QString direct_user = JSONparser::read_text(m, QStringLiteral("direct_ptz_user"));
        const QString direct_password = password_of(JSONparser::read_text(m, QStringLiteral("direct_ptz_password")),
                                                    JSONparser::read_text(m, QStringLiteral("direct_ptz_password64")));
        const QString direct_driver = JSONparser::read_text(m, QStringLiteral("direct_ptz_driver")).toLower();
        const double direct_speed = ratio_of(m, QStringLiteral("direct_ptz_speed_ratio"));
        const double direct_zoom = ratio_of(m, QStringLiteral("direct_ptz_zoomspeed_ratio"));
        const double sensibility = JSONparser::read_real(m, QStringLiteral("joystick_sensibility"), 0);
        const double deadzone = JSONparser::read_real(m, QStringLiteral("joystick_deadzone"), -1);
        const QString channel = JSONparser::read_number_text(m, QStringLiteral("direct_ptz_channel"), -1);
        if (direct_driver.isEmpty() && joystick_uri.isEmpty()) {
            send_state(type, QStringLiteral("error : no event url"));
            return;
        }
        relay->set_event_url(joystick_uri);
        if (sensibility > 0) {
            logText("[INFO] JSInterface :: joystick_control :: set_sensibility");
            relay->set_sensibility(sensibility);
        }
        if (deadzone > 0) {
            logLine(QStringLiteral("[INFO] JSInterface :: joystick_control :: set deadzone ") + g6(deadzone));
            relay->set_deadzone(deadzone);
        }
        if (!onvif_ip.isEmpty())
            relay->set_native_ptz_params(QStringLiteral("onvif"), onvif_proto, onvif_ip, onvif_port, onvif_user,
                                         onvif_speed, onvif_zoom, onvif_password, channel);
        if (!direct_ip.isEmpty())
            relay->set_native_ptz_params(direct_driver, direct_proto, direct_ip, direct_port, direct_user,
                                         direct_speed, direct_zoom, direct_password, channel);
        relay->start();
        return;
    }
    if (action == QLatin1String("unload")) {
        registry->delete_joystick_plugin();
        send_state(type, QStringLiteral("joystick unload"));
        return;
    }
    if (action == QLatin1String("update")) {
        const double sensibility = JSONparser::read_real(m, QStringLiteral("joystick_sensibility"), 0);
        const double deadzone = JSONparser::read_real(m, QStringLiteral("joystick_deadzone"), -1);
        JoystickPlugin *relay = registry->joystick_plugin;
        if (sensibility > 0 && relay)
            relay->set_sensibility(sensibility);
        if (deadzone > 0 && relay) {
            logLine(QStringLiteral("[INFO] JSInterface :: joystick_control :: set deadzone ") + g6(deadzone));
            relay->set_deadzone(deadzone);
        }
        return;
    }
    logLine(QStringLiteral("[ERROR] JSInterface :: Unknown action ") + PageInput::log_text(action));
    send_state(type, QStringLiteral("error : unknown action"));
}

void JsInterface::external_keypad(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: external_keypad");
    const QString action = JSONparser::read_text(m, QStringLiteral("action"));
    if (action.isEmpty())
        return;
    logLine(QStringLiteral("[INFO] JSInterface :: external_keypad :: action ") + PageInput::log_text(action));
    PluginController *registry = m_view->get_plugin_controller();
    if (action == QLatin1String("load")) {
        JoystickPlugin *relay = registry->joystick_plugin;
        if (!relay)
            relay = new_joystick_plugin();
        relay->start();
        return;
    }
    if (action == QLatin1String("list")) {
        QJsonArray list;
        JoystickPlugin *relay = registry->joystick_plugin;
        WZJoystick *widget = relay ? relay->bridge() : nullptr;
        for (int i = 0; widget && i < widget->joystick_count(); ++i) {
            list.append(QJsonObject{{QStringLiteral("name"), widget->joystick_name(i)},
                                    {QStringLiteral("device_uuid"), widget->joystick_uuid(i)},
                                    {QStringLiteral("state"), QStringLiteral("loaded")}});
        }
        recv_mesg_from_cpp(QJsonObject{{QStringLiteral("external_keypad_list"), list},
                                       {QStringLiteral("action"), QStringLiteral("list")},
                                       {QStringLiteral("mesg_type"), QStringLiteral("external_keypad")}});
    }
}
