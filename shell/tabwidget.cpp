#include "tabwidget.h"

#include "centralwidget_vivezozu.h"
#include "centralwidget_wzdownload.h"
#include "centralwidget_wztranscode.h"
#include "connectiontest.h"
#include "download_presentation.h"
#include "http_singleton.h"
#include "logger.h"
#include "mainwindow.h"
#include "plaintooltip.h"
#include "tabbar.h"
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
#include <QDataStream>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QStackedWidget>
#include <QWebEngineProfile>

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
    connect(m_tabBar, qOverload<int>(&TabBar::closeTab), this, qOverload<int>(&TabWidget::closeTab));
    connect(m_tabBar, qOverload<int>(&TabBar::cloneTabinNewWindow), this,
            qOverload<int>(&TabWidget::cloneTabinNewWindow));
    connect(m_tabBar, qOverload<int>(&TabBar::cloneTabinTab), this, qOverload<int>(&TabWidget::cloneTabinTab));
    connect(m_tabBar, qOverload<int>(&TabBar::closeOtherTabs), this, &TabWidget::closeOtherTabs);
    connect(m_tabBar, qOverload<int>(&TabBar::reloadTab), this, qOverload<int>(&TabWidget::reloadTab));
    connect(m_tabBar, &TabBar::reloadAllTabs, this, &TabWidget::reloadAllTabs);
    connect(m_tabBar, &TabBar::tabbar_search, this, &TabWidget::search_text);
    connect(m_tabBar, &TabBar::tabbar_search_next, this, &TabWidget::search_next_text);
    connect(m_tabBar, &TabBar::tabbar_search_previous, this, &TabWidget::search_previous_text);
    connect(m_tabBar, &TabBar::tabbar_print_current_page, this, &TabWidget::print_current_page);
    setTabBar(m_tabBar);
    setDocumentMode(true);

    m_newTabAction = new QAction(QIcon(QStringLiteral(":/imgs/addtab.png")), QStringLiteral("New &Tab"), this);
    m_newTabAction->setShortcuts(QKeySequence::AddTab);
    m_newTabAction->setIconVisibleInMenu(true);
    connect(m_newTabAction, &QAction::triggered, this, qOverload<>(&TabWidget::newTab));

    m_closeTabAction = new QAction(QIcon(QStringLiteral(":/imgs/closetab.png")), QStringLiteral("&Close Tab"), this);
    m_closeTabAction->setShortcuts(QKeySequence::Close);
    m_closeTabAction->setIconVisibleInMenu(true);
    connect(m_closeTabAction, &QAction::triggered, this, qOverload<>(&TabWidget::closeTab));

    m_nextTabAction = new QAction(QStringLiteral("Show Next Tab"), this);
    m_nextTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BraceRight), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                   QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
                                   QKeySequence(Qt::CTRL | Qt::Key_Less)});
    connect(m_nextTabAction, &QAction::triggered, this, &TabWidget::nextTab);

    m_previousTabAction = new QAction(QStringLiteral("Show Previous Tab"), this);
    m_previousTabAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BraceLeft),
                                       QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                       QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
                                       QKeySequence(Qt::CTRL | Qt::Key_Greater)});
    connect(m_previousTabAction, &QAction::triggered, this, &TabWidget::previousTab);

    m_recentlyClosedTabsMenu = new QMenu(this);
    connect(m_recentlyClosedTabsMenu, &QMenu::aboutToShow, this, &TabWidget::aboutToShowRecentTabsMenu);
    connect(m_recentlyClosedTabsMenu, &QMenu::triggered, this, &TabWidget::aboutToShowRecentTriggeredAction);
    m_recentlyClosedTabsAction = new QAction(QStringLiteral("Recently Closed Tabs"), this);
    m_recentlyClosedTabsAction->setMenu(m_recentlyClosedTabsMenu);
    m_recentlyClosedTabsAction->setEnabled(false);

    connect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged);
    m_lineEdits = new QStackedWidget(this);
    m_lineEdits->hide();
    m_downloadsList.setAttribute(Qt::WA_QuitOnClose, false);

    setStyleSheet(style_sheet());

    logText("[INFO] Tab view :: create connexion test");
    m_connectionTest = new ConnectionTest();
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
            &TabWidget::connection_test_failed);
    connect(m_connectionTest, &ConnectionTest::ssl_error, this, &TabWidget::checkConnect);
    connect(m_connectionTest, &ConnectionTest::connectTimeout, this, &TabWidget::connection_test_failed);
    connect(m_connectionTest, qOverload<QString, QString, bool>(&ConnectionTest::isConnected), this,
            qOverload<QString, QString, bool>(&TabWidget::connection_test_ok));
    connect(m_connectionTest, qOverload<QString, QString, bool, QString, bool>(&ConnectionTest::isConnected), this,
            qOverload<QString, QString, bool, QString, bool>(&TabWidget::connection_test_ok));
}

