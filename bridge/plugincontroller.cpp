/*
 * Keeps the overlays of a page in one map and their full-screen high-definition copies in a
 * second, under the same ids, with a one-shot timer for a copy that has yet to show a picture.
 * Entering full screen starts a copy behind the overlay and arms the timer. The copy's first
 * picture cancels the timer and swaps the two; a timeout, or either side leaving full screen, ends
 * in destroy_best_stream_plugin. The audio stream is a thread, so its deletion and its restart
 * hang on its finished() signal.
 */
#include "plugincontroller.h"

#include "audiorecorder.h"
#include "audiostream.h"
#include "canvas.h"
#include "joystickplugin.h"
#include "logger.h"
#include "soundplayer.h"
#include "videoplugin.h"

#include <QTimer>

PluginController::PluginController() : QObject(nullptr) {}

// Stops and hides every full-screen copy (logging line + its id) and hands
// them over, the registry of copies emptied.
QList<VideoPlugin *> PluginController::take_stopped_shadows(const QString &line)
{
    // The copies are returned, not deleted, so that the last one has stopped before the caller
    // deletes the first. The caller owns the list. A null entry is logged but not handed over.
    QList<VideoPlugin *> taken;
    for (auto it = shadows.cbegin(); it != shadows.cend(); ++it) {
        logLine(line + QString::number(it.key()));
        if (it.value()) {
            it.value()->stop_display();
            it.value()->hide_display();
            taken.append(it.value());
        }
    }
    shadows.clear();
    return taken;
}

PluginController::~PluginController()
{
    // Timers go first: a timeout must not fire for a copy that is being torn down.
    for (QTimer *t : std::as_const(best_stream_timers)) {
        t->stop();
        delete t;
    }
    best_stream_timers.clear();
    qDeleteAll(take_stopped_shadows(QStringLiteral("[INFO] Plugin Controller :: dtor :: best stream :: signal stop :: id ")));
    // The map is emptied before the deletes, so a slot reached while an overlay is being destroyed
    // looks up its id and finds nothing instead of a dying object.
    const QList<VideoPlugin *> all = plugins.values();
    plugins.clear();
    qDeleteAll(all);
    if (AudioStream *stream = audio_stream) {
        audio_stream = nullptr;
        // Cuts the links to clean_audio_stream and restart_audio_stream, which would otherwise act
        // on a controller that is going away.
        disconnect(stream, nullptr, this, nullptr);
        // Deleting a QThread that still runs ends the program, and waiting here would block. A
        // running stream is therefore left to delete itself when it finishes; the connection is
        // made before the stop is requested so that the end finds it in place.
        if (stream->isRunning()) {
            connect(stream, &QThread::finished, stream, &QObject::deleteLater);
            stream->request_stop();
        } else {
            delete stream;
        }
    }
    // These are QPointers: if the object has already been deleted elsewhere they read null, and
    // the delete does nothing. The joystick object is left alone, since it belongs to the web
    // view.
    delete sound_player.data();
    if (audio_recorder) {
        audio_recorder->remove_recordings();
        delete audio_recorder.data();
    }
}

void PluginController::add_video_plugin(int id, VideoPlugin *plugin)
{
    plugins.insert(id, plugin);
    // Stays true from the first overlay on, even when the map is empty again;
    // destroy_all_video_plugins returns early until then.
    ever_held = true;
    // The lambdas capture the id, not the pointer, so the slots look the overlay up when the
    // signal arrives and cope with one that has been removed.
    connect(plugin, &VideoPlugin::entered_fullscreen, this,
            [this, id]() { on_plugin_entered_fullscreen(id); });
    connect(plugin, &VideoPlugin::exited_fullscreen, this,
            [this, id]() { on_plugin_exited_fullscreen(id); });
}

VideoPlugin *PluginController::get_video_plugin(int id) const
{
    return plugins.value(id, nullptr);
}

VideoPlugin *PluginController::first_video_plugin() const
{
    // QMap keeps its keys sorted, so this is the overlay with the lowest id, not the one added
    // first.
    return plugins.isEmpty() ? nullptr : plugins.first();
}

