#include "filebytes.h"

#include <QFile>

bool file_holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}
