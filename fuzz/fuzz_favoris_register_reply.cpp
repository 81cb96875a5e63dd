// Arbitrary answers to the favourite registration (system version, user key):
// nothing after a NUL byte counts, and a body that is no JSON object gives
// empty values.
#include "favorisregisterreply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const FavorisRegisterReply::SystemVersion version = FavorisRegisterReply::system_version(body);
    const FavorisRegisterReply::UserKey key = FavorisRegisterReply::user_key(body);
    const bool object = !FavorisRegisterReply::object_of(body).isEmpty();
    if (!object && (!version.version.isEmpty() || !version.os.isEmpty() || !version.vpn_domain.isEmpty()
                    || !version.index.isEmpty() || !key.key.isEmpty() || !key.login.isEmpty()))
        __builtin_trap();
    if (FavorisRegisterReply::object_of(body + QByteArray(1, '\0') + "{\"userkey\":\"x\"}")
        != FavorisRegisterReply::object_of(body.left(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'))))
        __builtin_trap();
    return 0;
}
