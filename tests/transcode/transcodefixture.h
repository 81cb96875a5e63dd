#pragma once

#include "encrypt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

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

// The deployer's server list (name, address, port), in the working directory the harness gives.
inline void write_servers(const QList<QStringList> &servers)
{
    QJsonArray list;
    for (const QStringList &server : servers)
        list.append(QJsonObject{{"name", server.at(0)}, {"address", server.at(1)}, {"port", server.at(2)}});
    const QJsonObject root{{"wzserverlist", list}, {"wzconfiguration", QJsonArray()}};
    QDir().mkpath(QStringLiteral("external"));
    QCOMPARE(Encrypt().encryptToFile(QJsonDocument(root).toJson(QJsonDocument::Compact), "external/wzconfiguration.bin"),
             1);
}

}
