#include "hanwhareplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// An integral JSON number that fits 32 bits, else -1.
int integral(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return -1;
    return int(d);
}

HanwhaReplies::Entry entry(int number, const QString &name, int channel)
{
    return {QString::number(number), name.isEmpty() ? QStringLiteral("Preset%1").arg(number) : name,
            QStringLiteral("Channel=%1").arg(channel)};
}

} // namespace

QList<HanwhaReplies::Entry> HanwhaReplies::parsePresetListJson(const QString &reply, int channel, bool *notJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &error);
    const bool json = error.error == QJsonParseError::NoError && document.isObject();
    if (notJson)
        *notJson = !json;
    if (!json)
        return parsePresetListText(reply, channel);
    QList<Entry> list;
    const QJsonArray channels = document.object().value(QStringLiteral("PTZPresets")).toArray();
    for (const QJsonValue &channelValue : channels) {
        const QJsonObject channelObject = channelValue.toObject();
        const int ch = integral(channelObject.value(QStringLiteral("Channel")));
        if (channel >= 0 && ch != channel)
            continue;
        const QJsonArray presets = channelObject.value(QStringLiteral("Presets")).toArray();
        for (const QJsonValue &presetValue : presets) {
            const QJsonObject preset = presetValue.toObject();
            const int n = integral(preset.value(QStringLiteral("Preset")));
            if (n >= 0)
                list.append(entry(n, preset.value(QStringLiteral("Name")).toString(), ch));
        }
    }
    return list;
}

QList<HanwhaReplies::Entry> HanwhaReplies::parsePresetListText(const QString &reply, int channel)
{
    static const QRegularExpression line(QStringLiteral("Channel\\.(\\d+)\\.Preset\\.(\\d+)\\.Name=(.*)"));
    const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    QList<Entry> list;
    for (const QString &part : reply.split(breaks, Qt::SkipEmptyParts)) {
        const QString text = part.trimmed();
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        bool chOk = false;
        bool nOk = false;
        const int ch = match.captured(1).toInt(&chOk, 10);
        const int n = match.captured(2).toInt(&nOk, 10);
        if (!chOk || !nOk)
            continue;
        if (channel < 0 || ch == channel)
            list.append(entry(n, match.captured(3).trimmed(), ch));
    }
    return list;
}

std::optional<int> HanwhaReplies::verdict(const QString &reply, QString *fault)
{
    if (fault)
        fault->clear();
    const QString t = reply.trimmed();
    if (t.isEmpty()) {
        if (fault)
            *fault = QStringLiteral("Empty response");
        return -2;
    }
    if (t.startsWith(QLatin1String("OK"), Qt::CaseInsensitive))
        return 1;
    if (t.startsWith(QLatin1String("NG"), Qt::CaseInsensitive)) {
        if (fault)
            *fault = t.left(500);
        return -2;
    }
    return std::nullopt;
}
