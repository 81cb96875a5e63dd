#pragma once

#include <QString>

// The parameter block of one video view. Creators hold it through a pointer to
// the DisplayInterface part of a Canvas; the canvas implements the three
// virtual operations.
class DisplayInterface
{
public:
    virtual void set_shapes(const QString &shapes) = 0;
    virtual void set_video_id(const QString &video_id) = 0;
    virtual void set_video_quality(int flags) = 0;

    void set_timestamp(const QString &value) { timestamp = value; }
    QString get_timestamp() const { return timestamp; }
    void set_keyframe_timestamp(const QString &value) { keyframe_timestamp = value; }
    QString get_keyframe_timestamp() const { return keyframe_timestamp; }
    void set_fullscreen(bool value) { fullscreen = value; }
    bool is_fullscreen() const { return fullscreen; }

protected:
    ~DisplayInterface() = default;

    bool paused = false;
    QString timestamp;
    QString keyframe_timestamp;
    bool fullscreen = false;
};
