#include "downloadbinary.h"

#include "logger.h"
#include "updateprompter.h"
#include "updaterules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int kPackageTimeoutMs = 600000;
constexpr int kChangelogTimeoutMs = 15000;

DownloadBinary::Launcher &launcher()
{
    static DownloadBinary::Launcher open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return open;
}

// The package types the choice makes; nothing else is handed to the desktop.
bool isInstallablePackage(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("deb") || suffix == QLatin1String("rpm") || suffix == QLatin1String("zip");
}

} // namespace

void DownloadBinary::setLauncher(Launcher open)
{
    launcher() = open ? std::move(open) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool DownloadBinary::digestsMatch(const QString &a, const QString &b)
{
    auto normal = [](QString s) {
        s.remove(QLatin1Char(' '));
        s.remove(QLatin1Char(':'));
        return s.toLower();
    };
    return normal(a) == normal(b);
}

bool DownloadBinary::installLastAssetDetached(bool quitAfterLaunch)
{
    if (!hasPendingUpdate()) {
        logText("[INFO] Auto Update :: installLastAssetDetached :: aucun asset valide");
        return false;
    }
    startAssetDownload(m_latestAsset->url, QString(), m_latestAsset->sha256, quitAfterLaunch, false, true);
    return true;
}

bool DownloadBinary::installMajorAssetDetached(bool quitAfterLaunch)
{
    if (!m_majorAsset || !m_majorAsset->url.isValid()) {
        logText("[INFO] Auto Update :: installMajorAssetDetached :: aucun asset majeur valide");
        return false;
    }
    startAssetDownload(m_majorAsset->url, QString(), m_majorAsset->sha256, quitAfterLaunch, false, true);
    return true;
}

void DownloadBinary::startAssetDownload(const QUrl &url, const QString &suggestedName, const QString &expectedSha256,
                                        bool quitAfterLaunch, bool showProgress, bool askLocation)
{
    abortDownload();
    m_downloadUrl = url;
    m_expectedSha256 = expectedSha256.trimmed();
    m_quitAfterLaunch = quitAfterLaunch;
    if (!packageAddressAllowed(url, m_packageSource)) {
        logLine(QStringLiteral("[WARN] Auto Update :: package address refused, https from %1 only :: %2")
                    .arg(m_packageSource.host(), maskToken(url.toString())));
        emit downloadFailed(tr("Adresse du paquet refusée : seul le serveur de la mise à jour, en https, est accepté."));
        return;
    }

    // The save dialog opens in the download folder, made when missing.
    const QString baseDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(baseDir);
    const QString urlName = QFileInfo(url.path(QUrl::FullyDecoded)).fileName();
    QString fileName = !suggestedName.isEmpty() ? suggestedName : urlName;
    if (fileName.isEmpty())
        fileName = QStringLiteral("update.bin");
    const QString proposed = QDir(baseDir).filePath(fileName);
    const QString progressName = !suggestedName.isEmpty() ? suggestedName : urlName;

    if (!askLocation) {
        beginTransfer(proposed, progressName, showProgress);
        return;
    }
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    const QString filter = tr("Fichier (%1)").arg(QStringLiteral("*.") + suffix);
    // The transfer goes on from the answer, unless another download or an
    // abort came in between.
    QPointer<DownloadBinary> self(this);
    const quint64 ticket = m_downloadTicket;
    UpdatePrompter::current()->saveFileName(
        tr("Enregistrer la mise à jour"), proposed, filter,
        [self, ticket, progressName, showProgress](const QString &path) {
            if (!self || self->m_downloadTicket != ticket)
                return;
            if (path.isEmpty()) {
                self->m_targetPath.clear();
                emit self->downloadFailed(tr("Opération annulée par l’utilisateur."));
                return;
            }
            self->beginTransfer(path, progressName, showProgress);
        });
}

void DownloadBinary::beginTransfer(const QString &targetPath, const QString &progressName, bool showProgress)
{
    m_targetPath = targetPath;
    discardSaveFile();
    m_saveFile = new QSaveFile(m_targetPath);
    if (!m_saveFile->open(QIODevice::WriteOnly)) {
        delete m_saveFile;
        m_saveFile = nullptr;
        emit downloadFailed(tr("Impossible d’ouvrir le fichier destination."));
        return;
    }
    m_digest = std::make_unique<Sha256Digest>();

    QNetworkRequest request(m_downloadUrl);
    // A redirect is followed only to an address the package itself could have.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("AutoUpdate/%1").arg(m_currentVersionText));
    request.setTransferTimeout(kPackageTimeoutMs);
    request.setSslConfiguration(tlsConfiguration());
    QNetworkReply *reply = m_network->get(request);
    // The file is written as the package comes: the network layer reads no
    // further ahead than this while the event loop is busy elsewhere.
    reply->setReadBufferSize(PackageBufferBytes);
    m_currentReply = reply;
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadBinary::handleSslErrors);
    const QUrl source = m_packageSource;
    connect(reply, &QNetworkReply::redirected, this, [reply, source](const QUrl &to) {
        if (packageAddressAllowed(to, source)) {
            emit reply->redirectAllowed();
            return;
        }
        logLine(QStringLiteral("[WARN] Auto Update :: package redirect refused :: ") + maskToken(to.toString()));
        reply->setProperty("redirectRefused", true);
        reply->abort();
    });

    if (showProgress) {
        showProgressDialog(tr("Téléchargement de la mise à jour"), progressName);
        connect(reply, &QNetworkReply::downloadProgress, this, &DownloadBinary::updateProgressDialog);
        connect(reply, &QNetworkReply::finished, this, &DownloadBinary::closeProgressDialog);
        connect(reply, &QNetworkReply::errorOccurred, this, &DownloadBinary::closeProgressDialog);
    }
    emit downloadStarted(m_downloadUrl, m_targetPath);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadBinary::onDownloadReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { emit downloadProgress(received, total); });
    connect(reply, &QNetworkReply::finished, this, &DownloadBinary::onDownloadFinished);
}

