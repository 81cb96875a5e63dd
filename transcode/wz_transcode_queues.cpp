// The transcode queue: one transcode at a time, its retries and its stop.
#include "wz_transcode_queues.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wz_transcode.h"
#include "wz_transcode_log.h"
#include "wz_transmitter.h"

#include <QFile>
#include <QPointer>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display :: ") + text);
}

// Patterns have the form "*.mov": mid(1) drops the star and the rest is compared without regard to
// case. The size test refuses a name that is nothing but the suffix: ".mov" has 4 characters and
// the pattern 5, so 4 > 4 fails.
bool has_suffix_in(const QFileInfo &file, const QStringList &patterns)
{
    const QString name = file.fileName();
    for (const QString &pattern : patterns)
        if (name.endsWith(pattern.mid(1), Qt::CaseInsensitive) && name.size() > pattern.size() - 1)
            return true;
    return false;
}
}

const QStringList &WZ_Transcode_queues::video_filters()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The entries serve both as QDir name filters in the folder listings and as
    // suffixes in has_suffix_in, so a new one must keep the "*.ext" form.
    static const QStringList filters{QStringLiteral("*.mov"), QStringLiteral("*.mp4"), QStringLiteral("*.m4a"),
                                     QStringLiteral("*.mkv"), QStringLiteral("*.3gp"), QStringLiteral("*.3g2"),
                                     QStringLiteral("*.mj2"), QStringLiteral("*.avi")};
    return filters;
}

const QStringList &WZ_Transcode_queues::wzvideo_filters()
{
    static const QStringList filters{QStringLiteral("*.wzvideo")};
    return filters;
}

const QStringList &WZ_Transcode_queues::image_filters()
{
    static const QStringList filters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.tiff"),
                                     QStringLiteral("*.png"), QStringLiteral("*.tif")};
    return filters;
}

WZ_Transcode_queues::CardKind WZ_Transcode_queues::classify(const QFileInfo &file, bool convert_images)
{
    // Tested first because a directory may carry a file's suffix: a folder named "trip.mov" is a
    // Directory, not a Video.
    if (file.isDir())
        return CardKind::Directory;
    if (has_suffix_in(file, video_filters()))
        return CardKind::Video;
    if (RecordingLayout::file_kind(file.fileName()) == RecordingLayout::FileKind::Video)
        return CardKind::Recording;
    // TIFF is converted whatever convert_images says; the flag only decides for JPEG and PNG
    // below.
    if (has_suffix_in(file, {QStringLiteral("*.tiff"), QStringLiteral("*.tif")}))
        return CardKind::ImageToConvert;
    if (has_suffix_in(file, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}))
        return convert_images ? CardKind::ImageToConvert : CardKind::ImageToSend;
    return CardKind::Other;
}

QString WZ_Transcode_queues::journal_error_text()
{
    return WZ_Transcode_log::save_failure_text() + QStringLiteral(" : transcodages et transmissions arrêtés");
}

WZ_Transcode_queues::WZ_Transcode_queues(QObject *parent) : QObject(parent) {}

// The threads have no parent and are not deleted here: they end by themselves.
WZ_Transcode_queues::~WZ_Transcode_queues() = default;

bool WZ_Transcode_queues::saved(bool ok)
{
    if (!ok)
        halt();
    return ok;
}

void WZ_Transcode_queues::halt()
{
    // Every failed write comes here through saved(), so the flag keeps the stops and the
    // journal_failed signal to a single time.
    if (p_halted)
        return;
    // Set before any job is stopped, so that a job reporting its end from now on cannot make
    // start_transcode_head start the next one.
    p_halted = true;
    logLine(QStringLiteral("[ERROR] WZTranscode display :: journal not saved, transcodes and transmissions stopped"));
    // The waiting list is walked rather than the hash, because the hash also holds failed jobs
    // kept for a retry. The queue and the hash themselves are left as they are.
    for (const QString &path : std::as_const(p_filename_waiting_list))
        if (WZ_Transcode *job = p_transcode_thread_hash.value(path))
            job->stop();
    for (const QString &key : std::as_const(p_wzvideo_filename_waiting_list))
        if (WZ_Transmitter *transmitter = p_transmitter_hash.value(key))
            transmitter->stop();
    emit journal_failed(journal_error_text(), WZ_Transcode_log::journal_path());
}

