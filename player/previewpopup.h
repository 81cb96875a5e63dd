#pragma once

#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

// The floating thumbnail of an alarm under the timeline's pointer: a
// frameless tool-tip window of 280 x 210 that fades its picture in, centred
// above the pointer. GUI thread only.
class PreviewPopup : public QWidget
{
    Q_OBJECT
public:
    // parent is not taken as the widget's parent: the popup is a top-level window.
    explicit PreviewPopup(QWidget *parent = nullptr);

    Q_INVOKABLE void showAtGlobal(int x, int y, const QString &imagePath, const QString &text = QString());
    Q_INVOKABLE void hidePopup();

    QString caption() const;
    bool hasImage() const;
    QPropertyAnimation *fadeAnimation() const { return m_fade; }

private:
    QLabel *m_image = nullptr;
    QLabel *m_caption = nullptr;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QPropertyAnimation *m_fade = nullptr;
};
