/*
 * Normalises a view's settings as they come in and decides which addresses may get its session id.
 * The stream address is never edited in place: changing a part builds a new address from the
 * others. The log lines of setup_stream start with the plugin id, so set_plugin_id has to run
 * before it for them to carry the view's name. The session helpers compare with the address stored
 * at the time of the call, so their answer changes with it.
 */
#include "viewconfig.h"

#include "logger.h"
#include "pagetext.h"

#include <QUrl>

void ViewConfig::set_plugin_id(const QString &id)
{
    // Cleaned once here, so the log lines can use the id without passing it through for_log again.
    plugin_id = PageText::for_log(id);
}

void ViewConfig::set_text_size(const QString &name)
{
    // The point size is left alone: "large" followed by "auto" still holds 20.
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

void ViewConfig::set_video_id(const QString &text)
{
    if (text.isEmpty())
        return;
    bool ok = false;
    // A number too large for an int fails as well, so "3000000000" gives 0 just as "12a" does.
    const int id = text.toInt(&ok, 10);
    video_id = ok ? id : 0;
}

void ViewConfig::set_video_quality(int flags)
{
    if (flags >= 0)
        video_quality = flags;
}

void ViewConfig::setup_stream(const StreamAddress &address, const QString &second_port)
{
    stream_address = address;
    videoport2 = second_port;
    const QString head = QStringLiteral("[INFO] Plugin ") + plugin_id;
    logLine(head + QStringLiteral(" :: setup parameters :: proto :: ") + PageText::for_log(address.scheme()));
    logLine(head + QStringLiteral(" :: setup parameters :: ip :: ") + PageText::for_log(address.host_text()));
    logLine(head + QStringLiteral(" :: setup parameters :: port :: ") + PageText::for_log(address.port_text()));
    logLine(head + QStringLiteral(" :: setup parameters :: videoport2 :: ") + PageText::for_log(videoport2));
    logLine(head + QStringLiteral(" :: setup parameters :: request :: ") + PageText::for_log(address.request()));
}

void ViewConfig::set_proto(const QString &scheme)
{
    // The reference points at the address being replaced. The new value is built in full before it
    // is assigned, so the old parts are still readable here.
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(scheme, a.host_text(), a.port_text(), a.request());
}

void ViewConfig::set_ip(const QString &host)
{
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(a.scheme(), host, a.port_text(), a.request());
}

void ViewConfig::set_port(const QString &port_text)
{
    const StreamAddress &a = stream_address;
    stream_address = StreamAddress(a.scheme(), a.host_text(), port_text, a.request());
}

void ViewConfig::set_request(const QString &request)
{
    stream_address = stream_address.with_request(request);
}

void ViewConfig::set_proxy(const QString &host, const QString &port_text, bool use)
{
    use_proxy = use;
    proxy_port = port_text;
    proxy_host = host;
}

QString format_bit_rate(double bytes_per_second)
{
    // Bytes become bits, then units step by 1024: 200000 bytes are 1600000 bits, and divided by
    // 1048576 that shows as "1.53 Mb".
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
    // With three digits the 'g' format would turn 1010 into "1.01e+03"; a fourth digit keeps it as
    // "1010".
    const int digits = (value > 1000 && value < 1024) ? 4 : 3;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'g', digits), unit);
}

QString ViewConfig::session_for(const QString &address) const
{
    return on_view_server(address) ? session_id : QString();
}

bool ViewConfig::on_view_server(const QString &address) const
{
    return stream_address.same_server(QUrl(address));
}
