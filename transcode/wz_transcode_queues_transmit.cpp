// The transmission queue: one upload at a time.
#include "wz_transcode_queues.h"
#include "transmissionjournal.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wz_transcode_log.h"
#include "wz_transmitter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {
void log_display(const QString &text)
{
    logLine(QStringLiteral("[INFO] WZTranscode display ") + text);
}

// The file of a recording pair as it lies on disk: a recording copied from
// elsewhere may carry its suffix in capitals (cam.WZVIDEO beside cam.WZSEEK).
QString pair_file(const QString &base, RecordingLayout::FileKind kind)
{
    return RecordingLayout::as_on_disk(base + RecordingLayout::suffix(kind));
}

QString after_last_slash(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString waiting_text(const QString &name)
{
    return QStringLiteral("Transfert en attente ...  [") + name + QStringLiteral("]");
}
}

void WZ_Transcode_queues::transmit_data(QString video_origin_filename, QString filename_fullpath,
                                        QString file_datetime)
{
    log_display(QStringLiteral(":: transmit_data :: origin   :: ") + video_origin_filename);
    Destination destination;
    const QHash<QString, QString> stored = WZ_Transcode_log::json_get_transmission_parameters(video_origin_filename);
    if (!stored.isEmpty()) {
        log_display(QStringLiteral(":: transmit_data :: connections infos not empty"));
        destination = {stored.value(QStringLiteral("server")), stored.value(QStringLiteral("port")),
                       stored.value(QStringLiteral("transmission_key"))};
        log_display(QStringLiteral(":: transmit_data :: connections infos server          ") + destination.server);
        log_display(QStringLiteral(":: transmit_data :: connections infos port            ") + destination.port);
        log_display(QStringLiteral(":: transmit_data :: connections infos transmit_code   ***"));
    }
    log_display(WZ_Transcode_log::mask(QStringLiteral(":: transmit_data :: path     :: ") + filename_fullpath,
                                       destination.code));
    if (!destination.complete()) {
        // A folder name is read only inside the transmission folder, where the
        // program named it: server and port, the code being only its digest.
        const QFileInfo holder(QFileInfo(filename_fullpath).absolutePath());
        const QString root = QFileInfo(WZ_Transcode_log::transmission_dir()).canonicalFilePath();
        const QStringList parts = holder.fileName().split(QLatin1Char('_'));
        const Destination form = p_form_destination ? p_form_destination() : Destination();
        if (!root.isEmpty() && holder.canonicalPath() == root && parts.size() == 3) {
            destination.server = parts.at(0);
            destination.port = parts.at(1);
        } else if (!form.server.isEmpty()) {
            destination.server = form.server;
            destination.port = form.port;
        }
        if (destination.code.isEmpty())
            destination.code = form.code;
    }
    route_upload(video_origin_filename, filename_fullpath, destination, file_datetime);
}

void WZ_Transcode_queues::route_upload(const QString &origin, const QString &path, const Destination &destination,
                                       const QString &datetime)
{
    log_display(QStringLiteral(":: transmit_data :: server   :: ") + destination.server);
    log_display(QStringLiteral(":: transmit_data :: port     :: ") + destination.port);
    if (origin.contains(QLatin1String("thumb"), Qt::CaseInsensitive))
        return;
    if (TransmissionJournal::is_image_origin(origin))
        transmit_jpeg_data(origin, path, destination.server, destination.port, destination.code, datetime);
    else
        transmit_data(origin, path, destination.server, destination.port, destination.code, datetime);
}

void WZ_Transcode_queues::transmit_recording(const QString &base, const Destination &destination,
                                             const QString &datetime)
{
    route_upload(base, base, destination, datetime);
    saved(WZ_Transcode_log::json_set_video_transcoding(base, 0));
}

