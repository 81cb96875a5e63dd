#pragma once

#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class NetworkAccessManager;

// Checks a destination in two steps: the server answers the API check, then
// it accepts the transmission code (and start time) for an import. Ends with
// exactly one of test_ok or test_error. Lives in the thread that creates it.
class WZ_Transcode_test_connection : public QObject
{
    Q_OBJECT
public:
    WZ_Transcode_test_connection(const QString &server, const QString &port, const QString &transmit_code);
    ~WZ_Transcode_test_connection() override;

    void test_connection();
    void test_connection(const QString &starttime, const QString &filename);
    void api_check();
    void check_key(bool connection_type);

    // "https://server:port" + path; invalid for a bad host or a port outside 1-65535.
    static QUrl destination_url(const QString &server, const QString &port, const QString &path);
    // The error code's French message, the code in parentheses.
    QString message_for(const QString &code) const;
    static QString general_failure() { return QStringLiteral("ERREUR DE TRANSMISSION"); }

    static constexpr int TransferTimeoutMs = 15000;
    // Each request's transfer timeout, without the time a certificate
    // question stays open (tests shorten it: of this check, or of every
    // check made from then on, the window's and the transmitters' included).
    void set_transfer_timeout(int ms) { transfer_timeout_ms = ms; }
    int transfer_timeout() const { return transfer_timeout_ms; }
    static void set_default_transfer_timeout(int ms);
    static int default_transfer_timeout();
    // The embedded authority as trust anchor and what the operator accepted
    // for the destination's host and port this run; off the GUI thread nobody
    // is asked.
    static void prepare(NetworkAccessManager *manager, const QUrl &destination);

signals:
    void test_ok(bool connection_type);
    void test_error(QString message, QString filename);

public slots:
    void get_response(QNetworkReply *reply);
    void request_finished();

private:
    void initErrorMessages();
    void fail(const QString &message);
    void release_network();

    QPointer<QNetworkReply> p_reply;
    QHash<QString, QString> p_error_messages;
    QString p_server;
    QString p_port;
    QString p_transmit_code;
    QString p_starttime;
    QString p_filename;
    bool p_connection_type = false;
    int transfer_timeout_ms = default_transfer_timeout();
    NetworkAccessManager *api_manager = nullptr;
    NetworkAccessManager *key_manager = nullptr;
    bool done = false;
};
