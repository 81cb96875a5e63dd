#include "streameduploadbody.h"

#include "sha256digest.h"

#include <QFile>
#include <QMetaObject>

#include <cstring>
#include <utility>

namespace {
constexpr int kDigestDigits = 64;
} // namespace

// Writes the body's bytes into the ring, slot after slot.
class StreamedUploadBody::Writer
{
public:
    explicit Writer(StreamedUploadBody &body) : m_body(body), m_slot(body.next_free_slot()) {}

    // Room in the slot being written, once a full one has gone to the
    // reader; 0 when the body was dropped.
    qint64 room()
    {
        if (m_slot && m_fill == SlotBytes) {
            m_slot = m_body.publish(m_fill, false) ? m_body.next_free_slot() : nullptr;
            m_fill = 0;
        }
        return m_slot ? SlotBytes - m_fill : 0;
    }
    char *end() const { return m_slot + m_fill; }
    void grow(qint64 n) { m_fill += n; }
    void finish()
    {
        if (m_slot)
            m_body.publish(m_fill, true);
    }

private:
    StreamedUploadBody &m_body;
    char *m_slot = nullptr;
    qint64 m_fill = 0;
};

qint64 StreamedUploadBody::Layout::payload_size() const
{
    qint64 n = 0;
    for (const Piece &piece : payload)
        n += piece.text.size() + piece.length;
    return n;
}

qint64 StreamedUploadBody::Layout::size() const
{
    return head.size() + payload_size() + tail_before_digest.size() + kDigestDigits + tail_after_digest.size();
}

StreamedUploadBody::StreamedUploadBody(const QString &file_path, const Layout &layout, QObject *parent)
    : QIODevice(parent), m_path(file_path), m_layout(layout), m_size(layout.size())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_producer = std::thread([this] { produce(); });
}

StreamedUploadBody::~StreamedUploadBody()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
    }
    m_space.notify_all();
    m_producer.join();
}

bool StreamedUploadBody::failed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

qint64 StreamedUploadBody::bytesAvailable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ready;
}

bool StreamedUploadBody::seek(qint64 pos)
{
    return pos == QIODevice::pos() && QIODevice::seek(pos);
}

bool StreamedUploadBody::atEnd() const
{
    return QIODevice::pos() >= m_size || failed();
}

void StreamedUploadBody::wake_reader()
{
    QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
}

char *StreamedUploadBody::next_free_slot()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_space.wait(lock, [this] { return m_cancel || m_full < Slots; });
    if (m_cancel)
        return nullptr;
    std::unique_ptr<char[]> &slot = m_slots[size_t(m_write_slot)];
    if (!slot)
        slot.reset(new char[size_t(SlotBytes)]);
    return slot.get();
}

bool StreamedUploadBody::publish(qint64 length, bool last)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_cancel)
            return false;
        m_lengths[size_t(m_write_slot)] = length;
        m_write_slot = (m_write_slot + 1) % Slots;
        ++m_full;
        m_ready += length;
        m_done = last;
        wake = std::exchange(m_reader_waits, false);
    }
    if (wake)
        wake_reader();
    return true;
}

StreamedUploadBody::Reader::Reader(const QString &file_path, const Layout &layout)
    : m_layout(layout), m_file(std::make_unique<QFile>(file_path)), m_digest(std::make_unique<Sha256Digest>())
{
    m_ok = m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_text = m_layout.head;
}

StreamedUploadBody::Reader::~Reader() = default;

bool StreamedUploadBody::Reader::next_step()
{
    if (m_tail)
        return false;
    if (m_piece + 1 < m_layout.payload.size()) {
        const Piece &piece = m_layout.payload.at(++m_piece);
        m_text = piece.text;
        m_text_taken = 0;
        m_data_left = piece.length;
        if (!m_ok || (m_data_left > 0 && !m_file->seek(piece.offset)))
            m_failed = true;
        return !m_failed;
    }
    const QByteArray hex = m_digest->hex();
    if (!m_ok || hex.size() != kDigestDigits) {
        m_failed = true;
        return false;
    }
    m_tail = true;
    m_text = m_layout.tail_before_digest + hex + m_layout.tail_after_digest;
    m_text_taken = 0;
    m_data_left = 0;
    return true;
}

qint64 StreamedUploadBody::Reader::read(char *out, qint64 max)
{
    qint64 given = 0;
    while (given < max && !m_failed) {
        if (m_text_taken < m_text.size()) {
            const qint64 n = qMin(max - given, m_text.size() - m_text_taken);
            std::memcpy(out + given, m_text.constData() + m_text_taken, size_t(n));
            // The head and the tail lie outside the payload.
            if (m_piece >= 0 && !m_tail)
                m_digest->add(out + given, n);
            m_text_taken += n;
            given += n;
        } else if (m_data_left > 0) {
            const qint64 n = m_file->read(out + given, qMin(max - given, m_data_left));
            if (n <= 0) {
                m_failed = true;
                break;
            }
            m_digest->add(out + given, n);
            m_data_left -= n;
            given += n;
        } else if (!next_step()) {
            break;
        }
    }
    return m_failed ? -1 : given;
}

void StreamedUploadBody::produce()
{
    Reader reader(m_path, m_layout);
    Writer out(*this);
    for (;;) {
        const qint64 room = out.room();
        if (room == 0)
            return;
        const qint64 n = reader.read(out.end(), room);
        if (n < 0) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                m_reader_waits = false;
            }
            wake_reader();
            return;
        }
        if (n == 0)
            break;
        out.grow(n);
    }
    out.finish();
}

qint64 StreamedUploadBody::readData(char *out, qint64 max)
{
    // The full slots are the reader's alone: the copy runs without the lock.
    int slot = 0;
    int full = 0;
    qint64 taken = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return -1;
        if (m_full == 0) {
            if (m_done)
                return -1;
            m_reader_waits = true;
            return 0;
        }
        slot = m_read_slot;
        full = m_full;
        taken = m_front_taken;
    }
    qint64 copied = 0;
    int emptied = 0;
    while (copied < max && emptied < full) {
        const qint64 length = m_lengths[size_t(slot)];
        const qint64 n = qMin(max - copied, length - taken);
        std::memcpy(out + copied, m_slots[size_t(slot)].get() + taken, size_t(n));
        copied += n;
        taken += n;
        if (taken < length)
            break;
        taken = 0;
        slot = (slot + 1) % Slots;
        ++emptied;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_read_slot = slot;
        m_front_taken = taken;
        m_full -= emptied;
        m_ready -= copied;
        if (copied == 0) {
            if (m_done && m_full == 0)
                return -1;
            m_reader_waits = true;
        }
    }
    if (emptied > 0)
        m_space.notify_one();
    return copied;
}
