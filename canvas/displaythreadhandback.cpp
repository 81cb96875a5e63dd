#include "displaythreadhandback.h"

#include "canvas.h"
#include "frame.h"
#include "new_display_thread.h"
#include "wzstreamparser.h"

#include <QTimer>

DisplayThreadHandback::DisplayThreadHandback(new_display_thread *display, Canvas *owner)
    : thread(display), canvas(owner)
{
    connect(display, &new_display_thread::release_display_buf, this, &DisplayThreadHandback::release_buf);
    connect(display, &new_display_thread::delete_consumed_frame, this, &DisplayThreadHandback::delete_frame);
    // Queued: what the thread posted before it went is handed back first.
    connect(display, &QObject::destroyed, this, &QObject::deleteLater, Qt::QueuedConnection);
}

DisplayThreadHandback::~DisplayThreadHandback() = default;

void DisplayThreadHandback::release_buf(AVBufferRef *buf)
{
    if (canvas) {
        canvas->onReleaseDisplayBuf(buf);
        return;
    }
    if (buf)
        av_buffer_unref(&buf);
}

void DisplayThreadHandback::delete_frame(Frame *frame)
{
    if (canvas) {
        canvas->onDeleteConsumedFrame(frame);
        return;
    }
    delete frame;
}

void DisplayThreadHandback::retire()
{
    if (retired)
        return;
    retired = true;
    canvas = nullptr;
    if (!thread) {
        deleteLater();
        return;
    }
    timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, &DisplayThreadHandback::poll);
    timer->start();
    poll();
}

void DisplayThreadHandback::poll()
{
    if (!thread) {
        timer->stop();
        deleteLater();
        return;
    }
    const WZStreamParser *reader = thread->parser();
    if (thread->isRunning() || (reader && reader->isRunning()))
        return;
    timer->stop();
    delete thread.data();
}
