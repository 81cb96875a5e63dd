/*
 * Reads headers, URL-encoded fields and connection persistence out of a received request. Nothing
 * is cached: each lookup scans the header list or decodes the query or body again.
 */
#include "simrequest.h"

// Returns the first match. An absent header and an empty one both read as empty; hasHeader() tells
// them apart.
QByteArray SimRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool SimRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QMap<QString, QString> SimRequest::queryItems() const
{
    return decodeForm(query);
}

QMap<QString, QString> SimRequest::formItems() const
{
    const QByteArray type = header("Content-Type").trimmed().toLower();
    // A prefix test, so a trailing "; charset=utf-8" is still accepted.
    if (!type.startsWith("application/x-www-form-urlencoded"))
        return {};
    return decodeForm(body);
}

QString SimRequest::value(const QString &name) const
{
    const auto form = formItems();
    auto it = form.constFind(name);
    // A form field that is present but empty still hides the query item of that name.
    if (it != form.constEnd())
        return *it;
    return queryItems().value(name);
}

bool SimRequest::keepAlive() const
{
    const QByteArray connection = header("Connection").toLower();
    if (version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

QMap<QString, QString> SimRequest::decodeForm(const QByteArray &encoded)
{
    QMap<QString, QString> out;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // This precedes percent-decoding so that an encoded plus survives: "a%2Bb+c" becomes "a+b
        // c".
        name.replace('+', ' ');
        value.replace('+', ' ');
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return out;
}
