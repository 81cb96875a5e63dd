#include "displaythreadhandback.h"

#include "livestream.h"
#include "frame.h"
#include "new_display_thread.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

static std::atomic<int> g_live_handbacks{0};

int DisplayThreadHandback::live_count()
{
    return g_live_handbacks.load();
}

DisplayThreadHandback::DisplayThreadHandback(new_display_thread *display, LiveStream *owner)
    : thread(display), stream(owner)
{
    connect(display, &new_display_thread::release_display_buf, this, &DisplayThreadHandback::take_buf,
            Qt::DirectConnection);
    connect(display, &new_display_thread::delete_consumed_frame, this, &DisplayThreadHandback::take_frame,
            Qt::DirectConnection);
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

bool DisplayThreadHandback::is_retired() const
{
    QMutexLocker lock(&mutex);
    return retired;
}

// On the sending thread, which is deleted before this object: false once
// retired, the caller then frees the item itself.
template <class Give>
bool DisplayThreadHandback::send_to_gui(Give give)
{
    QMutexLocker lock(&mutex);
    if (retired)
        return false;
    if (QThread::currentThread() == QObject::thread())
        give();
    else
        QMetaObject::invokeMethod(this, std::move(give), Qt::QueuedConnection);
    return true;
}

void DisplayThreadHandback::take_buf(AVBufferRef *buf)
{
    if (!send_to_gui([this, buf] { release_buf(buf); }) && buf)
        av_buffer_unref(&buf);
}

void DisplayThreadHandback::take_frame(Frame *frame)
{
    if (!send_to_gui([this, frame] { delete_frame(frame); }))
        delete frame;
}

void DisplayThreadHandback::release_buf(AVBufferRef *buf)
{
    if (stream) {
        stream->release_buf(buf);
        return;
    }
    if (buf)
        av_buffer_unref(&buf);
}

void DisplayThreadHandback::delete_frame(Frame *frame)
{
    if (stream) {
        stream->delete_frame(frame);
        return;
    }
    delete frame;
}

void DisplayThreadHandback::retire()
{
    {
        QMutexLocker lock(&mutex);
        if (retired)
            return;
        retired = true;
    }
    stream = nullptr;
    // What was queued before is freed now; what comes later is freed as it is sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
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
    if (!is_retired())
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
