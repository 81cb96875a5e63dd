#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class NetworkAccessManager;
class QNetworkReply;
class QTimer;

// The server check: posts the "apicheck" request to a server, waits for the
// answer with an optional time-out and tells its owner whether the server is
// reachable (and through a VPN), failed, timed out or needs the embedded
// certificate authority. It never retries and never shows anything itself.
class ConnectionTest : public QObject
{
    Q_OBJECT
public:
    ConnectionTest();
    ~ConnectionTest() override;

    static QString primaryPath() { return QStringLiteral("/bin/wzservercheck.php"); }
    static QString fallbackPath() { return QStringLiteral("/cgi-bin/wzapictrl"); }

    // The key the servers expect in the check: the application's one key
    // setting (Http_singleton::api_key), shared with the destination check.
    static QString api_key();
    static void set_api_key(const QString &key);

    void set_use_ca_certificate(bool use) { m_useCa = use; }
    bool use_ca_certificate() const { return m_useCa; }
    void set_offer_save_certificate(bool offer) { m_offerSave = offer; }
    void set_ssl_expiration_date(const QString &text) { m_registered = text; }
    void setUrls(const QString &url_server, const QString &url_connection);
    void urlExists(const QString &url, const QString &path, int timeout_ms, bool https);

    // The manager of the current request (none before the first one).
    NetworkAccessManager *networkManager() const { return m_manager; }

signals:
    void isConnected(QString url_server, QString url_connection, bool is_vpn);
    void isConnected(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                     bool app_protection);
    void connectError(QString url_server, QString url_connection, bool https);
    void connectError(QString message);
    void connectTimeout(QString url_server, QString url_connection, bool https);
    void ssl_error(QString url_connection, bool https);
    void register_ssl_warning(QString text);

public slots:
    void get_response(QNetworkReply *reply);
    void timeout();
    void sslErrors();
    void sslFail();
    void stop_timer();
    void restart_timer();
    void do_register_ssl_warning(QString text);

private:
    void armTimer();
    void deleteTimer();
    void releaseManager();

    QTimer *m_timer = nullptr;
    int m_timeoutMs = 0;
    bool m_https = false;
    QString m_urlConnection;
    QString m_urlServer;
    QString m_registered;
    NetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_path;
    bool m_useCa = false;
    bool m_tlsRefused = false;
    bool m_offerSave = false;
};