void PluginController::on_plugin_entered_fullscreen(int id)
{
    const QString n = QString::number(id);
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_plugin_entered_fullscreen :: id ") + n);
    VideoPlugin *plugin = plugins.value(id, nullptr);
    if (!plugin) {
        logLine(QStringLiteral("[WARN] Plugin Controller :: on_plugin_entered_fullscreen :: SD plugin not found :: id ") + n);
        return;
    }
    // Without a better stream the overlay simply stays in full screen with its own picture; no
    // copy and no timer are made.
    if (!plugin->has_best_stream()) {
        logLine(QStringLiteral("[INFO] Plugin Controller :: on_plugin_entered_fullscreen :: no best stream for id ")
                + n + QStringLiteral(" :: swap disabled"));
        return;
    }
    // One copy per id: a repeated signal neither starts a second stream nor extends the running
    // deadline.
    if (shadows.contains(id)) {
        logLine(QStringLiteral("[WARN] Plugin Controller :: on_plugin_entered_fullscreen :: shadow already exists for id ")
                + n + QStringLiteral(" :: skipping"));
        return;
    }
    VideoPlugin *shadow = plugin->create_best_stream_shadow();
    if (!shadow)
        return;
    // The copy takes the parent and place of the overlay's canvas. If the overlay has no canvas
    // yet, it starts with no parent and an empty rectangle.
    Canvas *sd = plugin->get_canvas();
    if (sd)
        shadow->create_and_set_display(sd->parentWidget(), sd->geometry(), false);
    else
        shadow->create_and_set_display(nullptr, QRect(), false);
    // Connected before the stream is started below, so that a first picture cannot come before
    // there is a slot for it.
    connect(shadow, &VideoPlugin::stream_ready, this, [this, id]() { on_best_stream_ready(id); });
    shadow->apply_stream_parameters(true);
    if (Canvas *hd = shadow->get_canvas()) {
        hd->force_start_stream();
        hd->input_control()->set_fullscreen(true);
        reconfigure(*hd, [](ViewConfig &c) { c.fullscreen_enable = true; });
        hd->set_shadow(true);
        // It decodes full screen behind the overlay, which keeps showing its own picture.
        const OverlayGeometry front = plugin->geometry();
        if (front.has_window()) {
            const QRect full = front.screen_rect();
            shadow->geometry().place(full);
            hd->set_fullscreen_geometry(full);
        }
        shadow->geometry().show_behind(front);
    }
    shadows.insert(id, shadow);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Precise: a shadow ready just before the deadline still wins.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id]() { on_best_stream_timeout(id); });
    timer->start(best_stream_timeout_ms);
    // The map entry is what lets cancel_best_stream_timeout find the timer again;
    // has_best_stream_timer reads it as "still waiting for a picture".
    best_stream_timers.insert(id, timer);
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_plugin_entered_fullscreen :: shadow started for id ")
            + n + QStringLiteral(" :: timeout armed ") + QString::number(best_stream_timeout_ms)
            + QStringLiteral(" ms"));
}

void PluginController::on_best_stream_timeout(int id)
{
    logLine(QStringLiteral("[WARN] Plugin Controller :: best stream timeout :: HD shadow did not emit stream_ready within ")
            + QString::number(best_stream_timeout_ms) + QStringLiteral(" ms :: id ") + QString::number(id)
            + QStringLiteral(" :: cleaning up shadow"));
    // The overlay needs no repair here: it is hidden only in on_best_stream_ready, so until then
    // it still shows its own picture and removing the copy is enough.
    destroy_best_stream_plugin(id);
}

void PluginController::on_best_stream_ready(int id)
{
    const QString n = QString::number(id);
    // The picture has come in time. The timer must go before the swap, or it would later delete
    // the copy the user is watching.
    cancel_best_stream_timeout(id);
    VideoPlugin *plugin = plugins.value(id, nullptr);
    VideoPlugin *shadow = shadows.value(id, nullptr);
    if (!plugin || !shadow) {
        logLine(QStringLiteral("[WARN] Plugin Controller :: on_best_stream_ready :: swap aborted :: sd=")
                + (plugin ? QStringLiteral("ok") : QStringLiteral("null")) + QStringLiteral(" hd=")
                + (shadow ? QStringLiteral("ok") : QStringLiteral("null")) + QStringLiteral(" :: id ") + n);
        return;
    }
    Canvas *sd = plugin->get_canvas();
    Canvas *hd = shadow->get_canvas();
    if (!sd || !hd) {
        logLine(QStringLiteral("[WARN] Plugin Controller :: on_best_stream_ready :: swap aborted :: Canvas null :: id ") + n);
        return;
    }
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_best_stream_ready :: SD→HD swap start :: id ") + n);
    // The copy is raised and painted before the overlay is restored and hidden, so there is a
    // picture in front throughout the swap.
    shadow->geometry().bring_to_front();
    hd->repaint();
    // Queued: the shadow is never deleted inside its own signal.
    connect(shadow, &VideoPlugin::exited_fullscreen, this,
            [this, id]() { on_hd_shadow_exited_fullscreen(id); }, Qt::QueuedConnection);
    sd->restore_from_fullscreen();
    plugin->hide_display();
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_best_stream_ready :: SD→HD swap done :: id ") + n);
}

