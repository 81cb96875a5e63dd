#pragma once

#include <QRect>
#include <QWidget>

class QAction;
class QLineEdit;
class QWebEngineProfile;
class WebView;

// The small top-level window in which a page opens a new window or dialog: a
// read-only address line with the page icon above a web view of its own.
class WebPopupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WebPopupWindow(QWebEngineProfile *profile);

    WebView *popupView() const { return m_view; }

public slots:
    void handleGeometryChangeRequested(QRect newGeometry);

private:
    QLineEdit *m_addressBar = nullptr;
    QAction *m_favAction = nullptr;
    WebView *m_view = nullptr;
};
