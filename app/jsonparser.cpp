#include "jsonparser.h"

#include "logger.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

JSONparser::JSONparser(QObject *parent) : QObject(parent) {}

QJsonObject JSONparser::parse_json_object(const QString &text, QJsonParseError *error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), error);
    return doc.object();
}

QString JSONparser::get_value_string(const QJsonObject &object, const QString &key)
{
    return read_text(object, key);
}

QString JSONparser::read_text(const QJsonObject &object, const QString &key, const QString &def)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return def;
    const QString s = v.toString();
    return s.isEmpty() ? def : s;
}

int JSONparser::read_int(const QJsonObject &object, const QString &key, int def)
{
    return to_int(object.value(key), def);
}

int JSONparser::to_int(const QJsonValue &v, int def)
{
    if (!v.isDouble())
        return def;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d))
        return def;
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return def;
    return int(d);
}

double JSONparser::read_real(const QJsonObject &object, const QString &key, double def)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return def;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : def;
}

bool JSONparser::read_flag(const QJsonObject &object, const QString &key, bool def)
{
    const QJsonValue v = object.value(key);
    return v.isBool() ? v.toBool() : def;
}

QJsonArray JSONparser::read_array(const QJsonObject &object, const QString &key)
{
    return object.value(key).toArray();
}

QJsonObject JSONparser::read_object(const QJsonObject &object, const QString &key)
{
    return object.value(key).toObject();
}

QString JSONparser::read_number_text(const QJsonObject &object, const QString &key, int def)
{
    return QString::number(read_int(object, key, def));
}

namespace {
JSONparser::VideoPluginReader &video_plugin_reader()
{
    static JSONparser::VideoPluginReader reader;
    return reader;
}
}

void JSONparser::set_video_plugin_reader(VideoPluginReader reader)
{
    video_plugin_reader() = std::move(reader);
}

VideoPlugin *JSONparser::create_video_plugin(const QJsonObject &message, const QString &session_id)
{
    if (!video_plugin_reader()) {
        logText("[ERROR] JSONparser :: create_video_plugin :: no overlay reader installed");
        return nullptr;
    }
    return video_plugin_reader()(message, session_id);
}

QString JSONparser::get_mesg_type(const QJsonObject &message)
{
    return read_text(message, QStringLiteral("mesg_type"));
}

int JSONparser::get_overlay_video_id(const QJsonObject &message)
{
    const QString type = get_mesg_type(message);
    if (type == QLatin1String("video_overlay_unload") || type == QLatin1String("video_overlay_hide")
        || type == QLatin1String("video_overlay_show"))
        return read_int(message, QStringLiteral("video_id"), NoVideoId);
    return NoVideoId;
}

static bool is_snapshot_message(const QJsonObject &message)
{
    return JSONparser::read_text(message, QStringLiteral("mesg_type"))
           == QLatin1String("video_overlay_snapshot");
}

QString JSONparser::get_snapshot_type(const QJsonObject &message)
{
    return is_snapshot_message(message) ? read_text(message, QStringLiteral("snapshot_type"))
                                        : QString();
}

QString JSONparser::get_snapshot_upload_uri(const QJsonObject &message)
{
    return is_snapshot_message(message) ? read_text(message, QStringLiteral("snapshot_upload_uri"))
                                        : QString();
}

int JSONparser::get_snapshot_video_id(const QJsonObject &message)
{
    return is_snapshot_message(message) ? read_int(message, QStringLiteral("video_id"), -1) : -1;
}
