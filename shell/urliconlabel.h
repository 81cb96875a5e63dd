#pragma once

#include <QLabel>
#include <QPoint>

class WebView;

// The drag handle at the left end of an address bar: drags the view's address.
class UrlIconLabel : public QLabel
{
public:
    explicit UrlIconLabel(QWidget *parent = nullptr);

    WebView *attachedView = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_dragStartPos;
};
