#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The painted overlay of a banner tile: its outline and, on tiles of at least
// 60 by 50, a strip with the camera name at the bottom. Transparent for the
// mouse; it paints nothing else, so the content below stays visible.
class TileBorder : public QWidget
{
public:
    explicit TileBorder(QWidget *parent = nullptr);
    ~TileBorder() override;

    // Each setter repaints only when the value changes.
    void setColor(const QColor &color);
    void setText(const QString &text);
    QColor color() const { return m_color; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color{QStringLiteral("#333333")};
    QString m_text;
};
