#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>

// What the recordings generator is asked to write, and what it wrote.

enum class RecCodec { H264, MPEG4, MJPEG };

// The sound of a recording: a steady 440 Hz tone (8 kHz mono AAC), or a short
// 1 kHz beep at the start of every second (48 kHz mono AAC, made by the ffmpeg
// program and cut into one-second transport streams by its segment muxer).
enum class RecSound { Tone, Beeps };

// How a day names its cameras.
enum class RecNfoForm {
    None,    // no camera index file at all
    Day,     // index.wznfo in the day folder
    Camera,  // one <cam>_<date>_<time>.wznfo per camera in each time folder
    Both,    // the two above
    Old      // the old line format, one file per camera in each time folder
};

struct RecCameraPlan
{
    RecCameraPlan(int id = 1, QString name = QString(), QList<int> streams = {1}, RecCodec codec = RecCodec::H264,
                  QString content_type = QString(), bool audio = false, int alarms = 0)
        : id(id), name(std::move(name)), streams(std::move(streams)), codec(codec),
          content_type(std::move(content_type)), audio(audio), alarms(alarms)
    {
    }

    int id = 1;
    QString name;             // empty: the camera index names it "Caméra <id>"
    QList<int> streams{1};    // interleaved in one data file; the first at full size
    RecCodec codec = RecCodec::H264;
    QString content_type;     // empty: "frame/h264", "frame/mpeg4" or "frame/jpeg"
    bool audio = false;
    int alarms = 0;           // alarm pictures (with thumbnails) per time folder
    int nfo_id = -1;          // camera form: the id written inside, -1 = id
    // Per time folder (minute index from 0): another codec, or other streams.
    QHash<int, RecCodec> codec_at;
    QHash<int, QList<int>> streams_at;
};

struct RecDayPlan
{
    QDate date{2024, 3, 12};
    QTime start{10, 15, 0};
    int minutes = 1;           // time folders, one minute apart
    int seconds = 2;           // recorded seconds per recording
    int fps = 5;
    int gop = 0;               // pictures from one key picture to the next; 0 = fps
    RecSound sound = RecSound::Tone;
    QSize size{160, 120};
    QList<RecCameraPlan> cameras{RecCameraPlan{}};
    bool previews = true;
    int alarm_second = 0;      // second of its minute at which a time folder's first alarm lies
    bool tags = false;         // one .wztag per camera and time folder
    RecNfoForm nfo = RecNfoForm::Day;
    bool journal = true;       // hash.json over every written file
    QString tag_time_format = QStringLiteral("yyyy-MM-dd HH:mm:ss"); // tag_datetime
};

struct RecBlock
{
    QString timestamp;   // yyyyMMddHHmmsszzz
    QString stream;      // "video1", "audio1"
    QString content_type;
    QSize size;          // pictures only
    bool key = false;
    qint64 offset = 0;
    qint64 bytes = 0;
};

struct RecFile
{
    QString data_path;
    QString seek_path;
    int camera = 0;
    bool audio = false;
    RecCodec codec = RecCodec::H264;
    QList<RecBlock> blocks;
};

struct RecDay
{
    QString folder;            // <root>/yyyy-MM-dd
    QDate date;
    QList<RecFile> files;      // video and audio recordings
    QStringList previews;
    QStringList alarms;        // full-size pictures
    QStringList thumbnails;
    QStringList nfo_files;
    QStringList tag_files;
    QHash<int, QString> cameras;
    QString journal;           // empty when none was written
    QStringList journalled;    // absolute paths in journal order

    QStringList video_paths() const;
};
