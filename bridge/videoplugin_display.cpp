// The overlay's canvas: creation and placement, the operations on it, the
// messages for the page and the best-stream shadow.
#include "videoplugin.h"

#include "canvas.h"
#include "logger.h"
#include "pageinput.h"

#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QScreen>

namespace {

void display_log(const QString &text)
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: create & set display :: ") + text);
}

QString real_text(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

void VideoPlugin::release_display()
{
    if (canvas) {
        stop_display();
        canvas->hide();
        delete canvas;
        canvas = nullptr;
        display = nullptr;
    }
}

Qt::WindowFlags VideoPlugin::window_flags(const QString &platform)
{
    if (platform == QLatin1String("xcb"))
        return Qt::Tool | Qt::FramelessWindowHint;
    return Qt::ToolTip | Qt::FramelessWindowHint;
}

QSize VideoPlugin::desktop_size()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

StreamAddress VideoPlugin::stream_address(QString *refusal) const
{
    return PageInput::stream_address(proto, ip, videoport, url, refusal);
}

bool VideoPlugin::create_and_set_display(QWidget *parent, const QRect &tab_geometry, bool show)
{
    QString refused;
    const StreamAddress address = stream_address(&refused);
    if (!refused.isEmpty()) {
        logLine(QStringLiteral("[ERROR] VideoPlugin :: create & set display :: ") + refused
                + QStringLiteral(" :: id ") + QString::number(video_id));
        return false;
    }
    QRect rect;
    int whole_width = 0, whole_height = 0;
    if (!PageInput::page_rect(tab_geometry, left, top, width, height, desktop_size(), &rect)) {
        logLine(QStringLiteral("[ERROR] VideoPlugin :: create & set display :: geometry refused :: id ")
                + QString::number(video_id));
        return false;
    }
    whole_width = rect.width();
    whole_height = rect.height();

    canvas = new Canvas(parent);
    display = canvas;
    canvas->set_url(url);
    canvas->set_session_id(session_id);
    canvas->setup_stream(address, QStringLiteral("-1"));

    if (QNetworkProxyFactory::usesSystemConfiguration()) {
        const QNetworkProxyQuery query{address.url()};
        const QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(query);
        if (!system.isEmpty()) {
            display_log(QStringLiteral("Check system proxy"));
            for (const QNetworkProxy &p : system) {
                display_log(QStringLiteral("proxy hostname    + ") + p.hostName());
                display_log(QStringLiteral("proxy port        + ") + QString::number(p.port()));
            }
        }
        const QList<QNetworkProxy> best = QNetworkProxyFactory::proxyForQuery(query);
        if (!best.isEmpty()) {
            display_log(QStringLiteral("Check best proxy for query"));
            for (const QNetworkProxy &p : best) {
                display_log(QStringLiteral("proxy hostname    + ") + p.hostName());
                display_log(QStringLiteral("proxy port        + ") + QString::number(p.port()));
            }
            for (const QNetworkProxy &p : best) {
                if (p.type() == QNetworkProxy::NoProxy)
                    continue;
                display_log(QStringLiteral("Proxy to use    + ") + p.hostName() + QStringLiteral(" / ")
                            + QString::number(p.port()));
                canvas->set_proxy(p.hostName(), QString::number(p.port()), true);
                break;
            }
        }
    }

    if (!eventtype.isEmpty()) {
        canvas->set_event_types(eventtype.split(QLatin1Char(','), Qt::KeepEmptyParts));
        canvas->set_events_enabled(true);
    } else {
        canvas->set_events_enabled(false);
    }
    canvas->set_ptz_adaptative_vector(ptz_adaptative_vector);
    canvas->set_ptz_speed(ptz_pantilt_speed, ptz_zoom_speed);

    if (wzshapes.isEmpty()) {
        // User names and passwords stay out of the log.
        if (!onvif_ip.isEmpty() && !onvif_port.isEmpty()) {
            display_log(QStringLiteral("onvif ptz ip       + ") + PageInput::log_text(onvif_ip));
            display_log(QStringLiteral("onvif ptz port     + ") + PageInput::log_text(onvif_port));
            display_log(QStringLiteral("onvif ptz speed    + ") + real_text(onvif_speed_ratio));
            display_log(QStringLiteral("onvif ptz zspeed   + ") + real_text(onvif_zoomspeed_ratio));
            canvas->set_native_ptz(QStringLiteral("onvif"), onvif_proto, onvif_ip, onvif_port, onvif_user,
                                   onvif_speed_ratio, onvif_zoomspeed_ratio, onvif_password, ptz_channel);
        }
        if (!direct_ip.isEmpty() && !direct_port.isEmpty()) {
            display_log(QStringLiteral("direct_ptz ptz proto    + ") + PageInput::log_text(direct_proto));
            display_log(QStringLiteral("direct_ptz ptz ip       + ") + PageInput::log_text(direct_ip));
            display_log(QStringLiteral("direct_ptz ptz port     + ") + PageInput::log_text(direct_port));
            display_log(QStringLiteral("direct_ptz ptz speed    + ") + real_text(direct_speed_ratio));
            display_log(QStringLiteral("direct_ptz ptz zspeed   + ") + real_text(direct_zoomspeed_ratio));
            canvas->set_native_ptz(direct_driver.toLower(), direct_proto, direct_ip, direct_port, direct_user,
                                   direct_speed_ratio, direct_zoomspeed_ratio, direct_password, ptz_channel);
        }
    }

    canvas->setup_resize(whole_width, whole_height);
    canvas->update_ending(false);
    if (!wztextoverlay.isEmpty()) {
        canvas->set_text_overlay(true);
        canvas->set_text_size(wztextoverlay);
    } else {
        canvas->set_text_overlay(false);
    }
    canvas->set_draw_overlay(false);

    canvas->set_overlay_text(overlaytext);
    canvas->set_event_snapshot_url(eventsnapshoturl);
    canvas->set_event_url(eventurl);
    canvas->set_zoom_enabled(zoom);
    canvas->set_codec(codec);
    canvas->set_loop(videoloop);
    canvas->set_fullscreen_enable(fullscreen_enable);
    canvas->set_dewarp360(dewarp360_enable);
    DisplayInterface *d = canvas;
    d->set_shapes(wzshapes);
    d->set_video_id(QString::number(video_id));
    d->set_video_quality(videoquality);
    canvas->set_aspect_ratio(aspect_ratio);
    canvas->set_send_timestamp(send_timestamp_enabled);
    canvas->set_video_infos(videoinfos);
    canvas->set_buffer_size_in_ms(qBound(0, videobuffer, 3000));

    connect(this, &VideoPlugin::snapshot_full, canvas, &Canvas::get_snapshot_full);
    connect(this, &VideoPlugin::snapshot, canvas, &Canvas::get_snapshot);
    connect(canvas, &Canvas::onchange_timestamp, this, &VideoPlugin::wztimestampupdate_javascript);
    connect(canvas, &Canvas::change_camera_id, this, &VideoPlugin::wzchange_cameraid_javascript);
    connect(canvas, &Canvas::hide_all_plugins, this, &VideoPlugin::hide_all_plugins);
    connect(canvas, &Canvas::show_all_plugins, this, &VideoPlugin::show_all_plugins);
    connect(canvas, &Canvas::send_status_message, this, &VideoPlugin::get_status_message);
    connect(canvas, &Canvas::send_clic_event, this, &VideoPlugin::send_clic_event);
    connect(canvas, &Canvas::stream_ready, this, &VideoPlugin::stream_ready);
    connect(canvas, &Canvas::entered_fullscreen, this, &VideoPlugin::entered_fullscreen);
    connect(canvas, &Canvas::exited_fullscreen, this, &VideoPlugin::exited_fullscreen);

    const auto four = [](int x, int y, int w, int h) {
        return QString::number(x) + QLatin1Char('x') + QString::number(y) + QStringLiteral(" - ")
               + QString::number(w) + QLatin1Char('x') + QString::number(h);
    };
    display_log(QStringLiteral("tab geometry   ")
                + four(tab_geometry.x(), tab_geometry.y(), tab_geometry.width(), tab_geometry.height()));
    display_log(QStringLiteral("JSON geometry  ") + real_text(top) + QLatin1Char('x') + real_text(left)
                + QStringLiteral(" - ") + real_text(width) + QLatin1Char('x') + real_text(height));
    display_log(QStringLiteral("plugin geometry   ") + four(rect.x(), rect.y(), rect.width(), rect.height()));
    canvas->setGeometry(rect);

    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        display_log(QStringLiteral("X11 detected"));
    else
        display_log(QStringLiteral("not X11"));
    canvas->setWindowFlags(window_flags(QGuiApplication::platformName()));
    if (show) {
        display_log(QStringLiteral("show plugin "));
        canvas->show();
    }
    return true;
}

bool VideoPlugin::show_display()
{
    if (!canvas)
        return false;
    canvas->show();
    return true;
}

bool VideoPlugin::hide_display()
{
    if (!canvas)
        return false;
    canvas->hide();
    return true;
}

bool VideoPlugin::is_hidden() const
{
    return !canvas || canvas->isHidden();
}

bool VideoPlugin::is_active_window() const
{
    return canvas && canvas->isActiveWindow();
}

bool VideoPlugin::move_display(int x, int y)
{
    if (!canvas)
        return false;
    int w = 0, h = 0;
    if (!PageInput::to_int(width, &w) || !PageInput::to_int(height, &h))
        return false;
    canvas->setGeometry(x, y, w, h);
    return true;
}

bool VideoPlugin::resize_display(int w, int h)
{
    if (!canvas)
        return false;
    canvas->setGeometry(canvas->x(), canvas->y(), w, h);
    width = w;
    height = h;
    return true;
}

bool VideoPlugin::stop_display()
{
    if (!canvas)
        return false;
    canvas->set_stream_ended(true);
    canvas->set_stream_start(false);
    return true;
}

bool VideoPlugin::is_stream_started() const
{
    return canvas && canvas->is_stream_start();
}

qint64 VideoPlugin::get_window_id() const
{
    return canvas ? qint64(canvas->winId()) : -1;
}

bool VideoPlugin::set_digital_zoom(int level, double x, double y)
{
    if (!canvas)
        return false;
    canvas->set_zoom(level, x, y);
    return true;
}

double VideoPlugin::get_zoom_center_x() const
{
    return canvas ? canvas->get_zoom_center_x() : 0;
}

double VideoPlugin::get_zoom_center_y() const
{
    return canvas ? canvas->get_zoom_center_y() : 0;
}

int VideoPlugin::get_zoom_level() const
{
    return canvas ? canvas->get_zoom_level() : 0;
}

void VideoPlugin::request_snapshot(const QString &session, const QString &upload_uri)
{
    emit snapshot(session, upload_uri);
}

void VideoPlugin::request_snapshot_full(const QString &session, const QString &upload_uri)
{
    logText("[INFO] VideoPlugin :: emit send_snapshot_full");
    emit snapshot_full(session, upload_uri);
}

void VideoPlugin::apply_stream_parameters(bool start)
{
    if (!canvas)
        return;
    canvas->set_url(url);
    QString refused;
    canvas->setup_stream(stream_address(&refused), QStringLiteral("-1"));
    canvas->set_session_id(session_id);
    canvas->set_stream_start(start);
}

VideoPlugin *VideoPlugin::create_best_stream_shadow() const
{
    if (best_videostream_url.isEmpty()) {
        logLine(QStringLiteral("[WARN] VideoPlugin [") + QString::number(video_id)
                + QStringLiteral("] :: create_best_stream_shadow :: no best stream available"));
        return nullptr;
    }
    auto *shadow = new VideoPlugin(best_stream_codec.isEmpty() ? codec : best_stream_codec, ip, proto,
                                   best_videostream_url, video_id, height, width, left, top, videoport);
    shadow->session_id = session_id;
    shadow->auth_token = auth_token;
    shadow->videoquality = videoquality;
    shadow->videobuffer = videobuffer;
    shadow->aspect_ratio = aspect_ratio;
    shadow->videoloop = videoloop;
    shadow->zoom = zoom;
    shadow->dewarp360_enable = dewarp360_enable;
    shadow->fullscreen_enable = false;
    logLine(QStringLiteral("[INFO] VideoPlugin [") + QString::number(video_id)
            + QStringLiteral("] :: create_best_stream_shadow :: shadow created :: codec=")
            + PageInput::log_text(shadow->codec) + QStringLiteral(" url=") + PageInput::log_text(best_videostream_url));
    return shadow;
}

