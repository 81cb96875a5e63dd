#pragma once

#include <QObject>
#include <QPointer>

class QNetworkReply;
class QTimer;

// The transfer time-out of one request of a NetworkAccessManager, kept by the
// manager in place of Qt's own so that it can be held: the reply is aborted
// once the time passes without a byte sent or received, except while held.
// The manager holds its replies' time-outs while a certificate question of
// its own is open, and resuming gives the whole time again. A child of the
// reply, so it goes with it.
class TransferTimeout : public QObject
{
    Q_OBJECT
public:
    TransferTimeout(QNetworkReply *reply, int ms);

    void hold();
    void resume();

private:
    void progress();
    void expire();

    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer = nullptr;
    bool m_held = false;
};
