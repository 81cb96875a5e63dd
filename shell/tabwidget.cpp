/*
 * Runs a window's tabs: it creates web views with their profiles, passes on the signals of the
 * view in front, and closes each kind of page in its own way. Server tabs go through
 * new_server_view, which sets the profile, then the page, then the connections of setupView;
 * show_new_tab adds the tab and make_current brings it forward. Tabs from newTab take another
 * path, with a line edit and their own slots. Views are found by pointer whenever a signal
 * arrives, because indexes shift as tabs close. Index 0 is the window's main tab, which closeTab
 * leaves in place.
 */
#include "tabwidget.h"

#include "centralwidget_vivezozu.h"
#include "centralwidget_wzdownload.h"
#include "centralwidget_wztranscode.h"
#include "directaddressopener.h"
#include "download_presentation.h"
#include "http_singleton.h"
#include "logger.h"
#include "mainwindow.h"
#include "currentpageactions.h"
#include "plaintooltip.h"
#include "tabactions.h"
#include "tabbar.h"
#include "tabdownloads.h"
#include "urllineedit.h"
#include "webpage.h"
#include "webview.h"
#include "wz_player_qmlpresentation.h"
#include "wz_transcode_presentation.h"
#include "wzdownload_log.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QWebEngineProfile>

namespace {
// The tab strip's look.
QString style_sheet()
{
    const QString barBackground = QStringLiteral("#333333");
    const QString selectedBackground = QStringLiteral("#454545");
    const QString selectedTop = QStringLiteral("#2196F3");
    const QString unselectedBackground = QStringLiteral("#333333");
    // The font family and the 11px size here must stay equal to those the constructor gives the
    // tab bar; if they differ, titles are shortened for one font and drawn in another.
    return QStringLiteral("QTabWidget::pane { border: 0px solid black; }"
                          "QTabWidget::tab-bar:top { top: 0px; }"
                          "QTabWidget::tab-bar:bottom { bottom: 0px; }"
                          "QTabWidget::tab-bar:left { right: 0px; }"
                          "QTabWidget::tab-bar:right { left: 0px; }"
                          "QTabBar { background: ")
           + barBackground
           + QStringLiteral("; qproperty-drawBase: 0; }"
                            "QTabBar::tab { border: none; border-top: 2px solid transparent; "
                            "border-top-left-radius: 6px; border-top-right-radius: 6px; font-size: 11px; "
                            "font-family: 'Public Sans'; color: #9a9a9a; }"
                            "QTabBar::tab:selected { background-color: ")
           + selectedBackground + QStringLiteral("; border-top: 2px solid ") + selectedTop
           + QStringLiteral("; color: #ffffff; font-weight: 200; }"
                            "QTabBar::tab:!selected { background-color: ")
           + unselectedBackground
           + QStringLiteral("; font-weight: 100; }"
                            "QTabBar::tab:!selected:hover { background: #3c3c3c; color: #d4d4d4; }"
                            "QTabBar::tab:top:!selected { margin-top: 0px; }"
                            "QTabBar::tab:bottom:!selected { margin-bottom: 3px; }"
                            "QTabBar::tab:top, QTabBar::tab:bottom { min-width: 8ex; min-height: 20px; "
                            "margin-right: 2px; padding: 5px 14px 5px 12px; }"
                            "QTabBar::tab:top:selected { border-bottom-color: none; }"
                            "QTabBar::tab:bottom:selected { border-top-color: none; }"
                            "QTabBar::tab:top:last, QTabBar::tab:bottom:last, QTabBar::tab:top:only-one, "
                            "QTabBar::tab:bottom:only-one { margin-right: 0; }"
                            "QTabBar::tab:left:!selected { margin-right: 3px; }"
                            "QTabBar::tab:right:!selected { margin-left: 3px; }"
                            "QTabBar::tab:left, QTabBar::tab:right { min-height: 8ex; margin-bottom: -1px; "
                            "padding: 10px 5px 10px 5px; }"
                            "QTabBar::tab:left:selected { border-left-color: none; }"
                            "QTabBar::tab:right:selected { border-right-color: none; }"
                            "QTabBar::tab:left:last, QTabBar::tab:right:last, QTabBar::tab:left:only-one, "
                            "QTabBar::tab:right:only-one { margin-bottom: 0; }");
}

// The wording depends on vpn_domain alone, not on is_vpn, and the digit at the end is the app
// protection flag: an empty domain with protection on ends in "with no vpn and app protection 1".
void log_creation(const char *name, const TabOptions &options)
{
    const QString digit = QLatin1String(options.app_protection ? "1" : "0");
    logLine(QStringLiteral("[INFO] Tab view :: ") + QLatin1String(name)
            + (options.vpn_domain.isEmpty() ? QStringLiteral(" with no vpn and app protection ")
                                            : QStringLiteral(" with vpn and app protection "))
            + digit);
}
} // namespace

