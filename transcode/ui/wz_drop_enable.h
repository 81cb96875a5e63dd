#pragma once

#include <QWidget>

// The send list's drop zone: one drop_event per dropped line.
class WZ_drop_enable : public QWidget
{
    Q_OBJECT
public:
    explicit WZ_drop_enable(QWidget *parent = nullptr);

signals:
    void drop_event(QString text);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
