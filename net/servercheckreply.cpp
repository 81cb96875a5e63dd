#include "servercheckreply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

ServerCheckReply ServerCheckReply::read(const QByteArray &body)
{
    QByteArray bytes = body;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QJsonObject object = QJsonDocument::fromJson(QString::fromUtf8(bytes).toUtf8()).object();

    ServerCheckReply reply;
    reply.empty = object.isEmpty();
    reply.korvane_err = textOf(object, "korvane_err");
    reply.connection_type = textOf(object, "connection_type");
    reply.vpn_domain = textOf(object, "vpn_domain");
    reply.state = textOf(object, "state");
    reply.wzappprotection = textOf(object, "wzappprotection");
    return reply;
}

bool ServerCheckReply::vpn() const
{
    return !connection_type.isEmpty() || !vpn_domain.isEmpty() || state.contains(QLatin1String("installation"));
}
