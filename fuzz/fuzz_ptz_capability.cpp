// Arbitrary "ptzcapability" arrays: a word sets its flag whatever else the
// array holds, and nothing clears a flag.
#include "ptzcapability.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonArray words = QJsonDocument::fromJson(text).array();

    PtzCapability capability;
    capability.set_from_json(words);
    if (!capability.valid)
        __builtin_trap();

    // The same words after "home" and "zoomstop": those two are set, the others as before.
    PtzCapability more;
    more.set_from_json(QJsonArray{QStringLiteral("home"), QStringLiteral("zoomstop")});
    more.set_from_json(words);
    if (!more.home || !more.zoomstop || more.left != capability.left || more.pluginzoom != capability.pluginzoom
        || more.lowerright != capability.lowerright || more.zoomtelemax != capability.zoomtelemax)
        __builtin_trap();
    return 0;
}