// m_mainWindow is null when the parent is not a MainWindow.
TabWidget::TabWidget(QWidget *parent)
    : QTabWidget(parent), m_mainWindow(qobject_cast<MainWindow *>(parent))
{
    m_tabBar = new TabBar(this);
    m_tabBar->setElideMode(Qt::ElideRight);
    // The tab bar elides titles with its own font, while the style sheet sizes and
    // draws them in the tabs' smaller one: given that one, a title that fits is
    // shown whole.
    QFont tabFont = m_tabBar->font();
    tabFont.setFamily(QStringLiteral("Public Sans"));
    tabFont.setPixelSize(11);
    m_tabBar->setFont(tabFont);
    connect(m_tabBar, &TabBar::newTab, this, qOverload<>(&TabWidget::newTab));
    // TabBar has a signal closeTab(int) and a slot closeTab() of the same name, so qOverload is
    // needed to pick the signal; the same goes for the other overloaded names here.
    connect(m_tabBar, qOverload<int>(&TabBar::closeTab), this, qOverload<int>(&TabWidget::closeTab));
    connect(m_tabBar, qOverload<int>(&TabBar::cloneTabinNewWindow), this,
            qOverload<int>(&TabWidget::cloneTabinNewWindow));
    connect(m_tabBar, qOverload<int>(&TabBar::cloneTabinTab), this, qOverload<int>(&TabWidget::cloneTabinTab));
    connect(m_tabBar, qOverload<int>(&TabBar::closeOtherTabs), this, &TabWidget::closeOtherTabs);
    connect(m_tabBar, qOverload<int>(&TabBar::reloadTab), this, qOverload<int>(&TabWidget::reloadTab));
    connect(m_tabBar, &TabBar::reloadAllTabs, this, &TabWidget::reloadAllTabs);
    // Must exist before the connections below, and before setupView connects a page's print
    // signals to it.
    m_pageActions = new CurrentPageActions(this);
    connect(m_tabBar, &TabBar::tabbar_search, m_pageActions, &CurrentPageActions::search_text);
    connect(m_tabBar, &TabBar::tabbar_search_next, m_pageActions, &CurrentPageActions::search_next_text);
    connect(m_tabBar, &TabBar::tabbar_search_previous, m_pageActions, &CurrentPageActions::search_previous_text);
    connect(m_tabBar, &TabBar::tabbar_print_current_page, m_pageActions, &CurrentPageActions::print_current_page);
    // Qt requires the tab bar to be replaced before the first page is added.
    setTabBar(m_tabBar);
    setDocumentMode(true);

    m_actions = new TabActions(this);

    connect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged);
    m_lineEdits = new QStackedWidget(this);
    m_lineEdits->hide();
    // create_profile connects each new profile to this object, so it has to be in place before a
    // server tab is made.
    m_downloads = new TabDownloads(this);

    setStyleSheet(style_sheet());

    m_directOpener = new DirectAddressOpener(this);
}

TabWidget::~TabWidget() = default;

