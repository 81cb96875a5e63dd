// WebView: certificate errors, permissions, logins, a crashed page and new windows.
#include "webview.h"

#include "networkaccessmanager.h"

#include "logger.h"
#include "pagetext.h"
#include "messageboxwebcertificateprompter.h"
#include "webpage.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSslCertificate>
#include <QStyle>
#include <QTimer>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace {

// Puts the web engine's questions to the operator in dialogs and hands the answer back through the
// object or page that asked. Certificate errors take the longest path: accepted fingerprints are
// looked up in the view's own map, then in a set shared by the views, and only then does a dialog
// open, whose answer also settles the errors for that host and port that queued behind it. A
// refusal ends in a locally built page. A dialog can run its own event loop and the view may be
// destroyed meanwhile, so handlers that use the view afterwards hold a QPointer to it.
WebCertificatePrompter *g_prompter = nullptr;

// A certificate name field can hold several values; only the first is shown, and an empty list and
// an empty first value both count as missing.
QString first_or_missing(const QStringList &values)
{
    return values.isEmpty() || values.first().isEmpty() ? QStringLiteral("(non renseigné)") : values.first();
}

// Writes the digest as upper-case hex pairs: the bytes 0x0A 0xFF become "0A:FF". The cast to
// quint8 matters because char may be signed, and a byte above 0x7F would otherwise be formatted as
// a negative number. A SHA-256 digest gives 32 pairs, 95 characters.
QString fingerprint_text(const QByteArray &digest)
{
    QStringList bytes;
    for (char c : digest)
        bytes << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(':'));
}

// The login form laid on a dialog.
struct PasswordForm
{
    // The four pointers are null until setup has run. The widgets belong to the dialog, their
    // parent, so they must not be deleted here or used once the dialog is gone.
    QLabel *icon = nullptr;
    QLabel *info = nullptr;
    QLineEdit *user = nullptr;
    QLineEdit *password = nullptr;

    // Call once per dialog, before reading or filling the fields. The grid has the icon and
    // message in row 0, the two inputs in rows 1 and 2, and the buttons across both columns in row
    // 3.
    void setup(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("PasswordDialog"));
        dialog->resize(399, 148);
        auto *grid = new QGridLayout(dialog);
        grid->setObjectName(QStringLiteral("gridLayout"));
        icon = new QLabel(dialog);
        icon->setObjectName(QStringLiteral("m_iconLabel"));
        icon->setAlignment(Qt::AlignCenter);
        grid->addWidget(icon, 0, 0);
        info = new QLabel(dialog);
        info->setObjectName(QStringLiteral("m_infoLabel"));
        info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        info->setWordWrap(true);
        grid->addWidget(info, 0, 1);
        auto *userLabel = new QLabel(dialog);
        userLabel->setObjectName(QStringLiteral("userLabel"));
        grid->addWidget(userLabel, 1, 0);
        user = new QLineEdit(dialog);
        user->setObjectName(QStringLiteral("m_userNameLineEdit"));
        grid->addWidget(user, 1, 1);
        auto *passwordLabel = new QLabel(dialog);
        passwordLabel->setObjectName(QStringLiteral("passwordLabel"));
        grid->addWidget(passwordLabel, 2, 0);
        password = new QLineEdit(dialog);
        password->setObjectName(QStringLiteral("m_passwordLineEdit"));
        password->setEchoMode(QLineEdit::Password);
        grid->addWidget(password, 2, 1);
        auto *buttons = new QDialogButtonBox(dialog);
        buttons->setObjectName(QStringLiteral("buttonBox"));
        buttons->setOrientation(Qt::Horizontal);
        buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        grid->addWidget(buttons, 3, 0, 1, 2);
        // These two connections make exec() return Accepted or Rejected, which the login handlers
        // use to tell a login from a cancel.
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

        dialog->setWindowTitle(QCoreApplication::translate("PasswordDialog", "Authentication Required"));
        // Placeholder texts for the icon and message labels; both login handlers overwrite them
        // before the dialog is shown.
        icon->setText(QCoreApplication::translate("PasswordDialog", "Icon"));
        info->setText(QCoreApplication::translate("PasswordDialog", "Info"));
        userLabel->setText(QCoreApplication::translate("PasswordDialog", "Username:"));
        passwordLabel->setText(QCoreApplication::translate("PasswordDialog", "Password:"));
    }
};

} // namespace

