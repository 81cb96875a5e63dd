#include "webview.h"

WebView::WebView(bool need_redirect, QString session_id, QWidget *parent, bool from_middle_mouse_button)
    : QWebEngineView(parent),
      m_tabWidget(parent),
      m_sessionId(session_id),
      m_fromMiddleMouse(from_middle_mouse_button),
      m_needRedirect(need_redirect)
{
}
