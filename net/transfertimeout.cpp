#include "transfertimeout.h"

#include "logger.h"
#include "pagetext.h"
#include "safeurl.h"

#include <QNetworkReply>
#include <QTimer>

TransferTimeout::TransferTimeout(QNetworkReply *reply, int ms) : QObject(reply), m_reply(reply)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, &TransferTimeout::expire);
    connect(reply, &QNetworkReply::uploadProgress, this, &TransferTimeout::progress);
    connect(reply, &QNetworkReply::downloadProgress, this, &TransferTimeout::progress);
    connect(reply, &QNetworkReply::finished, m_timer, &QTimer::stop);
    m_timer->start();
}

void TransferTimeout::hold()
{
    m_held = true;
    m_timer->stop();
}

void TransferTimeout::resume()
{
    m_held = false;
    if (m_reply && !m_reply->isFinished())
        m_timer->start();
}

void TransferTimeout::progress()
{
    if (!m_held && m_reply && !m_reply->isFinished())
        m_timer->start();
}

void TransferTimeout::expire()
{
    if (m_held || !m_reply || m_reply->isFinished())
        return;
    logLine(QStringLiteral("[WARN] Network controller :: transfer timeout :: ")
            + PageText::for_log(SafeUrl::forLog(m_reply->url())));
    // The owner hears finished with Qt's "operation canceled", as from Qt's own time-out.
    m_reply->abort();
}
