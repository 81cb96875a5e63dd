// Day indexes (<root>/.wzindex/<day>/wzvideoindex.json) read for a day that
// may have moved since the index was written. Every element handed out lies
// under the day (or its recordings root) with the suffix of its list and no
// ".." left in it; when the day moved, the index written back names the day
// where it is, and reads back to the same lists.
#include "recordinglayout.h"
#include "wzindexmanager.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {
const QString kRoot = QStringLiteral("/srv/lumora/korvane_0a1b-2c3d-4e5f-6789");
const QString kDay = kRoot + QStringLiteral("/2025-06-19");

struct Lists
{
    QList<QFileInfo> lists[5];
    QByteArray rewritten;
};

Lists read(const QByteArray &bytes)
{
    Lists l;
    WZIndexManager::read_day_index(bytes, kDay, &l.lists[0], &l.lists[1], &l.lists[2], &l.lists[3], &l.lists[4],
                                   &l.rewritten);
    return l;
}

bool kind_of(int list, const QString &name)
{
    switch (list) {
    case 0:
        return name.endsWith(QLatin1String(".wzvideo"), Qt::CaseInsensitive);
    case 1:
        return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) && !RecordingLayout::is_preview_picture(name);
    case 2:
        return name.endsWith(QLatin1String(".wztag"), Qt::CaseInsensitive);
    case 3:
        return name.endsWith(QLatin1String(".wzaudio"), Qt::CaseInsensitive);
    default:
        return RecordingLayout::is_preview_picture(name);
    }
}

QStringList paths(const QList<QFileInfo> &list)
{
    QStringList out;
    for (const QFileInfo &file : list)
        out.append(file.filePath());
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Lists first = read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (int i = 0; i < 5; ++i) {
        for (const QFileInfo &file : first.lists[i]) {
            const QString path = file.filePath();
            if (!WZIndexManager::is_path_under(path, kRoot) || path.split(QLatin1Char('/')).contains(QStringLiteral(".."))
                || !kind_of(i, file.fileName()))
                __builtin_trap();
        }
    }
    if (first.rewritten.isEmpty())
        return 0;
    const QJsonObject index = QJsonDocument::fromJson(first.rewritten).object();
    if (index.value(QStringLiteral("root_directory")).toString() != kDay)
        __builtin_trap();
    const Lists again = read(first.rewritten);
    for (int i = 0; i < 5; ++i) {
        if (paths(again.lists[i]) != paths(first.lists[i]))
            __builtin_trap();
    }
    return 0;
}
