#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>

class QAuthenticator;
class WebView;

// What a view's page asks the operator, besides certificates: the
// permissions of its features and protocol handlers, the logins of the server
// and of a proxy, and the reload after its render process has ended.
class PageQuestions : public QObject
{
    Q_OBJECT
public:
    explicit PageQuestions(WebView *view);

    void attach(QWebEnginePage *page);
    void detach(QWebEnginePage *page);

    // The permission question of a feature ("%1": the origin's host); empty:
    // a feature that is refused without a question.
    static QString permission_question(QWebEnginePage::Feature feature);

public slots:
    void handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth);
    void handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature);
    void handleProxyAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth, const QString &proxyHost);
    void handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request);
    void on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

private:
    WebView *m_view = nullptr;
};
