/*
 * Reads one HTTP video stream on its own thread: run opens connections through get_stream, libcurl
 * calls back on that same thread, and write_callback passes the bytes to the framer, whose handler
 * hands finished parts on. Callers steer the reader through flags that the transfer loop and the
 * callbacks poll, so a stop or pause takes effect at the next check. After a connection,
 * stream_parsing_finished chooses between replay, quit, restart and pause. The display and its
 * queue are borrowed pointers used under m_display_mutex, because prepare_destroy may detach them
 * while the reader is still running.
 */
#include "wzstreamparser.h"

#include "curltls.h"
#include "http_singleton.h"
#include "logger.h"
#include "new_display_thread.h"
#include "pagetext.h"
#include "videodecoder.h"

#include <atomic>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <curl/curl.h>

namespace {

size_t header_function(char *data, size_t size, size_t count, void *user)
{
    // The user pointer is the parser that get_stream registers for its callbacks, so it must be
    // passed there as exactly this type.
    return static_cast<WZStreamParser *>(user)->header_callback(data, size, count);
}

size_t WriteMemoryCallback(char *data, size_t size, size_t count, void *user)
{
    return static_cast<WZStreamParser *>(user)->write_callback(data, size, count);
}

struct ProgressProbe
{
    static int call(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

} // namespace

// Reaches the reader's private state from libcurl's C callbacks.
class WZStreamParserTransfer
{
public:
    // A non-zero answer makes libcurl abort the transfer; get_stream asks the same question in its
    // own loop. A pause is not looked at here: write_callback ends the transfer for that.
    static int progress(WZStreamParser *p)
    {
        if (p->m_stop.load()) {
            p->log("[INFO]", QStringLiteral("] :: progress_callback :: stop thread detected"));
            return 1;
        }
        if (p->m_stream_error.load()) {
            p->log("[INFO]", QStringLiteral("] :: progress_callback :: stream error detected"));
            return 1;
        }
        return 0;
    }
};

int ProgressProbe::call(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return WZStreamParserTransfer::progress(static_cast<WZStreamParser *>(user));
}

static std::atomic<int> g_live_parsers{0};

int WZStreamParser::live_count()
{
    return g_live_parsers.load();
}

static void register_types()
{
    // The initialiser of a local static runs once even when several threads build parsers, so the
    // type is registered a single time.
    static const bool done = [] {
        qRegisterMetaType<AVPixelFormat>("AVPixelFormat");
        return true;
    }();
    Q_UNUSED(done);
}

WZStreamParser::WZStreamParser(const StreamAddress &address, const QString &codec, bool loop,
                               new_display_thread *display)
    : m_display(display), m_address(address), m_codec(codec), m_loop(loop)
{
    g_live_parsers.fetch_add(1);
    register_types();
    // A name such as "h.264" becomes "h264" before run opens the decoder with it.
    m_codec.replace(QLatin1String(".264"), QLatin1String("264"));
    m_codec.replace(QLatin1String(".265"), QLatin1String("265"));
    m_framer.set_part_handler([this](const char *part, int size) { handle_part(part, size); });
    m_framer.set_notice([this](int part_size, bool complete) {
        if (m_first_frame_delivered.load())
            return;
        if (!complete)
            log("[INFO]", QStringLiteral("] :: read stream :: start to get data for first frame :: %1").arg(part_size));
        else
            log("[INFO]", QStringLiteral("] :: read stream :: get data for first frame finished :: %1 / %2")
                              .arg(part_size)
                              .arg(part_size));
    });
}

WZStreamParser::~WZStreamParser()
{
    g_live_parsers.fetch_sub(1);
    // The thread must have ended before this point: the destructor logs if it has not, but does
    // not wait for it.
    if (isRunning())
        log("[ERROR]", QStringLiteral("] :: destruction :: still running"));
    if (m_counters.get_events() > 0 || m_counters.get_drops() > 0)
        log("[WARN]", QStringLiteral("] :: back-pressure : %1 × 50ms waits sur %2 events, %3 frames droppées (timeout 2s)")
                          .arg(m_counters.get_waits())
                          .arg(m_counters.get_events())
                          .arg(m_counters.get_drops()));
    {
        QMutexLocker lock(&m_decoder_mutex);
        delete m_decoder;
        m_decoder = nullptr;
    }
    m_framer.release();
    log("[INFO]", QStringLiteral("] :: destruction done"));
}

void WZStreamParser::log(const char *level, const QString &step) const
{
    // The step closes the bracket opened here, so it has to begin with "]": name "cam" and step "]
    // :: start" give "Stream parser [cam] :: start".
    logLine(QLatin1String(level) + QStringLiteral(" Stream parser [") + QString::fromUtf8(m_name) + step);
}

void WZStreamParser::set_name(const QString &name)
{
    m_name = PageText::for_log(name).toUtf8();
}

void WZStreamParser::set_frame_queue(std::deque<Frame *> *queue, QMutex *mutex)
{
    // Both pointers change together under the lock, so the reader does not pair a queue with the
    // wrong mutex.
    QMutexLocker lock(&m_display_mutex);
    m_queue = queue;
    m_queue_mutex = mutex;
}

QString WZStreamParser::get_request()
{
    QMutexLocker lock(&m_request_mutex);
    return m_address.request();
}

void WZStreamParser::set_request(const QString &path)
{
    // get_stream works on a copy of the address taken at its start, so a new path takes effect
    // with the next connection and leaves the current transfer alone.
    QMutexLocker lock(&m_request_mutex);
    m_address = m_address.with_request(path);
}

StreamAddress WZStreamParser::get_address()
{
    QMutexLocker lock(&m_request_mutex);
    return m_address;
}

QString WZStreamParser::get_diagnostics()
{
    const int capacity = m_framer.receive_capacity();
    return QStringLiteral("byte_cap=%1 img_cap=%2 firstframe=%3 stop=%4 pause=%5 err_count=%6")
        .arg(capacity)
        .arg(capacity)
        .arg(m_first_frame_delivered.load())
        .arg(m_stop.load() ? 1 : 0)
        .arg(m_pause.load() ? 1 : 0)
        .arg(m_decode_errors.load());
}

void WZStreamParser::threadStop(bool delete_after_reply)
{
    m_stop.store(true);
    // Overwrites the earlier choice: a later call with false withdraws a requested deletion.
    m_delete_after_reply.store(delete_after_reply);
    // stream_parsing_finished takes its quit branch, and with it can_delete, only when stop is set
    // and pause is not; a pause left on would suppress the signal.
    m_pause.store(false);
}

void WZStreamParser::threadPause()
{
    m_pause.store(true);
}

void WZStreamParser::force_libcurl_stop()
{
    // The transfer loop may be waiting in its poll for up to a second; waking it ends the transfer
    // only if a stop or a stream error was flagged before.
    m_handles.wake([this] { log("[INFO]", QStringLiteral("] :: force libcurl stop :: wakeup")); });
}

void WZStreamParser::prepare_destroy()
{
    log("[INFO]", QStringLiteral("] :: Destroy :: running handles :: %1").arg(m_handles.running()));
    {
        // Detaching comes first, so the reader finds null from here on and no longer uses the
        // display or its queue.
        QMutexLocker lock(&m_display_mutex);
        m_display = nullptr;
        m_queue = nullptr;
        m_queue_mutex = nullptr;
    }
    // The replay wait in stream_parsing_finished watches this flag and not m_stop, so it has to be
    // cleared separately.
    m_replay_wait.store(false);
    if (!m_stop.load())
        threadStop(true);
    // With no transfer and no running thread nobody else would emit the signal, so it goes out at
    // once; otherwise the request stays in m_delete_after_reply for the reader to answer when it
    // finishes.
    if (m_handles.running() == 0 && !isRunning()) {
        log("[INFO]", QStringLiteral("] :: Destroy :: emit can delete"));
        m_can_delete_sent.store(true);
        emit can_delete();
    } else {
        log("[WARN]", QStringLiteral("] :: Destroy :: reply not finished yet"));
        m_delete_after_reply.store(true);
    }
}

int WZStreamParser::backoff_delay(int attempts, bool error_page)
{
    if (error_page)
        return 3000;
    if (attempts <= 0)
        return 0;
    // Attempts 1 to 4 give 500, 1000, 2000 and 4000 ms; the fifth would give 8000 and is capped at
    // 5000. Limiting the exponent also keeps the shift in range for large counts.
    return qMin(5000, 500 << (qMin(attempts, 5) - 1));
}

void WZStreamParser::run()
{
    log("[INFO]", QStringLiteral("] :: start "));
    m_stop.store(false);
    if (m_decoder) {
        log("[INFO]", QStringLiteral("] :: start :: decoder already created"));
    } else {
        QMutexLocker lock(&m_decoder_mutex);
        m_decoder = new VideoDecoder;
        m_decoder->name = m_name.toStdString();
        m_decoder->set_scale_flags(m_scale_flags);
        if (!m_codec.isEmpty())
            m_decoder_open = m_decoder->open(m_codec.toStdString());
    }
    // Flags left from an earlier run would abort the first transfer or suppress can_delete.
    // m_delete_after_reply is deliberately not among them: get_stream still refuses to connect
    // when it is set.
    m_can_delete_sent.store(false);
    m_stream_error.store(false);
    m_pause.store(false);

    const int first = get_stream();
    // Negative means refused before any transfer; a connection that was tried and broke returns 1
    // and is left to stream_parsing_finished. The sent flag keeps can_delete from going out twice
    // when prepare_destroy was first.
    if (first < 0) {
        log("[ERROR]", QStringLiteral("] :: start :: failed to get stream"));
        if (!m_can_delete_sent.load()) {
            log("[INFO]", QStringLiteral("] :: start :: emit can delete"));
            m_can_delete_sent.store(true);
            emit can_delete();
        }
        return;
    }
    bool replay = false;
    stream_parsing_finished(&replay);
    while (replay) {
        if (get_stream() < 0)
            return;
        m_pause.store(false);
        replay = false;
        stream_parsing_finished(&replay);
    }
}

void WZStreamParser::begin_connection()
{
    m_connected = false;
    m_last_tag.clear();
    m_tag_repeats = 0;
    m_stream_start = QDateTime::currentMSecsSinceEpoch();
    m_stream_error.store(false);
    m_answer.clear();
    m_framer.reset_connection();
}

int WZStreamParser::get_stream()
{
    const StreamAddress address = get_address();
    const QString request = address.request();
    log("[INFO]", QStringLiteral("] :: get stream :: ") + PageText::for_log(request));
    if (m_delete_after_reply.load()) {
        log("[WARN]", QStringLiteral("] :: get stream :: could not get new stream, will be deleted"));
        return -1;
    }
    begin_connection();

    const QByteArray url = address.encoded();
    log("[INFO]",
        QStringLiteral("] :: get stream :: create url full :: ") + PageText::for_log(QString::fromLatin1(url)));
    // The address comes from a page: it names an http(s) server and a path on
    // it, nothing else ("file", a path or "@host" in the host, a path that
    // would become the address's user part). It was checked when it was made.
    const QString refused = PageText::for_log(address.refused_part());
    switch (address.verdict()) {
    case StreamAddress::Verdict::Taken:
        break;
    case StreamAddress::Verdict::Empty:
        log("[ERROR]", QStringLiteral("] :: get stream :: url is empty"));
        return -1;
    case StreamAddress::Verdict::SchemeRefused:
        log("[ERROR]", QStringLiteral("] :: get stream :: scheme refused :: ") + refused);
        return -1;
    case StreamAddress::Verdict::HostRefused:
    case StreamAddress::Verdict::PortRefused:
        log("[ERROR]", QStringLiteral("] :: get stream :: host refused :: ") + refused);
        return -1;
    case StreamAddress::Verdict::RequestRefused:
        if (request.isEmpty())
            log("[ERROR]", QStringLiteral("] :: get stream :: url is empty"));
        else
            log("[ERROR]", QStringLiteral("] :: get stream :: request refused :: ") + refused);
        return -1;
    }

    const bool use_proxy = m_connection.use_proxy();
    const QByteArray proxy = m_connection.proxy_url(address.scheme());
    if (use_proxy && proxy.isEmpty()) {
        // Never past the proxy: a refused proxy address ends the attempt.
        log("[INFO]", QStringLiteral("] :: get stream :: create proxy url :: "));
        log("[ERROR]", QStringLiteral("] :: get stream :: proxy refused :: ")
                           + PageText::for_log(m_connection.proxy_authority()));
        return -1;
    }

    // Must be set before the transfer: read_parts discards data while the count is 0, and
    // prepare_destroy takes 0 as a sign that no transfer is in progress.
    m_handles.set_running(1);
    CURL *easy = curl_easy_init();
    curl_slist *headers = nullptr;
    if (easy) {
        // libcurl copies string options such as this one and the proxy, but not the header list,
        // which must last until the transfer is closed.
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        // Plain http too: without CURLOPT_NOSIGNAL libcurl swaps the process's
        // SIGPIPE action around each call, and readers on other threads race
        // on it (a TLS write to a closed peer could then end the program).
        CurlTls::apply(easy, address.scheme(), address.host(), address.port());
        if (address.scheme() == QLatin1String("https"))
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
        const QByteArray line = m_connection.token_header();
        if (!line.isEmpty()) {
            headers = curl_slist_append(headers, line.constData());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        }
        if (use_proxy) {
            log("[INFO]", QStringLiteral("] :: get stream :: create proxy url :: ") + QString::fromLatin1(proxy));
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
        }
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_function);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        // Progress calls are off by default; without this line libcurl would not run the stop
        // check.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ProgressProbe::call);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 60L);
        // A live stream has no natural end, so the total time is unlimited; a silent one is caught
        // by the next two options, which abort after 15 seconds below 1 byte per second.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 15L);
        const QString version = Http_singleton::app_version();
        if (version.contains(QLatin1String(".DEV")) || version.contains(QLatin1String(".patch")))
            CurlTls::set_verbose(easy, true, QStringLiteral("Stream parser [") + QString::fromUtf8(m_name) + "]");
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    }
    auto *multi = static_cast<CURLM *>(m_handles.open(easy));
    log("[INFO]", QStringLiteral("] :: get stream :: get data"));