WZ_Transmitter *WZ_Transcode_queues::make_transmitter(const QString &key)
{
    auto *transmitter = new WZ_Transmitter;
    connect(transmitter, &WZ_Transmitter::finished, this, &WZ_Transcode_queues::transmit_finished);
    connect(transmitter, &WZ_Transmitter::error, this, &WZ_Transcode_queues::transmit_error);
    connect(transmitter, &WZ_Transmitter::journal_failed, this, [this] { halt(); });
    // Reports of an upload that gave way to another under the same key say nothing.
    const QPointer<WZ_Transmitter> self(transmitter);
    auto current = [this, key, self] { return self && p_transmitter_hash.value(key) == self; };
    connect(transmitter, &WZ_Transmitter::set_progress, this, [this, key, current](int value) {
        if (current())
            emit upload_progress(key, value);
    });
    connect(transmitter, &WZ_Transmitter::progress_maximum, this, [this, key, current](int maximum) {
        if (current())
            emit upload_progress_maximum(key, maximum);
    });
    connect(transmitter, &WZ_Transmitter::progress_text, this, [this, key, current](const QString &text) {
        if (current())
            emit upload_progress_text(key, text);
    });
    connect(transmitter, &WZ_Transmitter::destination_refused, this, [this, key, current] {
        if (current())
            emit upload_refused(key);
    });
    return transmitter;
}

void WZ_Transcode_queues::transmit_data(QString video_origin_filename, QString filename_fullpath, QString server,
                                        QString port, QString transmit_code, QString)
{
    log_display(QStringLiteral(":: transmit data :: server        :: ") + server);
    log_display(QStringLiteral(":: transmit data :: port          :: ") + port);
    log_display(QStringLiteral(":: transmit data :: transmit_code :: ***"));
    const QString video = pair_file(filename_fullpath, RecordingLayout::FileKind::Video);
    const QString seek = pair_file(filename_fullpath, RecordingLayout::FileKind::VideoSeek);
    if (p_transmitter_hash.contains(video) && p_wzvideo_filename_waiting_list.contains(video))
        return; // already on its way

    WZ_Transmitter *transmitter = make_transmitter(video);
    transmitter->set_destination(server, port, transmit_code);
    transmitter->set_files(video, seek, QString());
    transmitter->set_origin(video_origin_filename);
    saved(WZ_Transcode_log::json_add_video_file(video_origin_filename, video, server, port, transmit_code, QString()));
    enqueue_upload(transmitter->video_path(), transmitter, waiting_text(after_last_slash(video)),
                   QStringLiteral(":: transmit data :: waiting list size : "));
}

void WZ_Transcode_queues::transmit_jpeg_data(QString jpeg_origin_filename, QString filename_fullpath,
                                             QString server, QString port, QString transmit_code,
                                             QString file_datetime)
{
    log_display(QStringLiteral("::transmit_jpeg_data :: server        :: ") + server);
    log_display(QStringLiteral("::transmit_jpeg_data :: port          :: ") + port);
    log_display(QStringLiteral("::transmit_jpeg_data :: transmit_code :: ***"));
    const QString key = jpeg_origin_filename;
    if (p_transmitter_hash.contains(key) && p_wzvideo_filename_waiting_list.contains(key))
        return;
    const QString name = after_last_slash(filename_fullpath);

    WZ_Transmitter *transmitter = make_transmitter(key);
    transmitter->set_destination(server, port, transmit_code);
    transmitter->set_files(QString(), QString(), jpeg_origin_filename);
    transmitter->set_origin(jpeg_origin_filename);

    QString stem = name;
    for (const char *kind : {".jpeg", ".jpg", ".tiff", ".tif", ".png"})
        stem.remove(QLatin1String(kind));
    const qsizetype underscore = stem.indexOf(QLatin1Char('_'));
    if (underscore >= 0)
        stem = stem.mid(underscore + 1);
    QString when;
    const QDateTime from_name = QDateTime::fromString(stem, QStringLiteral("yyyyMMdd_HHmmss"));
    if (from_name.isValid())
        when = from_name.toString(QStringLiteral("yyyyMMddHHmmss"));
    else if (!file_datetime.isEmpty())
        when = file_datetime;
    else if (const QFileInfo info(jpeg_origin_filename); info.exists())
        when = info.lastModified().toString(QStringLiteral("yyyyMMddHHmmss"));
    transmitter->set_datetime(when);

    if (saved(WZ_Transcode_log::json_add_video_file(jpeg_origin_filename, name, server, port, transmit_code, when)))
        saved(WZ_Transcode_log::json_set_video_transcoding(jpeg_origin_filename, 0));
    enqueue_upload(key, transmitter, waiting_text(name), QStringLiteral(":: transmit jpeg :: wainting list size : "));
}

