// The overlay's canvas: its creation and parameters, and the operations on it.
#include "videoplugin.h"

#include "canvas.h"
#include "logger.h"
#include "overlayproxyprobe.h"
#include "overlayptz.h"
#include "pageinput.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

void display_log(const QString &text)
{
    logLine(QStringLiteral("[INFO] VideoPlugin :: create & set display :: ") + text);
}

// Six significant digits at most: 100.5 stays "100.5", while 1234567 is written "1.23457e+06".
QString real_text(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

// Goes through stop_display first, so the run control is told the stream is over before the window
// goes. The pointer is cleared afterwards: a second call does nothing, and the methods that test
// canvas then answer as they do before one is created.
void VideoPlugin::release_display()
{
    if (canvas) {
        stop_display();
        canvas->hide();
        delete canvas;
        canvas = nullptr;
    }
}

Qt::WindowFlags VideoPlugin::window_flags(const QString &platform)
{
    if (platform == QLatin1String("xcb"))
        return Qt::Tool | Qt::FramelessWindowHint;
    return Qt::ToolTip | Qt::FramelessWindowHint;
}

// Asks the primary screen for the size of its whole virtual desktop, not of that screen alone, so
// an overlay on a second monitor is measured against all of it.
QSize VideoPlugin::desktop_size()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize();
}

StreamAddress VideoPlugin::stream_address(QString *refusal) const
{
    const OverlayDescription &page = m_description;
    return PageInput::stream_address(page.proto, page.ip, page.videoport, page.url, refusal);
}

// Both refusals come before the canvas is made, so a false return has no window or connection to
// undo. After that the order is configuration, PTZ, sizes, shapes, signals, placement, window
// flags and, if asked, showing.
bool VideoPlugin::create_and_set_display(QWidget *parent, const QRect &tab_geometry, bool show)
{
    const OverlayDescription &page = m_description;
    QString refused;
    const StreamAddress address = stream_address(&refused);
    // The refusal text decides, not the address: an empty text means that the address was
    // accepted.
    if (!refused.isEmpty()) {
        logLine(QStringLiteral("[ERROR] VideoPlugin :: create & set display :: ") + refused
                + QStringLiteral(" :: id ") + QString::number(page.video_id));
        return false;
    }
    QRect rect;
    int whole_width = 0, whole_height = 0;
    if (!PageInput::page_rect(tab_geometry, page.left, page.top, page.width, page.height, desktop_size(), &rect)) {
        logLine(QStringLiteral("[ERROR] VideoPlugin :: create & set display :: geometry refused :: id ")
                + QString::number(page.video_id));
        return false;
    }
    // The rectangle's size in whole pixels is kept for setup_resize, so the canvas's view and its
    // window start from the same numbers.
    whole_width = rect.width();
    whole_height = rect.height();

    ViewConfig config;
    config.url = page.url;
    config.session_id = page.session_id;
    config.setup_stream(address, QStringLiteral("-1"));
    // The proxy depends on the stream's address, so it is looked up once that is known; when the
    // probe finds none, set_proxy is not called.
    if (const auto proxy = OverlayProxyProbe::probe(address.url()))
        config.set_proxy(proxy->hostName(), QString::number(proxy->port()), true);
    if (!page.eventtype.isEmpty()) {
        // Empty parts are kept, so "a,,b" gives three entries and "b" stays third. The test above
        // matters because splitting an empty text this way would still give one empty entry.
        config.event_types = page.eventtype.split(QLatin1Char(','), Qt::KeepEmptyParts);
        config.events_enabled = true;
    }
    config.ptz_adaptative_vector = page.ptz_adaptative_vector;
    config.ptz_pantilt_speed = page.ptz_pantilt_speed;
    config.ptz_zoom_speed = page.ptz_zoom_speed;
    if (!page.wztextoverlay.isEmpty()) {
        config.text_overlay = true;
        config.set_text_size(page.wztextoverlay);
    }
    config.draw_overlay = false;
    config.overlay_text = page.overlaytext;
    config.event_snapshot_url = page.eventsnapshoturl;
    config.event_url = page.eventurl;
    config.zoom_enabled = page.zoom;
    config.codec = page.codec;
    config.loop = page.videoloop;
    config.fullscreen_enable = page.fullscreen_enable;
    config.dewarp360 = page.dewarp360_enable;
    config.set_video_id(QString::number(page.video_id));
    config.set_video_quality(page.videoquality);
    config.aspect_ratio = page.aspect_ratio;
    config.send_timestamp = page.send_timestamp;
    config.video_infos = page.videoinfos;
    // Kept within 0 to 3000 ms: the -1 that the reader gives for a missing videobuffer becomes 0,
    // and 5000 becomes 3000.
    config.buffer_size_in_ms = qBound(0, page.videobuffer, 3000);

    canvas = new Canvas(parent);
    // The configuration goes in before the calls below, since setup_resize already writes the
    // configured plugin id in its log lines.
    canvas->set_config(config);
    OverlayPtz::set_up(m_description, *canvas);
    canvas->setup_resize(whole_width, whole_height);
    canvas->run_control()->update_ending(false);
    // Shape zones take the view's gestures: they clear the events and the dewarp.
    canvas->set_shapes(page.wzshapes);

    // Snapshot requests travel as signals: request_snapshot and request_snapshot_full emit, and
    // the canvas answers. Qt drops these connections when either object is deleted, so
    // release_display has none to undo.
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
    // Written top first, unlike the two other geometry lines: a page with left 200 and top 10
    // gives "10x200" here, where the others would put x first.
    display_log(QStringLiteral("JSON geometry  ") + real_text(page.top) + QLatin1Char('x') + real_text(page.left)
                + QStringLiteral(" - ") + real_text(page.width) + QLatin1Char('x') + real_text(page.height));
    display_log(QStringLiteral("plugin geometry   ") + four(rect.x(), rect.y(), rect.width(), rect.height()));
    canvas->setGeometry(rect);

    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        display_log(QStringLiteral("X11 detected"));
    else
        display_log(QStringLiteral("not X11"));
    // Changing the flags of a window makes Qt hide it, so show() has to come after this line.
    canvas->setWindowFlags(window_flags(QGuiApplication::platformName()));
    if (show) {
        display_log(QStringLiteral("show plugin "));
        canvas->show();
    }
    return true;
}

