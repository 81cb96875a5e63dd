#pragma once

#include "sha256digest.h"
#include "updateasset.h"
#include "updateprompter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSaveFile;

// The automatic updater. Finds on the maker's update server whether a newer
// build for this platform is offered on the build's track and channels (or a
// major upgrade on a newer track), downloads the chosen package into a file
// the user picks, verifies its SHA-256 before the file is kept, and hands it
// to the desktop. It also asks recorders for their application lists.
// Lives on the thread that made it, which runs an event loop: every step
// (listing, index, marker, application list, online list, changelog, save
// question, package, install question) returns at once and goes on from its
// reply or answer; no call waits inside. Every certificate problem ends a
// request. Its questions and its progress window go through the
// UpdatePrompter the program installs, which knows the window they open over.
class DownloadBinary : public QObject
{
    Q_OBJECT
public:
    explicit DownloadBinary(QString versionText, QObject *parent = nullptr);
    // appId replaces the product name in the update server's product directory.
    DownloadBinary(QString versionText, QString appId, QObject *parent = nullptr);
    ~DownloadBinary() override;

    void setQuitAfterLaunch(bool quit) { m_quitAfterLaunch = quit; }
    void setMajorUpgradeProbe(bool probe) { m_majorUpgradeProbe = probe; }
    void setCurrentVersionText(const QString &text);
    // Greater than 0 for a pre-release build.
    void setCurrentBuildStamp(qint64 stamp) { m_currentBuildStamp = stamp; }

    bool hasPendingUpdate() const;
    QString currentStageSuffix() const;
    QString currentVersionLabel() const;
    QString updateSummary() const;

    // What the last check found, for the update dialog.
    std::optional<UpdateAsset> latestAsset() const { return m_latestAsset; }
    QVersionNumber remoteVersion() const { return m_remoteVersion; }
    QString channel() const { return m_channel; }
    bool latestFound() const { return m_latestFound; }
    bool majorFound() const { return m_majorFound; }
    std::optional<UpdateAsset> majorAsset() const { return m_majorAsset; }
    QVersionNumber majorVersion() const { return m_majorVersion; }
    QString majorChannel() const { return m_majorChannel; }
    QUrl majorChangelogUrl() const { return m_majorChangelogUrl; }

    void checkForUpdates();
    void abortDownload();
    void closeProgressDialog();

    // Package download. With askLocation the transfer starts once the save
    // question is answered; a cancelled question ends it with downloadFailed.
    bool installLastAssetDetached(bool quitAfterLaunch);
    bool installMajorAssetDetached(bool quitAfterLaunch);
    void startAssetDownload(const QUrl &url, const QString &suggestedName, const QString &expectedSha256,
                            bool quitAfterLaunch, bool showProgress, bool askLocation);
    void showProgressDialog(const QString &title, const QString &fileName);
    void updateProgressDialog(qint64 received, qint64 total);
    // Whether the progress window of a download is open.
    bool progressShown() const { return m_progress != nullptr; }
    // Blanks and colons removed, compared in lower case.
    static bool digestsMatch(const QString &a, const QString &b);

    void fetchChangelog(bool major);

    // The package for this platform among list, or an empty record.
    UpdateAsset chooseAsset(const QList<UpdateAsset> &list) const;

    // A recorder's application list ("/cgi-bin/dadaz"), posted: its package
    // addresses and their entries come with appPackagesReady.
    void fetchAppListFromUrl(const QString &urlText, bool platformFilter, bool addToken, bool fallbackToStable,
                             int timeoutMs);
    void fetchAppPackageUrls(const QUrl &url, bool platformFilter, bool addToken, bool fallbackToStable,
                             int timeoutMs);
    // The recorder-driven update: asks, downloads, verifies, opens;
    // serverAppUpdateEnded whatever the outcome.
    void checkServerAppUpdate(const QUrl &appListUrl);
    // The newest "STABLE" packages of the update server, every platform:
    // onlineListReady.
    void fetchOnlineList();

    QString appIdText() const;
    QString appVersionText() const;
    static QString profileToken(const QString &appId, const QString &appVersion, const QString &stage);
    static QString maskToken(const QString &text);

    // The build's time, read as UTC.
    static QDateTime buildTime();
    // Hands a verified package to the desktop (default: QDesktopServices::openUrl).
    using Launcher = std::function<bool(const QUrl &)>;
    static void setLauncher(Launcher launcher);
    // Longest track listing, release index, marker, application list or changelog read.
    static constexpr qint64 MaxIndexBytes = 4 * 1024 * 1024;
    // The package reply's read buffer: the network layer reads no further
    // ahead while the file is being written.
    static constexpr qint64 PackageBufferBytes = 256 * 1024;
    // A package is fetched over https only, from the host of the index or list
    // that offered it or from the maker's update server.
    static bool packageAddressAllowed(const QUrl &package, const QUrl &source);

