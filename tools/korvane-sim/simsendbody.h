#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class SimResponder;

// Writes a body after its head, as the query asks: "rate" bytes per second
// (as fast as the socket takes without it), "stall" bytes then silence with
// the connection kept open, "close" bytes then the connection closed.
void simSendBody(SimResponder *responder, const QByteArray &content, const QMap<QString, QString> &query);
