#pragma once

#include "ptzdriverfactory.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class JoystickPlugin;
class PageHost;

// The web-channel object "JsInterface" of one web view: the page sends JSON
// messages keyed by "mesg_type" through mesg(), native producers answer through
// recv_mesg_from_cpp(), which re-emits them on signalmesg for the page.
//
// It acts only while its view shows a page of the view's own server: every call
// from the page and every message to it is checked against the page's current
// origin, because the page may have navigated elsewhere since the channel was
// set up. Without a host (a parent that is no PageHost) it acts for nobody.
class JsInterface : public QObject
{
    Q_OBJECT
public:
    explicit JsInterface(QObject *parent);

    void send_state(const QString &type, const QString &state);

    // The page-to-native kinds, in dispatch order.
    static const QStringList &message_types();
    // Entries of one "video_plugins_position" message written to the log;
    // past them one line counts the rest.
    static constexpr int logged_positions = 8;
    // url with its last "starttime" part set to the reload time as
    // yyyyMMddHHmmss; the empty text when nothing is to be rewritten.
    static QString rewrite_starttime(const QString &url, const QString &reload_timestamp);
    // Six characters of A-Z, a-z and 0-9 from the global random generator.
    static QString random_name();
    // UTF-8 with every byte but A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX".
    static QString percent_encode(const QString &text);
    // ~/Downloads/, else ~/Téléchargements/, else the home folder, with its "/".
    static QString default_download_folder();
    // A name from the page that is to become one entry of a folder: no "/",
    // no "\", not "." nor "..".
    static bool is_one_component(const QString &name);
    // The drivers the joystick relays of every view build (tests hand fakes).
    static void set_joystick_driver_factory(PtzDriverFactory factory);

signals:
    void signalmesg(const QJsonObject &message);

public slots:
    void recv_mesg_from_cpp(const QJsonObject &message);
    void hide_all_plugins();
    void show_all_plugins();

public:
    Q_INVOKABLE void log(const QString &str);
    Q_INVOKABLE void mesg(const QString &str);
    Q_INVOKABLE void mesg(const QJsonObject &str);

private:
    bool page_allowed(const char *step) const;
    QString server_base() const;

    // The page-to-native kinds and their handlers, in dispatch order: the one
    // table mesg() looks a message's type up in.
    using Handler = void (*)(JsInterface *, const QJsonObject &);
    static const std::vector<std::pair<QString, Handler>> &handlers();

    void raw_video_download(const QJsonObject &m);
    void archive_download(const QJsonObject &m);
    void wzdata_direct_download(const QJsonObject &m);
    void video_export(const QJsonObject &m);
    void get_browsers_list(const QJsonObject &m);
    void http_redirection(const QJsonObject &m);
    void active_session_windows();
    void set_url_to_window(const QJsonObject &m);

    void overlay_load(const QJsonObject &m);
    void overlay_unload_hide_show(int kind, const QJsonObject &m);
    void overlay_snapshot(const QJsonObject &m);
    void video_control(const QJsonObject &m);
    void ptz_control(const QJsonObject &m);
    void plugins_position(const QJsonObject &m);

    void audio_play(const QJsonObject &m);
    void audio_stream_playing(const QJsonObject &m);
    void audio_recording(const QJsonObject &m);
    void joystick_control(const QJsonObject &m);
    void external_keypad(const QJsonObject &m);
    JoystickPlugin *new_joystick_plugin();

    PageHost *m_view = nullptr;
};
