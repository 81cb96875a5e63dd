// The current server as a favourite, guarded by the deployment PIN, and the
// manual favourite.
#include "mainwindow.h"

#include "dialogplacement.h"
#include "externalpincode.h"
#include "favorispopup.h"
#include "favorisregister.h"
#include "logger.h"
#include "mainconnectionwidget.h"
#include "pagesession.h"
#include "tabwidget.h"
#include "webview.h"
#include "wztheme.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

// The PIN gate in front of request_user_json. Without a PIN the favourite is requested at once; in
// the other states the dialog's answer goes to check_pin_code, which alone decides whether to go
// on.
void MainWindow::check_register_favorite()
{
    const ExternalPincode pin;
    if (pin.get_state() == ExternalPincode::NoPin) {
        logText("[INFO] Main Window :: check_register_favorite  : no pin code");
        request_user_json();
        return;
    }
    // An unreadable PIN file still asks: check_pin_code then refuses every entry.
    QInputDialog dialog;
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    dialog.setWindowTitle(QStringLiteral("Message de securité."));
    dialog.setLabelText(QStringLiteral("Entrez le code pour confirmer l'ajout d'un favoris."));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(QString());
    // The signal comes only when the dialog is accepted, so cancelling it ends the request without
    // a check. The slot runs inside exec(), before this method returns.
    connect(&dialog, &QInputDialog::textValueSelected, this, &MainWindow::check_pin_code);
    DialogPlacement::over_main_window(&dialog);
    dialog.exec();
}

// Reads the PIN state afresh instead of relying on what check_register_favorite saw. If there is
// no PIN any more when the answer arrives, the method stops and nothing is registered.
void MainWindow::check_pin_code(QString pin)
{
    const ExternalPincode code;
    if (code.get_state() == ExternalPincode::NoPin)
        return;
    if (!code.accepts(pin)) {
        logText("[INFO] Main Window :: check_pin_code :: pin code NOT VALID");
        QMessageBox box;
        box.setStyleSheet(WzTheme::dialogStyleSheet());
        box.setWindowTitle(QStringLiteral("Erreur"));
        box.setText(QStringLiteral("Code PIN incorrect. Veuillez contacter votre administrateur."));
        box.setStandardButtons(QMessageBox::Ok);
        DialogPlacement::over_main_window(&box);
        box.exec();
        return;
    }
    request_user_json();
}

// Asks the current page for its wzuserjsondata variable. The script runs asynchronously, so the
// work continues in register_favorite_from_session after this method has returned.
void MainWindow::request_user_json()
{
    WebView *view = m_tabWidget->current_web_view();
    if (!view)
        return;
    // The window may be destroyed before the script answers. The QPointer is then null and the
    // callback does nothing, where a captured plain pointer would dangle.
    QPointer<MainWindow> self(this);
    view->page()->runJavaScript(QStringLiteral("wzuserjsondata"), [self](const QVariant &result) {
        if (self)
            self->register_favorite_from_session(result);
    });
}

void MainWindow::register_favorite_from_session(QVariant result)
{
    // The current tab of this moment: the operator may have moved meanwhile.
    WebView *view = m_tabWidget->current_web_view();
    if (!view)
        return;
    const QString proto = view->get_server_proto();
    const QString address = view->get_server_address();
    const QString port = view->get_server_port();
    const QString session = view->get_session_id();
    const QString auto_key = view->get_session_auto_key();
    const QString user_login = view->get_user_login();
    const QString hostname = view->get_server_hostname();
    logLine(QStringLiteral("[INFO] Main Window :: ip value     :: ") + address);
    logLine(QStringLiteral("[INFO] Main Window :: session value     :: ") + session);
    // A favourite needs protocol, address and port; if one is missing the method ends before an
    // object is created.
    if (proto.isEmpty() || address.isEmpty() || port.isEmpty())
        return;

    const QString vpn_domain = view->get_vpn_domain();
    QString login;
    QString password;
    PageSession::read_user_json(PageSession::global_object(result.toString()), &login, &password);
    // Only the presence of the login and password is written to the log, not their values.
    logLine(QStringLiteral("[INFO] Main Window :: identifiants de session reçus (masqués) :: login %1 / mot de passe %2")
                .arg(login.isEmpty() ? QStringLiteral("absent") : QStringLiteral("présent"),
                     password.isEmpty() ? QStringLiteral("absent") : QStringLiteral("présent")));

    // The case is chosen by what the session offers, page credentials first. With login "anna", an
    // empty password, auto key "k1" and user login "anna", the first test fails and the second
    // selects the constructor that takes the key and host name.
    FavorisRegister *registration = nullptr;
    if (!login.isEmpty() && !password.isEmpty())
        registration = new FavorisRegister(proto, address, port, session, vpn_domain, login, password);
    else if (!auto_key.isEmpty() && !user_login.isEmpty())
        registration = new FavorisRegister(proto, address, port, session, vpn_domain, auto_key, hostname, user_login);
    else
        registration = new FavorisRegister(proto, address, port, session, vpn_domain, QString(), QString());
    // Connected before the calls below, so that a reload_favoris emitted during them still reaches
    // the start page.
    if (MainConnectionWidget *page = m_startPage->page())
        connect(registration, &FavorisRegister::reload_favoris, page, &MainConnectionWidget::reloadFavoris);
    // These tests repeat the ones that chose the constructor and must change together with them.
    // The auto key case goes directly to ask_save_favorite with two empty strings; the other two
    // start with get_favorite_informations.
    if (!login.isEmpty() && !password.isEmpty())
        registration->get_favorite_informations();
    else if (!auto_key.isEmpty() && !user_login.isEmpty())
        registration->ask_save_favorite(QString(), QString());
    else
        registration->get_favorite_informations();
}

void MainWindow::register_manual_favoris()
{
    logText("[INFO] Main Window :: register_manual_favoris");
    FavorisPopup::register_manual_favoris(m_startPage->page(), this);
}