// Gives null both for an index out of range and for a tab that holds something other than a web
// view, such as a panel.
WebView *TabWidget::view_at(int index) const
{
    return qobject_cast<WebView *>(widget(index));
}

// Outside kiosk mode the first tab does not count as a web view, whatever it holds. In kiosk mode
// it may, and the result is still null if the page is not a WebView.
WebView *TabWidget::current_web_view() const
{
    if (Http_singleton::instance()->is_kiosk_mode() || currentIndex() != 0)
        return view_at(currentIndex());
    return nullptr;
}

// Panels are recognised by their class as they sit in the tabs, so no separate pointer has to be
// kept up to date when one closes. The first match wins; the two methods that look for the
// transcode and player panels search in the same way.
Centralwidget_wzdownload *TabWidget::get_download_panel() const
{
    for (int i = 0; i < count(); ++i) {
        if (auto *panel = qobject_cast<Centralwidget_wzdownload *>(widget(i)))
            return panel;
    }
    return nullptr;
}

bool TabWidget::has_download_panel() const
{
    return get_download_panel() != nullptr;
}

bool TabWidget::has_transcode_panel() const
{
    for (int i = 0; i < count(); ++i) {
        if (qobject_cast<CentralWidget_WZTranscode *>(widget(i)))
            return true;
    }
    return false;
}

bool TabWidget::has_player_panel() const
{
    for (int i = 0; i < count(); ++i) {
        if (qobject_cast<Centralwidget_vivezozu *>(widget(i)))
            return true;
    }
    return false;
}

// Hides the QTabWidget method of the same name, which is not virtual, so the extra steps apply
// only to calls made through a TabWidget. An empty label is replaced by a loading text, except on
// the first tab.
int TabWidget::addTab(QWidget *page, const QString &label)
{
    if (count() > 0) {
        if (label.isEmpty()) {
            logText("[INFO] Tab view :: addTab << str empty ");
            return QTabWidget::addTab(page, QStringLiteral("Loading... (0%)"));
        }
        return QTabWidget::addTab(page, label);
    }
    logText("[INFO] Tab view :: addTab :: count : 0");
    // Adding a page to an empty tab widget makes it current and emits currentChanged at once. The
    // slot is disconnected meanwhile so that it does not run for the first tab, and is connected
    // again afterwards.
    disconnect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged);
    const int index = QTabWidget::addTab(page, label);
    setTabIcon(index, QIcon(QStringLiteral(":/imgs/mainview.svg")));
    connect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged, Qt::UniqueConnection);
    return index;
}

// An empty session gives an off-the-record profile, any other a named one. The parent is the tab
// widget and not a view, so a profile shared by several tabs stays alive when one of their views
// is deleted.
QWebEngineProfile *TabWidget::create_profile(const QString &session_id)
{
    // The storage name is derived from the session, never the session id itself,
    // which would otherwise sit in clear in the profile folder's name.
    QWebEngineProfile *profile = session_id.isEmpty()
                                     ? new QWebEngineProfile(this)
                                     : new QWebEngineProfile(Http_singleton::sha256_hex(session_id), this);
    connect(profile, &QWebEngineProfile::downloadRequested, m_downloads, &TabDownloads::downloadRequested,
            Qt::UniqueConnection);
    return profile;
}

