// The bridge's handlers of the audio messages: sounds, the live audio stream
// and the voice recorder.
#include "jsinterface.h"

#include "audiorecorder.h"
#include "audiostream.h"
#include "jsonparser.h"
#include "logger.h"
#include "pagehost.h"
#include "pageinput.h"
#include "plugincontroller.h"
#include "soundplayer.h"

// Plays one sound at a time. The page's URI is turned into an address by PageInput::server_url,
// where an empty result means refused, and only that address reaches the player.
void JsInterface::audio_play(const QJsonObject &m)
{
    logText("[INFO] JSInterface :: audio_play");
    const QString uri = JSONparser::read_text(m, QStringLiteral("uri"));
    if (uri.isEmpty()) {
        logText("[ERROR] JSInterface :: audio_play :: URI empty");
        return;
    }
    const QString url = PageInput::server_url(server_base(), uri);
    if (url.isEmpty()) {
        logLine(QStringLiteral("[ERROR] JSInterface :: audio_play :: URI refused ") + PageInput::log_text(uri));
        return;
    }
    logLine(QStringLiteral("[INFO] JSInterface :: audio_play :: URI ") + PageInput::log_text(url));
    PluginController *registry = m_view->get_plugin_controller();
    // The previous player is deleted before the pointer is overwritten; otherwise nothing here
    // would refer to it any more.
    registry->delete_sound_player();
    registry->sound_player = new SoundPlayer(url, true);
}

// "play" has three cases: no stream object yet, so one is created and started; an object whose
// thread is not running, which is restarted directly; and a running one, which is told to stop and
// restarts when its thread has finished. "stop" needs no URI, and other actions do nothing.
void JsInterface::audio_stream_playing(const QJsonObject &m)
{
    logLine(QStringLiteral("[INFO] JSInterface :: audio_stream_playing ") + QStringLiteral("audio_stream_playing"));
    const QString action = JSONparser::read_text(m, QStringLiteral("action"));
    const QString uri = JSONparser::read_text(m, QStringLiteral("http_audio_uri"));
    if (action.isEmpty()) {
        logText("[ERROR] JSInterface :: audio_stream_playing :: no action defined");
        return;
    }
    PluginController *registry = m_view->get_plugin_controller();
    if (action == QLatin1String("play")) {
        if (uri.isEmpty()) {
            logText("[ERROR] JSInterface :: audio_stream_playing :: no uri defined");
            return;
        }
        // The stream is opened on the page's own server only.
        if (PageInput::server_url(server_base(), uri).isEmpty()) {
            // server_url serves as a check only. The stream gets the page's original uri, with
            // scheme, address and port as separate values.
            logLine(QStringLiteral("[ERROR] JSInterface :: audio_stream_playing :: uri refused ")
                    + PageInput::log_text(uri));
            return;
        }
        logLine(QStringLiteral("[INFO] JSInterface :: audio_stream_playing :: uri ") + PageInput::log_text(uri));
        const QString scheme = m_view->get_server_proto();
        const QString address = m_view->get_server_address();
        const QString port = m_view->get_server_port();
        if (!registry->audio_stream) {
            auto *stream = new AudioStream(scheme, address, uri, port, QStringLiteral("aac"), false);
            registry->audio_stream = stream;
            // Connected before the thread starts, so the stream's first messages are not lost.
            connect(stream, &AudioStream::send_mesg, this, &JsInterface::recv_mesg_from_cpp);
            stream->start(QThread::InheritPriority);
            return;
        }
        AudioStream *stream = registry->audio_stream;
        logText("[INFO] JSInterface :: audio stream playing :: rebuild audio stream object");
        // The new parameters are set before either way of restarting, so the restarted stream can
        // use them.
        stream->set_parameters(scheme, address, uri, port, QStringLiteral("aac"));
        if (!stream->isRunning()) {
            logText("[INFO] JSInterface :: audio stream playing :: object not running, manual restart");
            registry->restart_audio_stream();
            return;
        }
        // A stop under way for deletion is turned into the restart.
        disconnect(stream, &QThread::finished, registry, &PluginController::clean_audio_stream);
        // With UniqueConnection, two "play" messages that arrive before the thread ends still lead
        // to one restart, not two.
        connect(stream, &QThread::finished, registry, &PluginController::restart_audio_stream, Qt::UniqueConnection);
        // Comes last, so the restart is already connected when the thread finishes.
        stream->stop_stream();
        return;
    }
    if (action == QLatin1String("stop"))
        registry->destroy_audio_stream();
}

// The recorder is created by the first "start" and kept in the registry, so that later "stop",
// "play" and "upload" messages find the same object. Before that first "start" these three do
// nothing.
void JsInterface::audio_recording(const QJsonObject &m)
{
    logLine(QStringLiteral("[INFO] JSInterface :: audio_recording ") + QStringLiteral("audio_recording"));
    const QString action = JSONparser::read_text(m, QStringLiteral("action"));
    if (action.isEmpty()) {
        logText("[ERROR] JSInterface :: action empty");
        return;
    }
    PluginController *registry = m_view->get_plugin_controller();
    AudioRecorder *recorder = registry->audio_recorder;
    if (action == QLatin1String("start")) {
        if (!recorder) {
            recorder = new AudioRecorder;
            registry->audio_recorder = recorder;
            // Made only together with the recorder; connecting on each "start" would deliver every
            // state message several times.
            connect(recorder, &AudioRecorder::send_mesg, this, &JsInterface::recv_mesg_from_cpp);
        }
        // A second "start" during a recording leaves it running and only reports the state to the
        // page again.
        if (recorder->is_recording())
            recorder->send_audio_state_to_javascript(QStringLiteral("Audio recording..."));
        else
            recorder->start();
    } else if (action == QLatin1String("stop")) {
        if (recorder)
            recorder->stop_recording();
    } else if (action == QLatin1String("play")) {
        if (recorder)
            recorder->play();
    } else if (action == QLatin1String("upload")) {
        const QString path = JSONparser::read_text(m, QStringLiteral("audio_upload_url"));
        // A missing path or recorder ends the upload without a log line, while a refused address
        // is logged.
        if (path.isEmpty() || !recorder)
            return;
        const QString url = PageInput::server_url(server_base(), path);
        if (url.isEmpty()) {
            logLine(QStringLiteral("[ERROR] JSInterface :: audio_recording :: upload url refused ")
                    + PageInput::log_text(path));
            return;
        }
        recorder->upload(url, m_view->get_session_id());
    } else {
        logLine(QStringLiteral("[ERROR] JSInterface :: Unknown action ") + PageInput::log_text(action));
    }
}
