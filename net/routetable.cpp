#include "routeentry.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {
const char kProcRoute[] = "/proc/net/route";
QString g_route_table_path;

quint32 reverseBytes(quint32 v)
{
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8)
           | ((v & 0xFF000000u) >> 24);
}

// Number of leading one bits, or -1 when the mask is not exactly those.
int contiguousPrefix(quint32 mask)
{
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix)))
        ++prefix;
    const quint32 expected = prefix == 0 ? 0u : (0xFFFFFFFFu << (32 - prefix));
    return mask == expected ? prefix : -1;
}
} // namespace

void set_route_table_path(const QString &path)
{
    g_route_table_path = path;
}

QString route_table_path()
{
    return g_route_table_path.isEmpty() ? QString::fromLatin1(kProcRoute) : g_route_table_path;
}

QList<RouteEntry> parse_route_table(const QByteArray &text)
{
    QList<RouteEntry> routes;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) { // line 0 is the column header
        const QString line = QString::fromLatin1(lines.at(n)).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() < 8)
            continue;
        bool okDest = false, okFlags = false, okMask = false;
        const quint32 dest = fields.at(1).toUInt(&okDest, 16);
        const quint32 flags = fields.at(3).toUInt(&okFlags, 16);
        const quint32 mask = fields.at(7).toUInt(&okMask, 16);
        if (!okDest || !okFlags || !okMask || !(flags & 0x1u))
            continue;
        const quint32 hostMask = reverseBytes(mask);
        const int prefix = contiguousPrefix(hostMask);
        if (prefix < 0)
            continue;
        routes.append({reverseBytes(dest) & hostMask, prefix, fields.at(0)});
    }
    return routes;
}

QList<RouteEntry> read_route_table()
{
    QFile file(route_table_path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Read until the end (proc files report no size); a table stops at 1 MiB.
    constexpr qint64 kLimit = 1024 * 1024;
    QByteArray text;
    while (text.size() < kLimit) {
        const QByteArray chunk = file.read(kLimit - text.size());
        if (chunk.isEmpty())
            break;
        text += chunk;
    }
    return parse_route_table(text);
}

QList<RouteEntry> routed_networks(const QList<RouteEntry> &table)
{
    QList<RouteEntry> kept;
    for (const RouteEntry &r : table) {
        if (r.prefix < 24 || r.prefix > 30)
            continue;
        const quint32 firstOctet = r.network >> 24;
        if (firstOctet < 1 || firstOctet > 223 || firstOctet == 127)
            continue;
        if ((r.network & 0xFFFF0000u) == 0xA9FE0000u) // 169.254.0.0/16
            continue;
        const bool seen = std::any_of(kept.cbegin(), kept.cend(), [&r](const RouteEntry &k) {
            return k.network == r.network && k.prefix == r.prefix;
        });
        if (!seen)
            kept.append(r);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RouteEntry &a, const RouteEntry &b) {
        return a.network != b.network ? a.network < b.network : a.prefix < b.prefix;
    });
    return kept;
}

QList<RouteEntry> routed_networks()
{
    return routed_networks(read_route_table());
}