// Call this after the view has its final page: the connections below are made to the page object
// and its actions, and would stay with the old page if it were replaced later. Each handler looks
// up the view's index anew, and indexOf gives -1 once the view has no tab.
void TabWidget::setupView(WebView *view)
{
    connect(view, &QWebEngineView::titleChanged, this, [this, view](const QString &title) {
        const int index = indexOf(view);
        if (index < 0)
            return;
        setTabText(index, title);
        setTabToolTip(index, plainToolTip(title));
        // Background tabs update their own label, but only the tab in front is reported to the
        // window.
        if (index == currentIndex())
            emit titleChanged(title);
    });
    connect(view, &QWebEngineView::urlChanged, this, [this, view](const QUrl &url) {
        const int index = indexOf(view);
        if (index < 0)
            return;
        // TabBar::mouseMoveEvent reads this address when the tab is dragged out.
        m_tabBar->setTabData(index, url);
        if (index == currentIndex())
            emit urlChanged(url);
    });
    connect(view, &QWebEngineView::loadProgress, this, [this, view](int progress) {
        if (indexOf(view) == currentIndex())
            emit loadProgress(progress);
    });
    QWebEnginePage *page = view->page();
    connect(page, &QWebEnginePage::linkHovered, this, [this, view](const QString &link) {
        if (indexOf(view) == currentIndex())
            emit linkHovered(link);
    });
    // Reports the enabled state of the navigation actions so that listeners can follow the current
    // page; changes in background tabs are dropped.
    for (QWebEnginePage::WebAction action :
         {QWebEnginePage::Forward, QWebEnginePage::Back, QWebEnginePage::Reload, QWebEnginePage::Stop}) {
        QAction *pageAction = view->pageAction(action);
        connect(pageAction, &QAction::changed, this, [this, view, action, pageAction] {
            if (indexOf(view) == currentIndex())
                emit webActionEnabledChanged(action, pageAction->isEnabled());
        });
    }
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, view] {
        const int index = indexOf(view);
        // The check before this call matters: closeTab takes a negative index to mean the current
        // tab, so passing -1 for a view already removed would close another tab.
        if (index >= 0)
            closeTab(index);
    });
    connect(page, &QWebEnginePage::findTextFinished, this, [this, view](const QWebEngineFindTextResult &result) {
        if (indexOf(view) == currentIndex())
            emit findTextFinished(result);
    });
    connect(page, &QWebEnginePage::printRequested, m_pageActions, &CurrentPageActions::print_current_page);
    connect(page, &QWebEnginePage::pdfPrintingFinished, m_pageActions, &CurrentPageActions::onPdfPrintingFinished);
}

// The common path of the server tabs. The agent and the middle-button flag come as separate
// arguments because callers choose them differently, and keep_vpn_fields decides whether the view
// is told the VPN domain and app protection.
WebView *TabWidget::new_server_view(const TabOptions &options, bool from_middle_mouse_button, const QString &agent,
                                    bool keep_vpn_fields)
{
    auto *view = new WebView(options.need_redirect, options.session_id, this, from_middle_mouse_button);
    // A profile given in the options is shared, otherwise one is made from the session.
    QWebEngineProfile *profile = options.profile ? options.profile : create_profile(options.session_id);
    view->set_profile(profile);
    // The user agent belongs to the profile, not to the view, so with a shared profile it applies
    // to the opener's pages too. It is set before the page is created, so the first request
    // already carries it.
    profile->setHttpUserAgent(agent);
    if (keep_vpn_fields) {
        view->set_vpn_domain(options.vpn_domain);
        view->set_app_protection(options.app_protection);
    }
    // The page is a child of the view and is deleted with it. It must be set before setupView,
    // which connects to view->page().
    view->setPage(new WebPage(profile, view));
    setupView(view);
    return view;
}

// Adds the tab without selecting it. Setting an empty icon also removes the one addTab gives to a
// first tab.
void TabWidget::show_new_tab(WebView *view)
{
    const int index = addTab(view, QStringLiteral("(Untitled)"));
    setTabIcon(index, QIcon());
    // Takes the size of the page in front, so that a page loading in the background is laid out
    // for the space it will have.
    if (currentWidget())
        view->resize(currentWidget()->size());
    view->show();
}

// The web channel is set up before the switch, so it is there by the time currentChanged is
// emitted.
void TabWidget::make_current(WebView *view)
{
    view->init_web_channel();
    setCurrentWidget(view);
}

