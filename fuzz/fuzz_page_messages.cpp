// Arbitrary page messages: the overlay message readers and the shape zones a
// page lays over its video.
#include "jsonparser.h"
#include "shape.h"
#include "videoplugin.h"
#include "videopluginreader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first 16 bytes, when present, give the picture rectangle of the shapes.
    int rect[4] = {0, 0, 1920, 1080};
    if (size >= sizeof rect) {
        std::memcpy(rect, data, sizeof rect);
        data += sizeof rect;
        size -= sizeof rect;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    static const bool installed = (install_video_plugin_reader(), true);
    (void)installed;
    JSONparser parser;
    const QJsonObject message = parser.parse_json_object(text);
    parser.get_mesg_type(message);
    parser.get_overlay_video_id(message);
    parser.get_snapshot_type(message);
    parser.get_snapshot_upload_uri(message);
    parser.get_snapshot_video_id(message);
    delete parser.create_video_plugin(message, QStringLiteral("session"));

    // Any message may claim to be an overlay load.
    QJsonObject load = message;
    load.insert(QStringLiteral("mesg_type"), QStringLiteral("video_overlay_load"));
    delete parser.create_video_plugin(load, QString());

    const QList<Shape *> shapes = parser.parse_shapes(text, rect[0], rect[1], rect[2], rect[3]);
    qDeleteAll(shapes);
    return 0;
}
