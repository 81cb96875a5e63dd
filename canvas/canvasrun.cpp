/*
 * Steers one view through the start, pause and end of its stream, using the LiveStream pointer and
 * the function hooks it was built with. A start clears the ending flag, enters the canvas count
 * held by Http_singleton and asks for a first paint; an end repaints, stops the stream and leaves
 * the count. The live_counted flag ties the two together, so that a repeated start or end leaves
 * the shared count alone.
 */
#include "canvasrun.h"

#include "http_singleton.h"
#include "livestream.h"
#include "logger.h"

#include <QTimer>

CanvasRun::CanvasRun(LiveStream *live_stream, Hooks run_hooks, QObject *parent)
    : QObject(parent), live(live_stream), hooks(std::move(run_hooks))
{
    ending_timer = new QTimer(this);
    connect(ending_timer, &QTimer::timeout, this, &CanvasRun::timerEnding);
}

void CanvasRun::log_info(const QString &step) const
{
    logLine(QStringLiteral("[INFO] Plugin [") + hooks.log_name() + step);
}

void CanvasRun::stop_ending_timer()
{
    if (ending_timer->isActive())
        ending_timer->stop();
}

void CanvasRun::raise_live_count()
{
    // A start while the view is already counted changes nothing; lower_live_count() tests the same
    // flag the other way round, so one view adds at most 1 to the shared number.
    if (live_counted)
        return;
    Http_singleton *context = Http_singleton::instance();
    context->set_canvas_count(context->get_canvas_count() + 1);
    live_counted = true;
}

void CanvasRun::lower_live_count()
{
    if (!live_counted)
        return;
    Http_singleton *context = Http_singleton::instance();
    context->set_canvas_count(context->get_canvas_count() - 1);
    live_counted = false;
}

void CanvasRun::set_player_display()
{
    player_display = 1;
}

void CanvasRun::set_stream_ended(bool ended)
{
    // This stores the flag that the next line tests. With false the call ends there: the flag is
    // cleared, while the stream and the count stay as they are.
    update_ending(ended);
    if (ending) {
        emit send_status_message(QStringLiteral("disconnecting"));
        hooks.repaint();
        set_ending();
    }
}

void CanvasRun::set_ending()
{
    log_info(QStringLiteral("] :: set ending"));
    ending = true;
    live->stop();
    lower_live_count();
}

void CanvasRun::set_stream_start(bool start)
{
    log_info(QStringLiteral("] :: set stream start :: ") + QString::number(start ? 1 : 0));
    stream_start = start ? 1 : 0;
    if (!start)
        return;
    ending = false;
    raise_live_count();
    hooks.restart_picture();
    initial_repaint = true;
    log_info(QStringLiteral("] :: set stream start :: send update to display"));
    hooks.repaint();
}

void CanvasRun::update_ending(bool value)
{
    stop_ending_timer();
    if (ending != value)
        ending = value;
}

void CanvasRun::checkEnding()
{
    log_info(QStringLiteral("] :: Check Ending"));
    live->stop();
    stop_ending_timer();
    log_info(QStringLiteral("] :: Check Ending :: value :: ") + QString::number(ending ? 1 : 0));
    // A view that is ending stays without an error. Otherwise the stream just stopped has to come
    // back, so the next paint is marked as a first one again.
    if (ending)
        return;
    initial_repaint = true;
    stop_ending_timer();
    log_info(QStringLiteral("] :: checkEnding :: set displayError :: No Frame ... Retrying ..."));
    hooks.show_error(QStringLiteral("No Frame ... Retrying ..."), QStringLiteral("NO VIDEO"), true);
}

void CanvasRun::timerEnding()
{
    checkEnding();
}

bool CanvasRun::take_go_retry()
{
    // go_retries starts at 0, so the calls that find 0, 1, 2 and 3 are granted and the fifth is
    // refused.
    if (go_retries > 3)
        return false;
    ++go_retries;
    return true;
}

void CanvasRun::go()
{
    log_info(QStringLiteral("] :: Go instance    ")
             + QString::number(Http_singleton::instance()->get_canvas_count()));
    log_info(QStringLiteral("] :: Go initial     ") + QString::number(initial_repaint ? 1 : 0));
    stop_ending_timer();
}

void CanvasRun::setPause()
{
    log_info(QStringLiteral("] :: setPause"));
    paused = true;
    live->pause();
}

void CanvasRun::setStart()
{
    log_info(QStringLiteral("] :: setStart"));
    paused = false;
    live->resume();
}

void CanvasRun::setup_codecSize(int w, int h)
{
    log_info(QStringLiteral("] :: setup_codecSize ") + QString::number(w) + QLatin1Char('x')
             + QString::number(h));
    codec_height = h;
    codec_width = w;
    // Sent after both sizes are stored, so a directly connected slot that reads codec_size() gets
    // the new values.
    emit codec_size_set(QSize(w, h));
}

void CanvasRun::codec_resize(int w, int h)
{
    setup_codecSize(w, h);
}
