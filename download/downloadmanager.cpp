/*
 * Starts the server's recording downloads but fetches none of the files themselves: it prepares
 * the data and announces it by signal. An archive request goes out as a GET, its JSON answer
 * returns to a slot, and a plan made from it is emitted either as one archive item or as single
 * files. A data file needs no such answer and is announced at once. Both entry points first offer
 * their arguments to the entry sink and stop there if it takes them. Each request then gets a new
 * network object before anything uses the network member.
 */
#include "downloadmanager.h"

#include "archivelayout.h"
#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "wzdownload_log.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QWebEngineDownloadRequest>

namespace {
// Built on first use, so the factory can be set at any moment, even from another static's
// initialiser. It is empty until set, which selects Qt's plain network object.
DownloadManager::NetworkFactory &network_factory()
{
    static DownloadManager::NetworkFactory factory;
    return factory;
}
DownloadManager::ErrorPresenter &error_presenter()
{
    static DownloadManager::ErrorPresenter presenter;
    return presenter;
}
}

// Takes effect at the next create_network call; network objects already made keep what they had.
// Passing an empty function brings back the plain QNetworkAccessManager.
void DownloadManager::set_network_factory(NetworkFactory factory)
{
    network_factory() = std::move(factory);
}

// An empty presenter brings back the modal message box of json_archive_finished.
void DownloadManager::set_error_presenter(ErrorPresenter presenter)
{
    error_presenter() = std::move(presenter);
}

QNetworkAccessManager *DownloadManager::create_network(QObject *parent)
{
    // The factory's result is used without a check, so a factory that is set must return an
    // object.
    QNetworkAccessManager *network = network_factory() ? network_factory()(parent) : new QNetworkAccessManager(parent);
    // A factory may ignore the parent it is given. Ownership is settled here, so the object is
    // deleted with its parent in either case.
    if (network->parent() != parent)
        network->setParent(parent);
    return network;
}

void DownloadManager::renew_network()
{
    // Only the pointer moves on. The previous object stays a child of the manager, so replies
    // still running on it are not cut off.
    m_networkManager = create_network(this);
}

// The shorter overloads end in the longest one, so the sink is asked once and sees the same eight
// arguments whichever was called.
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
    // The sink takes a list of variants, so the hashes are copied into variant maps. These are
    // sorted by key, which gives the sink a stable order that a QHash does not promise.
    QVariantMap packages;
    for (auto it = download_binary_list.constBegin(); it != download_binary_list.constEnd(); ++it)
        packages.insert(it.key(), it.value());
    QVariantMap digests;
    for (auto it = download_binary_sha256.constBegin(); it != download_binary_sha256.constEnd(); ++it)
        digests.insert(it.key(), it.value());
    // Asked before any log line or request: a call the sink accepts has no other effect here.
    if (to_entry_sink(QStringLiteral("download_archive"),
                      {server_url, url, archive_name, is_dvd_format, dvd_size, is_download_binary, packages, digests}))
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: download archive :: ") + server_url);
    // Only the logged text is masked; the request below uses the full URL.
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
    // Tolerant parsing repairs common slips in the server's URL, such as a stray "%" that starts
    // no escape, instead of rejecting it.
    QNetworkReply *reply = m_networkManager->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    // The finished signal has no arguments and several requests may overlap, so each reply carries
    // its own copy of the context rather than sharing a member.
    reply->setProperty("archive_ctx", QVariant::fromValue(context));
    // Connected before the handler, yet harmless to it: deleteLater waits for the event loop, so
    // the slot can still read the reply.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, &DownloadManager::json_archive_finished);
}

void DownloadManager::json_archive_finished()
{
    // sender() is set only while a signal is being delivered. A direct call finds no reply and
    // returns.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QString text = QString::fromUtf8(reply->readAll());
    const QVariant property = reply->property("archive_ctx");
    ArchiveContext context = property.canConvert<ArchiveContext>() ? property.value<ArchiveContext>() : ArchiveContext();

    JSONparser parser;
    QJsonParseError error{};
    const QJsonObject object = parser.parse_json_object(text, &error);
    // Emptiness is the only failure test: an unreadable text and a valid "{}" both end here, and
    // no signal is emitted.
    if (object.isEmpty()) {
        logLine(QStringLiteral("[ERROR] DownloadManager :: archive reply :: failed to parse json data ")
                + error.errorString());
        const QString informative = QStringLiteral("Echec de récupération des données : ") + error.errorString();
        if (error_presenter()) {
            error_presenter()(informative);
        } else {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Erreur"), QStringLiteral("Erreur"));
            box.setInformativeText(informative);
            box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
            // Runs a nested event loop until the user closes the box, so other replies may finish
            // meanwhile.
            box.exec();
        }
        return;
    }
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: nb_files ") + parser.get_download_nbfiles(object));
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: datasize ") + parser.get_download_datasize(object));

    const ArchiveLayout::Plan plan = ArchiveLayout::plan(object, context);
    // A multi plan becomes one item for all its records and is not journalled here. Otherwise each
    // record is journalled before the signal hands them over.
    if (plan.multi) {
        emit archive_item_ready(plan.records, context.archive_name, plan.total_kib);
    } else {
        for (const DownloadFileRecord &record : plan.records)
            WZDownload_log::add_file(record.get_file_name(), record.get_file_size(), record.get_file_url(),
                                     record.get_register_path());
        emit single_items_ready(m_networkManager, plan.records, plan.packages);
    }
    logText("[INFO] DownloadManager :: archive reply :: show download detail");
}

void DownloadManager::download_wzdata(QString server_url, QString url, QString directory, QString file_name)
{
    if (to_entry_sink(QStringLiteral("download_wzdata"), {server_url, url, directory, file_name}))
        return;
    logLine(QStringLiteral("[INFO] DownloadManager ::download_wzdata() + ") + server_url);
    logLine(QStringLiteral("[INFO] DownloadManager ::download_wzdata() + ") + maskQuery(url));
    renew_network();
    logLine(QStringLiteral("[INFO] DownloadManager ::filename + ") + directory);
    // An empty result means the path was refused. The call then ends with a log line only: no
    // journal entry and no signal.
    const QString fileUrl = ArchiveLayout::file_url(server_url, url);
    if (fileUrl.isEmpty()) {
        logLine(QStringLiteral("[ERROR] DownloadManager :: download_wzdata :: download path refused :: ")
                + maskQuery(url));
        return;
    }
    // The size is "n/a" because nothing has been asked of the server yet. The file name goes to
    // the journal alone; the signal carries the directory argument as its path.
    WZDownload_log::add_file(file_name, QStringLiteral("n/a"), fileUrl, directory);
    emit wzdata_item_ready(m_networkManager, fileUrl, directory);
}

void clear_download_manager_settings()
{
    QSettings settings(QStringLiteral("downloadmanager"), QStringLiteral("downloadmanager"));
    // Removing a key also removes the keys below it, so the whole group goes, not just one value.
    settings.remove(QStringLiteral("downloadmanager"));
}
