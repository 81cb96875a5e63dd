#pragma once

#include <QPointer>
#include <QWidget>

class MainConnectionWidget;

// The title bar of a list: a favourite dropped on it goes to the end of the list.
class TitleDropWidget : public QWidget
{
    Q_OBJECT
public:
    TitleDropWidget(MainConnectionWidget *page, const QString &groupName, QWidget *parent = nullptr);

    QString group_name() const { return m_group_name; }
    void set_highlighted(bool on);

signals:
    void dropOnTitle(QString favoriteName, QString targetGroup);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString dragged() const;

    QPointer<MainConnectionWidget> m_page;
    QString m_group_name;
};