// Replaces the dialog for all views at once. The pointer is not owned, so the prompter must live
// as long as a view may ask; passing null returns to the built-in message box.
void WebView::set_certificate_prompter(WebCertificatePrompter *prompter)
{
    g_prompter = prompter;
}

// The message box prompter is built on the first call and kept until the program ends, so the
// returned pointer never has to be deleted.
WebCertificatePrompter *WebView::certificate_prompter()
{
    static MessageBoxWebCertificatePrompter message_box;
    return g_prompter ? g_prompter : &message_box;
}

// One set for the whole process, kept in memory only. Entries have the form "host:port|hex
// fingerprint", and the reference lets handleCertificateError add and remove them directly.
QSet<QString> &WebView::accepted_in_views()
{
    static QSet<QString> accepted;
    return accepted;
}

// Accepted certificates and open dialogs are both filed under this key, so two ports of one host
// are asked about separately. A URL without a port counts as 443: host nvr gives "nvr:443", the
// same as when the port is written out.
QString WebView::certificate_key(const QUrl &url)
{
    return QStringLiteral("%1:%2").arg(url.host(QUrl::FullyDecoded)).arg(url.port(443));
}

// The sentence serves twice, in the question and as the reason on the blocked page. A type not
// listed gets the general text.
QString WebView::certificate_error_text(int type)
{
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

// Soft errors lead to the milder warning: an old protocol, a weak key or signature, or a date out
// of range. Any other type, including one this list does not know, is treated as danger, so a new
// type defaults to the strict dialog.
bool WebView::is_soft_certificate_error(int type)
{
    return type == QWebEngineCertificateError::SslObsoleteVersion
           || type == QWebEngineCertificateError::CertificateWeakKey
           || type == QWebEngineCertificateError::CertificateWeakSignatureAlgorithm
           || type == QWebEngineCertificateError::CertificateDateInvalid;
}

// Builds the French page shown after a refusal. The count changes only the detail line: 1 gives
// the single-resource sentence, 3 gives "3 ressources ont été bloquées".
QString WebView::blocked_page(const QString &host, const QString &reason, int blocked)
{
    const QString detail = blocked > 1
                               ? QStringLiteral("%1 ressources ont été bloquées sur cette page.").arg(blocked)
                               : QStringLiteral("La connexion à cette ressource a été bloquée.");
    // The host, reason and detail are HTML-escaped because they land in markup. Passing all three
    // to one arg() call fills the places in a single pass, so a "%2" inside the host is not taken
    // for a placeholder.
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

// Settles one error by memory, by joining an open dialog, or by asking. Take an expired
// certificate: the first time it brings the milder warning; once accepted, the same certificate
// passes silently; if the server then presents another expired one, the fingerprint differs,
// rotated becomes true and the danger dialog opens, although the error type is soft.
void WebView::handleCertificateError(QWebEngineCertificateError error)
{
    const QString key = certificate_key(error.url());
    const QList<QSslCertificate> chain = error.certificateChain();
    // The first certificate in the chain is the server's own. With no chain the fingerprint stays
    // empty, and such an error is neither known nor rotated, nor remembered after an acceptance.
    const QByteArray fingerprint =
        chain.isEmpty() ? QByteArray() : QCryptographicHash::hash(chain.first().toDer(), QCryptographicHash::Sha256);
    bool known = false;
    bool rotated = false;
    // known and rotated are both false for a host and port this view has not accepted yet; they
    // can differ only once a fingerprint is on record.
    if (!fingerprint.isEmpty() && m_acceptedFingerprints.contains(key)) {
        known = m_acceptedFingerprints.value(key) == fingerprint;
        rotated = !known;
    }
    const int type = int(error.type());
    const bool danger = !is_soft_certificate_error(type) || rotated;
    const QString url_text = error.url().toString();
    const QString url_log = PageText::for_log(url_text);
    if (known) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: silent accept (known fingerprint) :: url=%1")
                    .arg(url_log));
        error.acceptCertificate();
        return;
    }
    // The operator accepted this very certificate for this host and port in
    // another view during the run (a restored tab, a new window): not asked again.
    if (!chain.isEmpty() && !rotated && accepted_in_views().contains(key + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex()))) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: silent accept (accepted in another view) :: url=%1")
                    .arg(url_log));
        // Copied into the view's own map, so that the next error passes at the first test and a
        // different certificate later counts as rotated in this view too.
        m_acceptedFingerprints.insert(key, fingerprint);
        error.acceptCertificate();
        return;
    }
    // A dialog for this host and port is already open, and a page may raise many such errors while
    // it loads its resources. The error waits here for that dialog's answer instead of opening
    // another.
    if (m_pendingCertificateErrors.contains(key)) {
        m_pendingCertificateErrors[key].append(error);
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: queued under active dialog :: url=%1")
                    .arg(url_log));
        return;
    }
    // The empty entry marks the dialog as open. It must exist before ask() is called, since
    // further errors can arrive while the dialog is waiting.
    m_pendingCertificateErrors.insert(key, {});
    logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: url=%1 :: type=%2 :: desc=%3 :: rotated=%4 :: mode=%5")
                .arg(url_log)
                .arg(type)
                .arg(error.description(), rotated ? QStringLiteral("yes") : QStringLiteral("no"),
                     danger ? QStringLiteral("danger") : QStringLiteral("warning")));

    WebCertificatePrompter::Question q;
    q.danger = danger;
    q.url = url_text;
    const QString kind_text = certificate_error_text(type);
    // Only the wording, the button texts and q.danger depend on the severity; the handling of the
    // answer below is the same for both.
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
    if (!chain.isEmpty()) {
        const QSslCertificate &c = chain.first();
        // All eight values go in with one arg() call, so a percent sign in a certificate's name
        // field cannot be taken for a later placeholder.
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

    // The view may be closed while the dialog waits. After that no member can be touched, not even
    // the pending queue, so the handler just returns.
    QPointer<WebView> self(this);
    const bool accepted = certificate_prompter()->ask(window(), q);
    if (!self)
        return;
    if (accepted) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: user accepted :: url=%1").arg(url_log));
        error.acceptCertificate();
        // Kept for this host and port only; another host asks again.
        if (!fingerprint.isEmpty()) {
            // Replaces an older fingerprint for this key. After a changed certificate is accepted,
            // the previous one would itself count as changed.
            m_acceptedFingerprints.insert(key, fingerprint);
            accepted_in_views().insert(key + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex()));
            // The program's own requests and streams to this server take it too.
            NetworkAccessManager::acceptCertificate(error.url(), chain.first());
        }
    } else {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: user rejected :: url=%1").arg(url_log));
        error.rejectCertificate();
        // With the key forgotten, the next error for this host and port is judged by its type
        // alone and asked again.
        m_acceptedFingerprints.remove(key);
        if (!fingerprint.isEmpty())
            accepted_in_views().remove(key + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex()));
        stop();
    }
    // take() hands over the waiting errors and removes the open-dialog mark in one step, so an
    // error arriving later is examined anew.
    QList<QWebEngineCertificateError> queued = m_pendingCertificateErrors.take(key);
    if (!queued.isEmpty()) {
        logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: applied %1 decision to %2 queued errors for %3")
                    .arg(accepted ? QStringLiteral("accept") : QStringLiteral("reject"))
                    .arg(queued.size())
                    .arg(key));
        // The one answer goes to every waiting error; each needs its own accept or reject call.
        for (QWebEngineCertificateError &e : queued) {
            if (accepted)
                e.acceptCertificate();
            else
                e.rejectCertificate();
        }
    }
    if (!accepted) {
        // The waiting errors plus the one that opened the dialog: two queued give 3 blocked
        // resources.
        const QString html = blocked_page(error.url().host(), kind_text, int(queued.size()) + 1);
        // Shown 50 ms later rather than from inside the handler. The second stop() ends a load
        // that may have begun in between, which could otherwise replace the page. The empty base
        // URL keeps the page from being tied to the refused server. The timer is dropped if the
        // view is destroyed first.
        QTimer::singleShot(50, this, [this, html]() {
            logLine(QStringLiteral("[INFO] Web view :: handleCertificateError :: rendering error page (current url=%1)")
                        .arg(PageText::for_log(url().toString())));
            stop();
            setHtml(html, QUrl());
        });
    }
}

