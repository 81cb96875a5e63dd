#pragma once

#include "downloadfilerecord.h"

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

class QJsonObject;
struct QJsonParseError;

// The journal of the files of recording downloads still to fetch,
// ~/.Lumora/WZDOWNLOAD/.download_log.json, so that an interrupted download
// resumes at the next start. No instance: every operation reads the whole file,
// changes it and writes it back under one process-wide lock, and under a lock
// file beside the journal against other processes of the program.
class WZDownload_log
{
public:
    static QString download_dir();
    static QString download_log_path();

    static void clear_download_log();
    static QList<DownloadFileRecord> get_downloading_files();
    static QStringList get_downloading_keys();
    static QStringList get_finished_keys();
    static QStringList keys_with_state(const QJsonObject &journal, bool downloading);
    // The reading of the journal's bytes: false (and an empty journal) when
    // they hold no JSON object.
    static bool parse_journal(const QByteArray &bytes, QJsonObject *journal, QJsonParseError *error);
    // One record to resume per entry still downloading, in key order.
    static QList<DownloadFileRecord> downloading_records(const QJsonObject &journal);
    static void add_file(const QString &file_name, const QString &file_size, const QString &file_url,
                         const QString &key);
    static void add_files(const QList<DownloadFileRecord> &records);
    static void delete_files(const QList<DownloadFileRecord> &records);
    static void set_video_downloading(const QString &key, bool downloading);
    static void clear_finished();

private:
    // The caller holds the lock.
    static QJsonDocument read_download_log();
    static void write_download_log(const QJsonDocument &document);
};
