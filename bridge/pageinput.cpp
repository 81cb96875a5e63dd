/*
 * Turns values that come from a page into ones Qt can hold, or refuses them. Rectangles are built
 * on the integer conversion, and the refusal texts are derived from the verdict a StreamAddress
 * gives on itself. Nothing is kept between calls. A refused path gives an empty text, a refused
 * number or rectangle gives false with the output untouched, and a refused stream still gives its
 * address, next to the reason.
 */
#include "pageinput.h"

#include <QUrl>

#include <cmath>
#include <limits>

QString PageInput::server_url(const QString &base, const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))
        || path.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    const QUrl server(base);
    const QString joined = base + path;
    const QUrl url(joined, QUrl::StrictMode);
    if (!server.isValid() || !url.isValid() || server.host().isEmpty())
        return QString();
    if (url.scheme() != server.scheme() || url.host() != server.host()
        || url.port() != server.port() || !url.userInfo().isEmpty())
        return QString();
    return joined;
}

bool PageInput::to_int(double value, int *out)
{
    if (!std::isfinite(value))
        return false;
    // Truncation comes before the range test, so 2147483647.9 passes as 2147483647 and -0.5
    // becomes 0. Both int limits are exact as doubles, which makes the comparison exact.
    const double t = std::trunc(value);
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return false;
    *out = int(t);
    return true;
}

bool PageInput::page_rect(const QRect &origin, double left, double top, double width,
                          double height, const QSize &limit, QRect *out)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!std::isfinite(left) || !std::isfinite(top))
        return false;
    // The sum is truncated, not its parts: origin 10 with left -0.5 is 9.5 and gives x 9, where
    // truncating left first would give 10.
    if (!to_int(double(origin.left()) + left, &x) || !to_int(double(origin.top()) + top, &y)
        || !to_int(width, &w) || !to_int(height, &h))
        return false;
    // A negative size would make an empty window whose stream still runs.
    if (w < 0 || h < 0 || w > limit.width() || h > limit.height())
        return false;
    // QRect keeps the far edges as x + w - 1 and y + h - 1, adding x + w first:
    // both sums must fit in int.
    const auto fits = [](qint64 end) {
        // The lowest int is excluded because QRect still subtracts 1 from the sum. At the other
        // end, x 2147483647 with w 1 sums to 2147483648 and is refused.
        return end > std::numeric_limits<int>::min() && end <= std::numeric_limits<int>::max();
    };
    if (!fits(qint64(x) + w) || !fits(qint64(y) + h))
        return false;
    *out = QRect(x, y, w, h);
    return true;
}

StreamAddress PageInput::stream_address(const QString &proto, const QString &ip, int port, const QString &url,
                                        QString *refusal)
{
    const StreamAddress address(proto, ip, QString::number(port), url);
    switch (address.verdict()) {
    case StreamAddress::Verdict::Taken:
    case StreamAddress::Verdict::Empty: // the reader has nothing to reach and says so itself
        refusal->clear();
        break;
    case StreamAddress::Verdict::SchemeRefused:
        *refusal = QStringLiteral("scheme refused");
        break;
    case StreamAddress::Verdict::HostRefused:
        *refusal = QStringLiteral("ip refused");
        break;
    case StreamAddress::Verdict::PortRefused:
        *refusal = QStringLiteral("port refused");
        break;
    case StreamAddress::Verdict::RequestRefused:
        *refusal = QStringLiteral("url refused");
        break;
    }
    return address;
}

// Builds the whole address and drops it, so the answer cannot differ from what stream_address
// reports for the same keys.
QString PageInput::stream_refusal(const QString &proto, const QString &ip, int port, const QString &url)
{
    QString refusal;
    stream_address(proto, ip, port, url, &refusal);
    return refusal;
}

QString PageInput::log_text(const QString &text)
{
    return PageText::for_log(text);
}
