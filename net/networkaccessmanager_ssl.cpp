// The TLS error policy of NetworkAccessManager: silent acceptances, then the
// user's answer.
#include "networkaccessmanager.h"

#include "curltls.h"

#include "http_singleton.h"
#include "logger.h"
#include "sslprompter.h"
#include "transfertimeout.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QVariantMap>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {
// These deleters let chainVerifies() return early at any point without leaking OpenSSL objects.
struct X509Free { void operator()(X509 *x) const { X509_free(x); } };
struct StoreFree { void operator()(X509_STORE *s) const { X509_STORE_free(s); } };
struct CtxFree { void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); } };
// Frees the certificates along with the stack, so the stack must own each entry pushed into it.
struct StackFree { void operator()(STACK_OF(X509) *s) const { sk_X509_pop_free(s, X509_free); } };
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Goes through the DER form and yields null when OpenSSL cannot parse it. d2i_X509 moves the
// pointer it is given, hence the separate p.
X509Ptr toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, der.size()));
}

// Matches on either the OID or the name, first hit wins. An invalid QVariant means the extension
// is absent, which callers test with isValid().
QVariant extensionValue(const QSslCertificate &certificate, const char *oid, const char *name)
{
    const QList<QSslCertificateExtension> extensions = certificate.extensions();
    for (const QSslCertificateExtension &extension : extensions) {
        if (extension.oid() == QLatin1String(oid) || extension.name() == QLatin1String(name))
            return extension.value();
    }
    return QVariant();
}

// True for empty input as well, so keyIdBytes() tests for emptiness first.
bool isHexDigits(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// What the operator accepted during the run, read by managers of any thread
// (a transmitter checks its destination on a thread of its own).
QMutex &accepted_mutex()
{
    // Not recursive: code holding it must not call a function here that locks it again, such as
    // isAccepted() or rememberRegisteredText().
    static QMutex mutex;
    return mutex;
}

// Lower-cases the host and fills in the default port, so that equivalent addresses share one key.
// An https address with host Srv gives "srv:443" with or without an explicit 443; plain http
// without a port gives "srv:80".
QString serverKey(const QUrl &url)
{
    const int defaultPort = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

// Maps a serverKey() to the registered text; accessed under accepted_mutex().
QHash<QString, QString> &registeredTexts()
{
    static QHash<QString, QString> texts;
    return texts;
}

// Keeps a reply and its manager while a question about the reply is open:
// Qt's handler of the reply's TLS errors is on the stack under it and reads
// the reply once the question returns. A deferred delete of either that comes
// meanwhile (the owner gave up) is held back here and made again afterwards,
// when it can only run once Qt's handler has returned.
class KeptDuringQuestion : public QObject
{
public:
    // The filters are installed at once, so protection starts with construction; sslErrors()
    // builds the object just before it asks.
    KeptDuringQuestion(QObject *reply, QObject *manager) : m_reply(reply), m_manager(manager)
    {
        reply->installEventFilter(this);
        manager->installEventFilter(this);
    }
    ~KeptDuringQuestion() override { release(); }

    bool replyLeaving() const { return m_replyLeaving; }
    bool managerLeaving() const { return m_managerLeaving; }

    // Stops keeping them; what was to be deleted is deleted later again.
    void release()
    {
        // A QPointer is null here if its object was deleted directly, and is then skipped. The
        // filter comes off before deleteLater(), or it would swallow the new request too.
        if (m_reply) {
            m_reply->removeEventFilter(this);
            if (m_replyLeaving)
                m_reply->deleteLater();
        }
        if (m_manager) {
            m_manager->removeEventFilter(this);
            if (m_managerLeaving)
                m_manager->deleteLater();
        }
        // Clearing makes a second call do nothing, so the explicit release in sslErrors() and the
        // one in the destructor do not both schedule a delete.
        m_reply.clear();
        m_manager.clear();
    }

protected:
    // Returning true swallows the deferred delete, leaving the object alive; the flag records that
    // it is owed. Other events pass through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete)
            return false;
        if (watched == m_reply)
            m_replyLeaving = true;
        else if (watched == m_manager)
            m_managerLeaving = true;
        else
            return false;
        return true;
    }

private:
    QPointer<QObject> m_reply;
    QPointer<QObject> m_manager;
    bool m_replyLeaving = false;
    bool m_managerLeaving = false;
};
} // namespace

