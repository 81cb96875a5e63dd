#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>

extern "C" {
#include <libavutil/buffer.h>
}

class LiveStream;
class Frame;
class QTimer;
class new_display_thread;

// Takes back what one display thread hands to its live stream after each picture:
// the buffer reference of the picture and the consumed Frame. While the live
// stream lives they go to it; once it is gone they are freed here, so each is
// released exactly once even when the stream is deleted with frames in flight.
// After retire() it also deletes the display thread, but only once the thread
// and its reader have ended, so that no destructor waits on the GUI thread.
// What is still queued to it when it goes is freed then; a thread not yet
// reaped when the application quits is deleted at that point. Once retired,
// what the thread hands back is freed at once on the thread that sends it:
// nothing is left queued for an event loop that may never turn again.
class DisplayThreadHandback : public QObject
{
    Q_OBJECT
public:
    DisplayThreadHandback(new_display_thread *thread, LiveStream *stream);
    ~DisplayThreadHandback() override;

    void retire();
    bool is_retired() const;

    // Handbacks alive: each goes once its display thread has been deleted.
    static int live_count();

public slots:
    void release_buf(AVBufferRef *buf);
    void delete_frame(Frame *frame);

private:
    // Called on the sending thread.
    template <class Give>
    bool send_to_gui(Give give);
    void take_buf(AVBufferRef *buf);
    void take_frame(Frame *frame);
    void poll();
    void reap_at_quit();

    QPointer<new_display_thread> thread;
    QPointer<LiveStream> stream;
    QTimer *timer = nullptr;
    mutable QMutex mutex;  // guards retired against the senders
    bool retired = false;
};
