#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

// Further request headers of a PTZ job: (name, value) pairs, sent in order.
using PtzHeaders = QList<QPair<QString, QString>>;

// One HTTP request of a PTZ driver, copied by value onto its job thread.
struct PtzJob
{
    int type = 0; // 0 GET, 1 PUT, 2 POST
    QString url;
    QByteArray data;
    QString username; // empty: no authentication
    QString password;
    QString command;     // the driver's label, returned with the result
    QString contentType; // empty: the method's default
    PtzHeaders headers;
};

// The outcome of one transfer. `httpStatus` is the answer's status code (0
// when no answer came).
struct PtzJobResult
{
    bool ok = false;
    QString response;
    QString error;
    int httpStatus = 0;
};

enum class PtzQueuePolicy { LatestWins = 0, Fifo = 1 };

Q_DECLARE_METATYPE(PtzHeaders)
