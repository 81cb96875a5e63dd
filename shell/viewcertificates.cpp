/*
 * Decides the fate of one view's certificate errors: accepted without asking, queued under a
 * question already open, or put to the user. handle() derives a host-and-port key and a SHA-256
 * fingerprint, and CertificateMemory's decision on them picks the path. The answer goes to the
 * error, to the memory and to whatever was queued under the key meanwhile; a refusal also replaces
 * the page with the text of blocked_page(). The prompter is shared by all views, while the memory
 * object and the queue are members of each one. Errors must arrive deferred, since the answer can
 * come long after the signal.
 */
#include "viewcertificates.h"

#include "logger.h"
#include "messageboxwebcertificateprompter.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "webview.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>

namespace {

// Null selects the message box in certificate_prompter(). The pointer is merely stored, so an
// installed prompter must outlive its use or be replaced by null first.
WebCertificatePrompter *g_prompter = nullptr;

// A certificate may lack a field or carry it as an empty string; both cases give the placeholder.
// Of several values the first is shown.
QString first_or_missing(const QStringList &values)
{
    return values.isEmpty() || values.first().isEmpty() ? QStringLiteral("(non renseigné)") : values.first();
}

QString fingerprint_text(const QByteArray &digest)
{
    // Two upper-case hex digits per byte: the bytes 0x0a 0xff become "0A:FF". The cast to quint8
    // matters where char is signed, since 0xff would otherwise reach arg() as a negative number.
    // An empty digest gives an empty string.
    QStringList bytes;
    for (char c : digest)
        bytes << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(':'));
}

} // namespace

// The view is the QObject parent as well as the target, so this object is destroyed with it.
// handle() relies on that when it checks the view after the question.
ViewCertificates::ViewCertificates(WebView *view) : QObject(view), m_view(view) {}

void ViewCertificates::set_certificate_prompter(WebCertificatePrompter *prompter)
{
    g_prompter = prompter;
}

WebCertificatePrompter *ViewCertificates::certificate_prompter()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // usable between calls.
    static MessageBoxWebCertificatePrompter message_box;
    return g_prompter ? g_prompter : &message_box;
}


QString ViewCertificates::certificate_key(const QUrl &url)
{
    return QStringLiteral("%1:%2").arg(url.host(QUrl::FullyDecoded)).arg(url.port(443));
}

QString ViewCertificates::certificate_error_text(int type)
{
    // The type arrives as a plain int, so a value without a case here still gets the general
    // sentence of the default branch.
    switch (type) {
    case QWebEngineCertificateError::SslObsoleteVersion:
        return QStringLiteral("Version SSL/TLS obsolète.");
    case QWebEngineCertificateError::CertificateWeakKey:
        return QStringLiteral("Clé de chiffrement trop faible.");
    case QWebEngineCertificateError::CertificateWeakSignatureAlgorithm:
        return QStringLiteral("Algorithme de signature trop faible.");
    case QWebEngineCertificateError::CertificateInvalid:
        return QStringLiteral("Le certificat est invalide.");
    case QWebEngineCertificateError::CertificateRevoked:
        return QStringLiteral("Le certificat a été révoqué.");
    case QWebEngineCertificateError::CertificateContainsErrors:
        return QStringLiteral("Le certificat contient des erreurs.");
    case QWebEngineCertificateError::CertificateAuthorityInvalid:
        return QStringLiteral("L'autorité de certification n'est pas reconnue.");
    case QWebEngineCertificateError::CertificateDateInvalid:
        return QStringLiteral("Le certificat est expiré ou pas encore valide.");
    case QWebEngineCertificateError::CertificateCommonNameInvalid:
        return QStringLiteral("Le nom du certificat ne correspond pas au site.");
    default:
        return QStringLiteral("Le certificat de sécurité n'a pas pu être validé.");
    }
}

bool ViewCertificates::is_soft_certificate_error(int type)
{
    // Any type not listed, including one a later Qt adds, counts as not soft. The result is one
    // input of CertificateMemory::decide(), whose danger flag then selects the wording of the
    // question.
    return type == QWebEngineCertificateError::SslObsoleteVersion
           || type == QWebEngineCertificateError::CertificateWeakKey
           || type == QWebEngineCertificateError::CertificateWeakSignatureAlgorithm
           || type == QWebEngineCertificateError::CertificateDateInvalid;
}

