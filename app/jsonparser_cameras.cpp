#include "jsonparser.h"

#include "bandeaucamera.h"
#include "bandeauzone.h"

#include <QJsonValue>

QList<BandeauCamera> JSONparser::parse_cameras(const QJsonObject &answer)
{
    QList<BandeauCamera> cameras;
    const QJsonArray list = read_array(answer, QStringLiteral("cameras"));
    for (const QJsonValue &element : list) {
        const QJsonObject camera = element.toObject();
        BandeauCamera record;
        record.camera_id = read_number_text(camera, QStringLiteral("camera_id"), 0);
        record.camera_isconnected = read_int(camera, QStringLiteral("camera_isconnected"), 0);
        record.camera_name = read_text(camera, QStringLiteral("camera_name"));
        record.camera_zone_id = read_number_text(camera, QStringLiteral("camera_zone_id"), 0);

        const QJsonArray streams = read_array(camera, QStringLiteral("camera_videostreams"));
        for (const QJsonValue &s : streams) {
            const QJsonObject stream = s.toObject();
            BandeauVideoStream entry;
            entry.video_stream_id = read_text(stream, QStringLiteral("video_stream_id"));
            entry.video_stream_codec = read_text(stream, QStringLiteral("video_stream_codec"));
            entry.video_stream_codec_size = read_text(stream, QStringLiteral("video_stream_codec_size"));
            record.camera_videostreams.append(entry);
        }
        const QJsonArray profiles = read_array(camera, QStringLiteral("camera_videoprofiles"));
        for (const QJsonValue &p : profiles) {
            const QJsonObject profile = p.toObject();
            BandeauVideoProfile entry;
            entry.video_profile_id = read_text(profile, QStringLiteral("video_profile_id"));
            entry.video_stream_id = read_text(profile, QStringLiteral("video_stream_id"));
            entry.video_stream_fps = read_number_text(profile, QStringLiteral("video_stream_fps"), 0);
            record.camera_videoprofiles.append(entry);
        }

        const QJsonArray words = read_array(camera, QStringLiteral("ptzcapability"));
        if (!words.isEmpty()) {
            PtzCapability capability;
            capability.set_from_json(words);
            record.ptz_capability = capability;
            record.has_ptz_capability = true;
        }
        cameras.append(record);
    }
    return cameras;
}

QList<BandeauZone> JSONparser::parse_zones(const QJsonObject &answer)
{
    QList<BandeauZone> zones;
    const QJsonArray list = read_array(answer, QStringLiteral("zones"));
    for (const QJsonValue &element : list) {
        const QJsonObject zone = element.toObject();
        BandeauZone record;
        record.zone_id = read_number_text(zone, QStringLiteral("zone_id"), 0);
        record.zone_name = read_text(zone, QStringLiteral("zone_name"));
        record.zone_cameras_list = read_array(zone, QStringLiteral("zone_cameras_list"));
        zones.append(record);
    }
    return zones;
}
