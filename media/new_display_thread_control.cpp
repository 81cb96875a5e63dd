/*
 * Starts, restarts, pauses and tears down the stream reader that feeds a display thread.
 * init_stream_parser creates the reader and wires its signals: set_restart leads to
 * start_stream_parser, can_delete to delete_stream_parser. A stop or a pause first sets its flag,
 * then wakes the pacing wait, then tells the reader. Where a reader is replaced or deleted,
 * m_parser is cleared first, and the deletion is put off while the pacing loop or the reader's own
 * thread may still be using it. Nothing waits for long on the GUI thread, except the destructor,
 * which must see the display thread end.
 */
#include "new_display_thread.h"

#include "logger.h"
#include "pagetext.h"
#include "wzstreamparser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// A reader that could not be stopped in time: cut off from its display thread
// and deleted once its own thread has finished.
void abandon(WZStreamParser *parser)
{
    parser->prepare_destroy();
    parser->disconnect();
    // Made after disconnect(), which would have removed it too. The reader is both sender and
    // receiver, so its deletion no longer depends on the display thread.
    QObject::connect(parser, &QThread::finished, parser, &QObject::deleteLater);
    // A thread that has already ended sends no further finished signal, so the deletion is posted
    // here. Asking twice does no harm: the object is deleted once.
    if (parser->isFinished() || !parser->isRunning())
        parser->deleteLater();
}

// Decides whether a caller may block. It is also false when there is no application object, and
// callers then take the path that waits.
bool on_gui_thread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void new_display_thread::init_stream_parser(const StreamAddress &address, const QString &codec, bool loop,
                                            const QString &proxy_host, const QString &proxy_port, bool use_proxy,
                                            const QString &token)
{
    log("[INFO]", QStringLiteral("] :: init stream parser :: create stream parser"));
    if (m_parser) {
        log("[WARN]", QStringLiteral("] :: init stream parser :: existing parser detected, tearing down to avoid DPB leak"));
        WZStreamParser *old = m_parser;
        // Cleared before the teardown, so that the pacing loop finds null the next time it loads
        // the pointer.
        m_parser = nullptr;
        // Otherwise a can_delete sent by the old reader as it ends would make delete_stream_parser
        // take down its successor.
        disconnect(old, nullptr, this, nullptr);
        if (old->isRunning()) {
            old->threadStop(true);
            old->force_libcurl_stop();
            // Never waited for on the GUI thread: it goes when its thread ends.
            if (!old->wait(on_gui_thread() ? 100 : 2000)) {
                log("[ERROR]", QStringLiteral("] :: init stream parser :: previous parser thread stuck, using deleteLater"));
                abandon(old);
                // Null means that abandon() has taken charge of the deletion, so the disposal
                // below is skipped.
                old = nullptr;
            }
        }
        if (old) {
            old->prepare_destroy();
            dispose_parser(old);
        }
    }
    m_parser = new WZStreamParser(address, codec, loop, this);
    m_parser.load()->set_proxy(proxy_host, proxy_port, use_proxy);
    m_parser.load()->set_scale_flags(m_scaling.scale_flags());
    m_parser.load()->set_name(m_view_name);
    m_parser.load()->set_token(token);
    const QSize shown = m_scaling.reader_output_size();
    m_parser.load()->set_output_size(shown.width(), shown.height(), m_scaling.keep_aspect());
    connect(m_parser, &WZStreamParser::send_status_message, this, &new_display_thread::send_status_message);
    connect(m_parser, &WZStreamParser::can_delete, this, &new_display_thread::delete_stream_parser);
    connect(m_parser, &WZStreamParser::set_restart, this, &new_display_thread::start_stream_parser);
    connect(m_parser, &WZStreamParser::stop_display_thread, this, &new_display_thread::set_stop);
    log("[INFO]", QStringLiteral("] :: init stream parser :: codec value ") + PageText::for_log(codec));
    // The buffer is looked at here, when the reader is created: set_buffer must have been called
    // before, or the reader is not given the queue that the pacing loop empties.
    if (m_buffer.load() > 0) {
        m_parser.load()->set_buffering_mode(true);
        m_parser.load()->set_frame_queue(m_queue.frame_queue(), m_queue.queue_mutex());
    }
}

