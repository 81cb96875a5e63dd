#pragma once

#include "simrequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QVariantMap>

#include <functional>

// A whole answer of the simulated recorder.
struct SimResponse
{
    int status = 200;
    QByteArray reason;  // empty: the usual phrase of the status
    SimHeaders headers; // Content-Length and Connection are added when sent
    QByteArray body;
    QVariantMap notes;  // merged into the recorded request

    SimResponse &setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;

    static SimResponse json(const QJsonObject &object, int status = 200);
    static SimResponse text(const QByteArray &body, int status = 200,
                            const QByteArray &contentType = "text/plain; charset=utf-8");
    static SimResponse notFound();
    static SimResponse methodNotAllowed();
    static QByteArray reasonPhrase(int status);
};

using SimHandler = std::function<SimResponse(const SimRequest &)>;
