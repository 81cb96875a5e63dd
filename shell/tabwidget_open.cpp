// Opening pages in new tabs and windows inside a session the views already
// hold, and direct addresses after the server check.
#include "tabwidget.h"

#include "browserapplication.h"
#include "directaddressopener.h"
#include "logger.h"
#include "pagetext.h"
#include "mainwindow.h"
#include "safeurl.h"
#include "sessionredirect.h"
#include "webview.h"

namespace {
// The root is built from the protocol, address and port stored in the view, not from the URL it
// shows, so a page that has navigated elsewhere does not change the result.
QString serverOf(const WebView *view)
{
    return SessionRedirect::server_of(view->get_server_proto(), view->get_server_address(),
                                      view->get_server_port());
}

} // namespace

// Only the page part of url is used: server and session come from the current tab's view, so the
// new tab stays in that session whatever host url names. Nothing opens when the current tab holds
// no web view.
void TabWidget::openUrlInNewTab(QUrl url)
{
    const int index = currentIndex();
    if (index < 0 || index >= count()) {
        logLine(QStringLiteral("[WARN] Tab view :: invalid current index ") + QString::number(index));
        return;
    }
    logLine(QStringLiteral("[INFO] Tab view :: open Url In New Tab ") + PageText::for_log(url.toString()));
    WebView *current = view_at(index);
    if (!current) {
        logText("[WARN] Tab view :: open Url In New Tab :: current view is not a webview");
        return;
    }
    // Both values are read before createTab, which makes the new tab the current one.
    const QString server = serverOf(current);
    const QString session = current->get_session_id();
    WebView *tab = createTab(TabOptions());
    logLine(QStringLiteral("[INFO] Tab view :: open Url In New Tab :: url ") + PageText::for_log(url.toString()));
    tab->set_server_url(QUrl(server));
    tab->load(QUrl(SessionRedirect::address(server, session, SessionRedirect::page_of(url))));
}

// Needs no current view, unlike openUrlInNewTab: the server root comes from url itself, and key
// takes the place of the session in the composed address.
void TabWidget::openCameraFromBandeau(QUrl url, QString key)
{
    logLine(QStringLiteral("[INFO] Tab view :: open camera from bandeau in new tab ") + url.toString());
    WebView *tab = createTab(TabOptions());
    tab->set_server_url(url);
    tab->load(QUrl(SessionRedirect::address(SafeUrl::serverRoot(url), key, SessionRedirect::page_of(url))));
}

void TabWidget::cloneTabinTab(int index)
{
    logText("[INFO] Tab view :: clone Tab in Tab ");
    // -1 stands for the current tab. With no tabs currentIndex() is -1 too, so the range check
    // below also covers the empty widget.
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    WebView *source = view_at(index);
    if (!source)
        return;
    const QString server = serverOf(source);
    const QString session = source->get_session_id();
    const QUrl address = source->url();
    WebView *tab = createTab(TabOptions());
    logLine(QStringLiteral("[INFO] Tab view :: cloneTabinTab :: view->url() ") + PageText::for_log(address.toString()));
    tab->set_server_url(QUrl(server));
    tab->load(QUrl(SessionRedirect::address(server, session, SessionRedirect::page_of(address))));
}

void TabWidget::cloneTabinNewWindow(int index)
{
    logText("[INFO] Tab view :: clone tab in new window ");
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    WebView *source = view_at(index);
    if (!source)
        return;
    const QString server = serverOf(source);
    const QString address = SessionRedirect::address(server, source->get_session_id(),
                                                     SessionRedirect::page_of(source->url()));

    // State and geometry are taken from the existing window before the new one is created. Without
    // an existing window the rectangle stays null and the new window keeps its default placement.
    BrowserApplication *application = BrowserApplication::instance();
    MainWindow *active = application->getWindow();
    const bool maximized = active && active->isMaximized();
    const QRect geometry = active ? active->geometry() : QRect();

    MainWindow *window = application->newMainWindow(false);
    window->setConnection(false);
    if (!geometry.isNull() && geometry.isValid()) {
        // The maximized flag is cleared first so that the explicit geometry applies. A copy of a
        // maximized window is shrunk to nine tenths: 1920 x 1040 becomes 1728 x 936 at the same
        // corner. A normal window is copied at its exact size.
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        if (maximized)
            window->setGeometry(geometry.x(), geometry.y(), int(geometry.width() * 0.9),
                                int(geometry.height() * 0.9));
        else
            window->setGeometry(geometry);
    }
    window->show();
    window->setBrowser(server, address, false, QString(), false, false);
}

void TabWidget::openDirectUrlInNewTab(QUrl url, bool is_korvane)
{
    m_directOpener->open(url, is_korvane);
}