void PluginController::on_hd_shadow_exited_fullscreen(int id)
{
    const QString n = QString::number(id);
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_hd_shadow_exited_fullscreen :: user requested exit :: id ") + n);
    // The overlay is put back and shown before the copy is deleted, so the user does not look at
    // an empty place in between. A missing overlay is logged, and the copy is still removed.
    if (VideoPlugin *plugin = plugins.value(id, nullptr)) {
        if (Canvas *sd = plugin->get_canvas())
            sd->restore_from_fullscreen();
        plugin->show_display();
    } else {
        logLine(QStringLiteral("[WARN] Plugin Controller :: on_hd_shadow_exited_fullscreen :: SD plugin not found :: id ") + n);
    }
    destroy_best_stream_plugin(id);
}

void PluginController::on_plugin_exited_fullscreen(int id)
{
    logLine(QStringLiteral("[INFO] Plugin Controller :: on_plugin_exited_fullscreen :: id ") + QString::number(id));
    // Also reached when no copy was ever made, for instance without a best stream; the call then
    // finds neither timer nor copy and does nothing.
    destroy_best_stream_plugin(id);
}

void PluginController::cancel_best_stream_timeout(int id)
{
    // take() gives null for an id without a timer, so cancelling twice is harmless.
    if (QTimer *t = best_stream_timers.take(id)) {
        t->stop();
        // Not a plain delete: on a timeout this runs inside the timer's own signal, by way of
        // on_best_stream_timeout and destroy_best_stream_plugin.
        t->deleteLater();
    }
}

// Deletes the copy at once, so it must not be called from a signal the copy itself is emitting;
// on_hd_shadow_exited_fullscreen is reached through a queued connection for that reason.
void PluginController::destroy_best_stream_plugin(int id)
{
    cancel_best_stream_timeout(id);
    if (!shadows.contains(id))
        return;
    // Taken out of the map before it is stopped, so a call that comes back here during the stop
    // finds no entry and cannot delete the copy a second time.
    VideoPlugin *shadow = shadows.take(id);
    if (shadow) {
        shadow->stop_display();
        shadow->hide_display();
    }
    logLine(QStringLiteral("[INFO] Plugin Controller :: destroy best stream plugin :: delete shadow ")
            + QString::number(id));
    delete shadow;
}

void PluginController::destroy_video_plugin(int id)
{
    if (!plugins.contains(id))
        return;
    // The copy goes before its overlay, along with its timer; once the overlay is gone nothing
    // would lead back to the copy under this id.
    destroy_best_stream_plugin(id);
    VideoPlugin *plugin = plugins.take(id);
    plugin->stop_display();
    plugin->hide_display();
    logLine(QStringLiteral("[INFO] Plugin Controller :: destroy video plugin :: delete plugin ")
            + QString::number(id));
    delete plugin;
}

void PluginController::destroy_all_video_plugins()
{
    // A controller that has never held an overlay has neither timers nor copies, since both start
    // from an overlay; it returns without a log line.
    if (!ever_held)
        return;
    for (QTimer *t : std::as_const(best_stream_timers)) {
        t->stop();
        t->deleteLater();
    }
    best_stream_timers.clear();
    // Every stream stops before the first canvas goes.
    qDeleteAll(take_stopped_shadows(
        QStringLiteral("[INFO] Plugin Controller :: destroy all video plugins :: best stream signal stop :: id ")));
    // Two passes: the loop stops and hides every overlay, and the deletes follow once the map is
    // empty.
    QList<VideoPlugin *> taken;
    for (auto it = plugins.cbegin(); it != plugins.cend(); ++it) {
        logLine(QStringLiteral("[INFO] Plugin Controller :: destroy all video plugins :: signal stop :: id ")
                + QString::number(it.key()));
        it.value()->stop_display();
        it.value()->hide_display();
        taken.append(it.value());
    }
    plugins.clear();
    qDeleteAll(taken);
}

