#pragma once

#include <QFrame>
#include <QString>

class TileBorder;

// One cell of the banner grid: a dark rounded frame around one content
// widget (a camera's live view, or the "Hors ligne" label of an offline
// camera) under a TileBorder. A clickable tile shows the accent outline while
// the pointer is over it, content included.
class BandeauTile : public QFrame
{
    Q_OBJECT
public:
    BandeauTile(QWidget *content, const QString &label, bool showLabel, bool clickable, QWidget *parent = nullptr);

    static BandeauTile *createOfflineTile(const QString &label, bool showLabel, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isClickable() const { return m_clickable; }
    bool isOffline() const { return m_offline; }
    TileBorder *border() const { return m_border; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovered(bool hovered);
    bool pointerInside() const;
    void applyStyle();

    bool m_hovered = false;
    bool m_clickable = false;
    bool m_offline = false;
    TileBorder *m_border = nullptr;
};
