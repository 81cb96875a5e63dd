#pragma once

#include "simformparts.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class KorvaneSim;

// The recorder's audio: a live stream of ADTS-AAC frames of a sine tone
// (made once by the ffmpeg command), sent at the real-time rate; a sound file;
// and a voice upload receiver.
//
// livePath() query (all optional):
//   rate=16000  channels=1  freq=1000   the tone
//   frames=N   after N frames the answer ends
//   stall=N    after N frames silence, connection kept
//   paced=0    as fast as the connection takes it
//   ctype=TEXT Content-Type as given ("none": no header)   date=0 (no Date header)
//   status=N   that status, the stream as body
// soundPath(): an MP3 of a 22050 Hz mono tone (query "freq", "seconds").
// uploadPath(): keeps each multipart POST with its parts and Cookie, answers
// 200 (query "status=N" answers that instead).
class SimAudio
{
public:
    using Part = SimFormPart;
    struct Upload
    {
        QByteArray cookie;
        QByteArray contentType;
        QList<Part> parts;
    };

    explicit SimAudio(KorvaneSim &sim);

    static QString livePath() { return QStringLiteral("/audio/live"); }
    static QString soundPath() { return QStringLiteral("/audio/sound.mp3"); }
    static QString uploadPath() { return QStringLiteral("/audio/upload.php"); }

    // The ADTS frames of a tone; empty (and error set) when ffmpeg failed.
    static QList<QByteArray> toneFrames(int rate, int channels, int freq, QString *error = nullptr);
    // An encoded file of a tone made by the ffmpeg command (format: "mp3", "mp4", "adts").
    static QByteArray toneFile(const QString &format, int rate, int channels, int freq, double seconds,
                               QString *error = nullptr);
    // The parts of a multipart/form-data body with their headers.
    static QList<Part> parts(const QByteArray &contentType, const QByteArray &body);

    QList<Upload> uploads() const;
    // Live answers currently open.
    int openStreams() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
