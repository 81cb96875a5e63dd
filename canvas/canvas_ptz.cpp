// PTZ on the picture: where the picture lies for the camera moves, the
// servers a request may carry the session to, the Escape key, and the hold
// arrow and area rectangle.
#include "canvas.h"

#include "logger.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QUrl>

#include <cmath>

QString Canvas::session_for(const QString &address) const
{
    return on_view_server(address) ? cfg.session_id : QString();
}

bool Canvas::on_view_server(const QString &address) const
{
    return cfg.stream_address.same_server(QUrl(address));
}

bool Canvas::on_page_server(const QString &address) const
{
    const QUrl target(address), page(page_server);
    if (page_server.isEmpty() || !target.isValid() || !page.isValid() || page.host().isEmpty())
        return false;
    const auto port_of = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return target.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0
           && target.host().compare(page.host(), Qt::CaseInsensitive) == 0 && port_of(target) == port_of(page);
}

PtzPictureInput::Placement Canvas::ptz_placement() const
{
    PtzPictureInput::Placement p;
    p.widget = size();
    p.codec = QSize(codec_width, codec_height);
    p.aspect = cfg.aspect_ratio;
    p.offset = QPoint(picture_placement[0], picture_placement[1]);
    return p;
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !fullscreen)
        return;
    if (is_shadow()) {
        emit exited_fullscreen();
        event->accept();
        return;
    }
    const QRect saved = normal_geometry;
    if (saved.isNull() || saved.right() < saved.left() || saved.bottom() < saved.top())
        return;
    fullscreen = false;
    setGeometry(saved);
    log_info(QStringLiteral("] :: key press :: escape :: show normal display :: set previous geometry :: ")
             + QString::number(saved.left()) + QLatin1Char('x') + QString::number(saved.top())
             + QStringLiteral(" - ") + QString::number(saved.width()) + QLatin1Char('x')
             + QString::number(saved.height()));
    normal_geometry = QRect();
    emit exited_fullscreen();
}

void Canvas::draw_ptz_overlay(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (ptz->gestures().is_hold_started()) {
        const QPoint hold_point = ptz->gestures().hold_point();
        painter->setPen(QPen(QBrush(QColor(255, 0, 0, 150)), 2, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
        if (ptz->native_ptz_usable() && centre_circle.contains(hold_point))
            return;
        draw_ptz_arrow(painter, hold_point.x(), hold_point.y(), width() / 2, height() / 2);
        return;
    }
    painter->setPen(QPen(QBrush(Qt::green), 3, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawRect(ptz->area());
}

void Canvas::draw_ptz_arrow(QPainter *painter, int x1, int y1, int x2i, int y2i)
{
    double x2 = x2i, y2 = y2i;
    const double d = 3.14 / 3;
    const double L = std::sqrt(double(x2 - x1) * (x2 - x1) + double(y2 - y1) * (y2 - y1));
    if (L <= 0)
        return;
    double a = std::acos((x2 - x1) / L);
    if (y2 - y1 >= 0)
        a = 6.28 - a;
    const QPointF p1(x1 + 12 * std::sin(a + d), y1 + 12 * std::cos(a + d));
    const QPointF p2(x1 + 12 * std::sin(a + 3.14 - d), y1 + 12 * std::cos(a + 3.14 - d));
    if (ptz->native_ptz_usable()) {
        x2 -= 21 * std::sin(a + 1.57);
        y2 -= 21 * std::cos(a + 1.57);
    }
    painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    QPolygonF head;
    head << QPointF(x1, y1) << p1 << p2;
    painter->drawPolygon(head, Qt::WindingFill);
    QPainterPath path;
    path.addPolygon(head);
    painter->fillPath(path, QBrush(QColor(255, 0, 0, 150)));
}