TabWidget::~TabWidget()
{
    delete m_printer;
    delete m_connectionTest;
}

QString TabWidget::style_sheet() const
{
    const QString barBackground = QStringLiteral("#333333");
    const QString selectedBackground = QStringLiteral("#454545");
    const QString selectedTop = QStringLiteral("#2196F3");
    const QString unselectedBackground = QStringLiteral("#333333");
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

WebView *TabWidget::view_at(int index) const
{
    return qobject_cast<WebView *>(widget(index));
}

WebView *TabWidget::current_web_view() const
{
    if (Http_singleton::instance()->is_kiosk_mode() || currentIndex() != 0)
        return view_at(currentIndex());
    return nullptr;
}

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
    disconnect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged);
    const int index = QTabWidget::addTab(page, label);
    setTabIcon(index, QIcon(QStringLiteral(":/imgs/mainview.svg")));
    connect(this, &QTabWidget::currentChanged, this, &TabWidget::currentChanged, Qt::UniqueConnection);
    return index;
}

QWebEngineProfile *TabWidget::create_profile(const QString &session_id)
{
    // The storage name is derived from the session, never the session id itself,
    // which would otherwise sit in clear in the profile folder's name.
    QWebEngineProfile *profile = session_id.isEmpty()
                                     ? new QWebEngineProfile(this)
                                     : new QWebEngineProfile(Http_singleton::sha256_hex(session_id), this);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TabWidget::downloadRequested,
            Qt::UniqueConnection);
    return profile;
}

WebPage *TabWidget::create_page(QWebEngineProfile *profile, WebView *view)
{
    return new WebPage(profile, view);
}

void TabWidget::setupView(WebView *view)
{
    connect(view, &QWebEngineView::titleChanged, this, [this, view](const QString &title) {
        const int index = indexOf(view);
        if (index < 0)
            return;
        setTabText(index, title);
        setTabToolTip(index, plainToolTip(title));
        if (index == currentIndex())
            emit titleChanged(title);
    });
    connect(view, &QWebEngineView::urlChanged, this, [this, view](const QUrl &url) {
        const int index = indexOf(view);
        if (index < 0)
            return;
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
        if (index >= 0)
            closeTab(index);
    });
    connect(page, &QWebEnginePage::findTextFinished, this, [this, view](const QWebEngineFindTextResult &result) {
        if (indexOf(view) == currentIndex())
            emit findTextFinished(result);
    });
    connect(page, &QWebEnginePage::printRequested, this, &TabWidget::print_current_page);
    connect(page, &QWebEnginePage::pdfPrintingFinished, this, &TabWidget::onPdfPrintingFinished);
}

// A view of its own session profile, with the user agent of its VPN domain.
WebView *TabWidget::new_server_view(bool need_redirect, const QString &session_id, bool from_middle_mouse_button,
                                    bool is_vpn, const QString &vpn_domain, bool app_protection)
{
    auto *view = new WebView(need_redirect, session_id, this, from_middle_mouse_button);
    QWebEngineProfile *profile = create_profile(session_id);
    view->set_profile(profile);
    profile->setHttpUserAgent(Http_singleton::instance()->get_user_agent(vpn_domain, is_vpn));
    view->set_vpn_domain(vpn_domain);
    view->set_app_protection(app_protection);
    view->setPage(create_page(profile, view));
    setupView(view);
    return view;
}

