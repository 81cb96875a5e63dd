/*
 * Builds a popup around a fresh view and page, and lets the page drive the window: its title,
 * address, icon, geometry and closing all follow signals.
 */
#include "webpopupwindow.h"

#include "webpage.h"
#include "webview.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

WebPopupWindow::WebPopupWindow(QWebEngineProfile *profile)
    : QWidget(nullptr),
      m_addressBar(new QLineEdit(this)),
      m_favAction(new QAction(this)),
      m_view(new WebView(false, QString(), this, false))
{
    // The page's close request ends in close(), which with this attribute also deletes the window
    // and its children, the view included.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_addressBar);
    layout->addWidget(m_view);

    auto *page = new WebPage(profile, m_view);
    m_view->setPage(page);
    m_view->setFocus();
    m_addressBar->setReadOnly(true);
    m_addressBar->addAction(m_favAction, QLineEdit::LeadingPosition);

    connect(m_view, &WebView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_view, &WebView::urlChanged, m_view, [this](const QUrl &url) {
        m_addressBar->setText(url.toDisplayString());
    }, Qt::DirectConnection);
    connect(m_view, &WebView::favIconChanged, m_favAction, &QAction::setIcon);
    connect(page, &QWebEnginePage::geometryChangeRequested, this, &WebPopupWindow::handleGeometryChangeRequested);
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

void WebPopupWindow::handleGeometryChangeRequested(QRect newGeometry)
{
    // Without a native window there are no frame margins to read, so the requested geometry is
    // skipped and the window is just shown. setGeometry() places the area inside the frame: a
    // requested x of 100 with a left margin of 8 gives 108.
    if (QWindow *window = windowHandle()) {
        const QMargins m = window->frameMargins();
        setGeometry(newGeometry.x() + m.left(), newGeometry.y() + m.top(), newGeometry.width() - m.right(),
                    newGeometry.height() - m.bottom());
    }
    show();
    m_view->setFocus();
}
