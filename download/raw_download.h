#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class Raw_video_files;

// Asks a recorder which recorded days it holds and how large each is; the
// answer fills video_files() and ends with download_finished(). The manager
// is the creator's; the VPN form of the requests follows its VPN marker.
class Raw_download : public QObject
{
    Q_OBJECT
public:
    Raw_download();
    // Sends the days request at once.
    Raw_download(QNetworkAccessManager *manager, const QString &key, const QString &server_url,
                 QObject *parent = nullptr);
    ~Raw_download() override;

    QString key() const { return m_key; }
    QString server_url() const { return m_server_url; }
    QNetworkAccessManager *manager() const { return m_manager; }
    Raw_video_files *video_files() const { return m_video_files; }

    // The VPN form: the application's VPN domain is set, or the manager is the
    // program's and carries its VPN marker.
    static bool uses_vpn(QNetworkAccessManager *manager);

signals:
    void download_finished();

public slots:
    // Reads the days reply; the ends of other requests of a shared manager are ignored.
    void get_response(QNetworkReply *reply);

private:
    QString m_key;
    QString m_server_url;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    Raw_video_files *m_video_files = nullptr;
};