// Does not lock by itself; the functions below take accepted_mutex() around their use of the set.
QSet<QString> &NetworkAccessManager::acceptedFingerprints()
{
    static QSet<QString> accepted;
    return accepted;
}

QString NetworkAccessManager::acceptedKey(const QUrl &url, const QString &fingerprint)
{
    // Gives, for example, "srv:443|" followed by the fingerprint in hex.
    return serverKey(url) + QLatin1Char('|') + fingerprint;
}

bool NetworkAccessManager::isAccepted(const QUrl &url, const QSslCertificate &certificate)
{
    // A null certificate identifies nothing, so it neither counts as accepted here nor is stored
    // by acceptCertificate().
    if (certificate.isNull())
        return false;
    const QString key = acceptedKey(url, fingerprint(certificate));
    QMutexLocker lock(&accepted_mutex());
    return acceptedFingerprints().contains(key);
}

void NetworkAccessManager::acceptCertificate(const QUrl &url, const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return;
    {
        // The block ends the lock before libcurl's side is told, so the mutex is not held across
        // that call.
        QMutexLocker lock(&accepted_mutex());
        acceptedFingerprints().insert(acceptedKey(url, fingerprint(certificate)));
    }
    CurlTls::accept_certificate(url.host(), url.port(443), certificate);
}

void NetworkAccessManager::rememberRegisteredText(const QUrl &url, const QString &text)
{
    QMutexLocker lock(&accepted_mutex());
    // An empty text removes the entry, so a later lookup finds nothing registered rather than an
    // older value.
    if (text.isEmpty())
        registeredTexts().remove(serverKey(url));
    else
        registeredTexts().insert(serverKey(url), text);
}

QString NetworkAccessManager::rememberedRegisteredText(const QUrl &url)
{
    QMutexLocker lock(&accepted_mutex());
    return registeredTexts().value(serverKey(url));
}

bool NetworkAccessManager::hasAcceptedCertificate(const QUrl &url)
{
    // The closing '|' makes the port match whole: without it, a search for "srv:44" would also hit
    // entries of "srv:443".
    const QString prefix = serverKey(url) + QLatin1Char('|');
    QMutexLocker lock(&accepted_mutex());
    for (const QString &entry : std::as_const(acceptedFingerprints())) {
        if (entry.startsWith(prefix))
            return true;
    }
    return false;
}

void NetworkAccessManager::carryAcceptedFor(const QUrl &server)
{
    // Only raises the flag and does not clear it. The flag alone accepts nothing: sslErrors() also
    // requires isAccepted() for the certificate at hand, so a changed certificate goes through the
    // policy again.
    if (hasAcceptedCertificate(server))
        m_errorsAccepted = true;
    // A remembered text replaces the one set through setRegisteredExpiry(), which is why
    // ConnectionTest::urlExists() stores its own text before calling this.
    const QString registered = rememberedRegisteredText(server);
    if (!registered.isEmpty())
        m_registeredExpiry = registered;
}

