#pragma once

#include "pagetext.h"
#include "streamaddress.h"

#include <QRect>
#include <QSize>
#include <QString>

// Checks on values that come from a server page before the bridge uses them.
// Pure functions, no widgets.
class PageInput
{
public:
    // Longest page text written into one log line.
    static constexpr int log_cap = PageText::cap;

    // base (scheme://host:port) followed by path, when path begins with exactly
    // one "/" and the result stays on base's scheme, host and port; otherwise
    // the empty text ("@host", "//host", "x/y" and "/\host" are refused).
    static QString server_url(const QString &base, const QString &path);

    // A page number that becomes whole pixels or an id: finite and, once
    // truncated toward zero, inside the int range. false leaves out unchanged.
    static bool to_int(double value, int *out);

    // The overlay rectangle: origin's corner plus left and top (added as reals,
    // truncated), size width by height truncated. false when a value is refused:
    // a negative size, a size beyond limit (the virtual desktop), or a
    // rectangle whose edges do not fit in int.
    static bool page_rect(const QRect &origin, double left, double top, double width,
                          double height, const QSize &limit, QRect *out);

    // An overlay's stream address, built once from the page's keys, and in
    // refusal why it is refused ("scheme refused", "ip refused", "port refused",
    // "url refused"), or the empty text when it is taken: proto "http" or
    // "https", ip a host with an optional port of its own (then used as given),
    // port 1 to 65535 (used when ip has none), and url a path on that server.
    // Without proto and ip there is no address to check, and nothing is refused.
    static StreamAddress stream_address(const QString &proto, const QString &ip, int port, const QString &url,
                                        QString *refusal);
    // The refusal of stream_address alone.
    static QString stream_refusal(const QString &proto, const QString &ip, int port, const QString &url);

    // Page text made fit for a log line (PageText::for_log).
    static QString log_text(const QString &text);
};
