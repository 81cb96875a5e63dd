#include "hostport.h"

#include <QHostAddress>

namespace {

bool is_name(const QString &name)
{
    if (name.isEmpty() || name.size() > 253)
        return false;
    int label = 0;
    for (const QChar c : name) {
        if (c == QLatin1Char('.')) {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                             || u == '-' || u == '_';
        if (!allowed || ++label > 63)
            return false;
    }
    return label > 0;
}

} // namespace

bool HostPort::is_port(const QString &text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

bool HostPort::is_host(const QString &text)
{
    QString host = text;
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty() && (!rest.startsWith(QLatin1Char(':')) || !is_port(rest.mid(1))))
            return false;
        const QString literal = host.mid(1, close - 1);
        QHostAddress address;
        return !literal.contains(QLatin1Char('%')) && address.setAddress(literal)
               && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    const int colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (!is_port(host.mid(colon + 1)))
            return false;
        host.truncate(colon);
    }
    return is_name(host);
}
