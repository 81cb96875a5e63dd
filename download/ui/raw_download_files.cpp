#include "raw_download_files.h"

#include "http_singleton.h"
#include "jsonparser.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "raw_download.h"
#include "raw_download_item.h"
#include "raw_video_files.h"
#include "rawdownloadrequest.h"
#include "rawdownloadtexts.h"

#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>

Raw_download_files::Raw_download_files() = default;

Raw_download_files::Raw_download_files(const QString &key, const QString &server_url, QProgressBar *bar,
                                       QPushButton *stop, QWidget *row, const QString &day,
                                       const QString &day_size, const QString &target_folder)
    : m_key(key), m_server_url(server_url), m_video_files(new Raw_video_files(this)), m_day(day), m_bar(bar),
      m_stop(stop), m_row(row), m_target_folder(target_folder), m_rate_text(QStringLiteral("0 kb/s")),
      m_estimate_text(QStringLiteral("0 min 0 sec")), m_day_size(day_size)
{
    m_vpn_domain = Http_singleton::instance()->get_vpn_domain();
    // Set here rather than in the thread: only the GUI thread touches them.
    m_current_folder = m_target_folder;
    if (m_stop)
        connect(m_stop, &QPushButton::clicked, this, &Raw_download_files::stop_button_pressed);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

Raw_download_files::~Raw_download_files()
{
    if (isRunning()) {
        quit();
        wait();
    }
    delete m_item;
}

void Raw_download_files::set_manager(QNetworkAccessManager *manager)
{
    m_manager = manager;
    m_vpn = Raw_download::uses_vpn(manager);
}

int Raw_download_files::file_count() const
{
    return m_video_files ? int(m_video_files->files().size()) : 0;
}

void Raw_download_files::run()
{
    const bool valid_day = RawDownloadRequest::is_day(m_day);
    if (!m_target_folder.isEmpty() && !QDir(m_target_folder).exists())
        QDir().mkdir(m_target_folder);
    NetworkAccessManager manager;
    manager.setPromptAllowed(false);
    manager.carryAcceptedFor(QUrl(m_server_url));
    if (!valid_day) {
        // Not a calendar day: nothing is asked, the day ends empty.
        logLine(QStringLiteral("Download Files :: refused day ") + m_day);
        QMetaObject::invokeMethod(this, "list_received", Qt::QueuedConnection, Q_ARG(QByteArray, QByteArray()));
    } else if (!m_stopped) {
        const RawDownloadRequest requests(m_server_url, m_key, m_vpn, m_vpn_domain);
        QNetworkRequest request(requests.files(m_day));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = manager.get(request);
        connect(reply, &QNetworkReply::finished, &manager, [this, reply]() {
            const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
            reply->deleteLater();
            QMetaObject::invokeMethod(this, "list_received", Qt::QueuedConnection, Q_ARG(QByteArray, body));
        });
    }
    exec();
}

void Raw_download_files::get_response(QNetworkReply *reply)
{
    if (!reply)
        return;
    list_received(reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
}

void Raw_download_files::list_received(const QByteArray &body)
{
    if (m_stopped || m_ended)
        return;
    JSONparser parser;
    parser.get_files(parser.parse_json_object(QString::fromUtf8(body)), m_video_files);
    set_bar(progress_text());
    if (m_bar)
        m_bar->setMaximum(file_count());
    m_index = 0;
    if (!m_current_folder.isEmpty()) {
        m_current_folder += QLatin1Char('/') + m_day;
        QDir().mkpath(m_current_folder);
    }
    if (file_count() == 0) {
        end_day();
        return;
    }
    fetch_from_index();
}

void Raw_download_files::fetch_from_index()
{
    const QStringList files = m_video_files->files();
    const RawDownloadRequest requests(m_server_url, m_key, m_vpn, m_vpn_domain);
    while (m_index < files.size()) {
        const QString entry = files.at(m_index);
        const QString target = RawDownloadRequest::target_path(m_target_folder, entry);
        if (target.isEmpty()) {
            logLine(QStringLiteral("Download Files :: refused entry ") + entry);
            ++m_done;
            set_bar(progress_text());
            if (m_bar)
                m_bar->setValue(m_done);
            ++m_index;
            continue;
        }
        m_item = new Raw_download_item(requests.file(entry), true, nullptr, target);
        connect(m_item, &Raw_download_item::download_finished, this, &Raw_download_files::next_download);
        connect(m_item, &Raw_download_item::update_status, this, &Raw_download_files::update_progressbar);
        connect(this, &Raw_download_files::stop_download, m_item, &Raw_download_item::stop);
        return;
    }
    if (m_bar)
        m_bar->setFormat(QStringLiteral("[") + m_day + QStringLiteral("] - Téléchargement terminé."));
    end_day();
}

void Raw_download_files::next_download()
{
    if (m_stopped || m_ended)
        return;
    ++m_done;
    set_bar(progress_text());
    if (m_bar)
        m_bar->setValue(m_done);
    if (m_item) {
        disconnect(m_item, nullptr, this, nullptr);
        disconnect(this, nullptr, m_item, nullptr);
        m_item->deleteLater();
        m_item = nullptr;
    }
    ++m_index;
    fetch_from_index();
}

void Raw_download_files::update_progressbar(int rate)
{
    m_estimate_text = RawDownloadTexts::estimate_text(m_day_size, rate);
    if (m_stopped || m_ended)
        return;
    m_rate_text = RawDownloadTexts::rate_text(rate);
    set_bar(progress_text());
}

void Raw_download_files::stop_button_pressed()
{
    logText("Download Files :: Stop_button_pressed");
    if (m_ended)
        return;
    m_stopped = true;
    set_bar(QStringLiteral("[") + m_day + QStringLiteral("] - Téléchargement arrété."));
    end_day();
}

void Raw_download_files::shutdown()
{
    m_stopped = true;
    m_ended = true;
    if (m_stop)
        disconnect(m_stop, nullptr, this, nullptr);
    m_bar = nullptr;
    m_stop = nullptr;
    if (m_item) {
        disconnect(m_item, nullptr, this, nullptr);
        m_item->stop();
    }
    if (isRunning()) {
        quit();
        wait();
    }
}

void Raw_download_files::end_day()
{
    m_ended = true;
    if (m_stop)
        m_stop->setEnabled(false);
    emit stop_download(m_day, m_row);
    if (m_item) {
        disconnect(m_item, nullptr, this, nullptr);
        m_item->deleteLater();
        m_item = nullptr;
    }
    // The day is over: its thread ends and the job goes with it.
    if (isRunning())
        quit();
    else
        deleteLater();
}

void Raw_download_files::set_bar(const QString &text)
{
    if (m_bar)
        m_bar->setFormat(text);
}

QString Raw_download_files::progress_text() const
{
    return RawDownloadTexts::progress_text(m_day, m_done, file_count(), m_estimate_text, m_rate_text);
}