    // If either handle is missing the loop is skipped, but the cleanup still runs and the result
    // is 1, so the failure takes the ordinary retry path.
    int running = (easy && multi) ? 1 : 0;
    while (running) {
        CURLMcode mc = curl_multi_perform(multi, &running);
        // Waits for socket activity for at most 1000 ms, so the flags are checked about once a
        // second even on a silent stream.
        if (mc == CURLM_OK && running)
            mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        m_handles.set_running(running);
        if (mc != CURLM_OK) {
            log("[INFO]", QStringLiteral("] :: get stream :: break after mc"));
            break;
        }
        int pending = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &pending)) {
            if (message->msg == CURLMSG_DONE)
                log("[INFO]", QStringLiteral("] :: get stream :: transfer completed :: %1").arg(int(message->data.result)));
        }
        // A wake-up after a stop or an error request ends the transfer at once.
        if (running && WZStreamParserTransfer::progress(this))
            break;
    }
    m_handles.set_running(0);
    if (m_connected)
        emit send_status_message(QStringLiteral("disconnecting"));
    log("[INFO]", QStringLiteral("] :: get stream :: curl handle cleanup :: %1").arg(running));
    // Closed before the list is freed, since the easy handle still refers to those headers.
    m_handles.close();
    curl_slist_free_all(headers);
    return 1;
}

