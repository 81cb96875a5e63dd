#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class KorvaneSim;

// The recorder's playback of a time range, "/cgi-bin/playback": with
// wzmultipart=1, one multipart part ("--myboundary") per recorded frame from
// starttime to endtime (14 digits, UTC), each with its Timestamp (17 digits,
// UTC) and Fps headers, written as fast as the connection takes them, then the
// closing boundary. The query's "resolution" picks the codec: "mjpeg" gives
// JPEG frames, anything else H.264 (320x180, a key frame every 25).
// The recording covers [recordingStart, recordingEnd] at fps frames a second.
class SimPlayback
{
public:
    explicit SimPlayback(KorvaneSim &sim);

    void setRecording(const QDateTime &start, const QDateTime &end, double fps = 10);
    // Faults: no frame at all; silence after N parts with the connection
    // kept open; the closing boundary after N parts.
    void setNoRecording(bool on);
    void setStallAfter(int parts);
    void setEndAfter(int parts);
    void reset();

    // Parts written by the last playback.
    int partsSent() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
