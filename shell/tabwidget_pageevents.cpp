// What the tab widget does with the events of its pages and views, and the
// window events it relays to them.
#include "tabwidget.h"

#include "browserapplication.h"
#include "downloadmanager.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "plugincontroller.h"
#include "webview.h"

#include <QAction>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

namespace {
const QString kRecordIcon = QStringLiteral(":/imgs/icones_bandeau/record.svg");
const QString kLoadingIcon = QStringLiteral(":/imgs/SVG/loading.svg");
const QString kStartPageIcon = QStringLiteral(":/imgs/mainview.svg");
} // namespace

// Moves the loadProgress relay, the title, the line edit stack and the focus to the new current
// view. A tab without a web view returns early, so the earlier relay and the stack index stay as
// they were.
void TabWidget::currentChanged(int index)
{
    WebView *view = view_at(index);
    if (!view)
        return;
    // m_lineEdits still holds the index of the earlier tab here, because it is updated only
    // further down. Updating it first would disconnect the new view instead of the old one.
    if (m_lineEdits) {
        if (WebView *previous = view_at(m_lineEdits->currentIndex()))
            disconnect(previous, &QWebEngineView::loadProgress, this, &TabWidget::loadProgress);
    }
    // The unique connection keeps progress from being relayed twice when this slot runs again for
    // a view that is still connected.
    connect(view, &QWebEngineView::loadProgress, this, &TabWidget::loadProgress, Qt::UniqueConnection);
    emit setCurrentTitle(view->title());
    if (m_lineEdits)
        m_lineEdits->setCurrentIndex(index);
    view->setFocus(Qt::OtherFocusReason);
}

// The tab is found through sender(), so this works only as a slot connected to a view. A direct
// call has no sender, the index is -1 and nothing changes.
void TabWidget::webViewLoadStarted()
{
    logText("[INFO] Tab view :: WebView Load Started");
    const int index = indexOf(qobject_cast<QWidget *>(sender()));
    if (index != -1)
        setTabIcon(index, QIcon(kLoadingIcon));
}

void TabWidget::webViewIconChanged()
{
    auto *view = qobject_cast<WebView *>(sender());
    const int index = indexOf(view);
    if (!view || index == -1)
        return;
    logLine(QStringLiteral("[INFO] Tab view :: webViewIconChanged :: ") + PageText::for_log(view->url().toString()));
    // The record icon takes precedence over the icon chosen from the address; view_adjustTitle
    // applies the same rule while a page loads.
    if (view->has_analyse_tool())
        setTabIcon(index, QIcon(kRecordIcon));
    else
        setTabIcon(index, BrowserApplication::instance()->defaultTabIcon(view->url()));
}

// An empty title is ignored, so the tab keeps its previous text. setCurrentTitle is emitted only
// for the current tab, so background pages cannot change the title shown for the window.
void TabWidget::webViewTitleChanged(QString title)
{
    if (title.isEmpty())
        return;
    const int index = indexOf(qobject_cast<QWidget *>(sender()));
    if (index == -1)
        return;
    setTabText(index, title);
    if (index == currentIndex())
        emit setCurrentTitle(title);
}

void TabWidget::webViewUrlChanged(QUrl url)
{
    logLine(QStringLiteral("[INFO] Tab view :: webview :: webViewUrlChanged ") + PageText::for_log(url.toString()));
    logLine(QStringLiteral("[INFO] Tab view :: webview :: webViewUrlChanged ")
            + PageText::for_log(url.toString(QUrl::RemovePath)));
    // The address is kept as the tab's data in the tab bar. tabsChanged is emitted even when the
    // sender is in no tab.
    const int index = indexOf(qobject_cast<QWidget *>(sender()));
    if (index != -1)
        tabBar()->setTabData(index, url);
    emit tabsChanged();
}

void TabWidget::view_setcurrentTitle(QString title)
{
    const int index = indexOf(qobject_cast<QWidget *>(sender()));
    if (index != -1 && !title.isEmpty())
        setTabText(index, title);
}

namespace {
// The tab of the sending view, or the current tab when the sender is in none
// and the start page is not current; -1 otherwise.
int reportedTab(const TabWidget *tabs, QObject *sender)
{
    const int index = tabs->indexOf(qobject_cast<QWidget *>(sender));
    if (index != -1)
        return index;
    // With tab 2 current this gives 2. With the start page current it gives -1, and with no tabs
    // currentIndex() is already -1, so callers need a single test.
    return tabs->currentIndex() != 0 ? tabs->currentIndex() : -1;
}
} // namespace

// The reported value is ignored: view_adjustTitle reads the progress from the view of the tab it
// updates.
void TabWidget::view_setProgress(int)
{
    const int index = reportedTab(this, sender());
    if (index != -1)
        view_adjustTitle(index);
}

void TabWidget::view_finishLoading(bool ok)
{
    logLine(QStringLiteral("[INFO] Tab view :: view_finishLoading ") + (ok ? QStringLiteral("1") : QStringLiteral("0")));
    const int index = reportedTab(this, sender());
    if (index != -1)
        view_adjustTitle(index);
}

