#include "downloadbinary.h"

#include "http_singleton.h"
#include "logger.h"

#include <QTimer>
#include <QWidget>

DownloadBinary::DownloadBinary(QString version, QWidget *parentWidget, QObject *parent)
    : QObject(parent), m_version(std::move(version)), m_parentWidget(parentWidget)
{
}

DownloadBinary::DownloadBinary(QString version, QString appId, QWidget *parentWidget, QObject *parent)
    : QObject(parent), m_version(std::move(version)), m_appId(std::move(appId)), m_parentWidget(parentWidget)
{
}

DownloadBinary::~DownloadBinary() = default;

void DownloadBinary::checkForUpdates()
{
    // The update server is not known to this build yet: the check fails.
    QTimer::singleShot(0, this, [this] { emit updateCheckFailed(QStringLiteral("serveur de mise à jour inconnu")); });
}

bool DownloadBinary::hasPendingUpdate() const
{
    return !m_remote.isNull() && m_packageUrl.isValid();
}

QString DownloadBinary::updateSummary() const
{
    if (m_remote.isNull())
        return QString();
    return QStringLiteral("version %1").arg(m_remote.toString());
}

bool DownloadBinary::checkServerAppUpdate(QUrl appListUrl, bool ask, bool download, bool open, bool quit)
{
    Q_UNUSED(ask);
    Q_UNUSED(download);
    Q_UNUSED(open);
    Q_UNUSED(quit);
    Http_singleton::instance()->set_update_available(true);
    logLine(QStringLiteral("[INFO] Auto Update :: server application list :: ") + appListUrl.host());
    return false;
}
