#include "axisreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

QStringList lines(const QString &response)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return response.split(breaks, Qt::SkipEmptyParts);
}

} // namespace

bool AxisReplies::parseOpticsReply(const QString &response, QJsonObject *data, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("Invalid JSON"));
    const QJsonObject object = document.object();
    const QJsonValue errorValue = object.value(QStringLiteral("error"));
    if (errorValue.isObject()) {
        const QString message = errorValue.toObject().value(QStringLiteral("message")).toString();
        return fail(message.isEmpty() ? QStringLiteral("Axis JSON error") : message);
    }
    if (!errorValue.isUndefined() && !errorValue.isNull())
        return fail(QStringLiteral("Axis JSON error"));
    const QJsonValue dataValue = object.value(QStringLiteral("data"));
    if (!dataValue.isObject())
        return fail(QStringLiteral("No data field"));
    if (data)
        *data = dataValue.toObject();
    return true;
}

bool AxisReplies::firstOpticsValue(const QJsonObject &data, const QString &key, double *value)
{
    const QJsonArray optics = data.value(QStringLiteral("optics")).toArray();
    if (optics.isEmpty() || !optics.first().isObject())
        return false;
    const QJsonObject first = optics.first().toObject();
    if (!first.contains(key))
        return false;
    *value = first.value(key).toDouble(0.0);
    return true;
}

bool AxisReplies::replyErrorText(const QString &response, QString *error)
{
    const QString trimmed = response.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QString &part : lines(trimmed)) {
        const QString line = part.trimmed();
        if (line.startsWith(QLatin1String("Error"), Qt::CaseInsensitive)
            || line.compare(QLatin1String("NG"), Qt::CaseInsensitive) == 0
            || line.startsWith(QLatin1String("NG:"), Qt::CaseInsensitive)) {
            if (error)
                *error = trimmed;
            return true;
        }
    }
    return false;
}

QList<QPair<QString, QString>> AxisReplies::parsePresetList(const QString &response)
{
    static const QRegularExpression entry(QStringLiteral("^presetposno(\\d+)=(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, QString>> presets;
    for (const QString &part : lines(response)) {
        const QRegularExpressionMatch match = entry.match(part.trimmed());
        if (match.hasMatch())
            presets.append({match.captured(1).trimmed(), match.captured(2).trimmed()});
    }
    return presets;
}

bool AxisReplies::isHtmlPage(const QString &response)
{
    const QString trimmed = response.trimmed();
    return trimmed.startsWith(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive)
           || trimmed.startsWith(QLatin1String("<html"), Qt::CaseInsensitive);
}

bool AxisReplies::isAuthorisationPage(const QString &response)
{
    static const char *const marks[] = {"401 Unauthorized", "<h1>Unauthorized</h1>", "wrong credentials",
                                        "credentials required", "not authorized"};
    for (const char *mark : marks) {
        if (response.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
