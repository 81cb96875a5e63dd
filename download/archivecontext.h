#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

// What an archive request asked for, carried by its reply ("archive_ctx").
struct ArchiveContext
{
    bool is_dvd_format = false;
    bool split_volumes = false;
    int dvd_capacity = -1; // KiB of one volume, -1 when none
    QMap<QString, QString> download_binary_list; // package path or name -> URL
    QMap<QString, QString> download_binary_sha256; // same key -> expected SHA-256 (hex), when known
    QString archive_name; // target folder
    QString server_url;   // scheme://host:port

    // The capacity named in a DVD size text, -1 when none.
    static int capacity_of(const QString &dvd_size);
};

Q_DECLARE_METATYPE(ArchiveContext)
