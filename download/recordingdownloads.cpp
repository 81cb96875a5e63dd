#include "recordingdownloads.h"

#include "archivecontext.h"
#include "archivelayout.h"
#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "wzdownload_encode_data.h"
#include "wzdownload_log.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
RecordingDownloads::NetworkFactory &network_factory()
{
    static RecordingDownloads::NetworkFactory factory;
    return factory;
}
RecordingDownloads::EntrySink &entry_sink()
{
    static RecordingDownloads::EntrySink sink;
    return sink;
}
}

RecordingDownloads::RecordingDownloads(QObject *parent) : QObject(parent) {}

void RecordingDownloads::set_network_factory(NetworkFactory factory)
{
    network_factory() = std::move(factory);
}

void RecordingDownloads::set_entry_sink(EntrySink sink)
{
    entry_sink() = std::move(sink);
}

bool RecordingDownloads::to_entry_sink(const QString &entry_point, const QVariantList &arguments)
{
    return entry_sink() && entry_sink()(entry_point, arguments);
}

QNetworkAccessManager *RecordingDownloads::create_network(QObject *parent)
{
    QNetworkAccessManager *network = network_factory() ? network_factory()(parent) : new QNetworkAccessManager(parent);
    if (network->parent() != parent)
        network->setParent(parent);
    return network;
}

QNetworkAccessManager *RecordingDownloads::renew_network()
{
    m_network = create_network(this);
    return m_network;
}

void RecordingDownloads::download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format,
                                          QString dvd_size, bool is_download_binary,
                                          QHash<QString, QString> download_binary_list,
                                          QHash<QString, QString> download_binary_sha256)
{
    QVariantMap packages;
    for (auto it = download_binary_list.constBegin(); it != download_binary_list.constEnd(); ++it)
        packages.insert(it.key(), it.value());
    QVariantMap digests;
    for (auto it = download_binary_sha256.constBegin(); it != download_binary_sha256.constEnd(); ++it)
        digests.insert(it.key(), it.value());
    if (to_entry_sink(QStringLiteral("download_archive"),
                      {server_url, url, archive_name, is_dvd_format, dvd_size, is_download_binary, packages, digests}))
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: download archive :: ") + server_url);
    logLine(QStringLiteral("[INFO] DownloadManager :: download archive :: ") + maskQuery(url));
    logLine(QStringLiteral("[INFO] DownloadManager :: download_archive :: DVD format   :: ")
            + QString::number(is_dvd_format ? 1 : 0));
    logLine(QStringLiteral("[INFO] DownloadManager :: download_archive :: binary       :: ")
            + QString::number(is_download_binary ? 1 : 0));
    ArchiveContext context;
    context.is_dvd_format = is_dvd_format;
    context.dvd_capacity = ArchiveContext::capacity_of(dvd_size);
    for (auto it = download_binary_list.constBegin(); it != download_binary_list.constEnd(); ++it)
        context.download_binary_list.insert(it.key(), it.value());
    for (auto it = download_binary_sha256.constBegin(); it != download_binary_sha256.constEnd(); ++it)
        context.download_binary_sha256.insert(it.key(), it.value());
    context.archive_name = archive_name;
    context.server_url = server_url;

    renew_network();
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    reply->setProperty("archive_ctx", QVariant::fromValue(context));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { archive_reply_finished(reply); });
}

void RecordingDownloads::archive_reply_finished(QNetworkReply *reply)
{
    if (!reply)
        return;
    const QString text = QString::fromUtf8(reply->readAll());
    const QVariant property = reply->property("archive_ctx");
    ArchiveContext context = property.canConvert<ArchiveContext>() ? property.value<ArchiveContext>() : ArchiveContext();

    JSONparser parser;
    QJsonParseError error{};
    const QJsonObject object = parser.parse_json_object(text, &error);
    if (object.isEmpty()) {
        logLine(QStringLiteral("[ERROR] DownloadManager :: archive reply :: failed to parse json data ")
                + error.errorString());
        emit archive_reply_failed(QStringLiteral("Echec de récupération des données : ") + error.errorString());
        return;
    }
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: nb_files ") + parser.get_download_nbfiles(object));
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: datasize ") + parser.get_download_datasize(object));

    const ArchiveLayout::Plan plan = ArchiveLayout::plan(object, context);
    if (plan.multi) {
        emit archive_item_ready(plan.records, context.archive_name, plan.total_kib);
    } else {
        for (const DownloadFileRecord &record : plan.records)
            WZDownload_log::add_file(record.get_file_name(), record.get_file_size(), record.get_file_url(),
                                     record.get_register_path());
        emit single_items_ready(m_network, plan.records, plan.packages);
    }
    logText("[INFO] DownloadManager :: archive reply :: show download detail");
}

void RecordingDownloads::download_wzdata(QString server_url, QString url, QString directory, QString file_name)
{
    if (to_entry_sink(QStringLiteral("download_wzdata"), {server_url, url, directory, file_name}))
        return;
    logLine(QStringLiteral("[INFO] DownloadManager ::download_wzdata() + ") + server_url);
    logLine(QStringLiteral("[INFO] DownloadManager ::download_wzdata() + ") + maskQuery(url));
    renew_network();
    logLine(QStringLiteral("[INFO] DownloadManager ::filename + ") + directory);
    const QString fileUrl = ArchiveLayout::file_url(server_url, url);
    if (fileUrl.isEmpty()) {
        logLine(QStringLiteral("[ERROR] DownloadManager :: download_wzdata :: download path refused :: ")
                + maskQuery(url));
        return;
    }
    WZDownload_log::add_file(file_name, QStringLiteral("n/a"), fileUrl, directory);
    emit wzdata_item_ready(m_network, fileUrl, directory);
}

void RecordingDownloads::download_encode_data(QString url_scheme, QString url_host, QString url_port,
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
    Q_UNUSED(export_file_name);
    logText("[INFO] DownloadManager :: download encode data");
    auto *thread = new WZDownload_encode_data(url_scheme, url_host, url_port, session_id, start_time,
                                              register_filepath, video_format, video_stream_id, cam_name, cam_id,
                                              pre_export, time_overlay, export_time);
    QString file_name = thread->get_register_filepath();
    if (!archive_file_name.isEmpty()) {
        thread->set_archive_file_name(archive_file_name);
        file_name = archive_file_name;
    }
    if (!descriptor_file_name.isEmpty() && !descriptor_file_content64.isEmpty())
        thread->set_descriptor(descriptor_file_content64, descriptor_file_name);
    if (isSignalConnected(QMetaMethod::fromSignal(&RecordingDownloads::encode_item_ready)))
        emit encode_item_ready(thread, file_name);
    else
        delete thread;
}
