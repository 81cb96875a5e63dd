#pragma once

#include <QDate>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

// The folder layout of downloaded recordings and the name rules every reader
// and writer of it shares:
//
//   korvane_xxxx-xxxx-xxxx-xxxx/       recordings root (hex digits, any case)
//     .wzindex/<day>/wzvideoindex.json  per-day index
//     yyyy-MM-dd/                      day: hash.json, index.wznfo, .wzindex/
//       HHmmss/                        time folder: the recording files
//         <cam>_<yyyyMMdd>_<HHmmss>.wzvideo / .wzseek / .wzaudio / .wzaudioseek
//         <cam>_<yyyyMMdd>_<HHmmss>_preview.jpg, _videopreview.jpg
//         <cam>_<alarm>_<yyyyMMdd>_<HHmmss>.jpg and its -thumb.jpg
//         *.wztag, <cam>_*.wznfo
//
// Names are written in lower case and read in any case: a root or a
// recording file copied by a tool that wrote KORVANE_… or cam.WZVIDEO is the
// same root or recording for every reader.
class RecordingLayout
{
public:
    enum class StreamType { None, Video, Audio };
    // A recording file by the suffix of its file name, in any case.
    enum class FileKind { Other, Video, VideoSeek, Audio, AudioSeek };

    static FileKind file_kind(QStringView path);
    // ".wzvideo", ".wzseek", ".wzaudio", ".wzaudioseek"; empty for Other.
    static QString suffix(FileKind kind);
    // The camera id a recording file's name begins with: the text of its
    // file name before the first "_" (the whole name without one).
    static QString camera_of(QStringView path);
    // The data or seek file's stream.
    static StreamType stream_type(const QString &path);
    // "video", "audio" or empty.
    static QString stream_type_text(StreamType type);
    // The seek file of a data or seek file, as it lies beside it (see
    // companion); empty when the path is neither.
    static QString seek_path(const QString &path);
    // The data file of a seek or data file, likewise; empty when neither.
    static QString data_path(const QString &path);
    // The file of the given kind with the same base name: the name in lower
    // case when it lies there, else the one of that name in another case,
    // else the lower-case name. Only the suffix changes, never a folder name.
    static QString companion(const QString &path, FileKind kind);
    // The path as it lies on disk: itself when it exists, else the entry of
    // its folder whose name is the same in another case, else itself.
    static QString as_on_disk(const QString &path);
    // The path with the last suffix of its file name replaced by suffix (given
    // with its dot, e.g. ".wzseek"); a name without suffix gains it.
    static QString with_suffix(const QString &path, const QString &suffix);

    // Whether a record of stream record_stream belongs to the wanted stream:
    // the same id exactly (stream 1 is not 11), or any stream when wanted is empty.
    static bool stream_selected(const QString &record_stream, const QString &wanted);
    // The decoder for a seek line's content type, whatever its letter case:
    // "libx264", "mpeg4", "hevc", "aac" or "mjpeg".
    static QString decoder_name(const QString &content_type);

    // A name reduced to one safe file-name component: \ / : * ? " < > | become
    // "_", trailing blanks and dots go, and an empty result is "fichier".
    static QString safe_file_name(const QString &name);

    // The one rule of a recordings root's name, on the folder's own name:
    // "korvane_" and four groups of four hex digits joined by "-", any case.
    static bool is_recordings_root_name(const QString &name);
    // The path up to and including its last folder whose name is a
    // recordings root name ("/" and "\" both separate); empty without one.
    static QString recordings_root_of(const QString &path);
    // The one rule of a day folder's name: a real calendar date written
    // yyyy-MM-dd with two-digit month and day (2024-02-29 is one, 2024-13-45
    // and 2023-02-29 are not).
    static bool is_day_name(const QString &name);
    // The date a day name stands for; an invalid date for any other name.
    static QDate day_date(const QString &name);
    // The day name of a date; empty for an invalid date.
    static QString day_name(const QDate &date);
    // A path in which a recordings root name is directly followed by a day
    // name. day_start receives where that day name begins.
    static bool names_a_day(const QString &path, qsizetype *day_start = nullptr);
    // A day folder of the folder that holds it: a folder (or a link to one)
    // whose own name is a day name and that, links resolved, lies inside
    // that folder. A link leading out of its root names no day of it.
    static bool is_day_folder(const QFileInfo &entry);
    static bool is_time_name(const QString &name);

    // Whether path lies inside folder (or is it): both cleaned, made
    // absolute and with their links resolved, so that neither "..", nor a
    // link on the way, leads out. Parts that do not exist yet are taken as
    // written below the deepest part that does.
    static bool is_inside(const QString &path, const QString &folder);
    // The same test on the texts alone, cleaned, "\" read as "/"; nothing on
    // disk is looked at.
    static bool is_under_text(const QString &path, const QString &folder);
    // The absolute, cleaned path with the links of its existing part resolved.
    static QString resolved_path(const QString &path);

    // "^korvane_[0-9a-f]{4}(-[0-9a-f]{4}){3}$", case-insensitive.
    static const QRegularExpression &root_name_pattern();
    // Recording file names: video (camera, date, time), preview, alarm picture.
    static const QRegularExpression &video_name_pattern();
    static const QRegularExpression &preview_name_pattern();
    static const QRegularExpression &alarm_name_pattern();
    // Whether a time folder's .jpg is a preview (else an alarm picture).
    static bool is_preview_picture(const QString &file_name);
};
