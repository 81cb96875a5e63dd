// The start page's update banner, floating over the top right corner.
#include "mainconnectionwidget.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kCardStyle[] =
    "QFrame#updateBannerCard { border:1px solid #4A4A4A; border-radius:8px; background:qlineargradient(x1:0, y1:0, "
    "x2:0, y2:1, stop:0 #2E2E2E, stop:1 #242424); }QLabel { background:transparent; }QLabel#bannerBadge { "
    "background:rgba(33,150,243,0.16); border-radius:9px; }QLabel#bannerTitle { color:#FFFFFF; font:500 14px; "
    "}QLabel#bannerSub   { color:#B0B0B0; font:12px; }QPushButton#bannerUpdate { background:#2196F3; color:#FFFFFF; "
    "border:0px; border-radius:6px; font:500 13px; padding:8px 14px; }QPushButton#bannerUpdate:hover   { "
    "background:#1976D2; }QPushButton#bannerUpdate:pressed { background:#1565C0; }QPushButton#bannerClose { "
    "background:transparent; color:#9A9A9A; border:0px; border-radius:6px; font:bold 15px; "
    "}QPushButton#bannerClose:hover { background:#333333; color:#FFFFFF; }";

} // namespace

void MainConnectionWidget::build_update_banner()
{
    if (m_banner_wrap || !m_central)
        return;
    m_banner_wrap = new QFrame(m_central);
    m_banner_wrap->setObjectName(QStringLiteral("updateBannerWrap"));
    m_banner_wrap->setStyleSheet(QStringLiteral("QFrame#updateBannerWrap { background:transparent; border:0px; }"));
    auto *wrapLayout = new QHBoxLayout(m_banner_wrap);
    wrapLayout->setContentsMargins(0, 0, 0, 0);
    wrapLayout->setSpacing(0);

    auto *card = new QFrame(m_banner_wrap);
    card->setObjectName(QStringLiteral("updateBannerCard"));
    card->setFixedHeight(56);
    card->setStyleSheet(QLatin1String(kCardStyle));
    wrapLayout->addWidget(card);

    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(12);
    auto *badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("bannerBadge"));
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(QIcon(QStringLiteral(":/imgs/update/cloud-download.svg")).pixmap(22, 22));
    layout->addWidget(badge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    auto *title = new QLabel(tr("Une mise à jour est disponible"), card);
    title->setObjectName(QStringLiteral("bannerTitle"));
    texts->addWidget(title);
    m_banner_sub_label = new QLabel(card);
    m_banner_sub_label->setObjectName(QStringLiteral("bannerSub"));
    m_banner_sub_label->setTextFormat(Qt::PlainText);
    m_banner_sub_label->setText(m_version_label);
    m_banner_sub_label->setVisible(!m_version_label.isEmpty());
    texts->addWidget(m_banner_sub_label);
    layout->addLayout(texts);
    layout->setAlignment(texts, Qt::AlignVCenter);
    layout->addSpacing(8);

    auto *update = new QPushButton(QIcon(QStringLiteral(":/imgs/update/download.svg")), tr("Mettre à jour"), card);
    update->setObjectName(QStringLiteral("bannerUpdate"));
    update->setCursor(Qt::PointingHandCursor);
    update->setIconSize(QSize(16, 16));
    connect(update, &QPushButton::clicked, this, &MainConnectionWidget::update_banner_clicked);
    layout->addWidget(update, 0, Qt::AlignVCenter);

    auto *close = new QPushButton(card);
    close->setObjectName(QStringLiteral("bannerClose"));
    close->setFixedSize(30, 30);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(tr("Plus tard"));
    close->setIcon(QIcon(QStringLiteral(":/imgs/update/close.svg")));
    close->setIconSize(QSize(16, 16));
    connect(close, &QPushButton::clicked, this, &MainConnectionWidget::hide_update_banner);
    layout->addWidget(close, 0, Qt::AlignVCenter);

    m_banner_effect = new QGraphicsOpacityEffect(m_banner_wrap);
    m_banner_effect->setOpacity(1.0);
    m_banner_wrap->setGraphicsEffect(m_banner_effect);
    m_banner_animation = new QPropertyAnimation(m_banner_effect, "opacity", this);
    m_banner_animation->setDuration(280);
    m_banner_animation->setStartValue(0.0);
    m_banner_animation->setEndValue(1.0);
    m_banner_animation->setEasingCurve(QEasingCurve::InOutQuad);

    m_banner_wrap->setVisible(m_banner_wanted);
    if (m_banner_wanted)
        position_update_banner();
}

void MainConnectionWidget::show_update_banner(QString versionLabel)
{
    m_banner_wanted = true;
    m_version_label = versionLabel;
    build_update_banner();
    if (m_banner_sub_label) {
        m_banner_sub_label->setText(m_version_label);
        m_banner_sub_label->setVisible(!m_version_label.isEmpty());
    }
    if (!m_banner_wrap)
        return;
    const bool wasVisible = m_banner_wrap->isVisible();
    m_banner_wrap->show();
    position_update_banner();
    if (!wasVisible && m_banner_animation && m_banner_effect) {
        m_banner_animation->stop();
        m_banner_effect->setOpacity(0.0);
        m_banner_animation->start();
    }
}

void MainConnectionWidget::hide_update_banner()
{
    m_banner_wanted = false;
    m_banner_dismissed = true;
    if (m_banner_wrap && m_banner_wrap->isVisible() && m_banner_effect) {
        if (m_banner_animation)
            m_banner_animation->stop();
        auto *fade = new QPropertyAnimation(m_banner_effect, "opacity", this);
        fade->setDuration(280);
        fade->setStartValue(m_banner_effect->opacity());
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        QPointer<QFrame> wrap = m_banner_wrap;
        connect(fade, &QPropertyAnimation::finished, this, [wrap] {
            if (wrap)
                wrap->hide();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (m_banner_wrap) {
        m_banner_wrap->hide();
    }
}

void MainConnectionWidget::position_update_banner()
{
    if (!m_banner_wrap || !m_central)
        return;
    m_banner_wrap->adjustSize();
    const int x = std::max(14, m_central->width() - m_banner_wrap->width() - 14);
    m_banner_wrap->move(x, 14);
    m_banner_wrap->raise();
}
