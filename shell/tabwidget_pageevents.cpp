// Page and window events of the tab widget: the least the window needs until
// the page events land.
#include "tabwidget.h"

#include "logger.h"
#include "webview.h"

#include <QWebEngineDownloadRequest>

void TabWidget::currentChanged(int index)
{
    Q_UNUSED(index);
}

void TabWidget::webViewLoadStarted() {}
void TabWidget::webViewIconChanged() {}
void TabWidget::webViewTitleChanged(QString title) { Q_UNUSED(title); }
void TabWidget::webViewUrlChanged(QUrl url) { Q_UNUSED(url); }
void TabWidget::view_setcurrentTitle(QString title) { Q_UNUSED(title); }
void TabWidget::view_setProgress(int progress) { m_progress = progress; }
void TabWidget::view_finishLoading(bool ok) { Q_UNUSED(ok); m_progress = 100; }
void TabWidget::view_adjustTitle(int index) { Q_UNUSED(index); }
void TabWidget::view_setUpload(QString progress) { Q_UNUSED(progress); }

void TabWidget::loginLoadStarted()
{
    logText("[INFO] Tab view :: loginLoadStarted");
}

void TabWidget::loginLoadFinished()
{
    logText("[INFO] Tab view :: loginLoad STOP");
}

void TabWidget::search_text(QString text) { Q_UNUSED(text); }
void TabWidget::search_next_text(QString text) { Q_UNUSED(text); }
void TabWidget::search_previous_text(QString text) { Q_UNUSED(text); }
void TabWidget::print_current_page() { logText("[INFO] Tab view :: print_current_page"); }
void TabWidget::onPdfPrintingFinished(const QString &filePath, bool success) { Q_UNUSED(filePath); Q_UNUSED(success); }
void TabWidget::reloadTab(int index) { Q_UNUSED(index); }
void TabWidget::reloadTab() { reloadTab(-1); }
void TabWidget::reloadAllTabs() {}
void TabWidget::previous_page(int index) { Q_UNUSED(index); }
void TabWidget::previous_page() { previous_page(-1); }
void TabWidget::raw_download_current_page() { logText("[INFO] Tab view :: raw_download_current_page"); }

void TabWidget::downloadRequested(QWebEngineDownloadRequest *download)
{
    Q_UNUSED(download);
}

void TabWidget::event_window_move(QPoint old_pos, QPoint new_pos) { Q_UNUSED(old_pos); Q_UNUSED(new_pos); }
void TabWidget::event_window_move_finished() {}
void TabWidget::event_window_resize(QResizeEvent *event) { Q_UNUSED(event); }
void TabWidget::event_window_resize_finished() {}
void TabWidget::event_window_activate() {}
void TabWidget::event_window_deactivate() {}
void TabWidget::event_window_hide() {}
void TabWidget::event_window_show() {}
void TabWidget::event_show_url(bool shown, int height) { Q_UNUSED(shown); Q_UNUSED(height); }
void TabWidget::event_window_unload_video_plugins() {}
void TabWidget::aboutToShowRecentTabsMenu() {}
void TabWidget::aboutToShowRecentTriggeredAction(QAction *action) { Q_UNUSED(action); }
void TabWidget::loadUrlInCurrentTab(QUrl url) { Q_UNUSED(url); }
void TabWidget::lineEditReturnPressed() {}
void TabWidget::windowCloseRequested() { logText("[INFO] Tab view :: windowCloseRequested"); }
void TabWidget::slot_geometryChangeRequested(QRect geometry) { emit geometryChangeRequested(geometry); }
