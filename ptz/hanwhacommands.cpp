#include "hanwhacommands.h"

#include "httpaddress.h"

#include <algorithm>
#include <cmath>

namespace {

float finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

int tenThousandths(float coordinate, int size)
{
    const float v = coordinate * 10000.0f / float(size);
    if (!(v > 0.0f))
        return 0;
    if (v >= 10000.0f)
        return 10000;
    return int(v);
}

} // namespace

int HanwhaCommands::speedPercent(float v)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? 0 : (v > 0 ? 100 : -100);
    const float rounded = std::trunc(v + std::copysign(0.5f, v));
    return int(std::clamp(rounded, -100.0f, 100.0f));
}

bool HanwhaCommands::isStopVector(float x, float y, float z)
{
    const float limit = 1e-5f;
    return std::fabs(x) <= limit && std::fabs(y) <= limit && std::fabs(z) <= limit;
}

int HanwhaCommands::resolveChannel(int argument, const QString &channelText)
{
    if (argument >= 0)
        return argument;
    if (channelText.isEmpty())
        return -1;
    bool ok = false;
    const int c = channelText.toInt(&ok, 10);
    return ok ? c : 0;
}

HanwhaCommands::Params HanwhaCommands::items(const QString &msubmenu, const QString &action, const Params &params)
{
    Params all;
    const Params given = Params{{QStringLiteral("msubmenu"), msubmenu}, {QStringLiteral("action"), action}} + params;
    for (const auto &pair : given) {
        if (!pair.second.isEmpty())
            all << pair;
    }
    return all;
}

QString HanwhaCommands::query(const QString &msubmenu, const QString &action, const Params &params)
{
    const Params all = items(msubmenu, action, params);
    return all.isEmpty() ? QString() : QLatin1Char('?') + HttpAddress::query(all);
}

QString HanwhaCommands::request(const QString &address, const QString &msubmenu, const QString &action,
                                const Params &params)
{
    return HttpAddress::withQuery(address, items(msubmenu, action, params));
}

HanwhaCommands::Gesture HanwhaCommands::gesture(const QString &type, int imageWidth, int imageHeight, int channel,
                                                float x, float y, float z, int areaWidth, int areaHeight,
                                                const QString &panTiltSpeed, const QString &zoomSpeed)
{
    x = finite(x);
    y = finite(y);
    z = finite(z);
    Gesture g;
    g.known = true;
    g.command = type;
    auto has = [&type](const char *word) { return type.contains(QLatin1String(word), Qt::CaseInsensitive); };
    const QString stop = QStringLiteral("stop");
    const Params stopAll{{QStringLiteral("OperationType"), QStringLiteral("All")}};
    if (has("ContinuousMove")) {
        if (isStopVector(x, y, z)) {
            g.msubmenu = stop;
            g.params = stopAll;
        } else {
            if ((x != 0.0f || y != 0.0f) && !panTiltSpeed.isEmpty()) {
                const float factor = finite(panTiltSpeed.toFloat());
                x *= factor;
                y *= factor;
            }
            if (z != 0.0f && !zoomSpeed.isEmpty())
                z *= finite(zoomSpeed.toFloat());
            const int zoom = speedPercent(z);
            g.msubmenu = QStringLiteral("continuous");
            g.params = {{QStringLiteral("Pan"), QString::number(speedPercent(x))},
                        {QStringLiteral("Tilt"), QString::number(speedPercent(y))}};
            if (zoom != 0)
                g.params.append({QStringLiteral("Zoom"), QString::number(zoom)});
            g.params.append({QStringLiteral("NormalizedSpeed"), QStringLiteral("True")});
        }
    } else if (has("zoom") || (has("clic") && has("right"))) {
        g.msubmenu = QStringLiteral("relative");
        g.params = {{QStringLiteral("ZoomPulse"), has("zoomtelemax") ? QStringLiteral("9999") : QStringLiteral("-9999")}};
    } else if (has("clic") && imageWidth > 0 && imageHeight > 0) {
        const float w = float(imageWidth);
        const float h = float(imageHeight);
        const float m = std::min(w, h);
        g.msubmenu = QStringLiteral("continuous");
        g.params = {{QStringLiteral("Pan"), QString::number(speedPercent((x - w * 0.5f) * 100.0f / m))},
                    {QStringLiteral("Tilt"), QString::number(speedPercent(-(100.0f * (y - h * 0.5f) / m)))},
                    {QStringLiteral("NormalizedSpeed"), QStringLiteral("True")}};
        g.command = QStringLiteral("ContinuousMove");
        g.falseClic = true;
    } else if (has("area") && imageWidth > 0 && imageHeight > 0 && areaWidth > 0 && areaHeight > 0) {
        g.msubmenu = QStringLiteral("areazoom");
        g.params = {{QStringLiteral("X1"), QString::number(tenThousandths(x, imageWidth))},
                    {QStringLiteral("Y1"), QString::number(tenThousandths(y, imageHeight))},
                    {QStringLiteral("X2"), QString::number(tenThousandths(x + float(areaWidth), imageWidth))},
                    {QStringLiteral("Y2"), QString::number(tenThousandths(y + float(areaHeight), imageHeight))},
                    {QStringLiteral("Type"), QStringLiteral("ZoomIn")}};
    } else if (has("STOP")) {
        g.msubmenu = stop;
        g.params = stopAll;
    } else {
        return Gesture();
    }
    if (channel >= 0)
        g.params.append({QStringLiteral("Channel"), QString::number(channel)});
    return g;
}

