#pragma once

#include <QJsonObject>
#include <QMediaCaptureSession>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QObject>
#include <QString>
#include <QStringList>

class QAudioInput;
class QAudioOutput;

// Records the operator's voice from the default audio input into an MPEG-4
// file with AAC audio in the data directory, plays the last recording on the
// default output and uploads it. Every state text goes to the page as an
// "audio_recording" message. It removes only the files it made.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    AudioRecorder();
    ~AudioRecorder() override;

    bool is_recording() const;
    void start();
    void play();
    void upload(const QString &url, const QString &session_id);
    void remove_recordings();

    // Where recordings go: the data directory ~/.Lumora.
    QString get_directory() const { return directory; }
    // The last recording, without its ".mp4"; a test seeds a finished file here.
    void set_recording_path(const QString &path);
    QString get_recording_path() const { return recording_path; }

signals:
    void send_mesg(const QJsonObject &message);

public slots:
    void stop_recording();
    void send_audio_state_to_javascript(const QString &message);
    void send_audio_state_with_param_to_javascript(const QString &message, const QString &paramName,
                                                   const QString &paramValue);
    void onStateChanged(QMediaRecorder::RecorderState state);
    void displayErrorMessage();
    void playStateChanged(QMediaPlayer::PlaybackState newState);
    void playErrorOccurred(QMediaPlayer::Error error, const QString &errorString);

private:
    enum class Pending { None, Play, Upload };
    void play_now();
    void upload_now();

    QMediaCaptureSession capture;
    QMediaRecorder *recorder = nullptr;
    QAudioInput *input = nullptr;
    QMediaPlayer *player = nullptr;
    QAudioOutput *output = nullptr;
    QString recording_path;
    QString directory;
    QStringList made;  // every file this recorder wrote
    Pending pending = Pending::None;
    QString pending_url;
    QString pending_session;
};