void TabWidget::show_new_tab(WebView *view)
{
    const int index = addTab(view, QStringLiteral("(Untitled)"));
    setTabIcon(index, QIcon());
    if (currentWidget())
        view->resize(currentWidget()->size());
    view->show();
}

WebView *TabWidget::createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                        bool is_vpn, QString vpn_domain, bool app_protection)
{
    const QString digit = QLatin1String(app_protection ? "1" : "0");
    logLine(vpn_domain.isEmpty()
                ? QStringLiteral("[INFO] Tab view :: createBackgroundTab with no vpn and app protection ") + digit
                : QStringLiteral("[INFO] Tab view :: createBackgroundTab with vpn and app protection ") + digit);
    WebView *view = new_server_view(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain,
                                    app_protection);
    show_new_tab(view);
    return view;
}

WebView *TabWidget::createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                        bool is_vpn, QString vpn_domain)
{
    return createBackgroundTab(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain, false);
}

WebView *TabWidget::createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button,
                                        bool is_vpn)
{
    return createBackgroundTab(need_redirect, session_id, from_middle_mouse_button, is_vpn, QString(), false);
}

WebView *TabWidget::createBackgroundTab(bool need_redirect, QString session_id, bool from_middle_mouse_button)
{
    return createBackgroundTab(need_redirect, session_id, from_middle_mouse_button, false, QString(), false);
}

WebView *TabWidget::createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                              QString vpn_domain, bool app_protection)
{
    WebView *view = createBackgroundTab(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain,
                                        app_protection);
    view->init_web_channel();
    setCurrentWidget(view);
    return view;
}

WebView *TabWidget::createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                              QString vpn_domain)
{
    return createTab(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain, false);
}

WebView *TabWidget::createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn)
{
    return createTab(need_redirect, session_id, from_middle_mouse_button, is_vpn, QString(), false);
}

WebView *TabWidget::createTab(bool need_redirect, QString session_id, bool from_middle_mouse_button)
{
    return createTab(need_redirect, session_id, from_middle_mouse_button, false, QString(), false);
}

void TabWidget::createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                                QString vpn_domain, bool app_protection)
{
    const QString digit = QLatin1String(app_protection ? "1" : "0");
    logLine(vpn_domain.isEmpty()
                ? QStringLiteral("[INFO] Tab view :: createFalseView with no vpn and app protection ") + digit
                : QStringLiteral("[INFO] Tab view :: createFalseView with vpn and app protection ") + digit);
    WebView *view = new_server_view(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain,
                                    app_protection);
    addTab(view, QStringLiteral("(Untitled)"));
    view->show();
    view->deleteLater();
}

void TabWidget::createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn,
                                QString vpn_domain)
{
    createFalseView(need_redirect, session_id, from_middle_mouse_button, is_vpn, vpn_domain, false);
}

void TabWidget::createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button, bool is_vpn)
{
    createFalseView(need_redirect, session_id, from_middle_mouse_button, is_vpn, QString(), false);
}

void TabWidget::createFalseView(bool need_redirect, QString session_id, bool from_middle_mouse_button)
{
    createFalseView(need_redirect, session_id, from_middle_mouse_button, false, QString(), false);
}

WebView *TabWidget::webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile,
                                 QString vpn_domain, bool app_protection)
{
    logLine(QStringLiteral("[INFO] Tab view :: webCreateTab :: webview app protection :: ")
            + QLatin1String(app_protection ? "1" : "0"));
    auto *view = new WebView(need_redirect, session_id, this, false);
    if (!profile)
        profile = create_profile(session_id);
    view->set_profile(profile);
    profile->setHttpUserAgent(app_protection ? Http_singleton::instance()->get_user_agent(vpn_domain, true)
                                             : Http_singleton::instance()->get_user_agent(QString(), false));
    view->set_vpn_domain(vpn_domain);
    view->set_app_protection(app_protection);
    view->setPage(create_page(profile, view));
    setupView(view);
    show_new_tab(view);
    view->init_web_channel();
    setCurrentWidget(view);
    return view;
}

