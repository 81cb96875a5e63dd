#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// The body of one reply, read in pieces as it arrives and never beyond a cap.
// The network layer holds at most about one piece for the reply at a time
// (its read buffer), each piece is taken at once, and a reply that announces
// or brings more than the cap is aborted and refused, whether it is still
// coming or had already finished when it is read: what was read is dropped.
class BoundedRead : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 PieceBytes = 64 * 1024;

    // Watches reply as its child; made before anything reads the reply.
    BoundedRead(QNetworkReply *reply, qint64 cap);

    // The reader of a reply, or null.
    static BoundedRead *of(const QNetworkReply *reply);

    qint64 cap() const { return m_cap; }
    // Whether the reply was refused; what it still buffers is read first.
    bool tooLarge();
    // What the reply brought, what it still buffers read now; empty when too large.
    QByteArray body();

private:
    void readPieces();
    void refuse();

    QNetworkReply *m_reply;
    qint64 m_cap;
    QByteArray m_body;
    bool m_tooLarge = false;
};
