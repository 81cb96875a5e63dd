#include "wzseekfile.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wzseekparser.h"

#include <QFile>
#include <QFileInfo>

QString WZSeekFile::camera_id_text(const QString &path)
{
    // A name without a camera part names no camera.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('_')))
        return QString();
    return RecordingLayout::camera_of(path);
}

QString WZSeekFile::camera_name(const QString &id_text, const QHash<int, QString> *cameras)
{
    if (cameras && !cameras->isEmpty()) {
        bool ok = false;
        const int id = id_text.toInt(&ok);
        const QString name = cameras->value(ok ? id : 0);
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("CAMERA ") + id_text;
}

QString WZSeekFile::data_path(const QString &path)
{
    const QString data = RecordingLayout::data_path(path);
    return data.isEmpty() ? path : data;
}

void WZSeekFile::mark(WZFrame &record, Window *window)
{
    if (!window || window->begin.isEmpty() || window->end.isEmpty()) {
        record.set_in_range(1);
        return;
    }
    const QStringView t = record.timestamp_view().mid(8, 6);
    const QStringView begin(window->begin);
    const QStringView end(window->end);
    if (window->open || (t >= begin && t < end)) {
        record.set_in_range(1);
        window->open = t < end;
    } else {
        record.set_in_range(0);
    }
}

WZSeekFile::Result WZSeekFile::read(const QString &path, QList<WZFrame> *records, const QHash<int, QString> *cameras,
                                    Window *window, const std::atomic_bool *stop)
{
    const RecordingLayout::StreamType type = RecordingLayout::stream_type(path);
    const QString seek = RecordingLayout::seek_path(path);
    if (type == RecordingLayout::StreamType::None || seek.isEmpty())
        return Result::NoSeekFile;

    QFile file(seek);
    if (!file.open(QIODevice::ReadOnly))
        return Result::CannotOpen;

    const QFileInfo data(data_path(path));
    const QString id_text = camera_id_text(seek);
    WZSeekParser parser(type, data.exists() ? data.size() : -1);
    parser.set_stop_flag(stop);
    parser.set_record_texts(path, id_text.isEmpty() ? QString() : camera_name(id_text, cameras));
    char buffer[4096];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        parser.feed(buffer, n);
        if (parser.broken() || (stop && stop->load()))
            break;
    }
    parser.finish();

    if (parser.broken())
        logLine(QStringLiteral("[WARN] WZSeekFile :: read :: unreadable byte count at line %1, the list ends there :: ")
                    .arg(parser.broken_line_number())
                + seek);
    if (parser.past_end_count() > 0)
        logLine(QStringLiteral("[WARN] WZSeekFile :: read :: %1 block(s) past the end of the data file left out :: ")
                    .arg(parser.past_end_count())
                + data.filePath());

    QList<WZFrame> parsed = parser.take_records();
    for (WZFrame &record : parsed)
        mark(record, window);
    if (records->isEmpty())
        records->swap(parsed);
    else
        records->append(std::move(parsed));
    return Result::Read;
}
