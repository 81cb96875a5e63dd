// PTZ on the picture: the native driver or the server's web PTZ, the hold
// moves with their throttling, the stops after a move, the page's commands,
// the Escape key and the hold arrow and area rectangle.
#include "canvas.h"

#include "logger.h"
#include "nativeptzinterface.h"
#include "pagetext.h"
#include "ptzctrlweb.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTimer>
#include <QUrl>

#include <cmath>

bool Canvas::driver_ready() const
{
    return ptz_driver && ptz_driver->isEnabled() && ptz_driver->isConnected();
}

bool Canvas::native_ptz_usable() const
{
    return native_ptz && driver_ready();
}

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

PtzCtrlWeb *Canvas::web_ptz()
{
    if (!ptz_web) {
        ptz_web = new PtzCtrlWeb();
        connect(ptz_web, &PtzCtrlWeb::security_stop, this, &Canvas::wzptz_request_security_stop);
    }
    return ptz_web;
}

void Canvas::send_ptz(const QString &command, float x, float y, float z)
{
    ptz_driver->do_PTZ(command, false, codec_width, codec_height, get_ptz_channel(), x, y, z, -1, -1);
}

void Canvas::connect_ptz_driver()
{
    if (!ptz_driver)
        return;
    log_info(QStringLiteral("] :: connect ptz driver"));
    connect(ptz_driver, &NativePTZInterface::send_request_finished, this, &Canvas::onvif_request_finished,
            Qt::UniqueConnection);
    connect(ptz_driver, &NativePTZInterface::status_message, this, &Canvas::get_direct_ptz_message,
            Qt::UniqueConnection);
    const QString name = ptz_driver->driverName().toUpper();
    get_direct_ptz_message(1, QStringLiteral("starting"), QStringLiteral("starting"), name);
    if (!name.contains(QLatin1String("ONVIF")))
        get_direct_ptz_message(1, QStringLiteral("ON"), ptz_driver->capabilities(), name);
}

void Canvas::mousehold()
{
    ptz.hold_tick();
    area_rect = QRect();
    const QPoint hold_point = ptz.hold_point();
    const QSize codec(codec_width, codec_height);
    if (native_ptz_usable()) {
        ptz.set_hold_running(true);
        if (hold_point.x() < 0 && hold_point.y() < 0) {
            ptz.set_hold_started(false);
            send_hold_vector(-10000, -10000);
            return;
        }
        if (hold_point == ptz.last_hold_point())
            return;
        QPoint vector;
        if (!PtzPictureInput::hold_vector(hold_point, size(), codec, &vector))
            return;
        send_hold_vector(vector.x(), vector.y());
        return;
    }
    if (hold_point != ptz.last_hold_point()) {
        const QPointF h = PtzPictureInput::hold_in_stream(hold_point, size(), codec);
        if (web_ptz()->post_continuous(cfg.event_url, true, codec_width, codec_height, session_for(cfg.event_url),
                                       float(h.x()), float(h.y()))
            > 0)
            ptz.set_last_hold_point(hold_point);
    }
}

void Canvas::send_hold_vector(int sx, int sy)
{
    if (sx < -9999 && sy < -9999) {
        ptz.end_hold();
        if (hold_timer)
            hold_timer->stop();
        if (driver_ready())
            send_ptz(QStringLiteral("ContinuousMove"), 0, 0, 0);
        return;
    }
    const bool timer_running = hold_timer && hold_timer->isActive();
    const PtzPictureInput::HoldStep step = ptz.step_hold(QPoint(sx, sy), timer_running);
    if (step.send && driver_ready())
        send_ptz(QStringLiteral("ContinuousMove"), float(sx), float(sy), 0);
    if (step.interval >= 0)
        hold_timer->setInterval(step.interval);
}

void Canvas::mousehold_Stop()
{
    ptz.hold_tick();
    area_rect = QRect();
    log_info(QStringLiteral("] :: MOUSE HOLD STOP"));
    if (native_ptz_usable()) {
        ptz.set_hold_started(false);
        ptz.set_hold_running(true);
        send_hold_vector(-10000, -10000);
    }
}

void Canvas::stop_ptz(const QString &reason)
{
    const bool retry = reason.startsWith(QLatin1String("retry"));
    if (!ptz.begin_stop(retry))
        return;
    if (hold_timer)
        hold_timer->stop();
    area_rect = QRect();
    if (native_ptz_usable())
        send_ptz(QStringLiteral("ContinuousMove"), 0, 0, 0);
    else
        web_ptz()->post_continuous(cfg.event_url, false, codec_width, codec_height, session_for(cfg.event_url), 0, 0);
    QTimer::singleShot(150, this, [this]() { stop_ptz(QStringLiteral("retry150ms")); });
    QTimer::singleShot(400, this, [this]() { stop_ptz(QStringLiteral("retry400ms")); });
}

void Canvas::onvif_request_finished(int code)
{
    ptz.request_answered();
    if (!hold_timer || !wheel_timer || hold_timer->isActive() || wheel_timer->isActive())
        return;
    if (code < 0)
        QTimer::singleShot(500, this, &Canvas::onvif_request_security);
    else if (code == 2)
        QTimer::singleShot(500, this, &Canvas::onvif_request_security_stop);
}

