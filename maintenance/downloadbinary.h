#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

class QWidget;

// The automatic updater: checks the update server and the server's own
// application list for a newer client.
class DownloadBinary : public QObject
{
    Q_OBJECT
public:
    DownloadBinary(QString version, QWidget *parentWidget, QObject *parent);

    void setParentWidget(QWidget *widget) { m_parentWidget = widget; }
    void setMajorUpgradeProbe(bool probe) { m_majorUpgradeProbe = probe; }
    void setQuitAfterLaunch(bool quit) { m_quitAfterLaunch = quit; }

    void checkForUpdates();
    bool hasPendingUpdate() const;
    QString updateSummary() const;
    bool checkServerAppUpdate(QUrl appListUrl, bool ask, bool download, bool open, bool quit);

signals:
    void updateAvailable(QVersionNumber current, QVersionNumber remote, QString notes, QUrl packageUrl,
                         QString sha256);
    void noUpdateAvailable();
    void updateCheckFailed(QString error);

private:
    QString m_version;
    QPointer<QWidget> m_parentWidget;
    bool m_majorUpgradeProbe = false;
    bool m_quitAfterLaunch = false;
    QVersionNumber m_remote;
    QUrl m_packageUrl;
};
