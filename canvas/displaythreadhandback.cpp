#include "displaythreadhandback.h"

#include "canvas.h"
#include "frame.h"
#include "new_display_thread.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

static std::atomic<int> g_live_handbacks{0};

int DisplayThreadHandback::live_count()
{
    return g_live_handbacks.load();
}

DisplayThreadHandback::DisplayThreadHandback(new_display_thread *display, Canvas *owner)
    : thread(display), canvas(owner)
{
    connect(display, &new_display_thread::release_display_buf, this, &DisplayThreadHandback::release_buf);
    connect(display, &new_display_thread::delete_consumed_frame, this, &DisplayThreadHandback::delete_frame);
    // Queued: what the thread posted before it went is handed back first.
    connect(display, &QObject::destroyed, this, &QObject::deleteLater, Qt::QueuedConnection);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &DisplayThreadHandback::reap_at_quit);
    g_live_handbacks.fetch_add(1);
}

DisplayThreadHandback::~DisplayThreadHandback()
{
    // Hand-backs still queued would be dropped with this object: take them now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    g_live_handbacks.fetch_sub(1);
}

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

// Nothing is reaped once the event loop has gone: a retired thread is deleted
// now, its destructor bounds the wait for the thread and its reader.
void DisplayThreadHandback::reap_at_quit()
{
    if (!retired)
        return;
    if (timer)
        timer->stop();
    delete thread.data();
    // Its queued deleteLater would never be delivered now.
    delete this;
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
