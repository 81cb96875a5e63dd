/*
 * Lets a process-wide sink take over the manager's entry points, and prepares an encoded export
 * when the sink declines. The export object is filled in completely, then handed to whoever
 * listens to the signal, or deleted if nobody does.
 */
#include "downloadmanager.h"

#include "logger.h"
#include "wzdownload_encode_data.h"

#include <QMetaMethod>

namespace {
DownloadManager::EntrySink &entry_sink()
{
    static DownloadManager::EntrySink sink;
    return sink;
}
}

// Replaces the sink for every later call; an empty function turns the interception off.
void DownloadManager::set_entry_sink(EntrySink sink)
{
    entry_sink() = std::move(sink);
}

bool DownloadManager::to_entry_sink(const QString &entry_point, const QVariantList &arguments)
{
    // The first test keeps an empty std::function from being called, which would throw. True means
    // the sink took the call and the entry point must return at once.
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
    // This name reaches the sink only; the name announced below comes from the export object or
    // the archive.
    Q_UNUSED(export_file_name);
    logText("[INFO] DownloadManager :: download encode data");
    auto *thread = new WZDownload_encode_data(url_scheme, url_host, url_port, session_id, start_time,
                                              register_filepath, video_format, video_stream_id, cam_name, cam_id,
                                              pre_export, time_overlay, export_time);
    // An archive name, when given, replaces the register path as the name shown to the receiver.
    QString file_name = thread->get_register_filepath();
    if (!archive_file_name.isEmpty()) {
        thread->set_archive_file_name(archive_file_name);
        file_name = archive_file_name;
    }
    // A descriptor needs both its name and its content; with one of them empty none is set.
    if (!descriptor_file_name.isEmpty() && !descriptor_file_content64.isEmpty())
        thread->set_descriptor(descriptor_file_content64, descriptor_file_name);
    // The receiver takes over the object with the signal. Without a receiver nobody would own it,
    // so it is deleted here.
    if (isSignalConnected(QMetaMethod::fromSignal(&DownloadManager::encode_item_ready)))
        emit encode_item_ready(thread, file_name);
    else
        delete thread;
}
