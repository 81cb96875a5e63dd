#pragma once

#include "simfault.h"
#include "simrequest.h"
#include "simresponder.h"
#include "simresponse.h"
#include "simservercheck.h"
#include "testpki.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QThread;
class SimServer;
class SimState;

// The simulated Korvane recorder: plain HTTP and TLS listeners on loopback,
// routes that subsystems add in their own files, a record of every request,
// fault scripts, and the server check.
//
// By default it runs on the thread that creates it (the test's event loop
// must run, e.g. inside QSignalSpy::wait or waitForRequest); with
// Options::ownThread it runs on a thread of its own, for clients that block.
// Handlers then run on that thread.
class KorvaneSim : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        bool http = true;
        quint16 httpPort = 0;  // 0: a free port
        bool https = true;
        quint16 httpsPort = 0;
        bool ownThread = false;
    };

    explicit KorvaneSim(QObject *parent = nullptr);
    explicit KorvaneSim(const Options &options, QObject *parent = nullptr);
    ~KorvaneSim() override;

    // Listens; makes the test certificates first when TLS is on and none was given.
    bool start();
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    quint16 httpPort() const { return m_httpPort; }
    quint16 httpsPort() const { return m_httpsPort; }
    QUrl httpUrl(const QString &path = {}) const;
    QUrl httpsUrl(const QString &path = {}) const;

    // The certificates the TLS listener uses, once start() made them.
    TestPki *pki() const { return m_pki.get(); }
    // The certificate served to new TLS connections (default: TestPki::Kind::IpServer).
    bool setCertificate(TestPki::Kind kind);
    void setCertificate(const QSslCertificate &certificate, const QSslKey &key);

    void addRoute(const QByteArray &method, const QString &path, const SimHandler &handler);
    void addStreamRoute(const QByteArray &method, const QString &path, const SimStreamHandler &handler);
    bool removeRoute(const QByteArray &method, const QString &path);
    // An operation of a CGI path, picked by its form field "wzctrl".
    void addApiOperation(const QString &path, const QString &wzctrl, const SimHandler &handler);
    // The handler of an operation (empty when none), for a unit that serves
    // some requests of an operation and hands the rest on.
    SimHandler apiOperation(const QString &path, const QString &wzctrl) const;

    // Fault scripts: per path (any method), or global for paths without one.
    void setFault(const QString &path, const SimFault &fault);
    void setFaultScript(const QString &path, const QList<SimFault> &script);
    void setGlobalFault(const SimFault &fault);
    void setGlobalFaultScript(const QList<SimFault> &script);
    void clearFaults();

    QList<SimRequest> requests() const;
    QList<SimRequest> requests(const QString &path) const;
    std::optional<SimRequest> lastRequest(const QString &path = {}) const;
    int requestCount(const QString &path = {}) const;
    void clearRequests();
    // Runs the caller's event loop until `count` requests to `path` (any path
    // when empty) are recorded, or the time is up.
    bool waitForRequest(const QString &path, int timeoutMs = 5000, int count = 1);

    int openConnections() const;
    int tlsFailures() const;

    // The pass phrase that checks the User-Agent's access key (default: the build's).
    void setUserAgentPassphrase(const QString &passphrase);
    // Domains tried when the key does not match without one.
    void setUserAgentDomains(const QStringList &domains);
    static QString defaultPassphrase();

    SimServerCheck &serverCheck() { return m_check; }

    // Records, faults, pass phrase, server check and certificate back to their
    // defaults; routes stay.
    void reset();

signals:
    void requestReceived(const SimRequest &request);

private:
    template <typename F>
    void onServer(F function) const;
    void applyTls();

    Options m_options;
    std::unique_ptr<SimState> m_state;
    SimServerCheck m_check;
    SimServer *m_server = nullptr;
    QThread *m_thread = nullptr;
    std::unique_ptr<TestPki> m_pki;
    QSslConfiguration m_tls;
    bool m_hasCertificate = false;
    bool m_running = false;
    QString m_error;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
};
