#pragma once

#include "archivecontext.h"
#include "downloadfilerecord.h"

#include <QJsonObject>
#include <QList>

// The files of an archive reply laid out on disk: day, time and volume folders
// under the target folder, one record per file to fetch.
class ArchiveLayout
{
public:
    struct Plan
    {
        bool multi = false;    // one archive item, else one single-file item per record
        qint64 total_kib = 0;  // total size of the recordings
        QList<DownloadFileRecord> records;
        QList<bool> packages;  // per record: an operating-software package
    };

    // Creates the folders; updates the context's split_volumes.
    static Plan plan(const QJsonObject &reply, ArchiveContext &context);

    // server_url + uri when uri is a path with one leading "/" that stays on
    // server_url's scheme, host and port; empty otherwise.
    static QString file_url(const QString &server_url, const QString &uri);
    // The target path cleaned, when it lies below the folder, links resolved;
    // empty otherwise.
    static QString inside(const QString &folder, const QString &path);
    // The date and time folders a recording name gives ("yyyy-MM-dd", "HHmm00");
    // no time without a date.
    static void date_time_of(const QString &file_name, QString *date, QString *time);
};
