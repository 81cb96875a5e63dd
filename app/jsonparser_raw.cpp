#include "jsonparser.h"

#include "logger.h"
#include "raw_video_files.h"

#include <QJsonValue>

Raw_video_files *JSONparser::get_raw_video_status(const QJsonObject &reply, Raw_video_files *record)
{
    const QString status = read_text(reply, QStringLiteral("status"));
    const QString system_id = read_text(reply, QStringLiteral("system_id"));
    logLine(QStringLiteral("JSONparser :: status + ") + status);
    logLine(QStringLiteral("JSONparser :: system_id + ") + system_id);
    if (!record)
        return record;
    record->set_status(status);
    record->set_system_id(system_id);
    const QJsonArray days = read_array(reply, QStringLiteral("video_data"));
    for (const QJsonValue &element : days) {
        const QJsonObject day = element.toObject();
        record->add_day(read_text(day, QStringLiteral("day")), read_text(day, QStringLiteral("size")));
    }
    return record;
}

Raw_video_files *JSONparser::get_files(const QJsonObject &reply, Raw_video_files *record)
{
    if (!record)
        return record;
    const QJsonArray files = read_array(reply, QStringLiteral("files"));
    for (const QJsonValue &element : files)
        record->add_file(element.isString() ? element.toString() : QString());
    return record;
}