void Canvas::onvif_request_security()
{
    if (!hold_timer || !wheel_timer || hold_timer->isActive() || wheel_timer->isActive())
        return;
    if (ptz.last_hold_point().x() >= 0 || ptz.last_hold_point().y() >= 0 || !native_ptz_usable())
        return;
    ptz.set_ready(false);
    send_ptz(QStringLiteral("PanTilt_ContinuousMove"), 0, 0, 0);
    ptz.set_hold_running(false);
    ptz.set_last_hold_point(QPoint(-9999, -9999));
}

void Canvas::onvif_request_security_stop()
{
    if (!hold_timer || !wheel_timer || hold_timer->isActive() || wheel_timer->isActive()
        || !native_ptz_usable())
        return;
    log_info(QStringLiteral("] :: send security stop"));
    send_ptz(QStringLiteral("STOP_PanTilt_ContinuousMove"), 0, 0, 0);
    ptz.set_ready(false);
    ptz.set_last_hold_point(QPoint(-9999, -9999));
    ptz.set_hold_running(false);
}

void Canvas::wzptz_request_security_stop()
{
    if (web_ptz()->post_continuous(cfg.event_url, false, codec_width, codec_height, session_for(cfg.event_url), 0, 0) > 0)
        ptz.set_last_hold_point(QPoint(0, 0));
}

void Canvas::setWheelOn()
{
    if (!wheel_timer)
        return;
    if (native_ptz_usable() && !ptz.is_ready()) {
        log_info(QStringLiteral("] :: wheelEvent :: Previous request not finished"));
        wheel_timer->setSingleShot(true);
        wheel_timer->start(25);
        return;
    }
    ptz.set_wheel_ready(true);
    wheel_timer->stop();
}

void Canvas::mouse_release_post_event()
{
    const QPointF point = PtzPictureInput::click_in_stream(ptz.press_position(), ptz_placement());
    const float x = float(point.x()), y = float(point.y());
    if (native_ptz_usable()) {
        log_info(QStringLiteral("] :: mouse release post event :: ptz ctrl native : post clic ")
                 + QString::number(x, 'g', 6) + QStringLiteral(", ") + QString::number(y, 'g', 6));
        send_ptz(QStringLiteral("clic"), x, y, 0);
    } else {
        log_info(QStringLiteral("] :: mouse release post event :: ptz ctrl web : post clic"));
        web_ptz()->clic(cfg.event_url, codec_width, codec_height, session_for(cfg.event_url), x, y);
    }
    ptz.set_pressed(false);
    if (click_timer) {
        click_timer->deleteLater();
        click_timer = nullptr;
    }
}

void Canvas::pluginptz(QString action, QString type, QString sensibility)
{
    if (!native_ptz_usable())
        return;
    log_info(QStringLiteral("] :: pluginptz : ") + PageText::for_log(action) + QStringLiteral(" / ")
             + PageText::for_log(type) + QStringLiteral(" / ") + PageText::for_log(sensibility));
    if (action.isEmpty() || type.isEmpty())
        return;
    if (action.contains(QLatin1String("zoom"))) {
        ptz_driver->do_PTZ(action, true, codec_width, codec_height, get_ptz_channel(), 0, 0, 0, -1, -1);
        return;
    }
    if (!action.contains(QLatin1Char(',')))
        return;
    const QStringList parts = action.split(QLatin1Char(','));
    double x = 0, y = 0, z = 0;
    if (parts.size() >= 3) {
        x = parts.at(0).toDouble();
        y = parts.at(1).toDouble();
        z = parts.at(2).toDouble();
    }
    log_info(QStringLiteral("] :: pluginptz :: ContinuousMove :: ") + QString::number(x, 'g', 6)
             + QStringLiteral(" / ") + QString::number(y, 'g', 6) + QStringLiteral(" / ")
             + QString::number(z, 'g', 6));
    ptz_driver->do_PTZ(QStringLiteral("ContinuousMove"), x == 0 && y == 0 && z != 0, codec_width, codec_height,
                       get_ptz_channel(), float(x), float(y), float(z), -1, -1);
    if (type.contains(QLatin1String("relative"))
        && !ptz_driver->capabilities().contains(QLatin1String("opticszoom"))) {
        if (!page_stop_timer) {
            page_stop_timer = new QTimer();
            page_stop_timer->setSingleShot(true);
            connect(page_stop_timer, &QTimer::timeout, this, &Canvas::onvif_request_security_stop);
        }
        page_stop_timer->stop();
        page_stop_timer->start(750);
    }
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
    if (ptz.is_hold_started()) {
        const QPoint hold_point = ptz.hold_point();
        painter->setPen(QPen(QBrush(QColor(255, 0, 0, 150)), 2, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
        if (native_ptz_usable() && centre_circle.contains(hold_point))
            return;
        draw_ptz_arrow(painter, hold_point.x(), hold_point.y(), width() / 2, height() / 2);
        return;
    }
    painter->setPen(QPen(QBrush(Qt::green), 3, Qt::DashDotLine, Qt::RoundCap, Qt::BevelJoin));
    painter->drawRect(area_rect);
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
    if (native_ptz_usable()) {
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
