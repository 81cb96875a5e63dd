#pragma once

#include <QByteArray>
#include <QString>

class QSslSocket;
class QTimer;

// One probe in flight; its socket and timer are children of the scan.
struct ScanProbe
{
    QSslSocket *socket = nullptr;
    QTimer *timer = nullptr;
    QString address;
    QByteArray buffer;
    bool found = false;
};