QString ViewCertificates::blocked_page(const QString &host, const QString &reason, int blocked)
{
    // The count includes the error that was asked about: 1 gives the singular sentence, 3 gives "3
    // ressources ont été bloquées sur cette page."
    const QString detail = blocked > 1
                               ? QStringLiteral("%1 ressources ont été bloquées sur cette page.").arg(blocked)
                               : QStringLiteral("La connexion à cette ressource a été bloquée.");
    // The three values go into a single arg() call, which fills the markers in one pass, so a "%2"
    // inside the host is not expanded in turn. Each is escaped because the result is parsed as
    // HTML.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Connexion bloquée</title>"
               "<style>body{font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;"
               "max-width:600px;margin:4rem auto;padding:0 2rem;color:#333;line-height:1.6;}h1{color:#d32f2f;"
               "border-bottom:2px solid #d32f2f;padding-bottom:0.5rem;}.info{background:#fff3cd;"
               "border-left:4px solid #ffc107;padding:1rem;margin:1.5rem 0;}code{background:#f5f5f5;"
               "padding:0.2em 0.4em;border-radius:3px;font-family:monospace;}</style></head><body>"
               "<h1>Connexion bloquée</h1><p>Vous avez refusé le certificat de sécurité du serveur "
               "<code>%1</code>.</p><div class=\"info\"><strong>Raison :</strong> %2<br>"
               "<strong>Détail :</strong> %3</div><p>Pour accéder à ce serveur, vous devrez accepter le "
               "certificat lors d'une nouvelle tentative.</p></body></html>")
        .arg(host.toHtmlEscaped(), reason.toHtmlEscaped(), detail.toHtmlEscaped());
}

