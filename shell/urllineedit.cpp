/*
 * Keeps an address field in step with one web view: attachView connects the view's signals, so a
 * new URL refills the text and loading progress asks for a repaint. Each paint picks the
 * background from the scheme of the view's URL at that moment.
 */
#include "urllineedit.h"

#include "urliconlabel.h"
#include "webview.h"

#include <QLineEdit>

UrlLineEdit::UrlLineEdit(QWidget *parent) : ExLineEdit(parent), m_iconLabel(new UrlIconLabel(this))
{
    m_iconLabel->resize(16, 16);
    setSideWidget(m_iconLabel);
    // Read once, before paintEvent puts its own brush into the palette's Base; read later, it
    // could be the gradient's colour.
    m_defaultBaseColor = palette().color(QPalette::Base);
}

void UrlLineEdit::attachView(WebView *view)
{
    m_attachedView = view;
    m_iconLabel->attachedView = view;
    connect(view, SIGNAL(urlChanged(QUrl)), this, SLOT(webViewUrlChanged(QUrl)));
    connect(view, SIGNAL(loadProgress(int)), this, SLOT(update()));
}

void UrlLineEdit::webViewUrlChanged(const QUrl &url)
{
    innerLineEdit()->setText(QString::fromUtf8(url.toEncoded()));
    // Back to the start, so a long address shows its scheme and host.
    innerLineEdit()->setCursorPosition(0);
}

void UrlLineEdit::focusOutEvent(QFocusEvent *event)
{
    ExLineEdit::focusOutEvent(event);
}

QLinearGradient UrlLineEdit::secureGradient(const QColor &color) const
{
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_defaultBaseColor);
    gradient.setColorAt(0.15, color.lighter(120));
    gradient.setColorAt(0.5, color);
    gradient.setColorAt(0.85, color.lighter(120));
    gradient.setColorAt(1, m_defaultBaseColor);
    return gradient;
}

void UrlLineEdit::paintEvent(QPaintEvent *event)
{
    QPalette p = palette();
    if (m_attachedView && m_attachedView->url().scheme() == QLatin1String("https"))
        p.setBrush(QPalette::Base, QBrush(secureGradient(QColor(248, 248, 210))));
    else
        p.setBrush(QPalette::Base, QBrush(m_defaultBaseColor));
    setPalette(p);
    ExLineEdit::paintEvent(event);
}