size_t WZStreamParser::header_callback(const char *data, size_t size, size_t count)
{
    const size_t bytes = size * count;
    // A header block has a ceiling too; beyond it the lines are not kept.
    m_answer.append(data, bytes);
    // Anything less than the full count would make libcurl abort, so lines that were not kept are
    // reported as consumed too.
    return bytes;
}

size_t WZStreamParser::write_callback(const char *data, size_t size, size_t count)
{
    // The block is read before the flags are checked, so one raised during the reading counts at
    // once. Returning 0 for a non-empty block makes libcurl end the transfer with a write error.
    read_stream(data, qsizetype(size * count));
    if (m_pause.load()) {
        log("[INFO]", QStringLiteral("] :: WriteMemoryCallback :: pause thread detected"));
        return 0;
    }
    if (m_stream_error.load()) {
        log("[INFO]", QStringLiteral("] :: WriteMemoryCallback :: stream error detected"));
        return 0;
    }
    return size * count;
}

void WZStreamParser::error_page_block(const char *data, qsizetype length)
{
    // Shows the first line, or the whole block if it has no line feed: "Error : no signal"
    // followed by more lines becomes " no signal".
    const char *end = static_cast<const char *>(memchr(data, '\n', size_t(length)));
    QString message = QString::fromLatin1(data, end ? qsizetype(end - data) : length);
    message.remove(QStringLiteral("Error :"));
    QMutexLocker lock(&m_display_mutex);
    if (m_display)
        m_display->get_streamparser_displayError(QString(), message, true);
    else
        log("[ERROR]", QStringLiteral("] :: failed to send error"));
}