// Rebuilds the tab text from the view's title and progress, which also removes any suffix
// view_setUpload has added.
void TabWidget::view_adjustTitle(int index)
{
    WebView *view = qobject_cast<WebView *>(widget(index));
    if (!view)
        return;
    if (view->has_analyse_tool())
        setTabIcon(index, QIcon(kRecordIcon));
    // Each tab shows its own view's progress, not the last one any view reported.
    const int progress = view->get_load_progress();
    // At 45 a page titled Map reads "Map (45%)"; at 0 or 100 it reads "Map". Both arguments go
    // into a single arg() call, so a title that itself contains %2 is not substituted.
    if (progress > 0 && progress < 100)
        setTabText(index, QStringLiteral("%1 (%2%)").arg(view->title(), QString::number(progress)));
    else
        setTabText(index, view->title());
}

// The progress text is appended as received, without a separator. It is added to the view's title
// rather than to the current tab text, so successive reports replace one another instead of piling
// up.
void TabWidget::view_setUpload(QString progress)
{
    const int index = reportedTab(this, sender());
    WebView *view = index == -1 ? nullptr : qobject_cast<WebView *>(widget(index));
    if (view)
        setTabText(index, view->title() + progress);
}

// Tab 0 is the start page, so its icon is set by position instead of through sender().
// loginLoadFinished puts the start page icon back.
void TabWidget::loginLoadStarted()
{
    logText("[INFO] Tab view :: loginLoadStarted");
    if (count() > 0)
        setTabIcon(0, QIcon(kLoadingIcon));
}

void TabWidget::loginLoadFinished()
{
    logText("[INFO] Tab view :: loginLoad STOP");
    if (count() > 0)
        setTabIcon(0, QIcon(kStartPageIcon));
}

void TabWidget::reloadTab(int index)
{
    logLine(QStringLiteral("[INFO] Tab view :: reloadTab + ") + QString::number(index));
    // -1 stands for the current tab, as in previous_page; the check below rejects what is still
    // out of range, including -1 when there are no tabs.
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    if (WebView *view = view_at(index)) {
        logText("[INFO] Tab view :: set_force_refresh");
        view->reload();
    }
}

void TabWidget::reloadAllTabs()
{
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->reload();
    }
}

void TabWidget::previous_page(int index)
{
    logLine(QStringLiteral("[INFO] Tab view :: previous_page ") + QString::number(index));
    if (index == -1)
        index = currentIndex();
    if (index < 0 || index >= count())
        return;
    if (WebView *view = view_at(index))
        view->triggerPageAction(QWebEnginePage::Back);
}

void TabWidget::raw_download_current_page()
{
    logText("[INFO] Tab view :: raw_download_current_page");
}

// Moves and resizes, with their finished events, go to the views of all tabs, background ones
// included, while activate, deactivate, hide and show go only to the current view. Tabs without a
// web view are skipped.
void TabWidget::event_window_move(QPoint old_pos, QPoint new_pos)
{
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->event_window_move(old_pos, new_pos);
    }
}

void TabWidget::event_window_move_finished()
{
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->event_window_move_finished();
    }
}

void TabWidget::event_window_resize(QResizeEvent *event)
{
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->event_window_resize(event);
    }
}

void TabWidget::event_window_resize_finished()
{
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->event_window_resize_finished();
    }
}

void TabWidget::event_window_activate()
{
    if (WebView *view = current_web_view())
        view->event_window_activate();
}

void TabWidget::event_window_deactivate()
{
    if (WebView *view = current_web_view())
        view->event_window_deactivate();
}

void TabWidget::event_window_hide()
{
    if (WebView *view = current_web_view())
        view->event_window_hide();
}

void TabWidget::event_window_show()
{
    if (WebView *view = current_web_view())
        view->event_window_show();
}

void TabWidget::event_show_url(bool shown, int height)
{
    logLine(QStringLiteral("[INFO] Tab view :: event_show_url ") + (shown ? QStringLiteral("1") : QStringLiteral("0"))
            + QStringLiteral(" - ") + QString::number(height));
    for (int i = 0; i < count(); ++i) {
        if (WebView *view = view_at(i))
            view->event_window_url_show(shown, height);
    }
}

// A view without a plugin controller, or with an empty one, is left alone, so it is not marked as
// needing a reload when there was nothing to unload.
void TabWidget::event_window_unload_video_plugins()
{
    WebView *view = current_web_view();
    if (!view || !view->get_plugin_controller() || view->get_plugin_controller()->is_empty())
        return;
    view->remove_all_video_plugins();
    view->set_need_reload(QString());
}

void TabWidget::lineEditReturnPressed()
{
    if (auto *line = qobject_cast<QLineEdit *>(sender()))
        emit loadPage(line->text());
    // Focus goes to the page only when the line edit that sent the signal is the one the stack
    // shows; Return in another line edit still emits loadPage but leaves the focus where it is.
    if (m_lineEdits && m_lineEdits->currentWidget() == sender()) {
        if (WebView *view = current_web_view())
            view->setFocus(Qt::OtherFocusReason);
    }
}

void TabWidget::windowCloseRequested()
{
    logText("[INFO] Tab view :: windowCloseRequested");
}

void TabWidget::slot_geometryChangeRequested(QRect geometry)
{
    logText("[INFO] Tab view :: slot_geometryChangeRequested");
    emit geometryChangeRequested(geometry);
}
