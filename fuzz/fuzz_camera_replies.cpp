// Arbitrary answers of Axis and Hanwha cameras: the optics JSON, the text
// error lines, the preset lists in every form, and the reply verdict.
#include "axisreplies.h"
#include "hanwhareplies.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Empty text is refused first, since the loop alone would let it through. A sign or a space fails,
// but isDigit also takes decimal digits of other scripts, not just 0 to 9.
bool digits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QJsonObject object;
    QString error;
    // A refused reply is fine as long as it comes with a message; only a silent failure traps. The
    // object goes on to the next call either way.
    if (!AxisReplies::parseOpticsReply(reply, &object, &error) && error.isEmpty())
        __builtin_trap();
    double value = 0;
    AxisReplies::firstOpticsValue(object, QStringLiteral("magnification"), &value);

    QString text;
    if (AxisReplies::replyErrorText(reply, &text) && text != reply.trimmed())
        __builtin_trap();
    for (const auto &preset : AxisReplies::parsePresetList(reply)) {
        if (!digits(preset.first) || preset.second != preset.second.trimmed())
            __builtin_trap();
    }
    // Both results are dropped: these calls only have to return on any text.
    AxisReplies::isHtmlPage(reply);
    AxisReplies::isAuthorisationPage(reply);

    // Every entry of one channel is among the entries of all channels.
    const auto all = HanwhaReplies::parsePresetListJson(reply, -1);
    for (const auto &entry : HanwhaReplies::parsePresetListJson(reply, 1)) {
        if (entry.extra != QLatin1String("Channel=1") || entry.name.isEmpty())
            __builtin_trap();
        bool found = false;
        // All three fields must match, so the list of all channels has to label the entry
        // "Channel=1" as well.
        for (const auto &other : all)
            found = found || (other.token == entry.token && other.name == entry.name && other.extra == entry.extra);
        if (!found)
            __builtin_trap();
    }
    QString fault;
    const std::optional<int> verdict = HanwhaReplies::verdict(reply, &fault);
    // No verdict is accepted too, and testing for it first keeps the dereference valid.
    if (verdict && *verdict != 1 && *verdict != -2)
        __builtin_trap();
    // Checked whatever the verdict: 500 UTF-16 units pass, 501 trap.
    if (fault.size() > 500)
        __builtin_trap();
    return 0;
}
