// Arbitrary camera answers to GetMoveOptions and GetVideoSources: a focus range
// the driver can keep as float, distinct non-empty source tokens.
#include "onvifreplies.h"

#include <QSet>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const OnvifReplies::FocusRange range = OnvifReplies::focusMoveRange(reply);
    for (const std::optional<double> &v : {range.min, range.max}) {
        if (v && (!std::isfinite(*v) || std::fabs(*v) > double(std::numeric_limits<float>::max())))
            __builtin_trap();
        if (v)
            (void)float(*v);
    }
    QString error;
    const QStringList tokens = OnvifReplies::videoSourceTokens(reply, &error);
    QSet<QString> seen;
    for (const QString &t : tokens) {
        if (t.isEmpty() || t != t.trimmed() || seen.contains(t))
            __builtin_trap();
        seen.insert(t);
    }
    return 0;
}
