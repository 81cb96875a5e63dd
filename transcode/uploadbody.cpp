/*
 * Serves a byte array as a read-only device and runs a given step at the first read; a false
 * answer makes that read and the later ones fail.
 */
#include "uploadbody.h"

#include <cstring>

UploadBody::UploadBody(const QByteArray &data, std::function<bool()> before_first_byte, QObject *parent)
    : QIODevice(parent), m_data(data), m_before_first_byte(std::move(before_first_byte))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 UploadBody::readData(char *out, qint64 max)
{
    if (m_before_first_byte) {
        const std::function<bool()> step = std::move(m_before_first_byte);
        // A moved-from std::function has an unspecified state, so it is this null that makes the
        // step run once, even if the step itself reads the body.
        m_before_first_byte = nullptr;
        m_refused = !step();
    }
    if (m_refused)
        return -1;
    const qint64 at = pos();
    const qint64 n = qBound<qint64>(0, m_data.size() - at, max);
    if (n > 0)
        std::memcpy(out, m_data.constData() + at, size_t(n));
    return n;
}
