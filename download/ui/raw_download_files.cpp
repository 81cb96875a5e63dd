#include "raw_download_files.h"

#include "logger.h"
#include "raw_download.h"
#include "rawdownloadtexts.h"

#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>

Raw_download_files::Raw_download_files() = default;

Raw_download_files::Raw_download_files(const QString &key, const QString &server_url, QProgressBar *bar,
                                       QPushButton *stop, QWidget *row, const QString &day,
                                       const QString &day_size, const QString &target_folder)
    : m_download(new RawDayDownload(server_url, key, false, day, target_folder, this)), m_day(day), m_bar(bar),
      m_stop(stop), m_row(row), m_rate_text(QStringLiteral("0 kb/s")),
      m_estimate_text(QStringLiteral("0 min 0 sec")), m_day_size(day_size)
{
    connect(m_download, &RawDayDownload::listed, this, &Raw_download_files::listed);
    connect(m_download, &RawDayDownload::file_done, this, &Raw_download_files::next_download);
    connect(m_download, &RawDayDownload::rate, this, &Raw_download_files::update_progressbar);
    connect(m_download, &RawDayDownload::ended, this, &Raw_download_files::day_ended);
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
}

void Raw_download_files::set_manager(QNetworkAccessManager *manager)
{
    if (m_download)
        m_download->set_vpn(Raw_download::uses_vpn(manager));
}

void Raw_download_files::run()
{
    // The list request's network access object lives on this thread, as long as its loop.
    const std::unique_ptr<QNetworkAccessManager> network = m_download ? m_download->request_list() : nullptr;
    exec();
}

void Raw_download_files::get_response(QNetworkReply *reply)
{
    if (m_download)
        m_download->read_list(reply);
}

void Raw_download_files::listed(int count)
{
    if (m_ended)
        return;
    set_bar(progress_text());
    if (m_bar)
        m_bar->setMaximum(count);
}

void Raw_download_files::next_download()
{
    if (m_ended)
        return;
    set_bar(progress_text());
    if (m_bar)
        m_bar->setValue(done());
}

void Raw_download_files::update_progressbar(int rate)
{
    m_estimate_text = RawDownloadTexts::estimate_text(m_day_size, rate);
    if (stopped() || m_ended)
        return;
    m_rate_text = RawDownloadTexts::rate_text(rate);
    set_bar(progress_text());
}

void Raw_download_files::stop_button_pressed()
{
    logText("Download Files :: Stop_button_pressed");
    if (m_ended || !m_download)
        return;
    m_download->stop();
}

void Raw_download_files::day_ended(RawDayDownload::End end)
{
    if (m_ended)
        return;
    if (end == RawDayDownload::End::Finished)
        set_bar(QStringLiteral("[") + m_day + QStringLiteral("] - Téléchargement terminé."));
    else if (end == RawDayDownload::End::Stopped)
        set_bar(QStringLiteral("[") + m_day + QStringLiteral("] - Téléchargement arrété."));
    end_day();
}

void Raw_download_files::shutdown()
{
    m_ended = true;
    if (m_stop)
        disconnect(m_stop, nullptr, this, nullptr);
    m_bar = nullptr;
    m_stop = nullptr;
    if (m_download) {
        disconnect(m_download, nullptr, this, nullptr);
        m_download->stop();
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
    return RawDownloadTexts::progress_text(m_day, done(), file_count(), m_estimate_text, m_rate_text);
}
