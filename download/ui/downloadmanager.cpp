#include "downloadmanager.h"

#include "recordingdownloads.h"

#include <QMessageBox>
#include <QNetworkReply>
#include <QSettings>

namespace {
DownloadManager::ErrorPresenter &error_presenter()
{
    static DownloadManager::ErrorPresenter presenter;
    return presenter;
}
}

void DownloadManager::set_error_presenter(ErrorPresenter presenter)
{
    error_presenter() = std::move(presenter);
}

QNetworkAccessManager *DownloadManager::network() const
{
    return m_recordings->network();
}

void DownloadManager::renew_network()
{
    m_recordings->renew_network();
}

void DownloadManager::show_archive_error(const QString &informative)
{
    if (error_presenter()) {
        error_presenter()(informative);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Erreur"), QStringLiteral("Erreur"));
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    box.exec();
}

void DownloadManager::download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format,
                                       QString dvd_size, bool is_download_binary)
{
    download_archive(server_url, url, archive_name, is_dvd_format, dvd_size, is_download_binary, {});
}

void DownloadManager::download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format,
                                       QString dvd_size, bool is_download_binary,
                                       QHash<QString, QString> download_binary_list)
{
    download_archive(server_url, url, archive_name, is_dvd_format, dvd_size, is_download_binary, download_binary_list,
                     {});
}

void DownloadManager::download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format,
                                       QString dvd_size, bool is_download_binary,
                                       QHash<QString, QString> download_binary_list,
                                       QHash<QString, QString> download_binary_sha256)
{
    m_recordings->download_archive(server_url, url, archive_name, is_dvd_format, dvd_size, is_download_binary,
                                   download_binary_list, download_binary_sha256);
}

void DownloadManager::json_archive_finished()
{
    m_recordings->archive_reply_finished(qobject_cast<QNetworkReply *>(sender()));
}

void DownloadManager::download_wzdata(QString server_url, QString url, QString directory, QString file_name)
{
    m_recordings->download_wzdata(server_url, url, directory, file_name);
}

void DownloadManager::download_encode_data(QString url_scheme, QString url_host, QString url_port,
                                           QString session_id, QString start_time, QString register_filepath,
                                           QString video_format, QString video_stream_id, QString cam_name,
                                           int cam_id, int pre_export, int time_overlay, int export_time,
                                           QString export_file_name, QString archive_file_name,
                                           QString descriptor_file_name, QString descriptor_file_content64)
{
    m_recordings->download_encode_data(url_scheme, url_host, url_port, session_id, start_time, register_filepath,
                                       video_format, video_stream_id, cam_name, cam_id, pre_export, time_overlay,
                                       export_time, export_file_name, archive_file_name, descriptor_file_name,
                                       descriptor_file_content64);
}

// The manager shows the recording downloads' errors; their rows go to
// whoever listens to RecordingDownloads.
void DownloadManager::connect_recordings()
{
    connect(m_recordings, &RecordingDownloads::archive_reply_failed, this, &DownloadManager::show_archive_error);
}

void clear_download_manager_settings()
{
    QSettings settings(QStringLiteral("downloadmanager"), QStringLiteral("downloadmanager"));
    settings.remove(QStringLiteral("downloadmanager"));
}