WebView *TabWidget::createBackgroundTab(const TabOptions &options)
{
    log_creation("createBackgroundTab", options);
    // Works on a copy with the profile cleared, so the tab gets a profile made from its own
    // session even if the caller passed the opener's.
    TabOptions own = options;
    own.profile = nullptr;
    WebView *view = new_server_view(own, options.from_middle_mouse_button,
                                    Http_singleton::instance()->get_user_agent(options.vpn_domain, options.is_vpn),
                                    true);
    show_new_tab(view);
    return view;
}

WebView *TabWidget::createTab(const TabOptions &options)
{
    WebView *view = createBackgroundTab(options);
    make_current(view);
    return view;
}

// Makes a view that lives only briefly: it is added as a tab and shown, then deleted when control
// returns to the event loop. Its tab goes with it, because QTabWidget drops a page that is
// destroyed. Nothing is returned, so the caller gets no pointer that would soon dangle.
void TabWidget::createFalseView(const TabOptions &options)
{
    log_creation("createFalseView", options);
    TabOptions own = options;
    own.profile = nullptr;
    WebView *view = new_server_view(own, options.from_middle_mouse_button,
                                    Http_singleton::instance()->get_user_agent(options.vpn_domain, options.is_vpn),
                                    true);
    addTab(view, QStringLiteral("(Untitled)"));
    view->show();
    view->deleteLater();
}

// Unlike the other creators, this one keeps options.profile, so the new tab can share the opener's
// cookies and session. The middle-button flag is always passed as false.
WebView *TabWidget::webCreateTab(const TabOptions &options)
{
    logLine(QStringLiteral("[INFO] Tab view :: webCreateTab :: webview app protection :: ")
            + QLatin1String(options.app_protection ? "1" : "0"));
    Http_singleton *context = Http_singleton::instance();
    // App protection alone selects the agent here, and is_vpn is not read: with it the tab's
    // domain is used, without it an empty domain and no VPN.
    const QString agent = options.app_protection ? context->get_user_agent(options.vpn_domain, true)
                                                 : context->get_user_agent(QString(), false);
    WebView *view = new_server_view(options, false, agent, true);
    show_new_tab(view);
    make_current(view);
    return view;
}

WebView *TabWidget::webCreateDirectTab(const TabOptions &options)
{
    TabOptions own = options;
    own.profile = nullptr;
    Http_singleton *context = Http_singleton::instance();
    // The domain for the agent comes from the program-wide settings rather than from the options,
    // and the last argument leaves the view's own VPN fields unset.
    WebView *view = new_server_view(own, false, context->get_user_agent(context->get_vpn_domain(), options.is_vpn),
                                    false);
    show_new_tab(view);
    make_current(view);
    return view;
}

// Returns null when there is no tab yet, since the first tab is then an empty placeholder and not
// a view; callers must check the result. The line edit is made before that test, so the
// placeholder gets one as well.
WebView *TabWidget::newTab(bool makeCurrent)
{
    logText("[INFO] Tab view :: newTab");
    auto *urlLineEdit = new UrlLineEdit(m_lineEdits);
    QLineEdit *lineEdit = urlLineEdit->innerLineEdit();
    lineEdit->setCompleter(m_lineEditCompleter);
    connect(lineEdit, &QLineEdit::returnPressed, this, &TabWidget::lineEditReturnPressed);
    m_lineEdits->addWidget(urlLineEdit);
    m_lineEdits->setSizePolicy(lineEdit->sizePolicy());

    if (count() == 0) {
        auto *empty = new QWidget;
        QPalette palette = empty->palette();
        palette.setColor(QPalette::Window, this->palette().color(QPalette::Base));
        empty->setPalette(palette);
        // A plain QWidget does not paint its background unless this is set; together with the Base
        // colour it makes the placeholder look like a blank page.
        empty->setAutoFillBackground(true);
        addTab(empty, QStringLiteral("(Untitled)"));
        return nullptr;
    }

    auto *view = new WebView(false, QString(), this, false);
    urlLineEdit->attachView(view);
    // These views do not go through setupView; their titles, progress and addresses are handled by
    // the slots connected here.
    connect(view, &QWebEngineView::loadStarted, this, &TabWidget::webViewLoadStarted);
    connect(view, &QWebEngineView::loadFinished, this, &TabWidget::webViewIconChanged);
    connect(view, &QWebEngineView::loadFinished, this, &TabWidget::view_finishLoading);
    connect(view, &QWebEngineView::titleChanged, this, &TabWidget::webViewTitleChanged);
    connect(view, &QWebEngineView::titleChanged, this, &TabWidget::view_setcurrentTitle);
    connect(view, &QWebEngineView::urlChanged, this, &TabWidget::webViewUrlChanged);
    connect(view, &QWebEngineView::loadProgress, this, &TabWidget::view_setProgress);
    connect(view->page(), &QWebEnginePage::windowCloseRequested, this, &TabWidget::windowCloseRequested);
    connect(view->page(), &QWebEnginePage::geometryChangeRequested, this, &TabWidget::slot_geometryChangeRequested);
    addTab(view, QStringLiteral("Loading... (0%)"));
    if (makeCurrent)
        setCurrentWidget(view);
    emit tabsChanged();
    return view;
}

