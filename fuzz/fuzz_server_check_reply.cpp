// Arbitrary bodies of a server check answer: what follows a NUL byte never
// counts, and an answer is empty exactly when it holds no key at all.
#include "servercheckreply.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {
bool same(const ServerCheckReply &a, const ServerCheckReply &b)
{
    return a.empty == b.empty && a.korvane_err == b.korvane_err && a.connection_type == b.connection_type
           && a.vpn_domain == b.vpn_domain && a.state == b.state && a.wzappprotection == b.wzappprotection;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const ServerCheckReply reply = ServerCheckReply::read(body);

    if (!same(reply, ServerCheckReply::read(body + QByteArray("\0{\"state\":\"installation\"}", 26))))
        __builtin_trap();
    if (reply.empty && (!reply.korvane_err.isEmpty() || !reply.connection_type.isEmpty()
                        || !reply.vpn_domain.isEmpty() || !reply.state.isEmpty() || reply.vpn()
                        || reply.app_protection()))
        __builtin_trap();
    if (!reply.vpn_domain.isEmpty() && !reply.vpn())
        __builtin_trap();
    return 0;
}