void WZ_Transcode_queues::enqueue_upload(const QString &key, WZ_Transmitter *transmitter, const QString &text,
                                         const QString &size_log)
{
    // An earlier upload of the same file (failed, or done) gives way to this one.
    if (WZ_Transmitter *old = p_transmitter_hash.value(key))
        old->deleteLater();
    p_transmitter_hash.insert(key, transmitter);
    p_wzvideo_filename_error_list.removeAll(key);
    p_wzvideo_filename_waiting_list.append(key);
    emit upload_added(key, text);
    log_display(size_log + QString::number(p_wzvideo_filename_waiting_list.size()));
    if (p_wzvideo_filename_waiting_list.size() == 1)
        start_transmit_head();
    upload_count_changed();
}

void WZ_Transcode_queues::start_transmit_head()
{
    if (p_halted || p_wzvideo_filename_waiting_list.isEmpty())
        return;
    if (WZ_Transmitter *head = p_transmitter_hash.value(p_wzvideo_filename_waiting_list.first()))
        head->start(QThread::InheritPriority);
}

void WZ_Transcode_queues::upload_count_changed()
{
    emit upload_count(int(p_wzvideo_filename_waiting_list.size()));
}

void WZ_Transcode_queues::transmit_finished(const QString &video_origin_filename, const QString &wzvideo_file)
{
    log_display(QStringLiteral(":: transmit_finished :: ") + wzvideo_file);
    if (p_wzvideo_filename_waiting_list.contains(wzvideo_file)) {
        log_display(QStringLiteral(":: position ")
                    + QString::number(p_wzvideo_filename_waiting_list.indexOf(wzvideo_file)));
        p_wzvideo_filename_waiting_list.removeAll(wzvideo_file);
        emit upload_done(wzvideo_file);
    }
    if (!p_wzvideo_filename_waiting_list.isEmpty()) {
        log_display(QStringLiteral("::next file ") + p_wzvideo_filename_waiting_list.first());
        start_transmit_head();
    }
    upload_count_changed();
    // A minute of a video still transcoding: a transcode done again skips it.
    if (!WZ_Transcode_log::json_is_video_transcoding(video_origin_filename)
        || saved(WZ_Transcode_log::json_mark_file_sent(video_origin_filename, wzvideo_file)))
        saved(WZ_Transcode_log::json_remove_video_file(video_origin_filename, wzvideo_file));
    log_display(QStringLiteral(":: ") + video_origin_filename + QStringLiteral(" is transcoding ")
                + QString::number(int(WZ_Transcode_log::json_is_video_transcoding(video_origin_filename))));
    log_display(QStringLiteral(":: ") + video_origin_filename + QStringLiteral(" list is empty  ")
                + QString::number(int(WZ_Transcode_log::json_get_waiting_list(video_origin_filename).isEmpty())));
}