// Runs on the display thread when run() calls it, and on the thread this object lives in when a
// signal of the reader leads here. In the second case the reader's thread may still be ending,
// hence the three ways of starting it below.
void new_display_thread::start_stream_parser()
{
    log("[INFO]", QStringLiteral("] :: start stream parser"));
    if (m_stopped.load()) {
        log("[WARN]", QStringLiteral("] :: start stream parser :: stop thread detected"));
        return;
    }
    m_paused.store(false);
    m_gate.open();
    m_watch.restart(m_clock.now());
    WZStreamParser *const parser_now = m_parser.load();
    if (!parser_now)
        return;

    const QString request = parser_now->get_request();
    if (request.contains(QLatin1String("playback")) || request.contains(QLatin1String("playbacksync"))) {
        bool keyframe;
        // A playback continues from the time the view had reached instead of from its beginning.
        // The keyframe flag only picks the log line; when the rewriting gives nothing, the request
        // stays as it was.
        const QString taken = m_times.resume_point(&keyframe);
        if (!keyframe && !taken.isEmpty())
            log("[WARN]", QStringLiteral("] :: start stream parser :: in playback with timestamp, but not a keyframe"));
        else
            log("[INFO]", QStringLiteral("] :: start stream parser :: in playback with keyframe timestamp :: ") + taken);
        const QString rewritten = ShownTimes::rewrite_starttime(request, taken);
        if (!rewritten.isEmpty() && rewritten != request)
            parser_now->set_request(rewritten);
    }

    if (!parser_now->isRunning()) {
        parser_now->start(QThread::InheritPriority);
        return;
    }
    // QThread::start does nothing while the thread still runs, so its end must come first. Off the
    // GUI thread it is simply waited for, 3 s at most.
    if (!on_gui_thread()) {
        if (parser_now->wait(3000))
            parser_now->start(QThread::InheritPriority);
        else
            log("[ERROR]", QStringLiteral("] :: start stream parser :: parser toujours actif apres 3000ms, relance abandonnee"));
        return;
    }
    // On the GUI thread nothing waits: the reader starts again when its thread ends.
    // Connected before the second look: a thread ending between the look above
    // and the connection would otherwise never be started again.
    QPointer<WZStreamParser> parser(parser_now);
    // Shared by the finished handler and the timer, so that the first of them decides. A reader
    // ending after 800 ms is started and the timer then does nothing; one still running after 3000
    // ms loses the connection, and its later end starts nothing.
    auto started = std::make_shared<bool>(false);
    auto link = std::make_shared<QMetaObject::Connection>();
    const auto restart = [this, parser, started, link] {
        if (*started)
            return;
        disconnect(*link);
        *started = true;
        // Checked when the thread has ended, not when the restart was asked for: meanwhile the
        // reader may have been deleted or replaced, or the display stopped.
        if (parser && parser == m_parser && !m_stopped.load())
            parser->start(QThread::InheritPriority);
    };
    *link = connect(parser, &QThread::finished, this, restart);
    if (!parser_now->isRunning()) {
        restart();
        return;
    }
    QTimer::singleShot(3000, this, [this, started, link] {
        if (*started)
            return;
        disconnect(*link);
        log("[ERROR]", QStringLiteral("] :: start stream parser :: parser toujours actif apres 3000ms, relance abandonnee"));
    });
}

// Called by the pacing loop on a stall or after too many failed sends. Without an anchor,
// wallclock_step fills the queue to its target again before it shows a timed frame. A running
// reader is not started again from here, only flagged and interrupted.
void new_display_thread::set_stop_and_restart_parser()
{
    log("[INFO]", QStringLiteral("] :: set stop and restart parser"));
    m_clock.unanchor();
    m_buffering.store(true);
    // Zero turns off the no-picture check of wallclock_step, which acts only on a time above 0.
    // The old time left in place would ask for a restart again at every step.
    m_watch.picture_sent(0);
    m_send_error_count = 0;
    WZStreamParser *parser = m_parser.load();
    if (!parser)
        return;
    if (parser->isRunning()) {
        parser->set_stream_error(true);
        parser->force_libcurl_stop();
    } else {
        log("[WARN]", QStringLiteral("] :: set stop and restart parser :: parser arrete, relance directe"));
        // Queued, so that the restart runs on the thread this object lives in and not inside the
        // pacing loop, where it could block for 3 s.
        QMetaObject::invokeMethod(this, "recover_stream_parser", Qt::QueuedConnection);
    }
}

