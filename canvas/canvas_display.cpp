// Frame display: the hand-over from the display thread, the two display
// buffers, the error overlay and the paint pass.
#include "canvas.h"

#include "frame.h"
#include "http_singleton.h"
#include "logger.h"
#include "new_display_thread.h"

#include <QMutexLocker>
#include <QPainter>
#include <QTimer>

#include <chrono>

// What every picture goes through before it is kept; false when it is not.
bool Canvas::begin_picture(bool has_data, int frame_width, int frame_height, const QString &_timestamp,
                           int frame_id)
{
    // Pictures that arrive during a pause or an end are dropped before they change any state or
    // ask for a repaint.
    if (run->is_paused() || run->is_ending()) {
        log_warn(QStringLiteral("] :: get display frame :: is pause or ending "));
        return false;
    }
    if (!shown_picture.first_frame_shown())
        log_info(QStringLiteral("] :: get display frame :: ") + QString::number(frame_id)
                 + QStringLiteral(" :: frame size ") + QString::number(frame_width) + QLatin1Char('x')
                 + QString::number(frame_height) + QStringLiteral(" timestamp ") + _timestamp);
    // A picture of PlaceholderSize on both sides is a signal, not an image. It is never kept, and
    // it asks for a repaint only until the first real frame is shown.
    if (frame_width == new_display_thread::PlaceholderSize && frame_height == new_display_thread::PlaceholderSize) {
        if (!shown_picture.first_frame_shown()) {
            log_info(QStringLiteral("] :: get display frame :: force update detected"));
            update();
        }
        return false;
    }
    // An empty size ends here, so it never becomes the codec size below and does not count as a
    // received frame.
    if (frame_width < 1 || frame_height < 1) {
        // The replay marker of a looped recording carries no picture: its text is
        // painted so that the paint can report it.
        if (!has_data && _timestamp.contains(QLatin1String("REPLAY"))) {
            status_texts.set_timestamp(_timestamp);
            update();
        }
        return false;
    }
    // For a player display the incoming picture decides: when a recording goes from 1920x1080 to
    // 1280x720, the codec size follows before resize_display runs.
    if (run->is_player_display()
        && (frame_width != run->get_codec_width() || frame_height != run->get_codec_height()))
        run->setup_codecSize(frame_width, frame_height);
    resize_display();
    shown_picture.frame_received(std::chrono::system_clock::now());
    status_texts.clear_buffering();
    // Tested a second time after the calls above, so that a run that ended meanwhile keeps no
    // picture.
    if (run->is_ending())
        return false;
    // This test comes after the receive time and the buffering state are updated: a frame without
    // data still counts as received, but it reports a duration of 0 and is not kept.
    if (!has_data) {
        log_error(QStringLiteral("] :: frame display data is NULL"));
        emit send_duration(0);
        return false;
    }
    return true;
}

// What follows a picture kept for the next paint.
void Canvas::finish_picture(const QString &_timestamp, const QString &_drawoverlay, int frame_id, double fps,
                            bool is_keyframe)
{
    dewarp->take_picture(cfg.dewarp360, live, run->codec_size(), cfg.plugin_id);
    status_texts.clear_error();
    // publish_time is given the previous text and the new one, so it has to run before
    // set_timestamp replaces the stored text.
    if (cfg.text_overlay || cfg.time_overlay)
        status_texts.publish_time(status_texts.get_timestamp(), _timestamp);
    status_texts.set_timestamp(_timestamp);
    if (is_keyframe)
        status_texts.set_keyframe_timestamp(_timestamp);
    // Each frame replaces the stored commands, even with an empty text, so those of an older frame
    // do not stay on the picture.
    if (cfg.draw_overlay)
        shown_picture.draw_overlay_text() = _drawoverlay;
    // The flag is set before the signal, so a directly connected slot already finds the first
    // frame shown; later frames skip this block while the flag stays set.
    if (!shown_picture.first_frame_shown()) {
        log_info(QStringLiteral("] :: get display frame :: update displayer with frame ")
                 + QString::number(frame_id) + QStringLiteral(" timestamp : ") + _timestamp);
        shown_picture.set_first_frame_shown();
        emit stream_ready();
    }
    status_texts.receive_fps(fps);
    shown_picture.raise_frame_id(frame_id);
    update();
}

