#pragma once

#include "applistentry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QNetworkAccessManager;
#include <QWidget>

// The automatic updater: checks the update server and the server's own
// application list for a newer client.
class DownloadBinary : public QObject
{
    Q_OBJECT
public:
    DownloadBinary(QString version, QWidget *parentWidget, QObject *parent);
    // appId names the application of the app-list requests (the product name when empty).
    DownloadBinary(QString version, QString appId, QWidget *parentWidget, QObject *parent);
    ~DownloadBinary() override;

    void setParentWidget(QWidget *widget) { m_parentWidget = widget; }
    void setMajorUpgradeProbe(bool probe) { m_majorUpgradeProbe = probe; }
    void setQuitAfterLaunch(bool quit) { m_quitAfterLaunch = quit; }

    void checkForUpdates();
    bool hasPendingUpdate() const;
    QString updateSummary() const;
    bool checkServerAppUpdate(QUrl appListUrl, bool ask, bool download, bool open, bool quit);

    // The application list of a recorder ("/cgi-bin/dadaz"), posted synchronously
    // (a local event loop on the calling thread). The package addresses, with
    // entries (when given) filled index-aligned; no result when none was kept.
    std::optional<QList<QUrl>> fetchAppListFromUrl(const QString &urlText, QList<AppListEntry> *entries,
                                                   bool platformFilter, bool addToken, bool fallbackToStable,
                                                   int timeoutMs);
    std::optional<QList<QUrl>> fetchAppPackageUrls(const QUrl &url, QList<AppListEntry> *entries,
                                                   bool platformFilter, bool addToken, bool fallbackToStable,
                                                   int timeoutMs);
    // One app-list request for stage; true when at least one entry was kept.
    bool fetchAppList(const QUrl &url, const QString &appId, const QString &appVersion, const QString &stage,
                      int timeoutMs, bool platformFilter, QList<AppListEntry> *entries, QStringList *links,
                      QList<QUrl> *urls, QString *token);
    // The newest "STABLE" packages of the update server: not read by this build yet.
    std::optional<QList<AppListEntry>> onlineList();

    // The texts every app-list request carries.
    QString appIdText() const;
    QString appVersionText() const;
    // SHA-256 (lower-case hex) of salt + appId + appVersion + stage.
    static QString profileToken(const QString &appId, const QString &appVersion, const QString &stage);
    // Only "token=" and its first eight hex digits of each token stay.
    static QString maskToken(const QString &text);

    // Greater than 0 for a pre-release build, whose requests ask "TESTING" first.
    void setCurrentBuildStamp(qint64 stamp) { m_buildStamp = stamp; }

signals:
    void updateAvailable(QVersionNumber current, QVersionNumber remote, QString notes, QUrl packageUrl,
                         QString sha256);
    void noUpdateAvailable();
    void updateCheckFailed(QString error);

private:
    QNetworkAccessManager *network();

    QString m_version;
    QString m_appId;
    qint64 m_buildStamp = -1;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QWidget> m_parentWidget;
    bool m_majorUpgradeProbe = false;
    bool m_quitAfterLaunch = false;
    QVersionNumber m_remote;
    QUrl m_packageUrl;
};
