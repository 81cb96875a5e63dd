#pragma once

#include <QPointer>
#include <QScrollArea>

class MainConnectionWidget;

// The scrolling column of lists: a favourite dropped beside the lists leaves
// every list and goes first among the favourites outside any list.
class DropableScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit DropableScrollArea(QWidget *parent = nullptr);

    void set_page(MainConnectionWidget *page);
    MainConnectionWidget *page() const { return m_page; }
    void set_dragged_key(const QString &key);
    QString dragged_key() const { return m_dragged_key; }

signals:
    void change_favoris_group(QString favorisName, QString groupName, int insertId);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPointer<MainConnectionWidget> m_page;
    QString m_dragged_key;
};