void WZ_Transcode_queues::close()
{
    logText("[INFO] WZTranscode display ::close");
    for (const QString &path : std::as_const(p_filename_waiting_list))
        if (WZ_Transcode *job = p_transcode_thread_hash.value(path))
            job->stop();
    for (const QString &key : std::as_const(p_wzvideo_filename_waiting_list))
        if (WZ_Transmitter *transmitter = p_transmitter_hash.value(key))
            transmitter->stop();
}

// Builds and connects a transcoder but neither registers nor starts it. The caller has to put it
// in p_transcode_thread_hash under the same key, otherwise the progress lambdas below take it for
// a replaced job and drop its reports.
WZ_Transcode *WZ_Transcode_queues::make_transcoder(const QString &key, const TranscodeJob &job)
{
    auto *transcoder = new WZ_Transcode;
    transcoder->set_filename(key);
    // A video transcoded again after a restart writes where its minutes lay.
    const TransmissionJournal journal = WZ_Transcode_log::journal();
    const QString folder = WZ_Transcode_log::working_dir(job.destination.server, job.destination.port,
                                                         job.destination.code,
                                                         journal.waiting_list(key) + journal.sent_files(key));
    // The transcoder is given the folder relative to transmission_dir: the prefix is cut by its
    // length, which relies on working_dir answering with a path below it.
    transcoder->append_output_path(folder.mid(WZ_Transcode_log::transmission_dir().size()));
    if (!job.datetime.isEmpty())
        transcoder->set_file_datetime(job.datetime);
    if (!job.quality.isEmpty())
        transcoder->set_quality(job.quality);
    connect(transcoder, &WZ_Transcode::finished, this, &WZ_Transcode_queues::transcode_finished);
    connect(transcoder, &WZ_Transcode::error, this, &WZ_Transcode_queues::transcode_error);
    connect(transcoder, &WZ_Transcode::minute_finished, this, &WZ_Transcode_queues::transcode_minute_finished);
    // Reports of a job that gave way to another under the same key say nothing.
    const QPointer<WZ_Transcode> self(transcoder);
    // The connections have this object as context, so a signal emitted in another thread is
    // delivered later, perhaps after a retry or a stop. The QPointer turns null once the
    // transcoder is deleted, and testing it first keeps a null pointer from matching the null that
    // value() gives for a key no longer in the hash.
    auto current = [this, key, self] { return self && p_transcode_thread_hash.value(key) == self; };
    connect(transcoder, &WZ_Transcode::set_progress, this, [this, key, current](int frames) {
        if (current())
            emit transcode_progress(key, frames);
    });
    connect(transcoder, &WZ_Transcode::progress_maximum, this, [this, key, current](int maximum) {
        if (current())
            emit transcode_progress_maximum(key, maximum);
    });
    connect(transcoder, &WZ_Transcode::progress_text, this, [this, key, current](const QString &text) {
        if (current())
            emit transcode_progress_text(key, text);
    });
    return transcoder;
}

// The entry is added first, then its state and quality are set on it. The && chain ends at the
// first write that fails, and saved() has halted the queues by then. An empty quality is not
// written and counts as success.
bool WZ_Transcode_queues::journal_transcode(const QString &key, const TranscodeJob &job)
{
    return saved(WZ_Transcode_log::json_add_video_file(key, QString(), job.destination.server, job.destination.port,
                                                       job.destination.code, job.datetime))
        && saved(WZ_Transcode_log::json_set_video_transcoding(key, 1))
        && (job.quality.isEmpty() || saved(WZ_Transcode_log::json_set_video_quality(key, job.quality)));
}