void WZ_Transcode_queues::transmit_error(const QString &, const QString &wzvideo_file)
{
    log_display(QStringLiteral("::transmit_error ") + wzvideo_file);
    if (p_wzvideo_filename_waiting_list.contains(wzvideo_file)) {
        log_display(QStringLiteral("::position ")
                    + QString::number(p_wzvideo_filename_waiting_list.indexOf(wzvideo_file)));
        if (!p_wzvideo_filename_error_list.contains(wzvideo_file))
            p_wzvideo_filename_error_list.append(wzvideo_file);
        p_wzvideo_filename_waiting_list.removeAll(wzvideo_file);
        emit upload_failed(wzvideo_file);
        log_display(QStringLiteral(":: transmit_error -- p_wzvideo_filename_waiting_list size : ")
                    + QString::number(p_wzvideo_filename_waiting_list.size()));
    }
    if (!p_wzvideo_filename_waiting_list.isEmpty()) {
        log_display(QStringLiteral("::next file ") + p_wzvideo_filename_waiting_list.first());
        start_transmit_head();
    }
    upload_count_changed();
    log_display(QStringLiteral(":: transmit_error -- p_wzvideo_filename_waiting_list size : ")
                + QString::number(p_wzvideo_filename_waiting_list.size()));
}

void WZ_Transcode_queues::retry_transmit(const QString &key)
{
    log_display(QStringLiteral("::retry_transmit ") + key);
    if (!p_wzvideo_filename_waiting_list.contains(key))
        p_wzvideo_filename_waiting_list.append(key);
    log_display(QStringLiteral("::retry_transmit    ") + QString::number(p_transmitter_hash.size()));
    if (!p_transmitter_hash.value(key))
        return;
    emit upload_retried(key, waiting_text(after_last_slash(key)));
    int running = 0;
    for (const QString &queued : std::as_const(p_wzvideo_filename_waiting_list))
        if (WZ_Transmitter *t = p_transmitter_hash.value(queued); t && t->is_running())
            ++running;
    log_display(QStringLiteral("::run_new              ") + QString::number(running));
    // Only the head runs: a retry waits at the tail behind a running upload.
    if (running == 0)
        start_transmit_head();
    upload_count_changed();
}

bool WZ_Transcode_queues::pause_transmit()
{
    log_display(QStringLiteral("::pause_transmit"));
    if (p_transmit_paused) {
        if (!p_wzvideo_filename_waiting_list.isEmpty()) {
            log_display(QStringLiteral("::pause_transmit start ") + p_wzvideo_filename_waiting_list.first());
            start_transmit_head();
        }
        p_transmit_paused = false;
        return false;
    }
    bool paused = false;
    for (const QString &key : std::as_const(p_wzvideo_filename_waiting_list)) {
        if (WZ_Transmitter *t = p_transmitter_hash.value(key); t && t->is_running()) {
            t->pause();
            paused = true;
        }
    }
    p_transmit_paused = true;
    return paused;
}

void WZ_Transcode_queues::stop_transmit()
{
    log_display(QStringLiteral("::stop_transmit"));
    const QStringList waiting = p_wzvideo_filename_waiting_list;
    for (const QString &key : waiting) {
        log_display(QStringLiteral("::STOP ") + key);
        if (WZ_Transmitter *transmitter = p_transmitter_hash.take(key)) {
            transmitter->stop();
            transmitter->deleteLater();
        }
        saved(WZ_Transcode_log::json_remove_file_from_all(key));
        p_wzvideo_filename_waiting_list.removeAll(key);
        if (key.contains(QLatin1String("WZTRANSMISSION_FILES")) && RecordingLayout::file_kind(key) == RecordingLayout::FileKind::Video) {
            for (const QString &file : {key, RecordingLayout::seek_path(key)})
                if (WZ_Transcode_log::is_generated_file(file))
                    QFile::remove(file);
        }
    }
    const QStringList failed = p_wzvideo_filename_error_list;
    for (const QString &key : failed) {
        saved(WZ_Transcode_log::json_remove_file_from_all(key));
        p_wzvideo_filename_error_list.removeAll(key);
    }
    for (auto it = p_transmitter_hash.begin(); it != p_transmitter_hash.end(); ++it) {
        it.value()->stop();
        it.value()->deleteLater();
    }
    p_transmitter_hash.clear();
    emit uploads_stopped();
    upload_count_changed();
}