    // The TLS set-up of every request: the system's authorities, the maker's
    // embedded one, and a test authority when one is configured. Verification
    // always stays on.
    static QSslConfiguration tlsConfiguration();

signals:
    void updateCheckStarted(QUrl url);
    void updateAvailable(QVersionNumber current, QVersionNumber remote, QString notes, QUrl packageUrl,
                         QString sha256);
    void noUpdateAvailable(QVersionNumber current);
    void updateCheckFailed(QString error);
    void downloadStarted(QUrl url, QString targetPath);
    void downloadProgress(qlonglong received, qlonglong total);
    void downloadFinished(QString path);
    void downloadFailed(QString error);
    void changelogReady(QString markdown);
    void verificationFailed(QString expected, QString actual);
    void installerLaunched(QString path);
    void installerLaunchFailed(QString error);
    // The addresses and, index-aligned, their entries; both empty: none kept.
    void appPackagesReady(QList<QUrl> addresses, QList<UpdateAsset> entries);
    // Empty: no result (the log says why).
    void onlineListReady(QList<UpdateAsset> assets);
    void serverAppUpdateEnded();

private slots:
    void onTrackListFinished(QNetworkReply *r);
    void onMetaJsonFinished(QNetworkReply *r);
    void onUpgradeMarkerFinished(QNetworkReply *r, QString ownTrack);
    void onDownloadReadyRead();
    void onDownloadFinished();
    void handleSslErrors(QList<QSslError> errors);

private:
    struct AppListJob;
    using AppPackages = std::function<void(const QList<QUrl> &, const QList<UpdateAsset> &)>;
    using Fetched = std::function<void(const QByteArray &body, const QString &error)>;

    void init();
    QNetworkRequest checkRequest(const QUrl &url, int timeoutMs) const;
    void callOnce(QNetworkReply *reply, std::function<void()> slot);
    void resetCheckState();
    void buildChannelList();
    QUrl indexUrl(const QString &track, const QString &channel) const;
    void requestIndex(const QUrl &url);
    bool advanceChannel();
    void failPhase(const QString &error);
    void finishPhase(bool found);
    void emitCheckResult();
    void releaseReply(QNetworkReply *r);
    // Reads the reply's body in pieces, refusing it past MaxIndexBytes (BoundedRead).
    static void limitReply(QNetworkReply *reply);
    // For a reply that limitReply stopped: the logged refusal and its text; else empty.
    static QString refusal(QNetworkReply *reply);
    // A finished, limited reply: its body, and true; or false with the refusal
    // or the reply's error text in failure (body then holds what came, if any).
    static bool readBounded(QNetworkReply *reply, QByteArray *body, QString *failure);
    // An index's changelog address when the package rule allows it, else an invalid URL.
    static QUrl changelogAddress(const QUrl &address, const QUrl &index);
    QList<UpdateAsset> offeredPackages(const QList<UpdateAsset> &assets, const QUrl &source) const;
    void discardSaveFile();
    void launch();
    // Opens the target and sends the package request, once the path is known.
    void beginTransfer(const QString &targetPath, const QString &progressName, bool showProgress);
    void writeAvailable(QNetworkReply *reply);

    // The application list's steps: one POST per stage, then the addresses.
    void listAppPackages(const QUrl &url, bool platformFilter, bool addToken, bool fallbackToStable,
                         int timeoutMs, AppPackages done);
    void postAppList(const std::shared_ptr<AppListJob> &job);
    void onAppListFinished(QNetworkReply *reply, const std::shared_ptr<AppListJob> &job);
    void resolveAppPackages(const std::shared_ptr<AppListJob> &job);
    // The recorder-driven update's steps.
    void offerServerPackage(const QUrl &appListUrl, const QList<QUrl> &found, const QList<UpdateAsset> &listed);
    void downloadServerPackage(const QUrl &address, const QString &sha256);
    // The online list's steps.
    void onOnlineListing(const QUrl &listing, const QByteArray &body, const QString &error);
    void onOnlineIndex(const QString &track, const QByteArray &index, const QString &error);
    // One GET of the online list, read within its bound.
    void fetchBytes(const QUrl &url, Fetched done);

    QString m_currentVersionText;
    QVersionNumber m_currentVersion;
    qint64 m_currentBuildStamp = -1;
    QDateTime m_buildTime;
    QString m_appId;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_currentReply;
    QSaveFile *m_saveFile = nullptr;
    std::unique_ptr<Sha256Digest> m_digest;
    QUrl m_listingUrl;
    QUrl m_indexUrl;
    QUrl m_packageSource;  // the index or list that offered the package
    QUrl m_downloadUrl;
    QString m_expectedSha256;
    QString m_targetPath;
    QRegularExpression m_assetFilter;
    std::optional<UpdateAsset> m_latestAsset;
    QVersionNumber m_remoteVersion;
    QString m_channel;
    QUrl m_changelogUrl;
    QString m_track;
    QStringList m_channelList;
    int m_channelIndex = 0;
    bool m_testingAllowed = false;
    bool m_devAllowed = false;
    QStringList m_trackList;
    int m_phase = 0;
    bool m_latestFound = false;
    bool m_majorFound = false;
    std::optional<UpdateAsset> m_normalAsset;
    QVersionNumber m_normalVersion;
    QString m_normalChannel;
    QUrl m_normalChangelogUrl;
    std::optional<UpdateAsset> m_majorAsset;
    QVersionNumber m_majorVersion;
    QString m_majorChannel;
    QUrl m_majorChangelogUrl;
    std::unique_ptr<UpdatePrompter::Progress> m_progress;
    QString m_progressLabel;  // the window's first line
    qint64 m_lastReceived = 0;
    qint64 m_lastTick = 0;
    bool m_quitAfterLaunch = true;
    bool m_majorUpgradeProbe = false;
    QPointer<QNetworkReply> m_changelogReply;
    // Bumped by every download start and abort: a save answer for an older
    // download is dropped.
    quint64 m_downloadTicket = 0;
};
