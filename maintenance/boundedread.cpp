/*
 * Collects a reply's body under a byte cap: arriving data and the accessors both go through
 * readPieces(), and refuse() ends the transfer for good once the cap is passed.
 */
#include "boundedread.h"

#include <QNetworkReply>

BoundedRead::BoundedRead(QNetworkReply *reply, qint64 cap) : QObject(reply), m_reply(reply), m_cap(cap)
{
    reply->setReadBufferSize(PieceBytes);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedRead::readPieces);
    // An unknown length is reported as -1 and passes here; readPieces() then finds the excess.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
        if (total > m_cap)
            refuse();
    });
}

BoundedRead *BoundedRead::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<BoundedRead *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool BoundedRead::tooLarge()
{
    readPieces();
    return m_tooLarge;
}

QByteArray BoundedRead::body()
{
    readPieces();
    return m_tooLarge ? QByteArray() : m_body;
}

void BoundedRead::readPieces()
{
    while (!m_tooLarge && m_reply->isOpen() && m_reply->bytesAvailable() > 0) {
        // One byte past the cap is enough to know.
        const qint64 room = m_cap + 1 - m_body.size();
        // With a cap of 100, 98 bytes held and 50 waiting, room is 3: the body reaches 101 and is
        // refused without taking the rest.
        const QByteArray piece = m_reply->read(qMin(qMin(m_reply->bytesAvailable(), PieceBytes), room));
        if (piece.isEmpty())
            return;
        m_body += piece;
        if (m_body.size() > m_cap)
            refuse();
    }
}

void BoundedRead::refuse()
{
    if (m_tooLarge)
        return;
    m_tooLarge = true;
    m_body = QByteArray();
    // Its finished handlers may run inside this call: the verdict is set first.
    m_reply->abort();
}