void new_display_thread::recover_stream_parser()
{
    // The call was queued, so a stop, a deletion or another restart may have come first.
    if (m_stopped.load() || !m_parser)
        return;
    if (!m_parser.load()->isRunning())
        start_stream_parser();
    else
        log("[INFO]", QStringLiteral("] :: recover stream parser :: parser deja relance, rien a faire"));
}

void new_display_thread::delete_stream_parser()
{
    log("[INFO]", QStringLiteral("] :: delete stream parser"));
    if (m_parser) {
        if (m_parser.load()->isRunning()) {
            log("[WARN]", QStringLiteral("] :: delete stream parser :: stream parser is running, could not delete"));
            WZStreamParser *parser = m_parser;
            m_parser = nullptr;
            parser->threadStop(true);
            parser->prepare_destroy();
            disconnect(parser, nullptr, this, nullptr);
            dispose_parser(parser);  // once its thread (and the pacing loop) has ended
        } else {
            m_parser_deleted = true;
            WZStreamParser *parser = m_parser;
            m_parser = nullptr;
            dispose_parser(parser);
        }
    }
    // While paused, only the reader goes: this object stays, since the view can still call
    // get_display_show on it.
    if (m_paused.load())
        return;
    log("[INFO]", QStringLiteral("] :: delete stream parser :: self async delete"));
    deleteLater();
}

// Deletes at once when neither thread runs; otherwise the same check follows both finished
// signals, and the last thread to end triggers the deletion. If the reader ends first, the check
// finds the pacing loop running and does nothing; when that loop ends, the check runs again and
// the reader goes.
void new_display_thread::dispose_parser(WZStreamParser *parser)
{
    if (!isRunning() && !parser->isRunning()) {
        delete parser;
        return;
    }
    // The pacing loop or the reader's own thread may still be using it.
    QPointer<WZStreamParser> guard(parser);
    // A display thread object already destroyed counts as not running.
    QPointer<new_display_thread> self(this);
    auto check = [guard, self] {
        if (guard && !guard->isRunning() && !(self && self->isRunning()))
            guard->deleteLater();
    };
    // The reader is the context of both connections: the check runs in the thread the reader lives
    // in, and the connections vanish with it.
    connect(parser, &QThread::finished, parser, check);
    connect(this, &QThread::finished, parser, check);
    // A thread that ended between the look above and the connections sends
    // no finished signal any more.
    check();
}

void new_display_thread::stop_reader(bool)
{
    if (!m_parser)
        return;
    if (m_parser.load()->isRunning()) {
        log("[INFO]", QStringLiteral("] :: set stop :: stream parser is running. Set Stop"));
        m_parser.load()->threadStop(true);
        m_parser.load()->force_libcurl_stop();
    }
    // Looked at again instead of using an else, because the thread may have ended since the stop
    // was sent.
    if (!m_parser.load()->isRunning()) {
        log("[INFO]", QStringLiteral("] :: set stop :: stream parser is not running. Send delete"));
        m_parser.load()->prepare_destroy();
    }
}

void new_display_thread::set_stop()
{
    log("[INFO]", QStringLiteral("] :: set stop"));
    m_stopped.store(true);
    // Must follow the store: a loop woken before the flag is set could go back to waiting.
    m_clock.wake();
    stop_reader(false);
    // In paced mode run() has to leave its loop first and then signals the reader itself; the
    // deletion of this object comes later, through delete_stream_parser.
    if (m_buffer.load() != 0)
        return;
    log("[INFO]", QStringLiteral("] :: set stop :: self async delete"));
    deleteLater();
}

void new_display_thread::set_pause()
{
    log("[INFO]", QStringLiteral("] :: set_pause"));
    // Makes run() leave its loop and hand the queued frames over for deletion. The flag is cleared
    // by start_stream_parser.
    m_paused.store(true);
    m_clock.wake();
    if (m_parser) {
        m_parser.load()->threadPause();
        m_parser.load()->force_libcurl_stop();
    }
}

void new_display_thread::get_display_hidden(bool hidden)
{
    m_hidden.store(true);
    bool pause = hidden;
    if (m_parser) {
        // These requests keep running while the view is hidden, which is why get_display_show has
        // nothing to start for a playback.
        const QString request = m_parser.load()->get_request();
        if (request.contains(QLatin1String("playback")) || request.contains(QLatin1String("playbacksync"))
            || request.contains(QLatin1String("wzstreammptvideo")))
            pause = false;
    }
    log("[INFO]", QStringLiteral("] :: Display is hidden :: pause %1").arg(pause ? 1 : 0));
    if (pause)
        set_pause();
}

