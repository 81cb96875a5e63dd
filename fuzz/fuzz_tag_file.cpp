// Decrypted tag files (.wztag) and the same bytes as the old line format, as
// the recording store reads them into a tag. A tag is made unless the text is
// empty or lists "tags"; its camera id is a decimal number; its texts are the
// object's own.
#include "wzfile.h"
#include "wztag.h"

#include <QBuffer>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString plain = QString::fromUtf8(bytes);
    const std::unique_ptr<WZTag> tag(WZFile::parse_tag_text(plain));
    const QJsonObject object = QJsonDocument::fromJson(plain.toUtf8()).object();
    const bool expected = !plain.isEmpty() && object.value(QStringLiteral("tags")).toArray().isEmpty();
    if (bool(tag) != expected)
        __builtin_trap();
    if (tag) {
        bool number = false;
        tag->get_cam_id().toInt(&number);
        if (!number || tag->get_name() != object.value(QStringLiteral("tag_name")).toString()
            || tag->get_description() != object.value(QStringLiteral("tag_description")).toString()
            || tag->get_datetime() != object.value(QStringLiteral("tag_datetime")).toString())
            __builtin_trap();
    }

    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text))
        __builtin_trap();
    QTextStream stream(&buffer);
    WZTag old;
    WZFile::parse_tag_lines_old_format(stream, &old);
    if (old.is_empty() && !(old.get_id().isEmpty() && old.get_cam_id().isEmpty() && old.get_name().isEmpty()))
        __builtin_trap();
    return 0;
}
