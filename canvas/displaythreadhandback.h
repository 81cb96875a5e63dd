#pragma once

#include <QObject>
#include <QPointer>

extern "C" {
#include <libavutil/buffer.h>
}

class Canvas;
class Frame;
class QTimer;
class new_display_thread;

// Takes back what one display thread hands to its canvas after each picture:
// the buffer reference of the picture and the consumed Frame. While the canvas
// lives they go to its slots; once it is gone they are freed here, so each is
// released exactly once even when the canvas is deleted with frames in flight.
// After retire() it also deletes the display thread, but only once the thread
// and its reader have ended, so that no destructor waits on the GUI thread.
class DisplayThreadHandback : public QObject
{
    Q_OBJECT
public:
    DisplayThreadHandback(new_display_thread *thread, Canvas *canvas);
    ~DisplayThreadHandback() override;

    void retire();
    bool is_retired() const { return retired; }

public slots:
    void release_buf(AVBufferRef *buf);
    void delete_frame(Frame *frame);

private:
    void poll();

    QPointer<new_display_thread> thread;
    QPointer<Canvas> canvas;
    QTimer *timer = nullptr;
    bool retired = false;
};
