#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QList>

class AudioRecorder;
class AudioStream;
class JoystickPlugin;
class QTimer;
class SoundPlayer;
class VideoPlugin;

// The native overlays of one web view, keyed by the page's video_id (ascending),
// and the page's audio and joystick objects. The registry owns what it holds.
class PluginController : public QObject
{
    Q_OBJECT
public:
    PluginController();
    ~PluginController() override;

    void add_video_plugin(int id, VideoPlugin *plugin);
    VideoPlugin *get_video_plugin(int id) const;
    bool has_video_plugin(int id) const { return plugins.contains(id); }
    int video_plugin_count() const { return plugins.size(); }
    bool is_empty() const { return plugins.isEmpty(); }
    VideoPlugin *first_video_plugin() const;
    QList<int> get_video_plugin_ids() const { return plugins.keys(); }

    void destroy_video_plugin(int id);
    void destroy_all_video_plugins();
    void hide_all_plugins();
    void show_all_plugins();
    bool has_fullscreen_plugin() const;
    bool is_plugin_window_active() const;
    VideoPlugin *get_shadow(int id) const { return shadows.value(id, nullptr); }
    bool has_best_stream_timer(int id) const { return best_stream_timers.contains(id); }
    void cancel_best_stream_timeout(int id);
    void destroy_best_stream_plugin(int id);

    // How long a high-definition shadow has to show its first picture.
    static constexpr int best_stream_timeout_ms = 3000;

    void set_reload_timestamp(const QString &timestamp) { reload_timestamp = timestamp; }
    QString get_reload_timestamp() const { return reload_timestamp; }

    void delete_sound_player();
    void delete_audio_recorder();
    void delete_joystick_plugin();
    void destroy_audio_stream();

    // The page's audio and joystick objects; the bridge sets them when it
    // creates them. The stream is deleted only once its thread has ended.
    QPointer<SoundPlayer> sound_player;
    AudioStream *audio_stream = nullptr;
    QPointer<AudioRecorder> audio_recorder;
    QPointer<JoystickPlugin> joystick_plugin;  // its parent is the web view

public slots:
    void clean_audio_stream();
    void dump_memstats() {}
    void on_plugin_entered_fullscreen(int video_id);
    void on_plugin_exited_fullscreen(int video_id);
    void on_best_stream_ready(int video_id);
    void on_hd_shadow_exited_fullscreen(int video_id);
    void restart_audio_stream();

private:
    QList<VideoPlugin *> take_stopped_shadows(const QString &line);
    void on_best_stream_timeout(int video_id);

    QMap<int, VideoPlugin *> plugins;
    QMap<int, VideoPlugin *> shadows;
    QMap<int, QTimer *> best_stream_timers;
    QString reload_timestamp;
    bool ever_held = false;
};
