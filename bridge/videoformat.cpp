/*
 * Finds an export format by name in a fixed table and returns its codec key or its file extension.
 */
#include "videoformat.h"

namespace {
struct Row
{
    const char *name;
    const char *codec;
    const char *extension;
};

// The codec key is not always the name: "H264RAW" maps to itself, "H264_MP4" to "h264". "MPEG4"
// and "MPEG4_AVI" are two names for one pair.
const Row kRows[] = {
    {"H264RAW", "H264RAW", "mp4"},  {"H265RAW", "H265RAW", "mp4"},     {"MJPEGRAW", "MJPEGRAW", "avi"},
    {"H264_AVI", "h264", "avi"},    {"H264_MP4", "h264", "mp4"},       {"H265_AVI", "h265", "avi"},
    {"H265_MP4", "h265", "mp4"},    {"MPEG4", "mpeg4", "avi"},         {"MPEG4_AVI", "mpeg4", "avi"},
    {"MPEG4_MP4", "mpeg4", "mp4"},  {"MJPEG", "mjpeg", "mjpeg"},       {"MPEG4_MAC", "mpeg4", ""},
};

// Null means an unknown name; otherwise the pointer stays valid, as the table is static.
const Row *row_of(const QString &name)
{
    for (const Row &row : kRows) {
        if (name == QLatin1String(row.name))
            return &row;
    }
    return nullptr;
}
}

VideoFormat::VideoFormat() : QObject(nullptr) {}

QString VideoFormat::get_codec(QString name)
{
    const Row *row = row_of(name);
    return row ? QString::fromLatin1(row->codec) : QString();
}

QString VideoFormat::get_extension(QString name)
{
    const Row *row = row_of(name);
    return row ? QString::fromLatin1(row->extension) : QString();
}
