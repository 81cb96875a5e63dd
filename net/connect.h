#pragma once

#include <QObject>
#include <QString>

class ConnectionTest;

// Drives the check of an address typed into the manual server form: builds
// the URL, checks the first request path, falls back once to the CGI path,
// retries with the embedded authority after a failed TLS handshake, and ends
// each check with one outcome: server_connection or error.
class Connect : public QObject
{
    Q_OBJECT
public:
    explicit Connect(QObject *parent = nullptr);
    ~Connect() override;

    Q_INVOKABLE void goConnect(QString _serveur, QString _port, QString _login, QString _password, bool isHttps);

    QString getError() const { return m_error; }
    ConnectionTest *test() const { return m_test; }

    // Time-out of each request in milliseconds (15 s; tests shorten it).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    // The URL of a typed address and port. A typed "http://" or "https://"
    // chooses the scheme; user information and any path are dropped; a port
    // typed in the address wins over the port field.
    static QString makeUrl(const QString &address, const QString &port, bool https, bool *httpsOut = nullptr);

signals:
    void server_connection(QString url_server, QString url_connection, bool is_vpn);
    void server_connection(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                           bool app_protection);
    void error();

public slots:
    void setServeur(QString value) { m_serveur = value; }
    void setPort(QString value) { m_port = value; }
    void setLogin(QString value) { m_login = value; }
    void setPassword(QString value) { m_password = value; }
    void setHttps(bool value) { m_https = value; }
    void checkConnect(QString url, bool https);
    void checkWzapictrlConnect(QString url_server, QString url_connection, bool https);
    void post(QString url_server, QString url_connection, bool flag, QString vpn_domain = QString(),
              bool app_protection = false);
    void errorsignal(QString text);
    void errorsignal();

private:
    ConnectionTest *m_test;
    QString m_serveur;
    QString m_port;
    QString m_login;
    QString m_password;
    QString m_error;
    bool m_https = true;
    bool m_ended = false;
    int m_timeoutMs = 15000;
};