void ViewCertificates::handle(QWebEngineCertificateError error)
{
    const QString key = certificate_key(error.url());
    const QList<QSslCertificate> chain = error.certificateChain();
    // The first certificate of the chain is the server's own. Its DER bytes are hashed, so a
    // renewed certificate has another fingerprint even under the same name. Without a chain the
    // fingerprint stays empty, and the memory is given that empty value.
    const QByteArray fingerprint =
        chain.isEmpty() ? QByteArray() : QCryptographicHash::hash(chain.first().toDer(), QCryptographicHash::Sha256);
    const int type = int(error.type());
    const CertificateMemory::Decision decision = m_memory.decide(key, fingerprint, is_soft_certificate_error(type));
    const bool danger = decision.danger;
    const bool rotated = decision.rotated;
    const QString url_text = error.url().toString();
    const QString url_log = PageText::for_log(url_text);
    // Both silent paths come before the queue check, so an error the memory accepts is answered at
    // once even while a question for the same key is open.
    if (decision.step == CertificateMemory::Step::AcceptKnown) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: silent accept (known fingerprint) :: url=%1")
                    .arg(url_log));
        error.acceptCertificate();
        return;
    }
    if (decision.step == CertificateMemory::Step::AcceptFromOtherView) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: silent accept (accepted in another view) :: url=%1")
                    .arg(url_log));
        error.acceptCertificate();
        return;
    }
    // The question runs modally, so its event loop can deliver further errors to this method
    // before ask() returns. The presence of the key, even with an empty list, means that a
    // question is open; a second error for "cam.local:443" then waits here instead of opening a
    // second box.
    if (m_pendingCertificateErrors.contains(key)) {
        m_pendingCertificateErrors[key].append(error);
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: queued under active dialog :: url=%1")
                    .arg(url_log));
        return;
    }
    // This must come before ask(): the empty entry is the mark that later errors of the same key
    // look for.
    m_pendingCertificateErrors.insert(key, {});
    logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: url=%1 :: type=%2 :: desc=%3 :: rotated=%4 :: mode=%5")
                .arg(url_log, QString::number(type), error.description(), rotated ? QStringLiteral("yes") : QStringLiteral("no"),
                     danger ? QStringLiteral("danger") : QStringLiteral("warning")));

    WebCertificatePrompter::Question q;
    q.danger = danger;
    q.url = url_text;
    // Kept beyond the question, because the blocked page shows the same sentence as its reason.
    const QString kind_text = certificate_error_text(type);
    if (!danger) {
        q.title = QStringLiteral("Avertissement de certificat");
        q.text = kind_text
                 + QStringLiteral("\n\nCe type d'erreur résulte généralement d'une configuration serveur à mettre à "
                                  "jour par l'administrateur.");
        q.informativeText = QStringLiteral("Vous pouvez accepter pour continuer ou contacter votre administrateur "
                                           "pour qu'il mette à jour le certificat.");
        q.acceptText = QStringLiteral("Accepter pour continuer");
        q.rejectText = QStringLiteral("Refuser");
    } else {
        q.title = QStringLiteral("[DANGER] Connexion non sécurisée");
        q.text = QStringLiteral("ALERTE DE SÉCURITÉ\n\nLe certificat présenté par ce serveur n'est pas reconnu comme "
                                "valide.\nCeci est une signature caractéristique d'une attaque \"homme du milieu\" "
                                "(MITM) où un attaquant s'interpose entre vous et le serveur.\n\n")
                 + kind_text;
        q.informativeText = QStringLiteral(
            "Si vous acceptez, un attaquant pourrait :\n• voir et enregistrer vos identifiants\n• intercepter ou "
            "altérer les flux vidéo\n• injecter du contenu malveillant dans l'interface\n\nSi vous n'avez pas "
            "explicitement remplacé le certificat du serveur, REFUSEZ et contactez immédiatement votre "
            "administrateur.");
        q.acceptText = QStringLiteral("J'accepte le risque (déconseillé)");
        q.rejectText = QStringLiteral("Refuser (recommandé)");
    }
    q.detailedText = QStringLiteral("Détail technique : %1").arg(error.description());
    // The details describe the certificate that was hashed above, so the fingerprint the user can
    // compare is the one the memory records. Without a chain there is nothing to read, and a fixed
    // sentence takes its place.
    if (!chain.isEmpty()) {
        const QSslCertificate &c = chain.first();
        q.detailedText += QStringLiteral("\n\n--- Certificat ---\nÉmis pour : %1 (%2)\nÉmis par : %3 (%4)\nValide du : "
                                         "%5\nValide jusqu'au : %6\nN° de série : %7\nEmpreinte SHA-256 :\n%8")
                              .arg(first_or_missing(c.subjectInfo(QSslCertificate::CommonName)),
                                   first_or_missing(c.subjectInfo(QSslCertificate::Organization)),
                                   first_or_missing(c.issuerInfo(QSslCertificate::CommonName)),
                                   first_or_missing(c.issuerInfo(QSslCertificate::Organization)),
                                   c.effectiveDate().toString(Qt::ISODate), c.expiryDate().toString(Qt::ISODate),
                                   QString::fromLatin1(c.serialNumber()), fingerprint_text(fingerprint));
    } else {
        q.detailedText += QStringLiteral("\n\nInformations du certificat indisponibles.");
    }

    // The view can be destroyed while the box is open, and this object goes with it. The guarded
    // pointer lives on the stack, so it can still be tested; after a null result no member may be
    // touched, hence the immediate return.
    QPointer<WebView> self(m_view);
    const bool accepted = certificate_prompter()->ask(m_view->window(), q);
    if (!self)
        return;
    if (accepted) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: user accepted :: url=%1").arg(url_log));
        error.acceptCertificate();
        // Recorded under the same key and fingerprint that decide() received, so that the next
        // decision on this pair can take the answer into account.
        m_memory.accepted(key, fingerprint);
        // The program's own requests and streams to this server take it too.
        if (!chain.isEmpty())
            NetworkAccessManager::acceptCertificate(error.url(), chain.first());
    } else {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: user rejected :: url=%1").arg(url_log));
        error.rejectCertificate();
        m_memory.rejected(key, fingerprint);
        m_view->stop();
    }
    // take() also removes the mark of the open question, so a later error of this key can be asked
    // about again. It comes after the memory has the answer.
    QList<QWebEngineCertificateError> queued = m_pendingCertificateErrors.take(key);
    if (!queued.isEmpty()) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: applied %1 decision to %2 queued errors for %3")
                    .arg(accepted ? QStringLiteral("accept") : QStringLiteral("reject"))
                    .arg(queued.size())
                    .arg(key));
        for (QWebEngineCertificateError &e : queued) {
            if (accepted)
                e.acceptCertificate();
            else
                e.rejectCertificate();
        }
    }
    if (!accepted) {
        // The queued errors plus the one asked about: with 2 queued the page reports 3 blocked
        // resources.
        const QString html = blocked_page(error.url().host(), kind_text, int(queued.size()) + 1);
        WebView *view = m_view;
        // The page is replaced a little later, not within the refusal itself. The view is the
        // context object of the timer, so if it is destroyed within the 50 ms the lambda does not
        // run and its raw pointer is not used.
        QTimer::singleShot(50, view, [view, html]() {
            logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: rendering error page (current url=%1)")
                        .arg(PageText::for_log(view->url().toString())));
            // Stopped again because a load may have been started during the delay, and it could
            // replace the message.
            view->stop();
            view->setHtml(html, QUrl());
        });
    }
}