// Only tells the run control; the canvas and its window remain until release_display. False means
// that there is no canvas.
bool VideoPlugin::stop_display()
{
    if (!canvas)
        return false;
    canvas->run_control()->set_stream_ended(true);
    canvas->run_control()->set_stream_start(false);
    return true;
}

bool VideoPlugin::is_stream_started() const
{
    return canvas && canvas->run_control()->is_stream_start();
}

qint64 VideoPlugin::get_window_id() const
{
    // Qt creates the native window at this call if the canvas has none yet, so asking for the id
    // can have that side effect.
    return canvas ? qint64(canvas->winId()) : -1;
}

// True means that the request reached the zoom control, not that the level or the point was taken
// as given.
bool VideoPlugin::set_digital_zoom(int level, double x, double y)
{
    if (!canvas)
        return false;
    canvas->zoom_control()->set_zoom(level, x, y);
    return true;
}

double VideoPlugin::get_zoom_center_x() const
{
    // The value is the x of the zoom control's origin; 0 also stands for no canvas, so a caller
    // cannot tell the two apart.
    return canvas ? canvas->zoom_control()->origin().x() : 0;
}

double VideoPlugin::get_zoom_center_y() const
{
    return canvas ? canvas->zoom_control()->origin().y() : 0;
}

int VideoPlugin::get_zoom_level() const
{
    return canvas ? canvas->zoom_control()->level() : 0;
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

// Rewrites the address, url and session of the existing configuration from the stored description
// and leaves its other fields as they are. Without a canvas it does nothing, as
// create_and_set_display reads the same description later.
void VideoPlugin::apply_stream_parameters(bool start)
{
    if (!canvas)
        return;
    reconfigure(*canvas, [this](ViewConfig &config) {
        config.url = m_description.url;
        QString refused;
        config.setup_stream(stream_address(&refused), QStringLiteral("-1"));
        config.session_id = m_description.session_id;
    });
    // Comes after the reconfiguration, so a start is not asked for while the earlier address and
    // session are still in place.
    canvas->run_control()->set_stream_start(start);
}