void DownloadBinary::onDownloadReadyRead()
{
    QNetworkReply *reply = m_currentReply.data();
    if (!reply || !m_saveFile)
        return;
    writeAvailable(reply);
}

void DownloadBinary::writeAvailable(QNetworkReply *reply)
{
    // Piece by piece: never more than the read buffer in memory at once.
    while (m_saveFile && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), PackageBufferBytes));
        if (piece.isEmpty())
            return;
        if (m_digest)
            m_digest->add(piece);
        m_saveFile->write(piece);
    }
}

void DownloadBinary::onDownloadFinished()
{
    QNetworkReply *reply = m_currentReply.data();
    if (!reply)
        return;
    m_currentReply.clear();
    reply->deleteLater();

    if (reply->property("redirectRefused").toBool()) {
        discardSaveFile();
        emit downloadFailed(tr("Adresse du paquet refusée : seul le serveur de la mise à jour, en https, est accepté."));
        return;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        discardSaveFile();
        emit downloadFailed(tr("Téléchargement annulé."));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        discardSaveFile();
        emit downloadFailed(reply->errorString());
        return;
    }
    if (m_digest)
        writeAvailable(reply);
    const QString actual = m_digest ? QString::fromLatin1(m_digest->hex()) : QString();
    m_digest.reset();

    // The digest decides before the file takes its name: an unverified
    // package is discarded, never left where the user would find it.
    if (m_expectedSha256.isEmpty() || !digestsMatch(m_expectedSha256, actual)) {
        logLine(QStringLiteral("[WARN] Auto Update :: package digest :: expected ") + m_expectedSha256
                + QStringLiteral(" :: got ") + actual);
        discardSaveFile();
        emit verificationFailed(m_expectedSha256, actual);
        return;
    }
    if (m_saveFile) {
        const bool committed = m_saveFile->flush() && m_saveFile->commit();
        delete m_saveFile;
        m_saveFile = nullptr;
        if (!committed) {
            emit downloadFailed(tr("Échec de l’enregistrement du fichier."));
            return;
        }
    }
    emit downloadFinished(m_targetPath);
    launch();
}