QString NetworkAccessManager::expiryText(const QSslCertificate &certificate)
{
    // Fourteen digits in UTC, so a certificate gives the same text in whatever time zone the
    // program runs.
    return certificate.expiryDate().toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString NetworkAccessManager::fingerprint(const QSslCertificate &certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

QString NetworkAccessManager::registeredText(const QSslCertificate &certificate)
{
    // The length is 14 + 1 + 64 = 79 characters. sslErrors() compares the whole text, so a
    // matching expiry date alone is not enough.
    return expiryText(certificate) + QLatin1Char('|') + fingerprint(certificate);
}

// Brings the forms an identifier can arrive in down to raw bytes, so that subject and authority
// identifiers compare equal. The text "AB:CD" becomes "ABCD" and then the two bytes AB CD; "ABC"
// has an odd length and stays three characters.
QByteArray NetworkAccessManager::keyIdBytes(const QVariant &value)
{
    QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                               : value.toString().toLatin1();
    bytes = bytes.trimmed();
    bytes.replace(':', QByteArray());
    bytes = bytes.trimmed();
    if (!bytes.isEmpty() && bytes.size() % 2 == 0 && isHexDigits(bytes))
        return QByteArray::fromHex(bytes);
    return bytes;
}

QByteArray NetworkAccessManager::subjectKeyId(const QSslCertificate &certificate)
{
    const QVariant value = extensionValue(certificate, "2.5.29.14", "subjectKeyIdentifier");
    return value.isValid() ? keyIdBytes(value) : QByteArray();
}

// Qt may deliver this extension as a map or as a plain value. A map without a key identifier
// yields an empty result, which issuedByEmbeddedAuthority() takes as not issued by it.
QByteArray NetworkAccessManager::authorityKeyId(const QSslCertificate &certificate)
{
    const QVariant value = extensionValue(certificate, "2.5.29.35", "authorityKeyIdentifier");
    if (!value.isValid())
        return QByteArray();
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        if (map.contains(QStringLiteral("keyid")))
            return keyIdBytes(map.value(QStringLiteral("keyid")));
        if (map.contains(QStringLiteral("keyId")))
            return keyIdBytes(map.value(QStringLiteral("keyId")));
        return QByteArray();
    }
    return keyIdBytes(value);
}

bool NetworkAccessManager::chainVerifies(const QList<QSslCertificate> &chain, const QSslCertificate &anchor)
{
    // The first certificate is taken as the one to verify, so the order of the list matters and an
    // empty list fails.
    if (chain.isEmpty() || anchor.isNull())
        return false;
    X509Ptr leaf = toX509(chain.first());
    X509Ptr root = toX509(anchor);
    if (!leaf || !root)
        return false;
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    // The remaining certificates only help OpenSSL build a path; being in this stack gives them no
    // trust. One that cannot be converted is left out, and verification fails later if it was
    // needed.
    for (int i = 1; i < chain.size(); ++i) {
        X509Ptr c = toX509(chain.at(i));
        // After a successful push the stack owns the certificate, so the smart pointer must let go
        // or it would be freed twice. After a failed push the smart pointer still frees it.
        if (c && sk_X509_push(untrusted.get(), c.get()))
            c.release();
    }
    // The anchor is the only trusted certificate: no default paths are loaded.
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    // The store takes its own reference, so root stays valid for the comparison at the end.
    if (!store || X509_STORE_add_cert(store.get(), root.get()) != 1)
        return false;
    // The anchor may itself be an intermediate; its own signature is checked too.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_CHECK_SS_SIGNATURE);
    // The context borrows the store, leaf and untrusted stack. It is declared after them and
    // therefore destroyed before them; keep that order.
    std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    // The result can be negative on an internal error, hence the test against 1 rather than
    // against zero.
    if (X509_verify_cert(ctx.get()) != 1)
        return false;
    // The anchor that ended the chain must be this authority.
    STACK_OF(X509) *built = X509_STORE_CTX_get0_chain(ctx.get());
    // The built chain belongs to the context and must not be freed. It runs from the leaf to the
    // trust anchor, so the anchor is at n - 1.
    const int n = built ? sk_X509_num(built) : 0;
    return n > 0 && X509_cmp(sk_X509_value(built, n - 1), root.get()) == 0;
}

bool NetworkAccessManager::issuedByEmbeddedAuthority(const QSslCertificate &peer,
                                                     const QList<QSslCertificate> &chain,
                                                     const QList<QSslCertificate> &authority)
{
    // All the tests here must pass; without an authority key identifier there is nothing to pick
    // an authority by.
    const QByteArray aki = authorityKeyId(peer);
    if (aki.isEmpty())
        return false;
    QSslCertificate matching;
    // The first authority whose subject key identifier matches is the one used. Equal identifiers
    // merely select it; the signatures are checked afterwards by chainVerifies().
    for (const QSslCertificate &ca : authority) {
        const QByteArray ski = subjectKeyId(ca);
        if (!ski.isEmpty() && ski == aki) {
            matching = ca;
            break;
        }
    }
    if (matching.isNull())
        return false;
    QList<QSslCertificate> sent = chain;
    // chainVerifies() starts from the first entry, so the peer is put in front when the chain is
    // empty or begins with another certificate.
    if (sent.isEmpty() || sent.first() != peer)
        sent.prepend(peer);
    if (!chainVerifies(sent, matching))
        return false;
    // A case-sensitive substring test over the issuer's common names joined together; the DNS
    // names below are tested the same way.
    if (!peer.issuerInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")).contains(QLatin1String("TESSALY")))
        return false;
    const auto names = peer.subjectAlternativeNames();
    if (!QStringList(names.values(QSsl::DnsEntry)).join(QStringLiteral(", ")).contains(QLatin1String("secureserver")))
        return false;
    // Even one IP address among the alternative names rules the certificate out.
    return !names.contains(QSsl::IpAddressEntry);
}

// Leaves m_errorsAccepted alone: this manager repeats the policy on its next connection, while one
// that later calls carryAcceptedFor() for the server passes at the first step.
void NetworkAccessManager::accept(QNetworkReply *reply, const QSslCertificate &peer)
{
    acceptCertificate(reply->url(), peer);
    reply->ignoreSslErrors();
}

void NetworkAccessManager::holdTransferTimeouts(bool hold)
{
    // The search is recursive, so it reaches the watches that sit under the replies and not just
    // direct children.
    const QList<TransferTimeout *> timeouts = findChildren<TransferTimeout *>();
    for (TransferTimeout *timeout : timeouts) {
        if (hold)
            timeout->hold();
        else
            timeout->resume();
    }
}

void NetworkAccessManager::release()
{
    // The flag is picked up in sslErrors() when the question returns, and the deletion is made
    // there.
    if (m_asking > 0)
        m_releaseAfterQuestion = true;
    else
        deleteLater();
}

// The steps run in order and the first that applies decides. A path that calls ignoreSslErrors()
// lets the connection go on; one that returns without it makes Qt fail the handshake, and the
// reply finishes with an error. The signals merely tell the owner which kind of refusal it was.
void NetworkAccessManager::sslErrors(QNetworkReply *reply, QList<QSslError> error)
{
    const QSslConfiguration configuration = reply->sslConfiguration();
    const QSslCertificate peer = configuration.peerCertificate();

    // 1. Accepted before, for this server.
    if (m_errorsAccepted && isAccepted(reply->url(), peer)) {
        reply->ignoreSslErrors();
        return;
    }

    // Without a peer certificate the two silent acceptances below cannot apply, but the user may
    // still be asked.
    if (peer.isNull()) {
        logText("[WARN] Network controller :: ssl errors :: reply peer certificate is null");
    } else {
        // 3. The certificate registered with the favourite.
        const QString peerText = registeredText(peer);
        logLine(QStringLiteral("[INFO] Network controller :: ssl errors :: certificate expiration date :: ")
                + expiryText(peer));
        logLine(QStringLiteral("[INFO] Network controller :: ssl errors :: registered  expiration date :: ")
                + m_registeredExpiry);
        // An empty registered text cannot match, since peerText holds at least the '|'.
        if (m_registeredExpiry == peerText) {
            accept(reply, peer);
            return;
        }
        // 4. Issued by the embedded authority for the generic server name.
        if (issuedByEmbeddedAuthority(peer, configuration.peerCertificateChain(), embeddedAuthority())) {
            accept(reply, peer);
            return;
        }
    }

    // 5. The owner has not asked for the embedded authority yet.
    if (!m_useCa) {
        // ConnectionTest sees the failed handshake in get_response() and there asks its owner to
        // try again with the embedded authority.
        emit ssl_error();
        return;
    }

    // 6. No question in kiosk mode, nor where nobody may be asked.
    if (Http_singleton::instance()->is_kiosk_mode() || !m_promptAllowed) {
        logText("[INFO] Network controller :: sslErrors :: send ssl_fail");
        // Reaches ConnectionTest before the reply finishes, so get_response() finds m_tlsRefused
        // set and reports a refused secure connection instead of asking for another attempt.
        emit ssl_fail();
        return;
    }
    // Nobody to ask: the program installs the prompter at start-up.
    if (!prompter()) {
        logText("[WARN] Network controller :: ssl errors :: no prompter installed, certificate refused");
        logText("[INFO] Network controller :: sslErrors :: send ssl_fail");
        emit ssl_fail();
        return;
    }

    // 7. The question.
    const QUrl url = reply->url();
    logLine(QStringLiteral("[INFO] Network controller :: ssl errors :: reply Host :: ") + url.host()
            + QLatin1Char(':') + QString::number(url.port()));
    // Must precede the question: its event loop would otherwise let the owner's timer fire while
    // the user is still reading.
    emit stop_timer();

    QStringList texts;
    for (const QSslError &e : error)
        texts << e.errorString();
    SslPrompter::Question question;
    question.title = QCoreApplication::applicationName();
    question.errorsText = texts.join(QLatin1Char('\n'));
    // Left empty for a null certificate, which also selects the shorter text below.
    question.fingerprint = peer.isNull() ? QString() : fingerprint(peer);
    question.host = url.host();
    // This is -1 when the address names no port.
    question.port = url.port();
    question.offerSave = m_offerSave;
    if (!question.fingerprint.isEmpty())
        question.text = tr("Erreurs SSL :\n\n%1\n\nSHA256 fingerprint: %2\n\nVoulez vous tout de même vous connecter ?")
                            .arg(question.errorsText, question.fingerprint);
    else
        question.text = tr("Erreurs SSL :\n\n%1\n\nVoulez vous tout de même vous connecter ?").arg(question.errorsText);
    question.yesText = tr("Oui");
    question.noText = tr("Non");
    question.saveText = tr("Oui et sauvegarder");
    logLine(QStringLiteral("[INFO] Network controller :: ssl errors :: text errors :: ") + question.errorsText);

    // 8. Ask. The question runs an event loop while Qt's handler of this
    // reply waits under it: the reply and this manager are kept until it
    // returns, and no time-out of the manager's requests runs meanwhile.
    SslPrompter *asker = prompter();
    // These guards notice a direct delete, which no event filter can hold back; KeptDuringQuestion
    // handles the deferred ones.
    QPointer<QNetworkReply> guard(reply);
    QPointer<NetworkAccessManager> self(this);
    KeptDuringQuestion kept(reply, this);
    // Questions can nest, because the event loop may deliver TLS errors of another reply. With two
    // open the count goes 0, 1, 2, 1, 0: the time-outs are held on the first step up and resumed
    // on the last step down.
    if (m_asking++ == 0)
        holdTransferTimeouts(true);
    const SslPrompter::Answer answer = asker->ask(question);
    // The manager is gone, so not even m_asking may be touched; the destructor of kept still
    // settles the reply.
    if (!self)
        return;
    --m_asking;
    // An owner leaves either through release(), which sets the flag, or through deleteLater(),
    // which the filter caught.
    const bool ownerLeft = m_releaseAfterQuestion || kept.managerLeaving();
    // Deleted, aborted or finished meanwhile: nobody waits for this answer.
    const bool replyGone = !guard || kept.replyLeaving() || guard->isFinished();
    kept.release();
    if (ownerLeft) {
        // Nobody waits for the manager's replies: it goes once no question is open.
        m_releaseAfterQuestion = true;
        // With another question still open, an outer call of this function is using the manager,
        // so deletion is left to the last one to return.
        if (m_asking == 0)
            deleteLater();
        return;
    }
    if (m_asking == 0) {
        holdTransferTimeouts(false);
        // 9. The request goes on (or fails) under the owner's time-out again.
        emit restart_timer();
    }
    // The reply may already be destroyed here, so it is not touched, and the answer is neither
    // applied nor remembered.
    if (replyGone) {
        logText("[INFO] Network controller :: ssl errors :: request gone, answer dropped");
        return;
    }

    // 9. The answer.
    if (answer == SslPrompter::Answer::Refused) {
        logText("[INFO] Network controller :: sslErrors :: send ssl_fail");
        emit ssl_fail();
        return;
    }
    reply->ignoreSslErrors();
    // The flag and the stored fingerprint work together: the first step of the policy needs both
    // to accept the next connection silently.
    m_errorsAccepted = true;
    // Stores nothing for a null certificate, so the question comes up again on the next
    // connection.
    acceptCertificate(url, peer);
    if (answer == SslPrompter::Answer::AcceptedAndSaved) {
        const QString text = peer.isNull() ? QString() : registeredText(peer);
        // Kept for later managers of this server as well as sent to the owner. For a null
        // certificate the text is empty and any earlier entry is removed.
        rememberRegisteredText(url, text);
        emit register_ssl_warning(text);
    }
}
