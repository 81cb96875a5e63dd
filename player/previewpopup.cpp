/*
 * Shows a picture and a caption above a point of the screen, in a frameless window that does not
 * take the focus. The constructor builds the widgets once; showAtGlobal then swaps picture and
 * caption, restarts the one fade for a picture that loaded, and places the window.
 */
#include "previewpopup.h"

#include <QDateTime>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QtDebug>

PreviewPopup::PreviewPopup(QWidget *) : QWidget(nullptr)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::X11BypassWindowManagerHint);
    // Leaves the corners outside the frame's 6 px radius see-through; the frame paints the visible
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMaximumSize(280, 210);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("popupFrame"));
    frame->setGeometry(0, 0, 280, 210);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    m_image = new QLabel(frame);
    m_image->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_image->setScaledContents(true);
    layout->addWidget(m_image);

    m_caption = new QLabel(frame);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
    layout->addWidget(m_caption);

    m_effect = new QGraphicsOpacityEffect(m_image);
    m_effect->setOpacity(1.0);
    m_image->setGraphicsEffect(m_effect);
    m_fade = new QPropertyAnimation(m_effect, "opacity", this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);

    setStyleSheet(QStringLiteral("#popupFrame { background-color: #2C2C2C; border: 1px solid #D9D9D9; "
                                 "border-radius: 6px; }"));
    resize(280, 210);
}

void PreviewPopup::showAtGlobal(int x, int y, const QString &imagePath, const QString &text)
{
    const QPixmap picture(imagePath);
    if (picture.isNull()) {
        m_image->clear();
        qWarning().noquote() << "[PreviewPopup] Image non chargée:" << imagePath;
    } else {
        m_image->setPixmap(picture);
        m_effect->setOpacity(0.0);
        // start() does nothing on a running animation, so stop() must come first: a second call
        // within the 200 ms then fades from 0 again.
        m_fade->stop();
        m_fade->start();
    }
    if (!text.isEmpty()) {
        // "20240305143000" is shown as "2024-03-05 14:30:00"; a text in another form is shown
        // unchanged.
        const QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
        m_caption->setText(moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text);
    }
    // Must precede move, which uses the size: with 280 x 210, the point (500, 400) puts the corner
    // at 500 - 140 = 360 and 400 - 210 - 20 = 170.
    adjustSize();
    move(x - width() / 2, y - height() - 20);
    show();
}

void PreviewPopup::hidePopup()
{
    hide();
}

QString PreviewPopup::caption() const
{
    return m_caption->text();
}

bool PreviewPopup::hasImage() const
{
    return !m_image->pixmap().isNull();
}