// Nothing is painted here: the picture and its buffer reference go straight to the live stream,
// while begin_picture and finish_picture hold the canvas's part of the hand-over.
void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id, double fps,
                          bool is_keyframe, AVBufferRef *held_buf)
{
    live->take_frame(_frame, _linesize, frame_width, frame_height, _timestamp, _drawoverlay, isUnwrapped, frame_id,
                     fps, is_keyframe, held_buf);
}

void Canvas::displayFrame(uint8_t *_frame, int _linesize, int frame_width, int frame_height,
                          QString _timestamp, QString _drawoverlay, bool isUnwrapped, int frame_id,
                          double fps, bool is_keyframe)
{
    displayFrame(_frame, _linesize, frame_width, frame_height, _timestamp, _drawoverlay, isUnwrapped,
                 frame_id, fps, is_keyframe, nullptr);
}

void Canvas::onReleaseDisplayBuf(AVBufferRef *buf)
{
    live->release_buf(buf);
}

// The error text takes the place of the time text, and error_message goes over the picture. An
// empty error leaves the time text as it is, but the message is still handed on. The next picture
// that reaches finish_picture clears the error.
void Canvas::displayError(QString error, QString error_message, bool is_opacity)
{
    if (!error.isEmpty()) {
        status_texts.publish_error_time(error);
        status_texts.set_timestamp(error);
    }
    status_texts.show_error(error_message, is_opacity);
    update();
}

// Built anew at each call, so the texts work with the current widget size and the last stored
// placement. The config pointer refers to the canvas's own copy, not to a snapshot of it.
CanvasStatus::View Canvas::status_view() const
{
    CanvasStatus::View v;
    v.config = &cfg;
    v.widget = size();
    v.picture = shown_picture.picture_placement();
    return v;
}

