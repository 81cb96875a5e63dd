#include "streameduploadbody.h"

#include "sha256digest.h"

#include <QFile>
#include <QMetaObject>

#include <cstring>
#include <utility>

namespace {
constexpr qint64 kChunk = 256 * 1024;
// Bytes read ahead of the network at most.
constexpr qint64 kAhead = 4 * 1024 * 1024;
constexpr int kDigestDigits = 64;
} // namespace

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
    return m_queued - m_front_taken + QIODevice::bytesAvailable();
}

void StreamedUploadBody::wake_reader()
{
    QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
}

bool StreamedUploadBody::push(QByteArray chunk, bool last)
{
    if (chunk.isEmpty() && !last)
        return true;
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_space.wait(lock, [this] { return m_cancel || m_queued < kAhead; });
        if (m_cancel)
            return false;
        m_queued += chunk.size();
        if (!chunk.isEmpty())
            m_chunks.push_back(std::move(chunk));
        m_done = last;
        wake = std::exchange(m_reader_waits, false);
    }
    if (wake)
        wake_reader();
    return true;
}

void StreamedUploadBody::produce()
{
    QFile file(m_path);
    bool ok = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    Sha256Digest digest;
    QByteArray chunk = m_layout.head;
    chunk.reserve(kChunk + 4096);
    // False when the body was dropped meanwhile.
    const auto pass_on_when_full = [&] {
        if (chunk.size() < kChunk)
            return true;
        const bool kept = push(std::exchange(chunk, QByteArray()), false);
        chunk.reserve(kChunk + 4096);
        return kept;
    };
    for (const Piece &piece : m_layout.payload) {
        if (!ok)
            break;
        chunk += piece.text;
        digest.add(piece.text);
        qint64 left = piece.length;
        if (left > 0 && !file.seek(piece.offset))
            ok = false;
        while (ok && left > 0) {
            if (!pass_on_when_full())
                return;
            const qint64 want = qMin(left, kChunk - qint64(chunk.size()));
            const qsizetype at = chunk.size();
            chunk.resize(at + want);
            const qint64 n = file.read(chunk.data() + at, want);
            if (n <= 0) {
                ok = false;
                break;
            }
            chunk.resize(at + n);
            digest.add(chunk.constData() + at, n);
            left -= n;
        }
        if (ok && !pass_on_when_full())
            return;
    }
    const QByteArray hex = ok ? digest.hex() : QByteArray();
    if (!ok || hex.size() != kDigestDigits) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_reader_waits = false;
        }
        wake_reader();
        return;
    }
    chunk += m_layout.tail_before_digest + hex + m_layout.tail_after_digest;
    push(std::move(chunk), true);
}

qint64 StreamedUploadBody::readData(char *out, qint64 max)
{
    qint64 copied = 0;
    bool freed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failed)
            return -1;
        while (copied < max && !m_chunks.empty()) {
            const QByteArray &front = m_chunks.front();
            const qint64 n = qMin(max - copied, qint64(front.size()) - m_front_taken);
            std::memcpy(out + copied, front.constData() + m_front_taken, size_t(n));
            copied += n;
            m_front_taken += n;
            if (m_front_taken == front.size()) {
                m_queued -= front.size();
                m_front_taken = 0;
                m_chunks.pop_front();
                freed = true;
            }
        }
        if (copied == 0) {
            if (m_done)
                return -1;
            m_reader_waits = true;
        }
    }
    if (freed)
        m_space.notify_one();
    return copied;
}
