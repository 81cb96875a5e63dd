#pragma once

#include "wzframe.h"

#include <QFileInfo>
#include <QString>

// When the content of a file of the send list was recorded, as a
// "yyyyMMddHHmmsszzz" text: a recording's first frame in its seek index, any
// other file's date and time in its name.
class SendFileTime
{
public:
    // Empty when neither gives one (the card then takes the file's time).
    static QString recorded_time(const QFileInfo &file);
    // The frame of the first valid line of a seek index; offset -1 on none.
    static WZFrame seek_first_frame(const QString &path);
    // The time a file name carries, or empty.
    static QString time_text_of_name(const QString &file_name);
};
