#include "raw_download_item.h"

#include "logger.h"
#include "networkaccessmanager.h"

#include <QNetworkRequest>

#include <cstdio>

namespace {
QNetworkAccessManager *new_manager(QObject *parent, const QUrl &url)
{
    auto *manager = new NetworkAccessManager(parent);
    manager->setPromptAllowed(false);
    manager->carryAcceptedFor(url);
    return manager;
}
}

Raw_download_item::Raw_download_item() = default;

Raw_download_item::Raw_download_item(const QUrl &url, bool ask_for_name, QWidget *parent, const QString &path)
    : QWidget(parent), m_url(url), m_askForName(ask_for_name), m_path(path)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    attach(new_manager(this, url)->get(request));
    emit statusChanged();
}

Raw_download_item::~Raw_download_item()
{
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    if (!m_completed)
        discard_part();
}

void Raw_download_item::attach(QNetworkReply *reply)
{
    if (!reply)
        return;
    m_url = reply->url();
    m_reply = reply;
    m_byteFlag = false;
    m_failed = false;
    m_ended = false;
    m_completed = false;
    m_hash = std::make_unique<Sha256Digest>();
    m_sha256.clear();
    m_written = 0;
    reply->setParent(this);
    connect(reply, &QNetworkReply::readyRead, this, &Raw_download_item::downloadReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &Raw_download_item::error);
    connect(reply, &QNetworkReply::downloadProgress, this, &Raw_download_item::downloadProgress);
    connect(reply, &QNetworkReply::metaDataChanged, this, &Raw_download_item::metaDataChanged);
    connect(reply, &QNetworkReply::finished, this, &Raw_download_item::finished);
    m_clock.start();
    if (reply->error() != QNetworkReply::NoError) {
        error(reply->error());
        finished();
    }
}

void Raw_download_item::downloadReadyRead()
{
    if (!m_reply || m_failed)
        return;
    if (!m_path.isEmpty() && !m_output.isOpen())
        m_output.setFileName(part_path(m_path));
    if (m_output.fileName().isEmpty()) {
        // No place to write to: the data waits in the reply.
        if (m_askForName)
            return;
    }
    if (!m_output.isOpen() && !m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Never buffer a whole recording in memory: the transfer ends here.
        logLine(QStringLiteral("Download ITEM :: open failed ") + m_output.fileName() + QStringLiteral(" : ")
                + m_output.errorString());
        m_failed = true;
        emit statusChanged();
        m_reply->abort();
        return;
    }
    const QByteArray data = m_reply->readAll();
    if (m_output.write(data) != data.size()) {
        logLine(QStringLiteral("Download ITEM :: write failed ") + m_output.fileName() + QStringLiteral(" : ")
                + m_output.errorString());
        m_failed = true;
        m_reply->abort();
        return;
    }
    m_hash->add(data);
    m_written += data.size();
    emit statusChanged();
}

void Raw_download_item::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    // No time elapsed yet: no rate to tell.
    const double rate = elapsed > 0 ? double(bytesReceived) * 1000.0 / double(elapsed) : 0.0;
    emit update_status(rate >= 2147483647.0 ? 2147483647 : int(rate));
}

void Raw_download_item::finished()
{
    if (m_ended)
        return;
    m_ended = true;
    const bool ok = m_reply && !m_failed && m_reply->error() == QNetworkReply::NoError;
    if (ok) {
        // Bytes that came with the end of the reply.
        if (m_reply->bytesAvailable() > 0)
            downloadReadyRead();
        if (!m_output.isOpen() && !m_failed) {
            // An empty body is an empty file.
            m_output.setFileName(part_path(m_path));
            if (m_path.isEmpty() || !m_output.open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_failed = true;
        }
    }
    if (ok && !m_failed && !whole_body()) {
        logLine(QStringLiteral("Download ITEM :: incomplete ") + m_path + QStringLiteral(" : ")
                + QString::number(m_written) + QStringLiteral(" bytes"));
        m_failed = true;
    }
    const bool flushed = m_output.isOpen() && m_output.flush();
    m_output.close();
    if (ok && !m_failed && flushed) {
        // Replaces a file of that name in one step.
        if (std::rename(QFile::encodeName(part_path(m_path)).constData(), QFile::encodeName(m_path).constData()) == 0) {
            m_completed = true;
            m_sha256 = QString::fromLatin1(m_hash->hex());
            logLine(QStringLiteral("Download ITEM :: Finished ") + m_path + QStringLiteral(" sha256 ") + m_sha256);
        } else {
            logLine(QStringLiteral("Download ITEM :: rename failed ") + m_path);
        }
    }
    if (!m_completed)
        discard_part();
    emit download_finished();
}

bool Raw_download_item::whole_body() const
{
    // A connection closed early can end the reply without an error: the
    // announced length tells (it counts the coded bytes when the body is coded).
    if (!m_reply || !m_reply->rawHeader("Content-Encoding").isEmpty())
        return true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return !length.isValid() || length.toLongLong() == m_written;
}

void Raw_download_item::stop()
{
    logText("Download ITEM :: Stop");
    m_failed = true;
    if (m_reply)
        m_reply->abort();
    m_output.close();
    if (!m_completed)
        discard_part();
}

void Raw_download_item::error(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::OperationCanceledError)
        return;
    logLine(QStringLiteral("Download ITEM :: error ") + (m_reply ? m_reply->errorString() : QString()));
    // The failing reply ends by itself; nothing more is written.
    m_failed = true;
    m_output.close();
    discard_part();
}

void Raw_download_item::tryAgain()
{
    QNetworkRequest request(m_url);
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->deleteLater();
    }
    m_output.close();
    discard_part();
    QFile::remove(m_path);
    attach(new_manager(this, m_url)->get(request));
    emit statusChanged();
}

void Raw_download_item::discard_part()
{
    if (!m_path.isEmpty())
        QFile::remove(part_path(m_path));
}
