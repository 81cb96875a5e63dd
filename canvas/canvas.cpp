#include "canvas.h"

Canvas::Canvas(QWidget *parent) : QWidget(parent) {}

void Canvas::set_shapes(const QString &shapes)
{
    shapes_text = shapes;
}

void Canvas::set_video_id(const QString &text)
{
    if (text.isEmpty())
        return;
    bool ok = false;
    const int id = text.toInt(&ok);
    video_id = ok ? id : 0;
}

void Canvas::set_video_quality(int flags)
{
    if (flags >= 0)
        video_quality = flags;
}

void Canvas::hideAndPause(bool pause)
{
    paused = pause;
    hide();
}
