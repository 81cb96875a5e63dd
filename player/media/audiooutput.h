#pragma once

#include <QString>

class QIODevice;

// Where the audio file player sends its sound: started once on the pull
// device it reads from, then suspended, resumed and stopped. The default is a
// Qt Multimedia sink on the default device; tests install their own and pull
// on a clock of their own.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // False when there is no device to play on (the player then runs silent).
    virtual bool start(QIODevice *device) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
};
