/*
 * Translates the updater's signals into a small state machine for a user interface to display. The
 * constructor copies version, channel and size data once; its handlers then move the state as a
 * download runs. acceptUpdate itself reports only an immediate refusal, and later results arrive
 * through the signals. Closing and quitting are merely requested by signal, so the receiver
 * decides what happens.
 */
#include "updatedialogcontroller.h"

#include "downloadbinary.h"
#include "updaterules.h"

#include <QFileInfo>
#include <QTimer>

UpdateDialogController::UpdateDialogController(DownloadBinary *checker, QObject *parent)
    : QObject(parent), m_checker(checker)
{
    // With no checker the fields keep their defaults and nothing is connected; the methods that
    // use m_checker test it again.
    if (!checker)
        return;
    m_currentVersion = checker->currentVersionLabel();
    m_remoteVersion = checker->remoteVersion().isNull() ? QString() : checker->remoteVersion().toString();
    m_remoteChannel = checker->channel();
    if (const std::optional<UpdateAsset> latest = checker->latestAsset()) {
        if (latest->buildStamp > 0)
            m_remoteReleaseDate = UpdateRules::formatDateNumber(latest->buildStamp);
        m_assetName = !latest->name.isEmpty() ? latest->name : QFileInfo(latest->url.path()).fileName();
        m_assetSize = latest->size;
    }
    const std::optional<UpdateAsset> major = checker->majorAsset();
    // Offered only next to a regular update, and only with a valid URL.
    m_hasMajorOption = checker->latestFound() && checker->majorFound() && major && major->url.isValid();
    m_majorVersion = checker->majorVersion().isNull() ? QString() : checker->majorVersion().toString();
    m_majorChannel = checker->majorChannel();
    if (major) {
        if (major->buildStamp > 0)
            m_majorReleaseDate = UpdateRules::formatDateNumber(major->buildStamp);
        m_majorAssetSize = major->size;
    }
    m_selectedAssetSize = m_assetSize;
    m_downloadTotal = m_assetSize;

    connect(checker, &DownloadBinary::downloadStarted, this, [this] {
        m_downloadReceived = 0;
        m_downloadTotal = m_selectedAssetSize;
        emit downloadProgressChanged();
        setState(Downloading);
    });
    connect(checker, &DownloadBinary::downloadProgress, this, [this](qlonglong received, qlonglong total) {
        m_downloadReceived = received;
        // Without a usable total, progress falls back to the selected asset's size: (500, -1) with
        // a 2000-byte asset gives 500 of 2000.
        m_downloadTotal = total >= 1 ? total : m_selectedAssetSize;
        emit downloadProgressChanged();
    });
    connect(checker, &DownloadBinary::verificationFailed, this, [this] {
        fail(tr("Échec de la vérification d'intégrité (SHA-256)."));
    });
    connect(checker, &DownloadBinary::downloadFailed, this, [this](const QString &error) {
        // A failure reported after a cancel or after verificationFailed is dropped, which keeps
        // the state and message already set.
        if (m_state != Downloading)
            return;
        fail(error);
    });
    connect(checker, &DownloadBinary::installerLaunched, this, [this] {
        setState(Success);
        // Leaves the success state visible for 1.5 seconds; the timer is dropped if this object is
        // destroyed first.
        QTimer::singleShot(1500, this, [this] { emit quitRequested(); });
    });
    connect(checker, &DownloadBinary::installerLaunchFailed, this, [this](const QString &error) {
        fail(error);
    });
    connect(checker, &DownloadBinary::changelogReady, this, [this](const QString &markdown) {
        m_changelogContent = markdown;
        emit changelogChanged();
    });
}

QString UpdateDialogController::state() const
{
    switch (m_state) {
    case Downloading:
        return QStringLiteral("downloading");
    case Success:
        return QStringLiteral("success");
    case Failed:
        return QStringLiteral("failed");
    default:
        return QStringLiteral("available");
    }
}

void UpdateDialogController::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void UpdateDialogController::fail(const QString &message)
{
    m_errorMessage = message;
    if (m_state == Failed)
        emit stateChanged();  // the message is new
    else
        setState(Failed);
}

void UpdateDialogController::startChangelogFetch()
{
    if (!m_checker || m_changelogRequested)
        return;
    m_changelogRequested = true;
    m_checker->fetchChangelog(false);
}

void UpdateDialogController::acceptUpdate(bool major)
{
    if (!m_checker || m_state == Downloading)
        return;
    bool started = false;
    if (major && m_hasMajorOption) {
        // Set before the call, since the downloadStarted handler reads it and may run inside the
        // call. A major request without a major option takes the regular asset instead.
        m_selectedAssetSize = m_majorAssetSize;
        started = m_checker->installMajorAssetDetached(false);
    } else {
        m_selectedAssetSize = m_assetSize;
        started = m_checker->installLastAssetDetached(false);
    }
    if (!started) {
        fail(tr("Aucun fichier d'installation valide."));
    }
}

void UpdateDialogController::acceptUpdate()
{
    acceptUpdate(false);
}

void UpdateDialogController::selectMajorOption(bool major)
{
    // Fetches on each call, without the once-only guard of startChangelogFetch; the newest
    // changelogReady replaces the text.
    if (m_checker)
        m_checker->fetchChangelog(major);
}

void UpdateDialogController::cancelDownload()
{
    if (!m_checker)
        return;
    // The state is still Downloading here: a failure emitted during the call sets Failed, which
    // the next two lines undo, and one emitted later is ignored by the downloadFailed handler.
    m_checker->abortDownload();
    m_errorMessage.clear();
    setState(Available);
}

void UpdateDialogController::quitApplication()
{
    emit quitRequested();
}

void UpdateDialogController::decline()
{
    // UpdateDialog::reject receives this and ignores it while a download runs or after success.
    emit closeRequested();
}
