#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// A request body streamed from a file: a head, a payload made of texts and
// ranges of the file, and a tail that carries the payload's SHA-256 between
// its two halves. A thread of the body's own reads the file and digests the
// payload as it goes, a few chunks ahead of the network; the network's thread
// only takes the chunks. The size is known beforehand, so the digest must be
// the 64 hexadecimal digits. A file that reads short makes the body an error.
class StreamedUploadBody : public QIODevice
{
    Q_OBJECT
public:
    // A text, then `length` bytes of the file from `offset`.
    struct Piece
    {
        QByteArray text;
        qint64 offset = 0;
        qint64 length = 0;
    };
    struct Layout
    {
        QByteArray head;
        QList<Piece> payload;
        QByteArray tail_before_digest;
        QByteArray tail_after_digest;
        qint64 payload_size() const;
        qint64 size() const;
    };

    StreamedUploadBody(const QString &file_path, const Layout &layout, QObject *parent = nullptr);
    ~StreamedUploadBody() override;

    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; }
    qint64 bytesAvailable() const override;
    // True once the file read short or could not be opened.
    bool failed() const;

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void produce();
    // False when the body was dropped meanwhile. The last chunk ends the body.
    bool push(QByteArray chunk, bool last);
    void wake_reader();

    const QString m_path;
    const Layout m_layout;
    const qint64 m_size;
    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::deque<QByteArray> m_chunks;
    qint64 m_front_taken = 0;
    qint64 m_queued = 0;
    bool m_done = false;
    bool m_failed = false;
    bool m_cancel = false;
    bool m_reader_waits = false;
    std::thread m_producer;
};
