#include "packagelistreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

PackageListReply PackageListReply::read(const QByteArray &body)
{
    PackageListReply reply;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return reply;
    for (const QJsonValue &value : document.array()) {
        if (value.isString()) {
            reply.plain.append(value.toString());
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            Entry entry;
            entry.url_text = object.value(QLatin1String("url")).toString();
            entry.url = QUrl(entry.url_text, QUrl::TolerantMode);
            entry.name = object.value(QLatin1String("name")).toString();
            entry.arch = object.value(QLatin1String("arch")).toString();
            entry.sha256 = object.value(QLatin1String("sha256")).toString();
            entry.os = object.value(QLatin1String("os")).toString();
            reply.entries.append(entry);
        }
    }
    return reply;
}
