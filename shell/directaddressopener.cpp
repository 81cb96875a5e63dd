/*
 * Opens an address in a new tab, either directly or after a connection test. open() starts the
 * test and returns; the test's signals later lead to connection_test_ok(), which creates and loads
 * the tab, or to connection_test_failed(), which shows an error box. The direct path calls
 * connection_test_ok() itself, so both ways end in the same code.
 */
#include "directaddressopener.h"

#include "connectiontest.h"
#include "dialogplacement.h"
#include "logger.h"
#include "pagetext.h"
#include "safeurl.h"
#include "taboptions.h"
#include "tabwidget.h"
#include "webview.h"
#include "wztheme.h"

#include <QMessageBox>

DirectAddressOpener::DirectAddressOpener(TabWidget *tabs) : QObject(tabs), m_tabs(tabs)
{
    logText("[INFO] Tab view :: create connexion test");
    // Created without a parent, so the destructor deletes it.
    m_connectionTest = new ConnectionTest();
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
            &DirectAddressOpener::connection_test_failed);
    // An SSL error does not count as a failure here: it starts the check again with the server the
    // signal names.
    connect(m_connectionTest, &ConnectionTest::ssl_error, this, &DirectAddressOpener::checkConnect);
    connect(m_connectionTest, &ConnectionTest::connectTimeout, this, &DirectAddressOpener::connection_test_failed);
    // A lambda is needed because a connection by member pointer ignores default arguments: this
    // signal carries three values and the slot takes five.
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::isConnected), this,
            [this](QString url_server, QString url_connection, bool is_vpn) {
                connection_test_ok(url_server, url_connection, is_vpn);
            });
    connect(m_connectionTest, qOverload<QString, QString, bool, QString, bool>(&ConnectionTest::isConnected), this,
            &DirectAddressOpener::connection_test_ok);
}

DirectAddressOpener::~DirectAddressOpener()
{
    delete m_connectionTest;
}

void DirectAddressOpener::open(const QUrl &url, bool is_korvane)
{
    const int index = m_tabs->currentIndex();
    if (index < 0 || index >= m_tabs->count())
        return;
    logLine(QStringLiteral("[INFO] Tab view :: open direct Url In New Tab ") + PageText::for_log(url.toString()));
    const QString server = SafeUrl::serverRoot(url);
    if (is_korvane) {
        logLine(QStringLiteral("[INFO] Tab view :: checkConnect url :: ") + PageText::for_log(server));
        // The full address is handed to the test beforehand, since checkConnect() passes on only
        // the server.
        m_connectionTest->setUrls(server, url.toString());
        m_connectionTest->set_use_ca_certificate(false);
        checkConnect(server, url.scheme().contains(QLatin1String("https")));
        return;
    }
    connection_test_ok(server, url.toString(), false, QString(), false);
}

void DirectAddressOpener::checkConnect(QString serveur, bool isHttps)
{
    Q_UNUSED(isHttps);
    m_connectionTest->urlExists(serveur, ConnectionTest::primaryPath(), -1, true);
}

void DirectAddressOpener::connection_test_ok(QString url_server, QString url_connection, bool is_vpn,
                                             QString vpn_domain, bool app_protection)
{
    Q_UNUSED(url_server);
    Q_UNUSED(vpn_domain);
    Q_UNUSED(app_protection);
    const int index = m_tabs->currentIndex();
    // Checked again because a test answers later, when tabs may have been closed or changed since
    // open().
    if (index < 0 || index >= m_tabs->count() || !m_tabs->view_at(index))
        return;
    TabOptions options;
    options.is_vpn = is_vpn;
    WebView *tab = m_tabs->webCreateDirectTab(options);
    tab->set_server_url(QUrl(url_connection));
    tab->load(QUrl(url_connection));
}

void DirectAddressOpener::connection_test_failed(QString url_server, QString url_connection, bool is_vpn)
{
    Q_UNUSED(url_connection);
    Q_UNUSED(is_vpn);
    QMessageBox box;
    box.setStyleSheet(WzTheme::dialogStyleSheet());
    box.setText(QStringLiteral("Erreur"));
    box.setInformativeText(QStringLiteral("Echec de connexion ") + url_server);
    box.setIcon(QMessageBox::Critical);
    DialogPlacement::over_main_window(&box);
    // Blocks here until the user closes the box, while other events go on being handled.
    box.exec();
}
