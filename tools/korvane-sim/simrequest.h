#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

using SimHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the simulated recorder received it.
struct SimRequest
{
    // What the access key of the User-Agent turned out to be.
    enum class AccessKey { Absent, Malformed, Valid, Invalid };

    quint64 id = 0;            // 1, 2, … in arrival order
    quint64 connectionId = 0;  // same value for requests on one kept-alive connection
    bool tls = false;          // arrived on the TLS listener
    quint16 localPort = 0;
    QByteArray method;
    QByteArray target;         // request target as sent
    QString path;              // percent-decoded, without the query
    QByteArray query;          // raw, without '?'
    QByteArray version;        // "HTTP/1.1"
    SimHeaders headers;
    QByteArray body;
    QDateTime received;

    AccessKey accessKey = AccessKey::Absent;
    QString accessKeyDomain;   // the domain that entered the key, when one did
    QString fault;             // name of the fault applied to the answer, empty when none
    QVariantMap notes;         // facts the route handler recorded (e.g. "api_key_valid")

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QMap<QString, QString> queryItems() const;
    // Fields of an application/x-www-form-urlencoded body (empty for other bodies).
    QMap<QString, QString> formItems() const;
    // A form field, else a query item of that name.
    QString value(const QString &name) const;
    bool keepAlive() const;

    // "a=1&b=x+y%21" -> {a: "1", b: "x y!"}; the last of repeated names wins.
    static QMap<QString, QString> decodeForm(const QByteArray &encoded);
};
Q_DECLARE_METATYPE(SimRequest)
