#pragma once

#include "audiooutput.h"

#include <QAudioFormat>

class QAudioSink;

// The default audio output: a QAudioSink in pull mode on the default device,
// 48 kHz, 2 channels, signed 16 bits. Lives on the audio file player's thread.
class QtAudioOutput : public AudioOutput
{
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    bool start(QIODevice *device) override;
    void suspend() override;
    void resume() override;
    void stop() override;

    static QAudioFormat output_format();

private:
    QAudioSink *sink = nullptr;
};
