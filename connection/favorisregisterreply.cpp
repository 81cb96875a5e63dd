/*
 * Reads the server's two answers into plain structs: object_of() turns a body into a JSON object,
 * and the two readers pick their named values from it.
 */
#include "favorisregisterreply.h"

#include "jsonparser.h"

#include <QJsonDocument>

QJsonObject FavorisRegisterReply::object_of(const QByteArray &body)
{
    QByteArray text = body;
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    // The round trip through QString replaces broken UTF-8 sequences with U+FFFD; fromJson() would
    // otherwise reject the whole body over one bad byte.
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(text).toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

FavorisRegisterReply::SystemVersion FavorisRegisterReply::system_version(const QByteArray &body)
{
    const QJsonObject object = object_of(body);
    JSONparser parser(nullptr);
    // Values fill SystemVersion by position, so their order must match the struct's fields.
    return {parser.get_value_string(object, QStringLiteral("systemversion")),
            parser.get_value_string(object, QStringLiteral("systemos")),
            parser.get_value_string(object, QStringLiteral("wzvpndomainname")),
            parser.get_value_string(object, QStringLiteral("www-index"))};
}

FavorisRegisterReply::UserKey FavorisRegisterReply::user_key(const QByteArray &body)
{
    const QJsonObject object = object_of(body);
    JSONparser parser(nullptr);
    return {parser.get_value_string(object, QStringLiteral("userkey")),
            parser.get_value_string(object, QStringLiteral("userlogin"))};
}
