#pragma once

#include "recplan.h"

#include <QList>
#include <QString>
#include <QStringList>

// Writes a recordings root as recorders and downloads leave it on disk: day
// folders, time folders, per camera a video (and sound) data file with its
// seek index, previews, alarm pictures with thumbnails, camera index files in
// every form, tag files, and the day's hash journal with SHA-256 values of its
// own. Written from the file formats alone, so that the readers are checked
// against an independent writer.
class RecordingsGenerator
{
public:
    // The root "korvane_<id>" inside parent (created when missing).
    explicit RecordingsGenerator(const QString &parent,
                                 const QString &root_name = QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b"));

    QString root() const { return root_folder; }
    RecDay add_day(const RecDayPlan &plan);

    // The journal over the given files (absolute paths under day.folder),
    // written again: "file", "date", "time", "absolutepath", "path", "sha256".
    static bool write_journal(const QString &day_folder, const QStringList &files);
    // Raw journal entries, encrypted as the download journal is.
    static bool write_journal_text(const QString &day_folder, const QByteArray &json);
    static QString sha256_of(const QString &path);
    // A picture line and a sound line as recorders write them.
    static QByteArray video_line(const RecBlock &block);
    static QByteArray audio_line(const RecBlock &block);
    // A sound file of AAC blocks at the given times (recorder timestamps, one a
    // block) and its seek file beside it.
    static bool write_sound(const QString &path, const QList<QByteArray> &blocks, const QStringList &timestamps);
    // The old line format: "<prefix>_" + payload, whose decoding gives text.
    static QByteArray old_format_line(const QString &prefix, const QString &text);
    static QString camera_name(const RecCameraPlan &camera);

private:
    QString root_folder;
};