// Returns the question with %1 left for the caller to fill with the host. An empty result means
// there is no question for this feature, and the caller then denies it.
QString WebView::permission_question(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return tr("Allow %1 to show notification on your desktop?");
    case QWebEnginePage::Geolocation:
        return tr("Allow %1 to access your location information?");
    case QWebEnginePage::MediaAudioCapture:
        return tr("Allow %1 to access your microphone?");
    case QWebEnginePage::MediaVideoCapture:
        return tr("Allow %1 to access your webcam?");
    case QWebEnginePage::MediaAudioVideoCapture:
        return tr("Allow %1 to access your microphone and webcam?");
    case QWebEnginePage::MouseLock:
        return tr("Allow %1 to lock your mouse cursor?");
    case QWebEnginePage::DesktopVideoCapture:
        return tr("Allow %1 to capture video of your desktop?");
    case QWebEnginePage::DesktopAudioVideoCapture:
        return tr("Allow %1 to capture audio and video of your desktop?");
    default:
        return QString();
    }
}

void WebView::handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature)
{
    const QString title = tr("Permission Request");
    const QString question = permission_question(feature).arg(securityOrigin.host());
    // A feature without a question is denied without asking the operator, so a new one stays
    // refused until it gets a text in permission_question.
    if (permission_question(feature).isEmpty()) {
        page()->setFeaturePermission(securityOrigin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    // The view or its page can go away while the box is open; the request is then left without an
    // answer. Closing the box without choosing Yes counts as a denial.
    QPointer<WebView> self(this);
    const bool yes = QMessageBox::question(window(), title, question) == QMessageBox::Yes;
    if (!self || !page())
        return;
    page()->setFeaturePermission(securityOrigin, feature,
                                 yes ? QWebEnginePage::PermissionGrantedByUser
                                     : QWebEnginePage::PermissionDeniedByUser);
}

// The request is held by value and nothing of the view is used after the box closes, so no
// QPointer is needed here.
void WebView::handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request)
{
    const QString question = tr("Allow %1 to open all %2 links?").arg(request.origin().host(), request.scheme());
    if (QMessageBox::question(window(), tr("Permission Request"), question) == QMessageBox::Yes)
        request.accept();
    else
        request.reject();
}

// The answer is written into the caller's auth object, so the dialog has to finish before this
// method returns.
void WebView::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    QDialog dialog(window());
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PasswordForm form;
    form.setup(&dialog);
    form.icon->setText(QString());
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    form.icon->setPixmap(icon.pixmap(32, 32));
    form.info->setText(tr("Enter username and password for \"%1\" at %2")
                           .arg(auth->realm(), requestUrl.toString().toHtmlEscaped()));
    form.info->setWordWrap(true);
    // On cancel the authenticator is reset to an empty one, which tells the web engine to give up
    // the login rather than retry with old values.
    if (dialog.exec() == QDialog::Accepted) {
        auth->setUser(form.user->text());
        auth->setPassword(form.password->text());
    } else {
        *auth = QAuthenticator();
    }
}

