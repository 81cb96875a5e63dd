#include "pagesession.h"

#include "hostport.h"
#include "safeurl.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

QString text_of(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

PageSession PageSession::read(const QJsonObject &session, const QUrl &page_url)
{
    PageSession s;
    s.session_id = text_of(session, "sessionid");
    s.session_auto_key = text_of(session, "session_auto_key");
    s.server_hostname = text_of(session, "server_hostname");
    s.user_login = text_of(session, "user_login");

    // Every user joins the address, ":" and the port into the server's address:
    // the address is the page's host as a URL writes it (an IPv6 one between
    // brackets), never with the page's port.
    const QString address = text_of(session, "server_address");
    if (!address.isEmpty() && address == page_url.host())
        s.server_address = page_url.adjusted(QUrl::RemovePort | QUrl::RemoveUserInfo).authority();
    else
        s.server_address = page_url.adjusted(QUrl::RemovePort).authority();

    s.server_proto = page_url.scheme();

    const QString port = text_of(session, "server_port");
    s.port_given = session.contains(QLatin1String("server_port"));
    const bool wrong_default = (s.server_proto == QLatin1String("https") && port == QLatin1String("80"))
                               || (s.server_proto == QLatin1String("http") && port == QLatin1String("443"));
    if (HostPort::is_port(port) && !wrong_default)
        s.server_port = port;
    else if (page_url.port() != -1)
        s.server_port = QString::number(page_url.port());
    else if (s.server_proto == QLatin1String("https"))
        s.server_port = QStringLiteral("443");
    else if (s.server_proto == QLatin1String("http"))
        s.server_port = QStringLiteral("80");
    else
        s.server_port = QStringLiteral("-1");
    return s;
}

QString PageSession::base_address() const
{
    return SafeUrl::serverRoot(server_proto, server_address, server_port);
}

QString PageSession::server_scope() const
{
    return base_address() + QLatin1Char('-') + user_login;
}

QJsonObject PageSession::global_object(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool PageSession::page_auto_reload(const QJsonObject &control)
{
    const QJsonValue v = control.value(QLatin1String("wzpageautoreload"));
    return v.isBool() ? v.toBool() : true;
}

void PageSession::read_user_json(const QJsonObject &data, QString *login, QString *password)
{
    *login = data.value(QStringLiteral("user_login")).toString();
    *password = data.value(QStringLiteral("user_pass64")).toString();
}