// Has no parameter so that it can be connected to TabBar::newTab, which carries none.
WebView *TabWidget::newTab()
{
    return newTab(true);
}

// A negative index means the current tab; index 0 and anything past the end are ignored. With tab
// 3 in front, closeTab(-1) closes tab 3, and with tab 0 in front it does nothing. A page of a
// class not tested below stays open.
void TabWidget::closeTab(int index)
{
    logLine(QStringLiteral("[INFO] Tab view :: close tab :: index ") + QString::number(index));
    logLine(QStringLiteral("[INFO] Tab view :: close tab :: count ") + QString::number(count()));
    if (index < 0)
        index = currentIndex();
    if (index <= 0 || index >= count())
        return;
    logLine(QStringLiteral("[INFO] Tab view :: close tab :: ") + QString::number(index));
    QWidget *page = widget(index);
    if (auto *transcode = qobject_cast<CentralWidget_WZTranscode *>(page)) {
        logText("[INFO] Tab view :: close tab :: Close CentralWidget_WZTranscode");
        // The panel may have no presentation, hence the test. The tab itself disappears only when
        // the panel is deleted, back in the event loop, so count() does not drop yet.
        if (transcode->m_presentation)
            transcode->m_presentation->close();
        transcode->deleteLater();
    } else if (auto *player = qobject_cast<Centralwidget_vivezozu *>(page)) {
        logText("[INFO] Tab view :: close tab :: Close Centralwidget_vivezozu");
        if (player->m_player)
            player->m_player->close();
        player->deleteLater();
    } else if (auto *downloads = qobject_cast<Centralwidget_wzdownload *>(page)) {
        logText("[INFO] Tab view :: close tab :: Close Centralwidget_wzdownload");
        Download_presentation *presentation = downloads->download_presentation;
        // Closing every tab is the window's close, which has asked already.
        if (!presentation || presentation->active_downloads_count() < 1 || m_closingAll) {
            if (presentation)
                presentation->close();
        } else if (!presentation->ask_cancel_downloads(this)) {
            logText("[INFO] Tab view :: close tab :: NO to CANCEL DOWNLOAD");
            return;
        } else {
            logText("[INFO] Tab view :: close tab :: YES to CANCEL DOWNLOAD");
            presentation->close();
            WZDownload_log::clear_download_log();
        }
        downloads->deleteLater();
    } else if (WebView *view = qobject_cast<WebView *>(page)) {
        logLine(QStringLiteral("[INFO] Tab view %1:: close tab :: hasfocus :: %2").arg(index).arg(view->hasFocus() ? 1 : 0));
        logLine(QStringLiteral("[INFO] Tab view %1:: close tab :: unload all plugins").arg(index));
        // Plugins and the analysis tool are unloaded while the view still has its tab. removeTab
        // takes the page out but does not delete it, so deleteLater has to follow; deletion is
        // deferred because this call may come from a signal of the view's own page, through
        // windowCloseRequested.
        view->unload_all_plugins();
        view->unload_analyse_tool();
        removeTab(index);
        view->deleteLater();
    }
}

