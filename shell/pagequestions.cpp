#include "pagequestions.h"

#include "logger.h"
#include "webview.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace {

// The view's own texts, in the view's translation context.
QString text(const char *source)
{
    return QCoreApplication::translate("WebView", source);
}

// The login form laid on a dialog.
struct PasswordForm
{
    QLabel *icon = nullptr;
    QLabel *info = nullptr;
    QLineEdit *user = nullptr;
    QLineEdit *password = nullptr;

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
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

        dialog->setWindowTitle(QCoreApplication::translate("PasswordDialog", "Authentication Required"));
        icon->setText(QCoreApplication::translate("PasswordDialog", "Icon"));
        info->setText(QCoreApplication::translate("PasswordDialog", "Info"));
        userLabel->setText(QCoreApplication::translate("PasswordDialog", "Username:"));
        passwordLabel->setText(QCoreApplication::translate("PasswordDialog", "Password:"));
    }
};

} // namespace

PageQuestions::PageQuestions(WebView *view) : QObject(view), m_view(view) {}

void PageQuestions::attach(QWebEnginePage *page)
{
    connect(page, &QWebEnginePage::authenticationRequired, this, &PageQuestions::handleAuthenticationRequired);
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &PageQuestions::handleFeaturePermissionRequested);
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            &PageQuestions::handleProxyAuthenticationRequired);
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            &PageQuestions::handleRegisterProtocolHandlerRequested);
}

void PageQuestions::detach(QWebEnginePage *page)
{
    disconnect(page, nullptr, this, nullptr);
}

QString PageQuestions::permission_question(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return text("Allow %1 to show notification on your desktop?");
    case QWebEnginePage::Geolocation:
        return text("Allow %1 to access your location information?");
    case QWebEnginePage::MediaAudioCapture:
        return text("Allow %1 to access your microphone?");
    case QWebEnginePage::MediaVideoCapture:
        return text("Allow %1 to access your webcam?");
    case QWebEnginePage::MediaAudioVideoCapture:
        return text("Allow %1 to access your microphone and webcam?");
    case QWebEnginePage::MouseLock:
        return text("Allow %1 to lock your mouse cursor?");
    case QWebEnginePage::DesktopVideoCapture:
        return text("Allow %1 to capture video of your desktop?");
    case QWebEnginePage::DesktopAudioVideoCapture:
        return text("Allow %1 to capture audio and video of your desktop?");
    default:
        return QString();
    }
}

void PageQuestions::handleFeaturePermissionRequested(const QUrl &securityOrigin, QWebEnginePage::Feature feature)
{
    const QString title = text("Permission Request");
    const QString question = permission_question(feature).arg(securityOrigin.host());
    if (permission_question(feature).isEmpty()) {
        m_view->page()->setFeaturePermission(securityOrigin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    QPointer<WebView> self(m_view);
    const bool yes = QMessageBox::question(m_view->window(), title, question) == QMessageBox::Yes;
    if (!self || !m_view->page())
        return;
    m_view->page()->setFeaturePermission(securityOrigin, feature,
                                 yes ? QWebEnginePage::PermissionGrantedByUser
                                     : QWebEnginePage::PermissionDeniedByUser);
}

void PageQuestions::handleRegisterProtocolHandlerRequested(QWebEngineRegisterProtocolHandlerRequest request)
{
    const QString question = text("Allow %1 to open all %2 links?").arg(request.origin().host(), request.scheme());
    if (QMessageBox::question(m_view->window(), text("Permission Request"), question) == QMessageBox::Yes)
        request.accept();
    else
        request.reject();
}

void PageQuestions::handleAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *auth)
{
    QDialog dialog(m_view->window());
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PasswordForm form;
    form.setup(&dialog);
    form.icon->setText(QString());
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    form.icon->setPixmap(icon.pixmap(32, 32));
    form.info->setText(text("Enter username and password for \"%1\" at %2")
                           .arg(auth->realm(), requestUrl.toString().toHtmlEscaped()));
    form.info->setWordWrap(true);
    if (dialog.exec() == QDialog::Accepted) {
        auth->setUser(form.user->text());
        auth->setPassword(form.password->text());
    } else {
        *auth = QAuthenticator();
    }
}

void PageQuestions::handleProxyAuthenticationRequired(const QUrl &, QAuthenticator *auth, const QString &proxyHost)
{
    QDialog dialog(m_view->window());
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    PasswordForm form;
    form.setup(&dialog);
    form.icon->setText(QString());
    const QIcon icon = dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &dialog);
    form.icon->setPixmap(icon.pixmap(32, 32));
    form.info->setText(text("Connect to proxy \"%1\" using:").arg(proxyHost.toHtmlEscaped()));
    form.info->setWordWrap(true);
    if (dialog.exec() == QDialog::Accepted) {
        auth->setUser(form.user->text());
        auth->setPassword(form.password->text());
    } else {
        *auth = QAuthenticator();
    }
}

void PageQuestions::on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    logText("[INFO] Web View :: renderProcessTerminated");
    QString title;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        title = text("Render process normal exit");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        title = text("Render process abnormal exit");
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        title = text("Render process crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        title = text("Render process killed");
        break;
    }
    QPointer<WebView> self(m_view);
    const auto answer = QMessageBox::question(
        m_view->window(), title, text("Render process exited with code: %1\nDo you want to reload the page ?").arg(exitCode));
    if (self && answer == QMessageBox::Yes)
        QTimer::singleShot(0, m_view, [view = m_view]() { view->reload(); });
}