void WZ_Transcode_queues::transcode_file(const QString &path, const Destination &destination,
                                         const QString &datetime, const QString &quality)
{
    log_display(WZ_Transcode_log::mask(QStringLiteral("transcode file ") + path, destination.code));
    QString key = path;
    if (key.contains(QLatin1String("//"))) {
        // One replace pass is not enough for longer runs: "/v///a.mov" becomes "/v//a.mov" and
        // only the second pass gives "/v/a.mov".
        while (key.contains(QLatin1String("//")))
            key.replace(QLatin1String("//"), QLatin1String("/"));
        log_display(QStringLiteral("transcode new filename ") + key);
    }
    // A failed job stays in the hash, so its video is refused here too; it comes back through
    // retry_transcode, or can be queued anew after stop_transcode.
    if (p_transcode_thread_hash.contains(key))
        return;

    const TranscodeJob job{destination, datetime, quality};
    WZ_Transcode *transcoder = make_transcoder(key, job);
    // Announced before the job is queued or started, so that a listener knows the key before any
    // progress arrives for it.
    emit transcode_added(key, QStringLiteral(" Encodage en attente ...  [") + key + QStringLiteral("]"));
    log_display(QStringLiteral("add to layout_progress_transcode"));

    // The thread, its request and its place in the queue go in together under one key, and before
    // the journal write: if that write fails, halt() finds the job in the list and the start below
    // does nothing.
    p_transcode_thread_hash.insert(key, transcoder);
    p_transcode_jobs.insert(key, job);
    p_filename_waiting_list.append(key);
    journal_transcode(key, job);

    // Started here only when it is alone. Otherwise the head is at work and
    // transcode_queue_advance gets to this one in its turn.
    if (p_filename_waiting_list.size() == 1)
        start_transcode_head();
    transcode_count_changed();
}

// The head stays in the list while it runs, so the first entry is the running job and the count
// includes it. Calling this again meanwhile does no harm, since QThread::start does nothing on a
// running thread.
void WZ_Transcode_queues::start_transcode_head()
{
    if (p_halted || p_filename_waiting_list.isEmpty())
        return;
    if (WZ_Transcode *head = p_transcode_thread_hash.value(p_filename_waiting_list.first()))
        head->start(QThread::InheritPriority);
}

void WZ_Transcode_queues::transcode_count_changed()
{
    emit transcode_count(int(p_filename_waiting_list.size()));
}

// The caller must have taken the ended job out of the waiting list beforehand, or the same head
// would be started again.
void WZ_Transcode_queues::transcode_queue_advance()
{
    if (p_filename_waiting_list.isEmpty()) {
        transcode_count_changed();
        return;
    }
    log_display(QStringLiteral("next file ") + p_filename_waiting_list.first());
    start_transcode_head();
    transcode_count_changed();
}

void WZ_Transcode_queues::transcode_finished(const QString &filename)
{
    log_display(QStringLiteral("transcode_finished ") + filename);
    // Remembered before the list is changed, as the last step needs it. A report that arrives
    // after stop_transcode has emptied the queue finds nothing here and emits no transcode_done.
    const bool queued = p_filename_waiting_list.contains(filename);
    if (queued) {
        if (WZ_Transcode *job = p_transcode_thread_hash.take(filename)) {
            job->quit();
            // Deleted later, not at once: the job is the sender of the signal being handled.
            job->deleteLater();
        }
        p_transcode_jobs.remove(filename);
        p_filename_waiting_list.removeAll(filename);
        p_filename_error_list.removeAll(filename);
    }
    // The next job starts before the journal is written; if one of the writes below fails, halt()
    // stops that job again.
    transcode_queue_advance();
    // The last minute may have gone already: the entry then has nothing left.
    if (saved(WZ_Transcode_log::json_set_video_transcoding(filename, 0))
        && WZ_Transcode_log::json_get_waiting_list(filename).isEmpty())
        saved(WZ_Transcode_log::json_remove_video_file(filename, QString()));
    if (queued)
        emit transcode_done(filename);
}

void WZ_Transcode_queues::transcode_error(const QString &filename)
{
    log_display(QStringLiteral("transcode error ") + filename);
    // Unlike a finished job, a failed one leaves only the waiting list. Its thread object and its
    // request stay in the two hashes, which is where retry_transcode looks for them.
    if (p_filename_waiting_list.contains(filename)) {
        log_display(QStringLiteral("transcode error :: position ")
                    + QString::number(p_filename_waiting_list.indexOf(filename)));
        if (!p_filename_error_list.contains(filename))
            p_filename_error_list.append(filename);
        p_filename_waiting_list.removeAll(filename);
        emit transcode_failed(filename);
        // Not transcoded again at each start: the minutes it made still go.
        if (saved(WZ_Transcode_log::json_set_video_transcoding(filename, 0))
            && WZ_Transcode_log::json_get_waiting_list(filename).isEmpty())
            saved(WZ_Transcode_log::json_remove_video_file(filename, QString()));
    }
    transcode_queue_advance();
}

