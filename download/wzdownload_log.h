#pragma once

#include "downloadfilerecord.h"

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

class QJsonObject;

// The journal of the files of recording downloads still to fetch,
// ~/.Lumora/WZDOWNLOAD/.download_log.json, so that an interrupted download
// resumes at the next start. No instance: every operation reads the whole file,
// changes it and writes it back under one process-wide lock.
class WZDownload_log
{
public:
    static QString download_dir();
    static QString download_log_path();

    static void clear_download_log();
    static QList<DownloadFileRecord> get_downloading_files();
    static void clear_finished();
    static QStringList keys_with_state(const QJsonObject &journal, bool downloading);

private:
    // The caller holds the lock.
    static QJsonDocument read_download_log();
    static void write_download_log(const QJsonDocument &document);
};
