#include "plugincontroller.h"

#include "audiostream.h"
#include "canvas.h"
#include "logger.h"
#include "videoplugin.h"

PluginController::PluginController() : QObject(nullptr) {}

PluginController::~PluginController()
{
    const QList<VideoPlugin *> all = plugins.values();
    plugins.clear();
    qDeleteAll(all);
    delete audio_stream;
    audio_stream = nullptr;
    delete sound_player.data();
    delete audio_recorder.data();
}

void PluginController::add_video_plugin(int id, VideoPlugin *plugin)
{
    plugins.insert(id, plugin);
    ever_held = true;
}

VideoPlugin *PluginController::get_video_plugin(int id) const
{
    return plugins.value(id, nullptr);
}

VideoPlugin *PluginController::first_video_plugin() const
{
    return plugins.isEmpty() ? nullptr : plugins.first();
}

void PluginController::destroy_video_plugin(int id)
{
    if (!plugins.contains(id))
        return;
    VideoPlugin *plugin = plugins.take(id);
    plugin->stop_display();
    plugin->hide_display();
    logLine(QStringLiteral("[INFO] Plugin Controller :: destroy video plugin :: delete plugin ")
            + QString::number(id));
    delete plugin;
}

void PluginController::destroy_all_video_plugins()
{
    if (!ever_held)
        return;
    QList<VideoPlugin *> taken;
    // Every stream stops before the first canvas goes.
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
    for (VideoPlugin *p : std::as_const(plugins))
        p->hide_display();
}

void PluginController::show_all_plugins()
{
    logText("[INFO] Plugin Controller :: show all plugin");
    for (VideoPlugin *p : std::as_const(plugins)) {
        if (Canvas *c = p->get_canvas()) {
            c->show();
            c->raise();
        }
    }
}

bool PluginController::has_fullscreen_plugin() const
{
    for (VideoPlugin *p : std::as_const(plugins)) {
        if (DisplayInterface *d = p->get_display(); d && d->is_fullscreen())
            return true;
    }
    return false;
}

void PluginController::delete_sound_player()
{
    if (sound_player)
        sound_player->deleteLater();
    sound_player = nullptr;
}

void PluginController::delete_audio_recorder()
{
    if (audio_recorder)
        audio_recorder->deleteLater();
    audio_recorder = nullptr;
}

void PluginController::delete_joystick_plugin()
{
    if (joystick_plugin)
        joystick_plugin->deleteLater();
    joystick_plugin = nullptr;
}

void PluginController::destroy_audio_stream()
{
    logText("[INFO] Plugin Controller :: destroy audio stream");
    if (!audio_stream || audio_stream->is_stop_requested())
        return;
    audio_stream->stop_stream();
    disconnect(audio_stream, &QThread::finished, this, &PluginController::restart_audio_stream);
    connect(audio_stream, &QThread::finished, this, &PluginController::clean_audio_stream,
            Qt::UniqueConnection);
}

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
    disconnect(audio_stream, &QThread::finished, this, &PluginController::restart_audio_stream);
    audio_stream->start(QThread::InheritPriority);
}
