#include "downloadmanager.h"

#include "logger.h"

namespace {
DownloadManager::EntrySink &entry_sink()
{
    static DownloadManager::EntrySink sink;
    return sink;
}
}

void DownloadManager::set_entry_sink(EntrySink sink)
{
    entry_sink() = std::move(sink);
}

bool DownloadManager::to_entry_sink(const QString &entry_point, const QVariantList &arguments)
{
    return entry_sink() && entry_sink()(entry_point, arguments);
}

void DownloadManager::download_encode_data(QString url_scheme, QString url_host, QString url_port,
                                           QString session_id, QString start_time, QString register_filepath,
                                           QString video_format, QString video_stream_id, QString cam_name,
                                           int cam_id, int pre_export, int time_overlay, int export_time,
                                           QString export_file_name, QString archive_file_name,
                                           QString descriptor_file_name, QString descriptor_file_content64)
{
    if (to_entry_sink(QStringLiteral("download_encode_data"),
                      {url_scheme, url_host, url_port, session_id, start_time, register_filepath, video_format,
                       video_stream_id, cam_name, cam_id, pre_export, time_overlay, export_time,
                       export_file_name, archive_file_name, descriptor_file_name, descriptor_file_content64}))
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: download_encode_data :: ") + url_scheme
            + QStringLiteral("://") + url_host + QLatin1Char(':') + url_port + QStringLiteral(" :: ") + video_format);
    // The export item that encodes the range comes with the time-range export.
}
