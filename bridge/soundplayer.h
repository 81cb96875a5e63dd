#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ff_audio_decoder_sdl_player;
class QNetworkAccessManager;
class QNetworkReply;

// Plays one sound URL of the server through the audio decoder in URL mode, at
// the sound's own rate. Reports nothing to the page. The download path
// (get_stream) fetches the URL first and then plays it; nothing calls it.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    SoundPlayer();
    SoundPlayer(const QString &url, bool autoplay);
    ~SoundPlayer() override;

    void play();
    void get_stream(const QString &url);
    // The decoder thread of the sound being played, null when none.
    ff_audio_decoder_sdl_player *get_decoder() const { return decoder; }

public slots:
    void stop_play();
    void read_slot();
    void downloadFinished();

private:
    ff_audio_decoder_sdl_player *decoder = nullptr;
    QNetworkAccessManager *network = nullptr;
    QNetworkReply *reply = nullptr;
    QString url;
    QByteArray buffer;
    bool downloaded = false;
    bool autoplay = false;
};
