#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Small files for the transcode tab's tests.
namespace transcodefixture {

inline bool write(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// A seek line as recorders write it: time:stream:type:size:key:bytes.
inline QByteArray seek_line(const QString &timestamp, const QByteArray &bytes = "100",
                            const QByteArray &type = "frame/h264")
{
    return timestamp.toLatin1() + ":video1:" + type + ":160x120:1:" + bytes + "\n";
}

}
