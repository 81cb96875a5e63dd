// Arbitrary text for the routing-table reader and the filter of routed networks.
#include "routeentry.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<RouteEntry> table = parse_route_table(text);
    for (const RouteEntry &r : table) {
        // This must come before the shift below, which is undefined for a prefix above 32.
        if (r.prefix < 0 || r.prefix > 32)
            __builtin_trap();
        // Prefix 0 is handled apart because shifting 32 bits by 32 is undefined. Prefix 24 gives
        // 0xFFFFFF00, so a network ending in .5 would trap.
        const quint32 mask = r.prefix == 0 ? 0u : 0xFFFFFFFFu << (32 - r.prefix);
        if ((r.network & ~mask) != 0)
            __builtin_trap();
    }
    const QList<RouteEntry> routed = routed_networks(table);
    for (qsizetype i = 0; i < routed.size(); ++i) {
        const RouteEntry &r = routed.at(i);
        if (r.prefix < 24 || r.prefix > 30 || (r.network >> 24) == 127 || (r.network >> 24) == 0
            || (r.network >> 24) > 223)
            __builtin_trap();
        if (i > 0) {
            const RouteEntry &p = routed.at(i - 1);
            if (p.network > r.network || (p.network == r.network && p.prefix >= r.prefix))
                __builtin_trap();
        }
    }
    return 0;
}
