#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineCertificateError>

class WebCertificatePrompter;
class WebView;

// The certificate question of one view's pages. A certificate the operator
// accepted for a host and port passes silently afterwards (in this view by its
// fingerprint, in the others for the rest of the run); a changed one is always
// a danger. Errors of the same host and port that arrive while the question is
// open take its answer; a refusal stops the page and shows "Connexion bloquée".
class ViewCertificates : public QObject
{
    Q_OBJECT
public:
    explicit ViewCertificates(WebView *view);

    void handle(QWebEngineCertificateError error);

    // Who asks the question; none: a message box. Not owned.
    static void set_certificate_prompter(WebCertificatePrompter *prompter);
    static WebCertificatePrompter *certificate_prompter();
    // Host-and-port key of a certificate error's address ("host:port", 443 by default).
    static QString certificate_key(const QUrl &url);
    // Certificates the operator accepted in a view during the run, by host,
    // port and fingerprint ("host:port|sha256 hex"); other views take them.
    static QSet<QString> &accepted_in_views();
    static QString certificate_error_text(int type);
    static bool is_soft_certificate_error(int type);
    static QString blocked_page(const QString &host, const QString &reason, int blocked);

private:
    WebView *m_view = nullptr;
    QHash<QString, QList<QWebEngineCertificateError>> m_pendingCertificateErrors;
    QHash<QString, QByteArray> m_acceptedFingerprints;
};