void PluginController::hide_all_plugins()
{
    logText("[INFO] Plugin Controller :: hide all plugin");
    // Acts on the overlays alone; full-screen copies keep their state.
    for (VideoPlugin *p : std::as_const(plugins))
        p->hide_display();
}

void PluginController::show_all_plugins()
{
    logText("[INFO] Plugin Controller :: show all plugin");
    for (VideoPlugin *p : std::as_const(plugins))
        p->geometry().show_raised();
}

bool PluginController::has_fullscreen_plugin() const
{
    // Both maps count, because after a swap the overlay has been restored and it is the copy that
    // fills the screen. A copy is marked full screen as soon as it starts, before its first
    // picture.
    for (const QMap<int, VideoPlugin *> *map : {&plugins, &shadows}) {
        for (VideoPlugin *p : *map) {
            if (Canvas *d = p ? p->get_display() : nullptr; d && d->input_control()->is_fullscreen())
                return true;
        }
    }
    return false;
}

bool PluginController::is_plugin_window_active() const
{
    for (VideoPlugin *p : std::as_const(plugins)) {
        if (p->is_active_window())
            return true;
    }
    return false;
}

void PluginController::delete_sound_player()
{
    // The object lives until the event loop deletes it, but the pointer is cleared now so that
    // nothing picks up a player on its way out.
    if (sound_player)
        sound_player->deleteLater();
    sound_player = nullptr;
}

void PluginController::delete_audio_recorder()
{
    if (audio_recorder) {
        // Recordings are removed while the recorder still exists, as in the destructor.
        audio_recorder->remove_recordings();
        audio_recorder->deleteLater();
    }
    audio_recorder = nullptr;
}

void PluginController::delete_joystick_plugin()
{
    if (joystick_plugin)
        joystick_plugin->deleteLater();
    joystick_plugin = nullptr;
}

// Picks one of three ways by the state of the thread. One that has ended is deleted now, a running
// one is asked to stop and deleted on finished(), and one already stopping has a waiting restart
// exchanged for deletion.
void PluginController::destroy_audio_stream()
{
    logText("[INFO] Plugin Controller :: destroy audio stream");
    if (!audio_stream)
        return;
    if (!audio_stream->isRunning()) {
        // No finished() will come: a stream whose thread has ended goes now.
        clean_audio_stream();
        return;
    }
    if (!audio_stream->is_stop_requested()) {
        audio_stream->stop_stream();
        // finished() must lead to the deletion and not to a restart as well, or the stream could
        // be started again just before it is deleted. The unique connection keeps repeated calls
        // from adding a second deletion.
        disconnect(audio_stream, &QThread::finished, this, &PluginController::restart_audio_stream);
        connect(audio_stream, &QThread::finished, this, &PluginController::clean_audio_stream,
                Qt::UniqueConnection);
        return;
    }
    // Already stopping: a pending restart is cancelled, the end deletes it instead.
    if (disconnect(audio_stream, &QThread::finished, this, &PluginController::restart_audio_stream))
        connect(audio_stream, &QThread::finished, this, &PluginController::clean_audio_stream,
                Qt::UniqueConnection);
}

// Must run only once the thread has ended. Without a stream it does nothing, and clearing the
// pointer lets later calls see that there is none.
void PluginController::clean_audio_stream()
{
    logText("[INFO] Plugin Controller :: clean audio stream");
    delete audio_stream;
    audio_stream = nullptr;
}

void PluginController::restart_audio_stream()
{
    logText("[INFO] Plugin Controller :: restart audio stream");
    if (!audio_stream)
        return;
    // The link is cut before the start, so one request gives one restart; otherwise every later
    // end of the thread would start it again.
    disconnect(audio_stream, &QThread::finished, this, &PluginController::restart_audio_stream);
    audio_stream->start(QThread::InheritPriority);
}
