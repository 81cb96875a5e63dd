/*
 * Records, plays back and uploads one voice recording at a time, all working from
 * `recording_path`, which holds the last file's path without its suffix. A play or upload asked
 * during a recording is parked in `pending` and the recorder is stopped; onStateChanged then runs
 * the parked step once the recorder reports StoppedState. Each playback gets a fresh player and
 * output, and each upload a fresh uploader.
 */
#include "audiorecorder.h"

#include "logger.h"
#include "pagetext.h"
#include "upload_file.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QUrl>

namespace {

// Gives the page the file name without its folder: /home/a/.Lumora/record_x.mp4 becomes
// "record_x.mp4", quotes included.
QString quoted_name(const QString &path)
{
    return QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
}

} // namespace

AudioRecorder::AudioRecorder() : directory(QDir::homePath() + QStringLiteral("/.Lumora"))
{
    // Created without a parent, so the destructor deletes it; `input` is a child of this object
    // and goes with it.
    recorder = new QMediaRecorder;
    capture.setRecorder(recorder);
    input = new QAudioInput(this);
    capture.setAudioInput(input);
    // The default device is looked up once, here; start() uses whatever device `input` holds.
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    logLine(QStringLiteral("[INFO] AudioRecorder :: instance :: default selected device ") + device.description());
    input->setDevice(device);
    connect(recorder, &QMediaRecorder::recorderStateChanged, this, &AudioRecorder::onStateChanged);
    connect(recorder, &QMediaRecorder::errorChanged, this, &AudioRecorder::displayErrorMessage);
}

AudioRecorder::~AudioRecorder()
{
    // Detached first, so that the capture session, a member that outlives this body, is not left
    // pointing at a deleted recorder.
    capture.setRecorder(nullptr);
    delete recorder;
    delete player;
    delete output;
}

bool AudioRecorder::is_recording() const
{
    return recorder && recorder->recorderState() == QMediaRecorder::RecordingState;
}

void AudioRecorder::set_recording_path(const QString &path)
{
    // Kept without the suffix, as start() does. The file with ".mp4" enters `made` once, so
    // remove_recordings() deletes a seeded file too.
    recording_path = path;
    if (!made.contains(path + QStringLiteral(".mp4")))
        made.append(path + QStringLiteral(".mp4"));
}

void AudioRecorder::start()
{
    logText("[INFO] AudioRecorder :: start");
    const QAudioDevice device = input ? input->device() : QAudioDevice();
    if (device.isNull() || device.description().isEmpty()) {
        logText("[WARN] AudioRecorder :: start :: Failed to start record : no audio device");
        send_audio_state_to_javascript(QStringLiteral("Failed to start record : no audio device"));
        return;
    }
    // A second start during a recording is ignored without a message, which keeps `recording_path`
    // on the file being written.
    if (recorder->recorderState() != QMediaRecorder::StoppedState)
        return;
    QDir().mkpath(directory);
    // A start on 5 March 2024 at 14:07:09 gives record_20240305-140709 in the data directory.
    recording_path = directory + QStringLiteral("/record_")
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Noted before recording begins, so a recording that fails halfway is still cleaned up.
    made.append(recording_path + QStringLiteral(".mp4"));
    recorder->setQuality(QMediaRecorder::HighQuality);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder->setMediaFormat(format);
    // The location has no suffix, while playback, upload and removal look for ".mp4"; container
    // format and suffix must change together.
    recorder->setOutputLocation(QUrl::fromLocalFile(recording_path));
    recorder->setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
    logLine(QStringLiteral("[INFO] AudioRecorder :: start :: start record to file ") + recording_path);
    recorder->record();
    logLine(QStringLiteral("[INFO] AudioRecorder :: start :: send message to JS ") + device.description());
    send_audio_state_to_javascript(QStringLiteral("Audio recording from ") + device.description()
                                   + QStringLiteral(" ..."));
}

void AudioRecorder::stop_recording()
{
    logLine(QStringLiteral("[INFO] AudioRecorder :: stop_recording ") + recorder->outputLocation().toString());
    // Without a running recording nothing is stopped and the page gets no text.
    if (is_recording()) {
        recorder->stop();
        send_audio_state_to_javascript(QStringLiteral("Recording stopped."));
    }
}

void AudioRecorder::play()
{
    if (is_recording()) {
        // The recording is finished first; playback starts once it is written.
        pending = Pending::Play;
        // `pending` has to be set before this call, because the stopped state may be reported from
        // within stop().
        stop_recording();
        return;
    }
    play_now();
}

