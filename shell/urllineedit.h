#pragma once

#include "exlineedit.h"

#include <QColor>
#include <QLinearGradient>
#include <QUrl>

class UrlIconLabel;
class WebView;

// The address bar of a tab: shows its view's address, with a light yellow
// gradient while the page is served over HTTPS.
class UrlLineEdit : public ExLineEdit
{
    Q_OBJECT
public:
    explicit UrlLineEdit(QWidget *parent = nullptr);

    void attachView(WebView *view);
    WebView *attached_view() const { return m_attachedView; }

public slots:
    void webViewUrlChanged(const QUrl &url);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLinearGradient secureGradient(const QColor &color) const;

    WebView *m_attachedView = nullptr;
    UrlIconLabel *m_iconLabel = nullptr;
    QColor m_defaultBaseColor;
};
