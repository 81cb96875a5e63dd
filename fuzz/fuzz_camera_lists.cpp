// Arbitrary "/ctrl/cameras" and "/ctrl/zones" answers: one record per element
// of the list, and identifiers are decimal texts.
#include "bandeaucamera.h"
#include "bandeauzone.h"
#include "jsonparser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
// The flag from toLongLong decides, in base 10: "12" and "-1" pass, while an empty text, "1.5" or
// a number beyond 64 bits fails.
bool isNumberText(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    JSONparser parser;
    const QJsonObject answer = parser.parse_json_object(text);

    const QList<BandeauCamera> cameras = parser.parse_cameras(answer);
    // Counting against the raw array catches a parser that skips elements it can't use: three
    // elements, one of them malformed, must still give three cameras.
    if (cameras.size() != JSONparser::read_array(answer, QStringLiteral("cameras")).size())
        __builtin_trap();
    for (const BandeauCamera &camera : cameras) {
        if (!isNumberText(camera.camera_id) || !isNumberText(camera.camera_zone_id))
            __builtin_trap();
        for (const BandeauVideoProfile &profile : camera.camera_videoprofiles) {
            // The frame rate is kept as text too and must be a whole number, so "25" passes but
            // "12.5" or an empty text traps.
            if (!isNumberText(profile.video_stream_fps))
                __builtin_trap();
        }
    }

    const QList<BandeauZone> zones = parser.parse_zones(answer);
    if (zones.size() != JSONparser::read_array(answer, QStringLiteral("zones")).size())
        __builtin_trap();
    for (const BandeauZone &zone : zones) {
        if (!isNumberText(zone.zone_id))
            __builtin_trap();
    }
    return 0;
}
