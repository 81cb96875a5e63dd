/*
 * Implements the operations of the parameter block that do more than store one value. Changes to a
 * single part of the stream's address build a whole new StreamAddress from the old one, while
 * setup_parameters() and setup_stream() replace it at once and log the result. The PTZ functions
 * create, replace and adjust the driver held in ptz_driver, and keep native_ptz in step when they
 * replace it. Text from outside passes through PageText::for_log() before it reaches a log line.
 * The remaining functions handle text size, the ending state, the view's size and the display of
 * bit rates.
 */
#include "displayinterface.h"

#include "nativeptzinterface.h"
#include "ptzdriverfactory.h"

#include "logger.h"
#include "pagetext.h"

#include <QTimer>

DisplayInterface::DisplayInterface() = default;

DisplayInterface::~DisplayInterface() = default;

void DisplayInterface::set_plugin_id(const QString &v)
{
    // Filtered once when stored, so the log lines below can insert plugin_id as it is.
    plugin_id = PageText::for_log(v);
}

// Names are matched exactly, in lower case. "auto" keeps the last point size, and an unknown name
// ends the automatic mode but also keeps that size.
void DisplayInterface::set_text_size(const QString &name)
{
    if (name == QLatin1String("auto")) {
        text_size_auto = true;
        return;
    }
    text_size_auto = false;
    if (name == QLatin1String("tiny"))
        text_point_size = 8;
    else if (name == QLatin1String("small"))
        text_point_size = 12;
    else if (name == QLatin1String("normal"))
        text_point_size = 16;
    else if (name == QLatin1String("large"))
        text_point_size = 20;
}

int DisplayInterface::get_ptz_channel() const
{
    bool ok = false;
    const int channel = ptz_channel.toInt(&ok, 10);
    // Empty or non-numeric text gives 0, so a caller cannot tell it from a channel set to "0".
    return ok ? channel : 0;
}

// The pan and tilt speed is only stored; the driver is told the zoom speed alone.
void DisplayInterface::set_ptz_speed(double pantilt, double zoom)
{
    ptz_pantilt_speed = pantilt;
    ptz_zoom_speed = zoom;
    // Only drivers that send the zoom speed on its own do anything with it.
    if (ptz_driver)
        ptz_driver->set_zoom_speed(zoom);
}

void DisplayInterface::set_proxy(const QString &host, const QString &port_text, bool use)
{
    use_proxy = use;
    proxy_port = port_text;
    proxy_host = host;
}

// Stops a running timer whatever the value, so a pending end cannot fire after the state was set
// here. The timer may be null.
void DisplayInterface::update_ending(bool value)
{
    if (ending_timer && ending_timer->isActive())
        ending_timer->stop();
    if (ending != value)
        ending = value;
}

void DisplayInterface::set_proto(const QString &v)
{
    // A reference to the very object being replaced: the new address is complete before the
    // assignment, so the old parts can still be read.
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(v, a.host_text(), a.port_text(), a.request());
}

void DisplayInterface::set_ip(const QString &v)
{
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(a.scheme(), v, a.port_text(), a.request());
}

void DisplayInterface::set_port(const QString &v)
{
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(a.scheme(), a.host_text(), v, a.request());
}

void DisplayInterface::setup_stream(const StreamAddress &address, const QString &second_port)
{
    // Stored first, since the log lines read the parts back through the getters and so show what
    // the address really holds.
    stream_address = address;
    videoport2 = second_port;
    const QString head = QStringLiteral("[INFO] Plugin ") + plugin_id;
    logLine(head + QStringLiteral(" :: setup parameters :: proto :: ") + PageText::for_log(get_proto()));
    logLine(head + QStringLiteral(" :: setup parameters :: ip :: ") + PageText::for_log(get_ip()));
    logLine(head + QStringLiteral(" :: setup parameters :: port :: ") + PageText::for_log(get_port()));
    logLine(head + QStringLiteral(" :: setup parameters :: videoport2 :: ") + PageText::for_log(videoport2));
    logLine(head + QStringLiteral(" :: setup parameters :: request :: ") + PageText::for_log(get_request()));
}

void DisplayInterface::setup_parameters(const QString &scheme, const QString &host,
                                        const QString &port_text, const QString &second_port,
                                        const QString &request_text)
{
    setup_stream(StreamAddress(scheme, host, port_text, request_text), second_port);
}

void DisplayInterface::setup_resize(int width, int height)
{
    const QString head = QStringLiteral("[INFO] Plugin ") + plugin_id;
    logLine(head + QStringLiteral(" ::setup_resize + ") + QString::number(width) + QLatin1Char('x')
            + QString::number(height));
    // The overlay takes the codec size known at this moment, which is -1 x -1 until one is set. A
    // codec size set later does not reach these fields by itself.
    overlay_source_width = codec_width;
    overlay_source_height = codec_height;
    logLine(head + QStringLiteral(" ::setup_resize done + ") + QString::number(view_scale_x, 'g', 6)
            + QLatin1Char('x') + QString::number(view_scale_y, 'g', 6));
    view_width = width;
    view_height = height;
}

// Converts bytes to bits and divides by 1024 per unit: 100 gives "800 b", 1000 gives "7.81 kb" and
// 250000 gives "1.91 Mb".
QString format_bit_rate(double bytes_per_second)
{
    double value = bytes_per_second * 8;
    QString unit;
    if (value < 1024) {
        unit = QStringLiteral("b");
    } else if (value < 1048576) {
        value /= 1024;
        unit = QStringLiteral("kb");
    } else {
        value /= 1048576;
        unit = QStringLiteral("Mb");
    }
    // With three digits the 'g' format would write 1010 as 1.01e+03; the fourth keeps it as 1010.
    const int digits = (value > 1000 && value < 1024) ? 4 : 3;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', digits), unit);
}

void DisplayInterface::set_native_ptz(const QString &type, const QString &scheme, const QString &host,
                                      const QString &port_text, const QString &user, double pantilt_speed,
                                      double zoom_speed, const QString &password, const QString &channel)
{
    // The user and password are deliberately absent from this line; keep them out when extending
    // it.
    logLine(QStringLiteral("[INFO] Plugin ") + plugin_id + QStringLiteral(" :: set Native PTZ { ")
            + PageText::for_log(type)
            + QStringLiteral(" } ") + PageText::for_log(host) + QLatin1Char(':') + PageText::for_log(port_text));
    // Stored before the early returns, so a later call still changes the channel although the
    // driver stays the same.
    ptz_channel = channel;
    if (ptz_driver)
        return;
    // The type is compared in lower case, so "ONVIF" is accepted. An unknown type builds nothing
    // and leaves native_ptz alone.
    const QString kind = type.toLower();
    if (kind != QLatin1String("axis") && kind != QLatin1String("hik") && kind != QLatin1String("hanwha")
        && kind != QLatin1String("onvif"))
        return;
    native_ptz = true;
    ptz_driver = make_ptz_driver(kind, scheme, host, port_text, user, password, QString::number(pantilt_speed, 'g', 6),
                                 QString::number(zoom_speed, 'g', 6), channel);
}

void DisplayInterface::set_ptz_driver(NativePTZInterface *driver)
{
    // Handing in the current driver again must do nothing, or the delete below would destroy the
    // object about to be kept.
    if (ptz_driver == driver)
        return;
    delete ptz_driver;
    ptz_driver = driver;
    native_ptz = driver != nullptr;
}
