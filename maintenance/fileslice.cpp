#include "fileslice.h"

#include <QFile>

FileSlice::FileSlice(QFile *file, const QString &name, qint64 length, QObject *parent)
    : QIODevice(parent), m_file(file), m_name(name), m_length(length)
{
    m_file->setParent(this);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

QString FileSlice::fileName() const
{
    return m_name;
}

bool FileSlice::seek(qint64 position)
{
    return position >= 0 && position <= m_length && QIODevice::seek(position);
}

qint64 FileSlice::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_length - pos();
    if (left <= 0 || maxSize <= 0)
        return left < 0 ? -1 : 0;
    if (m_file->pos() != pos() && !m_file->seek(pos()))
        return -1;
    const qint64 got = m_file->read(data, qMin(maxSize, left));
    return got > 0 ? got : -1;
}
