/*
 * Plays one sound at a time on a decoder thread that opens the URL itself. A new play() replaces
 * the decoder, and the end of the thread comes back to stop_play, which deletes it. The download
 * path collects the body in a buffer first, but the buffer only decides whether to play: the
 * decoder is still given the URL.
 */
#include "soundplayer.h"

#include "ff_audio_decoder_sdl_player.h"
#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

SoundPlayer::SoundPlayer()
{
    logText("[INFO] SoundPlayer :: SoundPlayer Created");
}

SoundPlayer::SoundPlayer(const QString &url_, bool autoplay_) : url(url_), autoplay(autoplay_)
{
    logLine(QStringLiteral("[INFO] SoundPlayer :: SoundPlayer Created + ") + PageText::for_log(url));
    if (autoplay) {
        logLine(QStringLiteral("[INFO] SoundPlayer :: SoundPlayer soundplay :: ") + PageText::for_log(url));
        play();
    }
}

SoundPlayer::~SoundPlayer()
{
    logText("[INFO] SoundPlayer :: ~SoundPlayer");
    stop_play();
    if (reply)
        reply->abort();
    // The manager has no parent, so it is deleted here; it is null when get_stream never ran.
    delete network;
}

void SoundPlayer::play()
{
    logText("[INFO] SoundPlayer :: play");
    // A sound still playing from an earlier play() goes first.
    stop_play();
    decoder = new ff_audio_decoder_sdl_player(QUrl(url, QUrl::TolerantMode));
    // Queued because stop_play deletes the decoder, which must not happen inside the decoder's own
    // signal.
    connect(decoder, &QThread::finished, this, &SoundPlayer::stop_play, Qt::QueuedConnection);
    decoder->start(QThread::InheritPriority);
}

void SoundPlayer::stop_play()
{
    logText("[INFO] SoundPlayer :: stop play");
    if (decoder) {
        // The member is cleared before the delete, so get_decoder() does not hand out an object
        // that is being destroyed.
        ff_audio_decoder_sdl_player *d = decoder;
        decoder = nullptr;
        delete d;
    }
}

void SoundPlayer::get_stream(const QString &url_)
{
    logLine(QStringLiteral("[INFO] SoundPlayer :: get stream + ") + PageText::for_log(url_));
    url = url_;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("User-Agent", Http_singleton::instance()->get_user_agent(QString(), false).toLatin1());
    if (reply && reply->isRunning())
        reply->abort();
    if (!network)
        network = new QNetworkAccessManager;
    // Cleared after the abort, since the abort may still append the earlier reply's last bytes
    // through downloadFinished.
    buffer.clear();
    reply = network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &SoundPlayer::read_slot, Qt::DirectConnection);
    connect(reply, &QNetworkReply::finished, this, &SoundPlayer::downloadFinished, Qt::DirectConnection);
}

void SoundPlayer::read_slot()
{
    if (reply)
        buffer += reply->readAll();
}

void SoundPlayer::downloadFinished()
{
    if (!reply)
        return;
    // Picks up bytes that no readyRead has announced yet.
    buffer += reply->readAll();
    logLine(QStringLiteral("[INFO] SoundPlayer :: download finished :: ") + QString::number(buffer.size()));
    // Deferred, because this slot runs directly inside the reply's finished signal.
    reply->deleteLater();
    reply = nullptr;
    if (buffer.size() > 0) {
        downloaded = true;
        play();
    }
}