void WZ_Transcode_queues::retry_transcode(const QString &key)
{
    log_display(QStringLiteral("retry transcode ") + key);
    p_filename_waiting_list.append(key);
    if (!p_transcode_thread_hash.contains(key))
        return;
    // The original request, so the new transcoder gets the same destination, date and quality.
    const TranscodeJob job = p_transcode_jobs.value(key);
    // A fresh transcoder: the failed one has ended its thread.
    if (WZ_Transcode *old = p_transcode_thread_hash.value(key))
        old->deleteLater();
    // Replaces the old pointer; from here on the progress reports of the failed transcoder no
    // longer match the key and are dropped.
    p_transcode_thread_hash.insert(key, make_transcoder(key, job));
    // transcode_error cleared the transcoding state and may have removed the entry, so both are
    // written again.
    journal_transcode(key, job);
    emit transcode_retried(key, QStringLiteral("Transcodage en attente ...  [")
                                    + key.mid(key.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("]"));
    // No test for being alone is needed: if another job is running it is the head, and starting it
    // again changes nothing.
    start_transcode_head();
    transcode_count_changed();
}

// wzvideo_filename comes without a suffix and stands for a pair of files, ".wzvideo" and
// ".wzseek".
void WZ_Transcode_queues::transcode_minute_finished(const QString &originvideo_filename,
                                                    const QString &wzvideo_filename)
{
    const QString code = p_transcode_jobs.value(originvideo_filename).destination.code;
    log_display(WZ_Transcode_log::mask(QStringLiteral("transcode_minute_finished ") + wzvideo_filename, code));
    // Done again after a restart: a minute the destination holds whole is not sent twice.
    const QString data = wzvideo_filename + QStringLiteral(".wzvideo");
    if (WZ_Transcode_log::json_get_sent_files(originvideo_filename).contains(data)) {
        log_display(QStringLiteral("transcode_minute_finished :: already sent"));
        // The pair just made is a duplicate of what was sent. Each file is deleted only if it
        // counts as generated by the program.
        for (const QString &file : {data, wzvideo_filename + QStringLiteral(".wzseek")})
            if (WZ_Transcode_log::is_generated_file(file))
                QFile::remove(file);
        return;
    }
    transmit_data(originvideo_filename, wzvideo_filename, QString());
}

void WZ_Transcode_queues::stop_transcode()
{
    log_display(QStringLiteral("stop transcode"));
    // A copy, because the loop removes entries from the list itself; the waiting list is copied
    // below for the same reason.
    const QStringList failed = p_filename_error_list;
    for (const QString &path : failed) {
        p_filename_error_list.removeAll(path);
        // A retried job is in both lists until it finishes. It is left to the second loop, which
        // stops its thread before deleting it.
        if (!p_filename_waiting_list.contains(path)) {
            if (WZ_Transcode *job = p_transcode_thread_hash.take(path))
                job->deleteLater();
            p_transcode_jobs.remove(path);
        }
        if (saved(WZ_Transcode_log::json_set_video_transcoding(path, 0)))
            saved(WZ_Transcode_log::json_remove_video_file(path, QString()));
    }
    const QStringList waiting = p_filename_waiting_list;
    for (const QString &path : waiting) {
        log_display(QStringLiteral("stop transcode :: set stop ") + path);
        // Taken out of the hash before it is stopped, so that its late progress reports are no
        // longer passed on.
        if (WZ_Transcode *job = p_transcode_thread_hash.take(path)) {
            job->stop();
            job->quit();
            job->deleteLater();
        }
        if (saved(WZ_Transcode_log::json_set_video_transcoding(path, 0)))
            saved(WZ_Transcode_log::json_remove_video_file(path, QString()));
        p_filename_waiting_list.removeAll(path);
        p_transcode_jobs.remove(path);
        // The source video is the user's: only files the program made go.
        if (RecordingLayout::file_kind(path) == RecordingLayout::FileKind::Video) {
            for (const QString &file : {path, RecordingLayout::seek_path(path)})
                if (WZ_Transcode_log::is_generated_file(file))
                    QFile::remove(file);
        }
    }
    // One signal clears all rows; no transcode_done is emitted for the jobs dropped above.
    emit transcodes_stopped();
    transcode_count_changed();
}