// An ending run is painted black. The initial repaint resets the buffers, paints black and starts
// the stream. Later paints draw the picture first, then the centre mark, zones, PTZ marks, texts
// and overlay commands over it, so their order decides what covers what.
void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (run->is_ending()) {
        shown_picture.draw_black(&painter);
        return;
    }
    const auto now = std::chrono::system_clock::now();
    shown_picture.paint_started(now);
    status_texts.roll_fps_window(now, run->is_paused());

    if (run->is_initial_repaint()) {
        Http_singleton *context = Http_singleton::instance();
        log_info(QStringLiteral("] :: paint event :: initial repaint"));
        log_info(QStringLiteral("] :: paint event :: initial repaint :: check instance :: ")
                 + QString::number(context->get_canvas_count()));
        status_texts.clear_error();
        live->reset_buffers();
        log_info(QStringLiteral("] :: paint event :: initial repaint :: draw black image"));
        shown_picture.draw_black(&painter);
        // The limit applies only in kiosk mode and when it is above zero. With a limit of 4, a
        // count of 4 still starts and a count of 5 does not.
        if (context->is_kiosk_mode() && context->get_cameras_limit() > 0
            && context->get_canvas_count() > context->get_cameras_limit()) {
            if (run->take_go_retry()) {
                // The initial-repaint flag stays set on this way out, so a later paint can test
                // the limit again. As run is the timer's context object, the call is dropped if
                // run is destroyed first.
                QTimer::singleShot(1000, Qt::PreciseTimer, run, &CanvasRun::go);
            } else {
                // displayError only queues a repaint, so the flag below is cleared before that
                // paint runs; it then draws the error instead of coming back here.
                displayError(QStringLiteral("NO VIDEO"), QStringLiteral("VIDEO DISPLAY LIMITED"), true);
                run->lower_live_count();
                run->set_initial_repaint(false);
            }
            return;
        }
        if (run->is_stream_start()) {
            log_info(QStringLiteral("] :: paint event :: start decoding"));
            // A widget takes one active painter at a time, so this one is closed before a start
            // that may let another paint in.
            painter.end();
            // Cleared first: the start hands back queued events and must not
            // find this paint still initial.
            run->set_initial_repaint(false);
            recreate_stream();
        } else {
            log_info(QStringLiteral("] :: paint event :: start stream not set"));
        }
        return;
    }

    // The overlay commands draw while the stream runs or the view is full screen.
    QPainter *const overlay_painter = display_running() || input->is_fullscreen() ? &painter : nullptr;
    // A window paints every pixel itself (it is not erased first): what the
    // picture leaves uncovered gets the background the window would have had.
    const auto fill_background = [&](bool picture_drawn) {
        if (testAttribute(Qt::WA_OpaquePaintEvent))
            shown_picture.fill_background(&painter, picture_drawn, palette().brush(backgroundRole()));
    };
    if (cfg.buffer_size_in_ms < 1) {
        const bool has_display = live->get_display_thread() != nullptr;
        // The background is filled before the picture, which it would otherwise cover.
        fill_background(has_display);
        if (has_display)
            draw_image(&painter);
        if (shown_picture.first_frame_shown())
            status_texts.draw_centre_mark(&painter, ptz->native_ptz_usable(), ptz->gestures().is_hold_started());
        if (shown_picture.first_frame_shown() && overlays.has_shapes() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz->gestures().is_hold_started() || ptz->area().isValid())
            ptz->draw_ptz_overlay(&painter, size(), status_texts.centre_circle());
        status_texts.draw_error_text(&painter);
        if (cfg.text_overlay && !cfg.bandeau_mode)
            status_texts.draw_status_header(&painter);
        if (!ptz->message().command.isEmpty() && !ptz->message().fault.isEmpty())
            status_texts.draw_ptz_status(&painter, ptz->message());
        if (cfg.draw_overlay)
            paint_draw_overlays(overlay_painter);
        // The unlock waits until the last overlay of this path is drawn.
        live->unlock_display();
    } else {
        // With a buffer, the picture waits for a first shown frame, the end of buffering or 100
        // percent. At 60 percent with no frame shown yet, it is not due. It also needs a display
        // thread or full screen, and a time text without "No Frame".
        const bool picture_due = (shown_picture.first_frame_shown() || !status_texts.buffering_active()
                                  || status_texts.buffering_percent() == 100)
                                 && (live->get_display_thread() || input->is_fullscreen())
                                 && !status_texts.get_timestamp().contains(QLatin1String("No Frame"));
        // An error with a text calls draw_image even when no picture is due, because that is where
        // the black or dimmed ground under the text is drawn.
        const bool picture_drawn = picture_due || (status_texts.error_shown() && !status_texts.error_text().isEmpty());
        fill_background(picture_drawn);
        if (picture_drawn)
            draw_image(&painter);
        if (shown_picture.first_frame_shown())
            status_texts.draw_centre_mark(&painter, ptz->native_ptz_usable(), ptz->gestures().is_hold_started());
        if (shown_picture.first_frame_shown() && overlays.has_shapes() && !zoom->is_zoomed())
            paint_shape_zones(&painter);
        if (ptz->gestures().is_hold_started() || ptz->area().isValid())
            ptz->draw_ptz_overlay(&painter, size(), status_texts.centre_circle());
        status_texts.draw_error_text(&painter);
        if (cfg.text_overlay && !cfg.bandeau_mode) {
            status_texts.draw_status_header(&painter);
            // begin_picture stored this text from the replay marker; the stream is told only after
            // the header has been drawn with it.
            if (status_texts.get_timestamp().contains(QLatin1String("REPLAY"))) {
                log_info(QStringLiteral("] :: paint event :: juste draw REPLAY"));
                live->replay_displayed();
            }
        }
        if (!ptz->message().command.isEmpty() && !ptz->message().fault.isEmpty())
            status_texts.draw_ptz_status(&painter, ptz->message());
        if (cfg.draw_overlay)
            paint_draw_overlays(overlay_painter);
        // Ended before the clock is read, so the duration includes finishing the painting, and
        // slots of send_duration run without this painter active.
        painter.end();
        emit send_duration(shown_picture.paint_finished(std::chrono::system_clock::now()));
    }
}