WebView *TabWidget::webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile,
                                 QString vpn_domain)
{
    return webCreateTab(need_redirect, session_id, profile, vpn_domain, false);
}

WebView *TabWidget::webCreateTab(bool need_redirect, QString session_id, QWebEngineProfile *profile)
{
    return webCreateTab(need_redirect, session_id, profile, QString(), false);
}

WebView *TabWidget::webCreateDirectTab(bool need_redirect, QString session_id, bool is_vpn)
{
    auto *view = new WebView(need_redirect, session_id, this, false);
    QWebEngineProfile *profile = create_profile(session_id);
    view->set_profile(profile);
    profile->setHttpUserAgent(Http_singleton::instance()->get_user_agent(Http_singleton::instance()->get_vpn_domain(),
                                                                         is_vpn));
    view->setPage(create_page(profile, view));
    setupView(view);
    show_new_tab(view);
    view->init_web_channel();
    setCurrentWidget(view);
    return view;
}

WebView *TabWidget::webCreateDirectTab(bool need_redirect, QString session_id)
{
    return webCreateDirectTab(need_redirect, session_id, false);
}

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
        empty->setAutoFillBackground(true);
        addTab(empty, QStringLiteral("(Untitled)"));
        return nullptr;
    }

    auto *view = new WebView(false, QString(), this, false);
    urlLineEdit->attachView(view);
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

WebView *TabWidget::newTab()
{
    return newTab(true);
}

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
    m_closingAll = false;
}

void TabWidget::closeOtherTabs(int index)
{
    if (index == -1)
        return;
    for (int i = count() - 1; i > index; --i)
        closeTab(i);
    for (int i = index - 1; i >= 0; --i)
        closeTab(i);
}

void TabWidget::nextTab()
{
    int next = currentIndex() + 1;
    if (next == count())
        next = 0;
    setCurrentIndex(next);
}

void TabWidget::previousTab()
{
    int next = currentIndex() - 1;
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

QUrl TabWidget::paste_address(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    return url;
}

void TabWidget::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    logText("[INFO] Tab view :: mousePressEvent");
}

void TabWidget::mouseReleaseEvent(QMouseEvent *event)
{
    logText("[INFO] Tab view :: mouseReleaseEvent");
    const QPoint position = event->position().toPoint();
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
    if (childAt(event->pos())) {
        QTabWidget::contextMenuEvent(event);
        return;
    }
    m_tabBar->contextMenuRequested(event->pos());
}

QByteArray TabWidget::saveState() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << qint32(170) << qint32(1);
    QStringList tabs;
    for (int i = 0; i < count(); ++i) {
        const WebView *view = view_at(i);
        tabs.append(view ? view->url().toString() : QString());
    }
    stream << tabs << qint32(currentIndex());
    return data;
}

bool TabWidget::restoreState(const QByteArray &state)
{
    QByteArray data = state;
    QDataStream stream(&data, QIODevice::ReadOnly);
    qint32 marker = 0;
    qint32 version = 0;
    stream >> marker >> version;
    if (stream.atEnd() || marker != 170 || version != 1)
        return false;
    QStringList tabs;
    qint32 current = 0;
    stream >> tabs >> current;
    for (int i = 0; i < tabs.size(); ++i) {
        if (i != 0)
            newTab(true);
        emit loadPage(tabs.at(i));
    }
    setCurrentIndex(current);
    return true;
}

void TabWidget::clear_recently_closed()
{
    m_recentlyClosedTabs.clear();
    for (int i = 0; i < m_lineEdits->count(); ++i) {
        if (auto *edit = qobject_cast<UrlLineEdit *>(m_lineEdits->widget(i)))
            edit->innerLineEdit()->setText(edit->innerLineEdit()->text());
    }
}
