/*
 * Hands a QML scene the data of one update offer and takes back the user's choices. Properties
 * marked CONSTANT are read without any change signal, so their members have to be filled before
 * the scene binds to them. The changelog, the state and the download figures change later and each
 * is announced by its NOTIFY signal. The Q_INVOKABLE methods are the way in from the scene;
 * closeRequested and quitRequested are the way out to whoever owns the window.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The forward declaration is enough to declare the pointer member; code that works with the
// checker through it needs the full class.
class DownloadBinary;

// The update dialog's side of the checker, published to its scene as
// "updateController": a snapshot of the offer, the download as four states
// (available, downloading, success, failed) and the scene's actions. Every
// action does nothing once the checker is gone.
class UpdateDialogController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString remoteVersion READ remoteVersion CONSTANT)
    Q_PROPERTY(QString remoteChannel READ remoteChannel CONSTANT)
    Q_PROPERTY(QString remoteReleaseDate READ remoteReleaseDate CONSTANT)
    Q_PROPERTY(QString assetName READ assetName CONSTANT)
    Q_PROPERTY(qint64 assetSize READ assetSize CONSTANT)
    Q_PROPERTY(QString changelogContent READ changelogContent NOTIFY changelogChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(qint64 downloadReceived READ downloadReceived NOTIFY downloadProgressChanged)
    Q_PROPERTY(qint64 downloadTotal READ downloadTotal NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasMajorOption READ hasMajorOption CONSTANT)
    Q_PROPERTY(QString majorVersion READ majorVersion CONSTANT)
    Q_PROPERTY(QString majorChannel READ majorChannel CONSTANT)
    Q_PROPERTY(QString majorReleaseDate READ majorReleaseDate CONSTANT)
    Q_PROPERTY(qint64 majorAssetSize READ majorAssetSize CONSTANT)
public:
    enum State { Available = 0, Downloading = 1, Success = 2, Failed = 3 };

    // The checker is watched through a QPointer and not owned; the controller itself belongs to
    // parent in the usual QObject way.
    UpdateDialogController(DownloadBinary *checker, QObject *parent);

    QString currentVersion() const { return m_currentVersion; }
    QString remoteVersion() const { return m_remoteVersion; }
    QString remoteChannel() const { return m_remoteChannel; }
    QString remoteReleaseDate() const { return m_remoteReleaseDate; }
    QString assetName() const { return m_assetName; }
    qint64 assetSize() const { return m_assetSize; }
    QString changelogContent() const { return m_changelogContent; }
    // The member behind this getter is an int while the property is a text, so unlike the other
    // getters it can't simply return its member.
    QString state() const;
    qint64 downloadReceived() const { return m_downloadReceived; }
    qint64 downloadTotal() const { return m_downloadTotal; }
    QString errorMessage() const { return m_errorMessage; }
    bool hasMajorOption() const { return m_hasMajorOption; }
    QString majorVersion() const { return m_majorVersion; }
    QString majorChannel() const { return m_majorChannel; }
    QString majorReleaseDate() const { return m_majorReleaseDate; }
    qint64 majorAssetSize() const { return m_majorAssetSize; }

    Q_INVOKABLE void startChangelogFetch();
    Q_INVOKABLE void acceptUpdate(bool major);
    // A separate overload rather than a default argument; QML picks between the two by the number
    // of arguments passed.
    Q_INVOKABLE void acceptUpdate();
    Q_INVOKABLE void selectMajorOption(bool major);
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void quitApplication();
    Q_INVOKABLE void decline();

signals:
    // Announces both state and errorMessage, so both members must hold their new values before it
    // is emitted, or a binding reads a stale message.
    void stateChanged();
    void changelogChanged();
    // Shared by downloadReceived and downloadTotal: a binding that uses both is evaluated again
    // when either one is announced.
    void downloadProgressChanged();
    void closeRequested();
    void quitRequested();

private:
    void setState(int state);
    void fail(const QString &message);

    // Becomes null by itself when the checker is destroyed, which is why it has to be tested
    // before it is used.
    QPointer<DownloadBinary> m_checker;
    QString m_currentVersion;
    QString m_remoteVersion;
    QString m_remoteChannel;
    QString m_remoteReleaseDate;
    QString m_assetName;
    qint64 m_assetSize = 0;
    QString m_changelogContent;
    qint64 m_downloadReceived = 0;
    qint64 m_downloadTotal = 0;
    QString m_errorMessage;
    bool m_hasMajorOption = false;
    QString m_majorVersion;
    QString m_majorChannel;
    QString m_majorReleaseDate;
    qint64 m_majorAssetSize = 0;
    // Has no property or getter, so the scene can't read it.
    qint64 m_selectedAssetSize = 0;
    int m_state = Available;
    bool m_changelogRequested = false;
};
