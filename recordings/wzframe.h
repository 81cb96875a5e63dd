#pragma once

#include <QString>

// One line of a seek index: where one encoded block of a recording lies in its
// data file and what it holds. A plain value; readers keep it in QList lists.
class WZFrame
{
public:
    QString get_timestamp() const { return timestamp; }
    void set_timestamp(const QString &value) { timestamp = value; }
    QString get_streamid() const { return streamid; }
    void set_streamid(const QString &value) { streamid = value; }
    QString get_content_type() const { return content_type; }
    void set_content_type(const QString &value) { content_type = value; }
    QString get_framesize() const { return framesize; }
    void set_framesize(const QString &value) { framesize = value; }
    QString get_keyframe() const { return keyframe; }
    void set_keyframe(const QString &value) { keyframe = value; }
    QString get_filepath() const { return filepath; }
    void set_filepath(const QString &value) { filepath = value; }
    QString get_camera_name() const { return camera_name; }
    void set_camera_name(const QString &value) { camera_name = value; }
    QString get_stream_type() const { return stream_type; }
    void set_stream_type(const QString &value) { stream_type = value; }
    qint32 get_in_range() const { return in_range; }
    void set_in_range(qint32 value) { in_range = value; }
    qint32 get_size() const { return size; }
    void set_size(qint32 value) { size = value; }
    qint32 get_offset() const { return offset; }
    void set_offset(qint32 value) { offset = value; }

private:
    QString timestamp;
    QString streamid;
    QString content_type;
    QString framesize;
    QString keyframe;
    QString filepath;
    QString camera_name;
    QString stream_type;
    qint32 in_range = 0;
    qint32 size = 0;
    qint32 offset = 0;
};
