#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QVariant>

class QAuthenticator;
class QNetworkDiskCache;
class QNetworkReply;
class SslPrompter;

// The program's network access object: every request carries the User-Agent
// and keep-alive, may trust the embedded certificate authority only, goes
// through the configured proxy and the user's disk cache; failed requests are
// logged, and TLS errors are decided by sslErrors().
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit NetworkAccessManager(QObject *parent = nullptr);
    ~NetworkAccessManager() override;

    void setUseCaCertificate(bool use) { m_useCa = use; }
    void setSslErrorsAccepted(bool accepted) { m_errorsAccepted = accepted; }
    bool sslErrorsAccepted() const { return m_errorsAccepted; }
    void setOfferSave(bool offer) { m_offerSave = offer; }
    bool offerSave() const { return m_offerSave; }
    void setRegisteredExpiry(const QString &text) { m_registeredExpiry = text; }
    // Whether the VPN domain enters the User-Agent's access key (false by default).
    void setUserAgentVpn(bool vpn) { m_userAgentVpn = vpn; }
    bool userAgentVpn() const { return m_userAgentVpn; }
    // False: a certificate the policy does not accept by itself fails without a question.
    void setPromptAllowed(bool allowed) { m_promptAllowed = allowed; }

    QNetworkDiskCache *diskCache() const { return m_diskCache; }

    // The User-Agent every request of this manager carries.
    QByteArray userAgent() const;
    // The authorities a request of this manager trusts alone, logged as each
    // request logs them: the embedded one when the owner asked for it and
    // nothing was accepted for the server; empty: the system's.
    QList<QSslCertificate> requestAuthorities() const;

    // Deletes the manager once that is safe: after the current event, or, while
    // a certificate question of its own is open, once the question returns (the
    // reply is then inside Qt's handler). The caller disconnects first.
    // While a question is open, a deferred delete of the manager or of the
    // reply asked about waits likewise; never delete either directly then.
    // The requests' transfer time-outs (QNetworkRequest::setTransferTimeout)
    // do not run while a question of the manager is open.
    void release();
    bool isAsking() const { return m_asking > 0; }

    // The embedded certificate authority (PEM, several certificates allowed),
    // read again at every use. Tests point it at an authority of their own.
    static void setCaCertificateFile(const QString &path);
    static QList<QSslCertificate> embeddedAuthority();

    // Who asks the user about a certificate, installed by the program at
    // start-up; none: nobody is asked and the certificate is refused. Not owned.
    static void setPrompter(SslPrompter *prompter);
    static SslPrompter *prompter();

    // Certificates accepted during this run, by any manager: each entry binds
    // a fingerprint to the server (host and port) it was accepted for. The
    // operations below lock it, since managers of any thread read it; the set
    // itself is for tests that clear it while no request runs.
    static QSet<QString> &acceptedFingerprints();
    static QString acceptedKey(const QUrl &url, const QString &fingerprint);
    // Whether certificate was accepted for the server (host and port) of url.
    static bool isAccepted(const QUrl &url, const QSslCertificate &certificate);
    // The operator accepted this certificate for the server of url: this
    // manager and every later one that carries the server's state, and the
    // libcurl transfers to that host and port, take it without asking.
    static void acceptCertificate(const QUrl &url, const QSslCertificate &certificate);
    // The certificate text registered with the favourite of that server (empty: none).
    static void rememberRegisteredText(const QUrl &url, const QString &text);
    static QString rememberedRegisteredText(const QUrl &url);
    // Whether a certificate was accepted for the server of url during this run.
    static bool hasAcceptedCertificate(const QUrl &url);
    // A manager made for a server carries what the operator accepted for its
    // host and port: the errors-accepted flag and the registered text. Nothing
    // is carried for another host, port or certificate.
    void carryAcceptedFor(const QUrl &server);

    // The directory of the HTTP disk cache shared by every manager.
    static QString cacheDirectory();

    // The proxy of the "proxy" group of the application's default settings,
    // or the default proxy (the application-wide choice).
    static QNetworkProxy configuredProxy();

    // Texts and key identifiers of a certificate.
    static QString expiryText(const QSslCertificate &certificate);
    static QString fingerprint(const QSslCertificate &certificate);
    static QString registeredText(const QSslCertificate &certificate);
    static QByteArray subjectKeyId(const QSslCertificate &certificate);
    static QByteArray authorityKeyId(const QSslCertificate &certificate);
    static QByteArray keyIdBytes(const QVariant &value);

    // True when the chain (peer first) verifies up to the anchor, the only
    // trust anchor: every signature and every validity period is checked, the
    // host name is not.
    static bool chainVerifies(const QList<QSslCertificate> &chain, const QSslCertificate &anchor);

    // The embedded-authority test of the TLS policy, on a peer and its chain.
    static bool issuedByEmbeddedAuthority(const QSslCertificate &peer, const QList<QSslCertificate> &chain,
                                          const QList<QSslCertificate> &authority);

    // Whether an answer may be kept in and served from the disk cache.
    static bool isCacheable(Operation op, const QUrl &url);

signals:
    void ssl_error();
    void ssl_fail();
    // Around the certificate question: the owner's time-out stops before it
    // and starts again once the user has answered the last open question.
    void stop_timer();
    void restart_timer();
    void register_ssl_warning(QString text);

public slots:
    void loadSettings();
    void requestFinished(QNetworkReply *reply);
    void sslErrors(QNetworkReply *reply, QList<QSslError> error);
    void update() {}
    void authenticationRequired(QNetworkReply *, QAuthenticator *) {}
    void proxyAuthenticationRequired(QNetworkProxy, QAuthenticator *) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    void accept(QNetworkReply *reply, const QSslCertificate &peer);
    // Stops (or starts again) the transfer time-outs of every reply of the manager.
    void holdTransferTimeouts(bool hold);

    QNetworkDiskCache *m_diskCache = nullptr;
    bool m_useCa = false;
    bool m_errorsAccepted = false;
    bool m_offerSave = false;
    bool m_userAgentVpn = false;
    bool m_promptAllowed = true;
    QString m_registeredExpiry;
    int m_asking = 0;
    bool m_releaseAfterQuestion = false;
};
