#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class Sha256Digest;

// A request body streamed from a file: a head, a payload made of texts and
// ranges of the file, and a tail that carries the payload's SHA-256 between
// its two halves. A thread of the body's own reads the file and digests the
// payload as it goes, a few slots ahead of the network; the network's thread
// only copies out of the slots. The slots are a small ring allocated once per
// body, filled by large reads straight from the file. The size is known
// beforehand, so the digest must be the 64 hexadecimal digits. A file that
// reads short makes the body an error.
//
// The body is a random-access device of known size, read from its start to
// its end once: Qt then counts its upload progress against the whole body
// (a sequential device gets each piece reported as the whole), and a read
// that finds the ring empty is a wait, not the end. Seeking anywhere but
// where the reading stands fails, so a request cannot be sent again from a
// half-read body.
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

    // The body's bytes in order, read from the file and digested as they
    // are taken: straight into the caller's buffer.
    class Reader
    {
    public:
        Reader(const QString &file_path, const Layout &layout);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;
        // Up to `max` bytes: fewer only at the end, 0 once every byte was
        // read, -1 once the file read short or could not be opened.
        qint64 read(char *out, qint64 max);

    private:
        // The text (or tail) in hand is given out; false once none is left.
        bool next_step();

        const Layout &m_layout;
        std::unique_ptr<QFile> m_file;
        std::unique_ptr<Sha256Digest> m_digest;
        bool m_ok = false;
        int m_piece = -1;        // the payload piece in hand; -1: the head
        QByteArray m_text;       // the text being given out
        qint64 m_text_taken = 0;
        qint64 m_data_left = 0;  // bytes of the piece's file range still to read
        bool m_tail = false;     // the tail is in hand
        bool m_failed = false;
    };

    // Bytes of one slot of the ring, and the number of slots.
    static constexpr qint64 SlotBytes = 1024 * 1024;
    static constexpr int Slots = 4;

    StreamedUploadBody(const QString &file_path, const Layout &layout, QObject *parent = nullptr);
    ~StreamedUploadBody() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;
    // True once every byte was read, or the body failed.
    bool atEnd() const override;
    // The bytes ready in the ring.
    qint64 bytesAvailable() const override;
    // True once the file read short or could not be opened.
    bool failed() const;

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    class Writer;
    void produce();
    // Hands the slot being written to the reader; false when the body was
    // dropped meanwhile. The last one ends the body.
    bool publish(qint64 length, bool last);
    // The next slot to write, once the reader has emptied it; null when the
    // body was dropped meanwhile.
    char *next_free_slot();
    void wake_reader();

    const QString m_path;
    const Layout m_layout;
    const qint64 m_size;
    std::array<std::unique_ptr<char[]>, Slots> m_slots;
    std::array<qint64, Slots> m_lengths{};
    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    int m_read_slot = 0;      // the reader's slot
    int m_write_slot = 0;     // the producer's slot
    int m_full = 0;           // slots handed to the reader and not yet emptied
    qint64 m_front_taken = 0; // bytes of the reader's slot already read
    qint64 m_ready = 0;       // bytes handed over and not yet read
    bool m_done = false;
    bool m_failed = false;
    bool m_cancel = false;
    bool m_reader_waits = false;
    std::thread m_producer;
};