void new_display_thread::get_display_show()
{
    log("[INFO]", QStringLiteral("] :: Display is visible"));
    m_hidden.store(false);
    if (m_parser && m_parser.load()->get_request().contains(QLatin1String("playback")))
        return;
    // In paced mode the display thread itself ended with the pause, so it is started and its run()
    // starts the reader. In direct mode the reader alone is started.
    if (m_buffer.load() <= 0)
        start_stream_parser();
    else
        start(QThread::InheritPriority);
}

void new_display_thread::get_replay_frame_displayed()
{
    if (!m_replay_wait.load())
        return;
    // Called on the GUI thread: the reader is released a second later, not slept for.
    QTimer::singleShot(1000, this, [this] { get_replay_frame_displayed_now(); });
}

void new_display_thread::get_replay_frame_displayed_now()
{
    // Reached a second after the view's report, or from wallclock_step when none came within 5 s.
    // The exchange lets only the first of them release the reader for a given marker.
    if (!m_replay_wait.exchange(false))
        return;
    m_replay_marker_time = 0;
    log("[INFO]", QStringLiteral("] :: unwait threads"));
    if (m_parser)
        m_parser.load()->replay_displayed();
}

// The order matters: the pacing loop ends first, then the reader is stopped and deleted, and the
// queue is emptied last.
new_display_thread::~new_display_thread()
{
    log("[INFO]", QStringLiteral("] :: Destroy "));
    qDebug("Destroy display adress %p", static_cast<void *>(this));
    m_replay_wait.store(false);
    if (!m_stopped.load()) {
        log("[INFO]", QStringLiteral("] :: set stop"));
        m_stopped.store(true);
        m_clock.wake();
        stop_reader(false);
    }
    log("[INFO]", QStringLiteral("] :: Destroy :: is running %1").arg(isRunning() ? 1 : 0));
    // The stop wakes the loop's wait.
    for (int i = 0; i < 20 && isRunning(); ++i) {
        log("[INFO]", QStringLiteral("] :: Destroy :: wait display %1").arg(i));
        wait(100);
        m_stopped.store(true);
        m_clock.wake();
        m_gate.open();
        log("[INFO]", QStringLiteral("] :: Destroy :: unwait display %1").arg(i));
    }
    // After 20 waits of 100 ms, about 2 s, the wait has no limit, because a QThread must not be
    // destroyed while it runs.
    if (isRunning())
        wait();
    log("[INFO]", QStringLiteral("] :: Destroy :: is running after wait %1").arg(isRunning() ? 1 : 0));
    if (m_parser) {
        WZStreamParser *parser = m_parser;
        m_parser = nullptr;
        // From here on a signal of the reader must not reach the slots of an object being
        // destroyed.
        disconnect(parser, nullptr, this, nullptr);
        bool deleted = false;
        if (parser->isRunning()) {
            log("[WARN]", QStringLiteral("] :: Destroy :: stream parser is running, could not delete"));
            // Unlike the display thread, the reader can outlive this object, so it gets 5 waits of
            // 100 ms and is then left to abandon().
            for (int i = 0; i < 5 && parser->isRunning(); ++i) {
                log("[INFO]", QStringLiteral("] :: Destroy :: wait parser to finish :: try %1").arg(i));
                if (!parser->is_stopped())
                    parser->threadStop(true);
                parser->force_libcurl_stop();
                parser->wait(100);
            }
            if (parser->isRunning()) {
                log("[ERROR]", QStringLiteral("] :: Destroy :: parser toujours actif apres 500ms, abandon de l'attente"));
                abandon(parser);
                deleted = true;
            }
        }
        // Both threads have ended here, so a plain delete does and dispose_parser is not needed.
        if (!deleted) {
            log("[INFO]", QStringLiteral("] :: Destroy :: delete stream parser"));
            parser->prepare_destroy();
            delete parser;
        }
    }
    log("[INFO]", QStringLiteral("] :: Destroy :: uninit_frames"));
    // Frames never sent are freed here: nobody else holds them.
    m_queue.delete_all();
    log("[INFO]", QStringLiteral("] :: Destroy done"));
}
