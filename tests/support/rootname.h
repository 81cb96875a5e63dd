#pragma once

#include <QCryptographicHash>
#include <QString>

// A recordings root's name ("korvane_" and four groups of four hex digits)
// of its own for each tag, so that the folders of a test never meet.
inline QString root_name(const QString &tag)
{
    const QString hex = QString::fromLatin1(QCryptographicHash::hash(tag.toUtf8(), QCryptographicHash::Sha256).toHex());
    return QStringLiteral("korvane_") + hex.mid(0, 4) + QLatin1Char('-') + hex.mid(4, 4) + QLatin1Char('-')
           + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4);
}
