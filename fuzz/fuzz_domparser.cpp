// Arbitrary camera replies through every query of the SOAP reply reader: no
// crash, no leak, and the node record stays the one the reader holds.
#include "domparser.h"
#include "onvif_preset_token.h"
#include "onvif_ptz.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    DomParser parser;
    parser.getCapabilities(reply);
    parser.getServices(reply);
    const QString time = parser.getSystemDateAndTime(reply);
    if (!time.isEmpty() && !time.endsWith(QLatin1Char('Z')))
        __builtin_trap();
    Onvif_ptz *record = parser.getProfiles(reply);
    if (record != parser.ptzRecord())
        __builtin_trap();
    if (parser.getNodes(reply) != record || parser.getPresets(reply) != record || parser.getStatus(reply) != record)
        __builtin_trap();
    // A second preset pass adds nothing: every token is already listed.
    const int presets = record->presets().size();
    parser.getPresets(reply);
    if (record->presets().size() != presets)
        __builtin_trap();
    for (const Onvif_preset_token *p : record->presets()) {
        if (p->token().isEmpty() || p->name().contains(QLatin1String("preset"), Qt::CaseInsensitive))
            __builtin_trap();
    }
    parser.faultReason(reply);
    parser.elementText(reply, QStringLiteral("tt:Name"));
    return 0;
}