void TabWidget::closeTab()
{
    closeTab(-1);
}

void TabWidget::closeAllTabs()
{
    // From the last tab down: a view's tab goes at once, so counting up would
    // skip the tab that takes its place.
    m_closingAll = true;
    for (int i = count() - 1; i >= 0; --i)
        closeTab(i);
    // Reset so that closing a single tab later asks about running downloads again. The loop's last
    // call, closeTab(0), does nothing, so the first tab remains.
    m_closingAll = false;
}

// TabBar sends -1 when the request did not come from a menu action, and nothing is closed then.
void TabWidget::closeOtherTabs(int index)
{
    if (index == -1)
        return;
    // The right side goes first, which leaves index pointing at the tab to keep while the loop
    // runs. With five tabs and index 2, tabs 4 and 3 close, then tab 1; closeTab refuses tab 0.
    // Since m_closingAll is not set, a download panel may still ask, and a refusal keeps that tab
    // while the loop goes on.
    for (int i = count() - 1; i > index; --i)
        closeTab(i);
    for (int i = index - 1; i >= 0; --i)
        closeTab(i);
}

void TabWidget::nextTab()
{
    int next = currentIndex() + 1;
    // Wraps round at the end: with four tabs, going on from tab 3 gives 4, which becomes 0.
    if (next == count())
        next = 0;
    setCurrentIndex(next);
}

void TabWidget::previousTab()
{
    int next = currentIndex() - 1;
    // Wraps the other way: going back from tab 0 gives -1, which becomes 3 with four tabs.
    if (next < 0)
        next = count() - 1;
    setCurrentIndex(next);
}

void TabWidget::moveTab(int fromIndex, int toIndex)
{
    Q_UNUSED(fromIndex);
    Q_UNUSED(toIndex);
    logText("[INFO] Tab view :: moveTab");
}

// Returns an empty QUrl for anything refused, which callers test with isEmpty. Surrounding spaces
// are trimmed, but strict parsing rejects malformed text instead of repairing it. A host name
// typed without a scheme is parsed as a path, so its host is empty and it is refused too.
QUrl TabWidget::paste_address(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme();
    // QUrl stores the scheme in lower case, so HTTP in capitals passes this comparison.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    return url;
}

// The base class is not called, so the event stays accepted and the press is not passed on to the
// parent widget.
void TabWidget::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    logText("[INFO] Tab view :: mousePressEvent");
}

void TabWidget::mouseReleaseEvent(QMouseEvent *event)
{
    logText("[INFO] Tab view :: mouseReleaseEvent");
    const QPoint position = event->position().toPoint();
    // Continues only for a middle click on blank space level with the tab strip or above its lower
    // edge. childAt finds a widget when the pointer is over the strip or a page. With the strip at
    // y 0 and 30 high, a click at y 12 counts and one at y 30 does not.
    if (event->button() != Qt::MiddleButton || childAt(position)
        || position.y() >= m_tabBar->y() + m_tabBar->height())
        return;
    // Only web addresses open: a pasted file: or javascript: text stays out.
    const QUrl url = paste_address(QApplication::clipboard()->text(QClipboard::Selection));
    if (url.isEmpty())
        return;
    if (WebView *view = newTab(true))
        view->setUrl(url);
}

void TabWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTabWidget::mouseDoubleClickEvent(event);
}

void TabWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Over a child widget the event takes its normal course; only blank space of the tab widget
    // itself is handed to the tab bar's menu.
    if (childAt(event->pos())) {
        QTabWidget::contextMenuEvent(event);
        return;
    }
    m_tabBar->contextMenuRequested(event->pos());
}