void WZStreamParser::read_stream(const char *data, qsizetype length)
{
    if (!data) {
        log("[ERROR]", QStringLiteral("] :: get stream :: buffer curl is null"));
        return;
    }
    if (m_answer.error_page() && length > 0)
        error_page_block(data, length);
    read_parts(data, length);
}

void WZStreamParser::read_parts(const char *data, qsizetype length)
{
    if (m_handles.running() <= 0)
        return;
    if (m_speed.due())
        send_speed();
    if (length > 0) {
        m_speed.received(length);
        qsizetype used = 0;
        while (used < length && keep_reading()) {
            // feed returns early when keep_reading turns false; the outer test then ends this loop
            // too, and the unread rest of the block is dropped.
            used += m_framer.feed(data + used, length - used, [this] { return keep_reading(); });
        }
    } else if (!m_stop.load()) {
        QThread::msleep(100);
    }
}

void WZStreamParser::stream_parsing_finished(bool *replay)
{
    log("[INFO]", QStringLiteral("] :: stream parsing finished"));
    *replay = false;
    const bool stop = m_stop.load();
    const bool pause = m_pause.load();
    if (m_loop && !stop) {
        bool buffering;
        {
            QMutexLocker lock(&m_display_mutex);
            // With a queue and its mutex set, the replay is announced by a marker placed behind
            // the frames already queued; otherwise the display is told directly.
            buffering = m_buffering_mode.load() && m_queue && m_queue_mutex;
            if (buffering) {
                Frame *marker = new Frame;
                marker->set_frame_id(new_display_thread::ReplayMarkerId);
                marker->set_time_text("REPLAY");
                marker->set_fps(-1);
                {
                    // The lock order is m_display_mutex, then the queue's mutex; taking them the
                    // other way round elsewhere could deadlock.
                    QMutexLocker queue_lock(m_queue_mutex);
                    m_queue->push_back(marker);
                }
                if (m_display)
                    m_display->frame_queued();
            } else if (m_display) {
                m_display->get_streamparser_displayError(QStringLiteral("REPLAY..."), QString(), true);
            } else {
                log("[ERROR]", QStringLiteral("] :: failed to send error"));
            }
        }
        if (buffering) {
            m_replay_wait.store(true);
            while (m_replay_wait.load())
                QThread::msleep(100);
        } else {
            // Ten naps of 100 ms make a wait of one second that a stop cuts short within one nap.
            for (int i = 0; i < 10 && !m_stop.load(); ++i)
                QThread::msleep(100);
        }
        *replay = !m_stop.load();
        // A replay returns before the "disconnected" message. A stop that arrived during the wait
        // falls through instead, which is why the test below reads m_stop again and not the copy
        // taken at entry.
        if (*replay)
            return;
    }
    const int handles = m_handles.running();
    if (m_stop.load() && !m_pause.load()) {
        log("[INFO]", QStringLiteral("] :: stream parsing finished :: quit :: running handles :: %1").arg(handles));
        if (m_delete_after_reply.load()) {
            log("[INFO]", QStringLiteral("] :: stream parsing finished :: emit can delete"));
            m_can_delete_sent.store(true);
            emit can_delete();
        }
    } else if (!stop && !pause) {
        log("[INFO]", QStringLiteral("] :: stream parsing finished :: Stream Error"));
        log("[INFO]", QStringLiteral("] :: stream parsing finished :: set restart parser :: running handles :: %1").arg(handles));
        int delay;
        const qint64 lasted = QDateTime::currentMSecsSinceEpoch() - m_stream_start;
        // Error pages aside, a connection that held for 5000 ms or more sets the count to 1 and
        // restarts at once. Shorter ones wait by the old count: starting from 0, repeated failures
        // wait 0, 500, 1000, 2000, 4000 and then 5000 ms.
        if (lasted > 4999 && m_connected) {
            m_attempts.store(1);
            delay = m_answer.was_error_page() ? 3000 : 0;
        } else {
            const int n = m_attempts.load();
            m_attempts.store(n + 1);
            delay = backoff_delay(n, m_answer.was_error_page());
        }
        delay = int(delay * m_delay_scale);
        bool has_display;
        {
            QMutexLocker lock(&m_display_mutex);
            has_display = m_display != nullptr;
        }
        if (delay <= 0 || !has_display) {
            emit set_restart();
        } else {
            log("[INFO]", QStringLiteral("] :: stream parsing finished :: restart differe de %1ms :: tentative %2")
                              .arg(delay)
                              .arg(m_attempts.load()));
            // The timer lives with the object (GUI thread) and dies with it;
            // precise: a coarse one may end the wait up to 5% early.
            QMetaObject::invokeMethod(
                this,
                [this, delay] { QTimer::singleShot(delay, Qt::PreciseTimer, this, [this] { emit set_restart(); }); },
                Qt::QueuedConnection);
        }
    } else if (pause && !stop) {
        log("[INFO]", QStringLiteral("] :: stream parsing finished :: pause active :: running handles :: %1").arg(handles));
        // A pause gives back the part buffer and resets the frame number, the decode error count
        // and its limit, so the resumed stream is not judged by earlier errors.
        m_framer.release();
        m_speed.forget_part();
        m_frame_id = 1;
        m_decode_errors.store(0);
        m_error_limit = 100;
    }
    emit send_status_message(QStringLiteral("disconnected"));
}

void WZStreamParser::send_speed()
{
    // Measured before the lock is taken, so the mutex covers just the use of the display.
    const double speed = m_speed.measure();
    QMutexLocker lock(&m_display_mutex);
    if (m_display)
        m_display->get_streamparser_speed(speed);
}