// The same form and the same rules for the answer as in handleAuthenticationRequired; only the
// message differs, naming the proxy instead of the requested address.
void WebView::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth, const QString &proxyHost)
{
    QDialog dialog(window());
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PasswordForm form;
    form.setup(&dialog);
    form.icon->setText(QString());
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    form.icon->setPixmap(icon.pixmap(32, 32));
    // A QLabel shows text that looks like HTML as rich text, so the proxy's name is escaped to
    // appear literally.
    form.info->setText(tr("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped()));
    form.info->setWordWrap(true);
    if (dialog.exec() == QDialog::Accepted) {
        auth->setUser(form.user->text());
        auth->setPassword(form.password->text());
    } else {
        *auth = QAuthenticator();
    }
}

// The status only chooses the box's title; the exit code goes into the text, and a reload is
// offered in each case, a normal exit included.
void WebView::on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    logText("[INFO] Web View :: renderProcessTerminated");
    QString title;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        title = tr("Render process normal exit");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        title = tr("Render process abnormal exit");
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        title = tr("Render process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        title = tr("Render process killed");
        break;
    }
    QPointer<WebView> self(this);
    const auto answer = QMessageBox::question(
        window(), title, tr("Render process exited with code: %1\nDo you want to reload the page ?").arg(exitCode));
    // self is tested first, since the view may have been closed while the box was open. The zero
    // timer lets this handler return to the event loop before the reload starts a new render
    // process.
    if (self && answer == QMessageBox::Yes)
        QTimer::singleShot(0, this, [this]() { reload(); });
}
