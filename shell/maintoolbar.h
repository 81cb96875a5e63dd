#pragma once

#include <QToolBar>

// The main toolbar in the top-right corner of the tab strip. A mouse press is
// handed to the main window (the banner entry opens its configuration on a
// right click).
class MainToolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit MainToolbar(QWidget *parent);

signals:
    void signalMousePressEvent(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