void AudioRecorder::play_now()
{
    if (recording_path.isEmpty()) {
        send_audio_state_to_javascript(QStringLiteral("Failed to play : no audio file"));
        return;
    }
    // Stopping a player that is still playing makes playStateChanged send "Audio play finished."
    // before the text of the new playback. deleteLater() leaves the old object valid until control
    // returns to the event loop.
    if (player) {
        player->stop();
        player->deleteLater();
    }
    if (output)
        output->deleteLater();
    player = new QMediaPlayer;
    output = new QAudioOutput;
    player->setAudioOutput(output);
    const QString file = recording_path + QStringLiteral(".mp4");
    player->setSource(QUrl::fromLocalFile(file));
    output->setVolume(1.0);
    const QString out_name = output->device().description();
    logLine(QStringLiteral("[INFO] AudioRecorder :: play register file ") + recording_path + QStringLiteral(" on ")
            + out_name);
    send_audio_state_to_javascript(QStringLiteral("Play audio file ") + quoted_name(file) + QStringLiteral(" on ")
                                   + out_name + QStringLiteral(" ..."));
    player->play();
    connect(player, &QMediaPlayer::playbackStateChanged, this, &AudioRecorder::playStateChanged);
    connect(player, &QMediaPlayer::errorOccurred, this, &AudioRecorder::playErrorOccurred);
}

void AudioRecorder::upload(const QString &url, const QString &session_id)
{
    // Stored in members because upload_now() may run later, from onStateChanged, which has no
    // arguments to pass on. A newer request overwrites them.
    pending_url = url;
    pending_session = session_id;
    if (is_recording()) {
        pending = Pending::Upload;
        stop_recording();
        return;
    }
    upload_now();
}

void AudioRecorder::upload_now()
{
    if (recording_path.isEmpty()) {
        send_audio_state_to_javascript(QStringLiteral("Failed to upload : no audio file"));
        return;
    }
    logLine(QStringLiteral("[INFO] AudioRecorder :: upload file :: ") + recording_path);
    logLine(QStringLiteral("[INFO] AudioRecorder :: upload url :: ") + PageText::for_log(pending_url));
    const QString file = recording_path + QStringLiteral(".mp4");
    send_audio_state_to_javascript(QStringLiteral("Uploading ") + quoted_name(file) + QStringLiteral("..."));
    auto *uploader = new Upload_file(this);
    // The uploader's progress texts reach the page by the same route as the recorder's own.
    connect(uploader, &Upload_file::send_message, this, &AudioRecorder::send_audio_state_to_javascript);
    uploader->upload(file, pending_url, pending_session);
}

void AudioRecorder::remove_recordings()
{
    // Stops the recorder directly rather than through stop_recording(), so the page is not sent
    // "Recording stopped.".
    if (recorder)
        recorder->stop();
    if (player) {
        player->stop();
        player->deleteLater();
        // Cleared because the object is already due for deletion; the destructor and play_now()
        // would otherwise use a stale pointer.
        player = nullptr;
    }
    if (output) {
        output->deleteLater();
        output = nullptr;
    }
    // A stopped state that arrives after this starts no playback or upload.
    pending = Pending::None;
    // Only what this recorder wrote; other files of the folder stay.
    for (const QString &file : std::as_const(made)) {
        if (QFileInfo(file).isFile())
            QFile::remove(file);
    }
    made.clear();
}

void AudioRecorder::send_audio_state_to_javascript(const QString &message)
{
    // Only the log gets the for_log() form; the page receives the message unchanged.
    logLine(QStringLiteral("[INFO] AudioRecorder :: send message to JS : ") + PageText::for_log(message));
    emit send_mesg(QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("audio_recording")},
                               {QStringLiteral("state"), message}});
}

// Same message with one more string field: name "file" and value "a.mp4" add "file": "a.mp4"
// beside "state".
void AudioRecorder::send_audio_state_with_param_to_javascript(const QString &message, const QString &paramName,
                                                              const QString &paramValue)
{
    logLine(QStringLiteral("[INFO] AudioRecorder :: send message to JS : ") + PageText::for_log(message)
            + QStringLiteral(" / ") + PageText::for_log(paramValue));
    emit send_mesg(QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("audio_recording")},
                               {QStringLiteral("state"), message},
                               {paramName, paramValue}});
}

void AudioRecorder::onStateChanged(QMediaRecorder::RecorderState state)
{
    logText("[INFO] AudioRecorder :: onStateChanged");
    if (state != QMediaRecorder::StoppedState)
        return;
    // Copied and cleared before the step runs, so one request is served once. With Play parked,
    // `next` is Play and play_now() follows; after a plain stop it is None and nothing does.
    const Pending next = pending;
    pending = Pending::None;
    if (next == Pending::Play)
        play_now();
    else if (next == Pending::Upload)
        upload_now();
}

// Recorder errors go to the log only, unlike playback errors, which the page is also told.
void AudioRecorder::displayErrorMessage()
{
    logLine(QStringLiteral("[INFO] AudioRecorder :: displayErrorMessage ") + recorder->errorString());
}

void AudioRecorder::playStateChanged(QMediaPlayer::PlaybackState newState)
{
    logText("[INFO] AudioRecorder :: play state changed");
    if (newState == QMediaPlayer::PlayingState)
        logText("[INFO] AudioRecorder :: playing");
    else if (newState == QMediaPlayer::StoppedState)
        send_audio_state_to_javascript(QStringLiteral("Audio play finished."));
}

void AudioRecorder::playErrorOccurred(QMediaPlayer::Error, const QString &errorString)
{
    logLine(QStringLiteral("[ERROR] AudioRecorder :: ") + errorString);
    send_audio_state_to_javascript(QStringLiteral("Failed to play : ") + errorString);
}