void DownloadBinary::launch()
{
    // The package stays verified where it was saved: the text says where.
    const QString notOpened = tr("Impossible d’ouvrir le fichier téléchargé.") + QLatin1Char('\n')
                              + tr("Le paquet vérifié est enregistré ici : %1").arg(QDir::toNativeSeparators(m_targetPath));
    if (!isInstallablePackage(m_targetPath)) {
        logLine(QStringLiteral("[WARN] Auto Update :: package type refused :: ") + QFileInfo(m_targetPath).fileName());
        emit installerLaunchFailed(notOpened);
        return;
    }
    if (!launcher()(QUrl::fromLocalFile(m_targetPath))) {
        emit installerLaunchFailed(notOpened);
        return;
    }
    emit installerLaunched(m_targetPath);
    if (m_quitAfterLaunch)
        QTimer::singleShot(100, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

void DownloadBinary::showProgressDialog(const QString &title, const QString &fileName)
{
    if (m_progress)
        return;
    UpdatePrompter::ProgressWindow window;
    window.title = title.isEmpty() ? tr("Téléchargement en cours…") : title;
    window.label = tr("Téléchargement du paquet\nFichier : %1").arg(fileName.isEmpty() ? tr("(inconnu)") : fileName);
    window.cancelText = tr("Annuler");
    m_progressLabel = window.label;
    QPointer<DownloadBinary> self(this);
    m_progress = UpdatePrompter::current()->showProgress(window, [self] {
        if (self && self->m_currentReply)
            self->m_currentReply->abort();
    });
    m_lastReceived = 0;
    m_lastTick = QDateTime::currentMSecsSinceEpoch();
}

void DownloadBinary::updateProgressDialog(qint64 received, qint64 total)
{
    if (!m_progress)
        return;
    const int percent = total <= 0 ? -1 : int(qBound(qint64(0), received * 100 / total, qint64(100)));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastTick <= 249) {
        m_progress->set(percent, m_progressLabel);
        return;
    }
    const double rate = double(qMax<qint64>(received - m_lastReceived, 0)) * 1000.0 / double(now - m_lastTick);
    const QString rateText =
        rate > 0 ? QStringLiteral("%1/s").arg(UpdateRules::formatByteSize(qint64(rate))) : QString(QChar(0x2014));
    QString suffix;
    if (total > 0 && rate > 1) {
        const qint64 remaining = qint64(double(total - received) / rate);
        suffix = tr("\nReçu : %1 / %2  ·  Débit : %3  ·  Restant : %4")
                     .arg(UpdateRules::formatByteSize(received), UpdateRules::formatByteSize(total), rateText,
                          UpdateRules::formatDuration(remaining));
    } else if (received > 0) {
        suffix = tr("\nReçu : %1  ·  Débit : %2").arg(UpdateRules::formatByteSize(received), rateText);
    }
    const int feed = m_progressLabel.indexOf(QLatin1Char('\n'));
    const QString first = feed < 0 ? m_progressLabel : m_progressLabel.left(feed);
    m_progressLabel = first + suffix;
    m_progress->set(percent, m_progressLabel);
    m_lastReceived = received;
    m_lastTick = now;
}

void DownloadBinary::fetchChangelog(bool major)
{
    // Its host was checked against its index when the index was read.
    const QUrl url = major ? m_majorChangelogUrl : m_changelogUrl;
    if (!m_network || !url.isValid() || !packageAddressAllowed(url, url)) {
        m_changelogReply.clear();
        emit changelogReady(QString());
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("AutoUpdate/%1").arg(QCoreApplication::applicationVersion()));
    // A redirect is followed only to an address the changelog itself could have.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(kChangelogTimeoutMs);
    request.setSslConfiguration(tlsConfiguration());
    QNetworkReply *reply = m_network->get(request);
    limitReply(reply);
    connect(reply, &QNetworkReply::redirected, this, [reply, url](const QUrl &to) {
        if (packageAddressAllowed(to, url)) {
            emit reply->redirectAllowed();
            return;
        }
        logLine(QStringLiteral("[WARN] Auto Update :: changelog redirect refused :: ") + maskToken(to.toString()));
        reply->abort();
    });
    // Only the latest request speaks: an earlier option's late answer is dropped.
    m_changelogReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_changelogReply != reply)
            return;
        m_changelogReply.clear();
        QByteArray body;
        QString failure;
        QString text;
        if (readBounded(reply, &body, &failure))
            text = QString::fromUtf8(body);
        else
            logLine(QStringLiteral("[WARN] Auto Update :: changelog fetch :: ") + failure);
        emit changelogReady(text);
    });
}
