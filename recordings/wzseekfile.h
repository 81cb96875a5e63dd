#pragma once

#include "wzframe.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>

// Reads the seek index of one data file into records: the path the caller was
// handed becomes each record's data file path, the camera name comes from the
// seek file's name and the camera table, and the time window marks each record.
class WZSeekFile
{
public:
    // A window of "HHmmss" texts; empty begin or end: every record is in range.
    // The open flag carries over from one file to the next within a pass.
    struct Window
    {
        QString begin;
        QString end;
        bool open = false;
    };

    enum class Result { Read, NoSeekFile, CannotOpen };

    // Appends the records of path's seek file to *records. The camera table may
    // be null. A stop set in *stop ends the reading after the current line.
    static Result read(const QString &path, QList<WZFrame> *records, const QHash<int, QString> *cameras = nullptr,
                       Window *window = nullptr, const std::atomic_bool *stop = nullptr);

    // The camera id text of a seek or data file: its name before the first "_".
    static QString camera_id_text(const QString &path);
    // "CAMERA <id>" unless the table names the camera.
    static QString camera_name(const QString &id_text, const QHash<int, QString> *cameras);
    // The data file of a data or seek file.
    static QString data_path(const QString &path);
    // Marks one record against the window (see Window).
    static void mark(WZFrame &record, Window *window);
};
