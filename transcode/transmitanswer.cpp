#include "transmitanswer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject object_of(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

QJsonObject object_before_nul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return object_of(nul >= 0 ? bytes.left(nul) : bytes);
}

} // namespace

TransmitAnswer::Upload TransmitAnswer::upload(const QByteArray &bytes, const QString &address)
{
    const QJsonObject object = object_of(bytes);
    const bool data_import = address.contains(QLatin1String("wzdataimport"));
    Upload out;
    out.code = object.value(data_import ? QStringLiteral("wzreturncode") : QStringLiteral("WZRETURN_CODE")).toString();
    out.error_text = data_import ? object.value(QStringLiteral("wzerrcode")).toString() : out.code;
    return out;
}

TransmitAnswer::ApiCheck TransmitAnswer::api_check(const QByteArray &bytes)
{
    const QJsonObject object = object_before_nul(bytes);
    ApiCheck out;
    out.error = object.value(QStringLiteral("korvane_err")).toString();
    out.connection_type = object.value(QStringLiteral("connection_type")).toString();
    out.connection_flag =
        !out.connection_type.isEmpty() || !object.value(QStringLiteral("vpn_domain")).toString().isEmpty();
    return out;
}

QString TransmitAnswer::key_check(const QByteArray &bytes)
{
    return object_before_nul(bytes).value(QStringLiteral("WZRETURN_CODE")).toString();
}
