#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One part of a multipart/form-data body as a client sent it.
struct SimFormPart
{
    QByteArray disposition;  // Content-Disposition as sent
    QByteArray contentType;  // empty when the part has none
    QString name;
    QByteArray body;
};

// The parts of a multipart/form-data body with their headers (none without a boundary).
QList<SimFormPart> simFormParts(const QByteArray &contentType, const QByteArray &body);
