// Arbitrary page messages through the checks every handler makes before a page
// value becomes pixels, an id, an address or log text: each number of the
// message and of its "video_plugins" entries, each text as a page path, the
// overlay's stream address and its rectangle.
#include "pageinput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

QRect g_origin;

void check_rect(const QJsonObject &o)
{
    const auto real = [&o](const char *key) { return o.value(QLatin1String(key)).toDouble(-1); };
    QRect out(1, 2, 3, 4);
    const QRect before = out;
    if (PageInput::page_rect(g_origin, real("left"), real("top"), real("width"), real("height"),
                             QSize(7680, 4320), &out)) {
        if (out.width() > 7680 || out.height() > 4320)
            __builtin_trap();
    } else if (out != before) {
        __builtin_trap();
    }
}

void check_values(const QJsonObject &o, const QString &base)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isDouble()) {
            int n = 0;
            PageInput::to_int(v.toDouble(), &n);
        } else if (v.isString()) {
            const QString text = v.toString();
            const QString url = PageInput::server_url(base, text);
            if (!url.isEmpty() && !url.startsWith(base + QLatin1Char('/')))
                __builtin_trap();
            if (PageInput::log_text(text).size() > PageInput::log_cap + 6)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first 8 bytes, when present, give the page origin.
    int origin[2] = {60, 120};
    if (size >= sizeof origin) {
        std::memcpy(origin, data, sizeof origin);
        data += sizeof origin;
        size -= sizeof origin;
    }
    g_origin = QRect(QPoint(origin[0], origin[1]), QPoint(origin[0], origin[1]));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject message = QJsonDocument::fromJson(bytes).object();

    const QString proto = message.value(QLatin1String("proto")).toString();
    const QString ip = message.value(QLatin1String("ip")).toString();
    const int port = message.value(QLatin1String("videoport")).toInt(-1);
    const QString url = message.value(QLatin1String("url")).toString();
    QString refusal;
    const StreamAddress address = PageInput::stream_address(proto, ip, port, url, &refusal);
    // Taken: an http(s) address, or none at all.
    if (refusal.isEmpty() && proto != QLatin1String("http") && proto != QLatin1String("https")
        && !(proto.isEmpty() && ip.isEmpty()))
        __builtin_trap();
    // What libcurl is given reads back as the same server, and the path stays a path on it.
    if (address.is_taken()) {
        const QUrl sent(QString::fromLatin1(address.encoded()), QUrl::StrictMode);
        if (!sent.isValid() || !address.same_server(sent) || !sent.userInfo().isEmpty()
            || !address.request().startsWith(QLatin1Char('/')))
            __builtin_trap();
    }

    check_values(message, QStringLiteral("https://10.0.0.5:8443"));
    check_rect(message);
    for (const QJsonValue &entry : message.value(QLatin1String("video_plugins")).toArray()) {
        check_values(entry.toObject(), QStringLiteral("http://127.0.0.1:80"));
        check_rect(entry.toObject());
    }
    // Raw bytes as a page text too.
    const QString text = QString::fromUtf8(bytes);
    PageInput::server_url(QStringLiteral("https://10.0.0.5:8443"), text);
    if (PageInput::log_text(text).size() > PageInput::log_cap + 6)
        __builtin_trap();
    return 0;
}