int HanwhaCommands::presetChannel(const QString &channelText)
{
    if (channelText.isEmpty())
        return 1;
    bool ok = false;
    const int c = channelText.toInt(&ok, 10);
    return ok ? c : 0;
}

bool HanwhaCommands::isPresetNumber(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    t.toInt(&ok, 10);
    return !t.isEmpty() && ok;
}

HanwhaCommands::Preset HanwhaCommands::preset(const QString &action, const QString &token, int channel)
{
    Preset p;
    const QString id = token.trimmed();
    const QString c = channel >= 0 ? QString::number(channel) : QString();
    auto is = [&action](const char *name) { return action.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    p.msubmenu = QStringLiteral("preset");
    if (is("GotoPreset")) {
        if (id.isEmpty())
            p.error = QStringLiteral("[ERROR] HANWHA PTZ :: GotoPreset missing preset id");
        else if (!isPresetNumber(id))
            p.error = QStringLiteral("[ERROR] HANWHA PTZ :: GotoPreset supports preset ID only");
        p.command = QStringLiteral("Preset:GotoPreset");
        p.label = QStringLiteral("preset goto");
        p.action = QStringLiteral("control");
        p.params = {{QStringLiteral("Preset"), id}};
    } else if (is("ListPresets")) {
        p.command = QStringLiteral("Preset:ListPresets");
        p.label = QStringLiteral("preset list");
        p.config = true;
        p.action = QStringLiteral("view");
        p.params = {{QStringLiteral("Channel"), c}};
    } else if (is("SetPreset")) {
        if (!isPresetNumber(id))
            p.error = QStringLiteral("[ERROR] HANWHA PTZ :: SetPreset requires numeric preset id");
        p.command = QStringLiteral("Preset:SetPreset");
        p.label = QStringLiteral("preset add");
        p.config = true;
        p.action = QStringLiteral("add");
        p.params = {{QStringLiteral("Preset"), id},
                    {QStringLiteral("Name"), QStringLiteral("Preset%1").arg(id)},
                    {QStringLiteral("Channel"), c}};
    } else if (is("RemovePreset")) {
        if (id.isEmpty())
            p.error = QStringLiteral("[ERROR] HANWHA PTZ :: RemovePreset missing preset id");
        p.command = QStringLiteral("Preset:RemovePreset");
        p.label = QStringLiteral("preset remove");
        p.config = true;
        p.action = QStringLiteral("remove");
        p.params = {{QStringLiteral("Preset"), id}, {QStringLiteral("Channel"), c}};
    } else {
        p.error = QStringLiteral("[WARN] HANWHA PTZ :: unknown preset action :: ") + action;
    }
    return p;
}
