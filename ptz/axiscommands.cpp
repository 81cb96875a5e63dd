#include "axiscommands.h"

#include "httpaddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

float finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

QString number(float v)
{
    return QString::number(static_cast<int>(v));
}

} // namespace

float AxisCommands::scaledSpeed(float value, float factor)
{
    const float v = value * factor;
    if (v > 100.0f)
        return 100.0f;
    if (!(v > -100.0f))
        return -100.0f;
    return v;
}

QString AxisCommands::movementQuery(const QString &type, int imageWidth, int imageHeight, int camera, float x,
                                    float y, float z, const QString &panTiltSpeed, const QString &zoomSpeed)
{
    x = finite(x);
    y = finite(y);
    z = finite(z);
    const QString c = QString::number(std::max(camera, 1));
    const HttpAddress::Items picture{{QStringLiteral("imagewidth"), QString::number(imageWidth)},
                                     {QStringLiteral("imageheight"), QString::number(imageHeight)},
                                     {QStringLiteral("camera"), c}};
    const auto list = [](std::initializer_list<float> values) {
        QStringList out;
        for (const float v : values)
            out << number(v);
        return out.join(QLatin1Char(','));
    };
    HttpAddress::Items items;
    if (type.contains(QLatin1String("ContinuousMove"))) {
        if ((x != 0.0f || y != 0.0f) && !panTiltSpeed.isEmpty()) {
            const float factor = finite(panTiltSpeed.toFloat());
            x = scaledSpeed(x, factor);
            y = scaledSpeed(y, factor);
        }
        if (z != 0.0f && !zoomSpeed.isEmpty())
            z = scaledSpeed(z, finite(zoomSpeed.toFloat()));
        items = {{QStringLiteral("continuouspantiltmove"), list({x, y})},
                 {QStringLiteral("continuouszoommove"), number(z)},
                 {QStringLiteral("camera"), c}};
    } else if (type.contains(QLatin1String("zoom"))
               || (type.contains(QLatin1String("clic")) && type.contains(QLatin1String("right")))) {
        const bool tele = type.contains(QLatin1String("zoomtelemax"));
        items = HttpAddress::Items{{QStringLiteral("zoom"), tele ? QStringLiteral("9999") : QStringLiteral("0")}}
                + picture;
    } else if (type.contains(QLatin1String("clic")) && imageWidth > 0 && imageHeight > 0) {
        items = HttpAddress::Items{{QStringLiteral("center"), list({x, y})}} + picture;
    } else if (type.contains(QLatin1String("area"))) {
        items = HttpAddress::Items{{QStringLiteral("areazoom"), list({x, y, z})}} + picture;
    } else {
        return QString();
    }
    // The camera reads a point, a speed pair or an area as one value of
    // comma-separated numbers: the commas go unencoded.
    return HttpAddress::query(items, QByteArrayLiteral(","));
}

double AxisCommands::clampMagnification(double m, double maxMagnification)
{
    m = std::max(m, 1.0);
    if (maxMagnification > 1.0)
        m = std::min(m, maxMagnification);
    return m;
}

std::optional<double> AxisCommands::zoomMagnification(float z, const QString &zoomSpeed, double base,
                                                      double maxMagnification)
{
    z = finite(z);
    if (z == 0.0f)
        return std::nullopt;
    if (!zoomSpeed.isEmpty()) {
        z = std::clamp(z * finite(zoomSpeed.toFloat()), -100.0f, 100.0f);
        if (z == 0.0f)
            return std::nullopt;
    }
    const double step = maxMagnification > 1.0 ? std::max(0.05, (maxMagnification - 1.0) * 0.02) : 0.2;
    return clampMagnification(double(z) / 100.0 * step + base, maxMagnification);
}

QByteArray AxisCommands::opticsRequestBody(const QString &method, const QJsonObject &params)
{
    QJsonObject body;
    body.insert(QStringLiteral("apiVersion"), QStringLiteral("1.2"));
    body.insert(QStringLiteral("context"), QStringLiteral("korvane"));
    body.insert(QStringLiteral("method"), method);
    if (!params.isEmpty())
        body.insert(QStringLiteral("params"), params);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QJsonObject AxisCommands::magnificationParams(double m)
{
    QJsonObject optic;
    optic.insert(QStringLiteral("opticsId"), QStringLiteral("0"));
    optic.insert(QStringLiteral("magnification"), m);
    QJsonObject params;
    params.insert(QStringLiteral("optics"), QJsonArray{optic});
    return params;
}

QList<QPair<QString, QString>> AxisCommands::opticsHeaders()
{
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("User-Agent"), QStringLiteral("Korvane")}};
}

int AxisCommands::presetChannel(const QString &channel)
{
    bool ok = false;
    const int c = channel.toInt(&ok, 10);
    return ok && c > 0 ? c : 1;
}

bool AxisCommands::isPresetNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok, 10);
    return ok;
}

AxisCommands::PresetRequest AxisCommands::presetRequest(const QString &action, const QString &token, int camera)
{
    struct Row
    {
        const char *action;
        const char *missing;
        bool config;
        const char *verb;
    };
    static const Row rows[] = {
        {"GotoPreset", "AXIS: missing preset token or name", false, "goto"},
        {"SetPreset", "AXIS: missing preset name or number", true, "set"},
        {"RemovePreset", "AXIS: missing preset token or name", true, "remove"},
    };
    PresetRequest request;
    const QString a = action.trimmed();
    const QString t = token.trimmed();
    const HttpAddress::Item cam{QStringLiteral("camera"), QString::number(camera)};
    if (a.compare(QLatin1String("ListPresets"), Qt::CaseInsensitive) == 0) {
        request.command = QStringLiteral("ListPresets");
        request.query = HttpAddress::query({{QStringLiteral("query"), QStringLiteral("presetposcam")}, cam});
        return request;
    }
    for (const Row &row : rows) {
        if (a.compare(QLatin1String(row.action), Qt::CaseInsensitive) != 0)
            continue;
        request.command = QLatin1String(row.action);
        if (t.isEmpty()) {
            request.refused = true;
            request.refusal = QLatin1String(row.missing);
            return request;
        }
        request.config = row.config;
        const QString verb = QLatin1String(row.verb);
        // A name is encoded whole, commas too: it is one value to the camera.
        const QString field = verb + (isPresetNumber(t) ? QStringLiteral("serverpresetno")
                                                        : QStringLiteral("serverpresetname"));
        request.query = HttpAddress::query({{field, t}, cam});
        return request;
    }
    request.refused = true;
    request.command = QStringLiteral("Preset");
    request.refusal = QStringLiteral("AXIS: unsupported preset action: %1").arg(action);
    return request;
}
