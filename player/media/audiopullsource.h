#pragma once

#include <QtGlobal>

// What the audio pull device reads from: the player's audio file player.
// pull() fills the whole buffer (silence where nothing is queued) and returns
// its length, or 0 for a null buffer or a length of 0 or less.
class AudioPullSource
{
public:
    virtual ~AudioPullSource() = default;
    virtual qint64 pull(char *data, qint64 length) = 0;
};
