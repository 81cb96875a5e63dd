#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class MainConnectionWidget;
class QTimer;

// One list of the start page as a grid of favourite cards. A card dragged here
// is known by the key the start page holds, not by the drag's data; a drop
// asks the start page to move it with change_favoris_group().
class FavorisTableView : public QTableView
{
    Q_OBJECT
public:
    explicit FavorisTableView(MainConnectionWidget *page);

    void set_group_name(const QString &name) { m_group_name = name; }
    QString group_name() const { return m_group_name; }
    void set_dragged_key(const QString &key);
    QString dragged_key() const { return m_dragged_key; }
    QPersistentModelIndex drop_target() const { return m_drop_target; }
    int scroll_step() const { return m_scroll_step; }

    // The cell's accent: its painter's list colour, else the default blue.
    QColor accent_color(const QModelIndex &index) const;
    // The drag picture of a card: the card at 105 % over its shadow, 10 pixels in.
    QPixmap drag_pixmap(const QModelIndex &index) const;

signals:
    void change_favoris_group(QString favorisName, QString groupName, int insertId);
    void tableview_need_reload();

protected:
    QSize sizeHint() const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QModelIndex first_free_cell() const;
    void update_auto_scroll(const QPoint &p);
    void auto_scroll_tick();
    void stop_auto_scroll();
    QPixmap card_pixmap(const QModelIndex &index, const QSize &size, qreal ratio) const;

    QPointer<MainConnectionWidget> m_page;
    QString m_group_name;
    QString m_dragged_key;
    QPersistentModelIndex m_drop_target;
    QPersistentModelIndex m_drag_source;
    QTimer *m_scroll_timer = nullptr;
    int m_scroll_step = 0;
};
