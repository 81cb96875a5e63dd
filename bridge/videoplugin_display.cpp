// VideoPlugin: its canvas, created, placed, shown, hidden, stopped and released.
#include "videoplugin.h"

#include "canvas.h"
#include "logger.h"

#include <QGuiApplication>

void VideoPlugin::release_display()
{
    if (canvas) {
        stop_display();
        canvas->hide();
        delete canvas;
        canvas = nullptr;
    }
}

void VideoPlugin::create_and_set_display(QWidget *parent, const QRect &tab_geometry, bool show)
{
    canvas = new Canvas(parent);
    canvas->set_shapes(wzshapes);
    canvas->set_video_id(QString::number(video_id));
    canvas->set_video_quality(videoquality);
    const QRect rect(int(tab_geometry.left() + left), int(tab_geometry.top() + top), int(width),
                     int(height));
    canvas->setGeometry(rect);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        logText("[INFO] VideoPlugin :: create & set display :: X11 detected");
        canvas->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    } else {
        logText("[INFO] VideoPlugin :: create & set display :: not X11");
        canvas->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    }
    if (show) {
        logText("[INFO] VideoPlugin :: create & set display :: show plugin ");
        canvas->show();
    }
}

DisplayInterface *VideoPlugin::get_display() const
{
    return canvas;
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

bool VideoPlugin::move_display(int x, int y)
{
    if (!canvas)
        return false;
    canvas->setGeometry(x, y, int(width), int(height));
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
