// The local player's day data: a day index (the bytes up to the first NUL)
// read into the day's file lists, and decrypted tag texts (the rest, one per
// NUL), turned into what the scenes show for each camera of the day. Every
// list keeps to the camera asked for, times stay within the day, and a
// timeline click lands in one of the day's files or in none.
#include "playerdaylists.h"
#include "wzindexmanager.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace {
const QString kDay = QStringLiteral("/srv/lumora/korvane_0a1b-2c3d-4e5f-6789/2025-06-19");
const QString kDate = QStringLiteral("2025-06-19");
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The times are local: a fixed zone spares the C library a look at
    // /etc/localtime for each of them.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    QList<QFileInfo> videos, alarms, tags, audios, previews;
    QByteArray rewritten;
    WZIndexManager::read_day_index(nul < 0 ? bytes : bytes.left(nul), kDay, &videos, &alarms, &tags, &audios,
                                   &previews, &rewritten);
    QStringList texts;
    if (nul >= 0) {
        for (const QByteArray &text : bytes.mid(nul + 1).split('\0'))
            texts.append(QString::fromUtf8(text));
    }

    QList<int> cameras{-1, 1};
    for (const QFileInfo &file : videos) {
        const int id = file.fileName().section(QLatin1Char('_'), 0, 0).toInt();
        if (!cameras.contains(id) && cameras.size() < 5)
            cameras.append(id);
    }
    const QList<QFileInfo> media = videos + audios;
    for (const int camera : std::as_const(cameras)) {
        const QList<QFileInfo> files = PlayerDayLists::camera_files(videos, camera, kDate);
        for (const QFileInfo &file : files) {
            if (!file.fileName().endsWith(QLatin1String(".wzvideo"), Qt::CaseInsensitive)
                || file.fileName().section(QLatin1Char('_'), 0, 0) != QString::number(camera))
                __builtin_trap();
        }
        const QList<qint64> times = PlayerDayLists::timestamps(files);
        if (times.size() > files.size())
            __builtin_trap();
        for (const qint64 ms : times) {
            if (ms < 0 || ms >= kDayMs)
                __builtin_trap();
        }
        for (const QVariant &alarm : PlayerDayLists::alarms(alarms, camera)) {
            const QVariantMap map = alarm.toMap();
            if (map.value(QStringLiteral("cameraId")).toString().toInt() != camera
                || !map.value(QStringLiteral("filename")).toString().endsWith(QLatin1String(".jpg"))
                || (!map.contains(QStringLiteral("image")) && !map.contains(QStringLiteral("thumbnail"))))
                __builtin_trap();
        }
        for (const QVariant &tag : PlayerDayLists::tags(texts, camera)) {
            if (tag.toMap().value(QStringLiteral("tag_cam_id")).toLongLong() != camera)
                __builtin_trap();
        }
        for (const QVariant &preview : PlayerDayLists::previews(previews, camera)) {
            const QVariantMap map = preview.toMap();
            const qint64 ms = map.value(QStringLiteral("ms")).toLongLong();
            if (map.value(QStringLiteral("id")).toInt() != camera || ms < 0 || ms >= kDayMs
                || !map.value(QStringLiteral("url")).toString().startsWith(QLatin1String("file://")))
                __builtin_trap();
        }
        // Clicks at the start of the camera's first files, each as the
        // timeline asks: inside a file, or near one.
        for (qsizetype i = 0; i < files.size() && i < 2; ++i) {
            const QStringList parts = files.at(i).fileName().split(QLatin1Char('_'));
            if (parts.size() < 3)
                continue;
            const QString stamp = parts.at(1) + parts.at(2).section(QLatin1Char('.'), 0, 0);
            for (const int tolerance : {0, 5, 90}) {
                const int chosen = PlayerDayLists::timeline_choice(media, stamp, camera, tolerance, 60);
                if (chosen < -1 || chosen >= media.size())
                    __builtin_trap();
            }
        }
    }
    return 0;
}
