// Decrypted hash journals (hash.json) of a recording day, read by the
// integrity check. "@DAY@" in the input stands for the day folder, so that
// inputs can name its files by their absolute paths. Whatever an entry says,
// the file it is checked against is a regular file under the day, never one
// reached through a link that leads out of it; the differences with the files
// on disk are only logged.
#include "integritycheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir *g_dir = nullptr;
QString g_day;
QString g_real_day;

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The files of the day that make_fuzz_seeds generates (one camera, one
    // minute), a file outside the day and links that lead to it.
    g_dir = new QTemporaryDir;
    if (!g_dir->isValid())
        __builtin_trap();
    g_day = g_dir->filePath(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12"));
    for (const char *name : {"101500/1_20240312_101500.wzvideo", "101500/1_20240312_101500.wzseek",
                             "101500/1_20240312_101500_preview.jpg", "101500/1_20240312_101500_videopreview.jpg",
                             "101500/1_100_20240312_101500.jpg", "101500/1_100_20240312_101500-thumb.jpg",
                             "101500/1_20240312_101500.wznfo", "101500/1_20240312_101500.wztag", "index.wznfo",
                             "hash.json", ".wzindex/wzindex_cache.bin"})
        write(g_day + QLatin1Char('/') + QLatin1String(name), name);
    write(g_dir->filePath(QStringLiteral("outside/secret.wzvideo")), "secret");
    if (!QFile::link(g_dir->filePath(QStringLiteral("outside")), g_day + QStringLiteral("/101500/out"))
        || !QFile::link(g_dir->filePath(QStringLiteral("outside/secret.wzvideo")), g_day + QStringLiteral("/101500/secret.wzvideo")))
        __builtin_trap();
    g_real_day = QFileInfo(g_day).canonicalFilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bytes.replace("@DAY@", g_day.toUtf8());
    const QJsonArray entries = IntegrityCheck::journal_entries(bytes);

    IntegrityCheck check(g_day);
    for (const QJsonValue &value : entries) {
        const QString file = check.entry_file(value.toObject());
        if (file.isEmpty())
            continue;
        const QFileInfo info(file);
        const QString real = info.canonicalFilePath();
        if (!info.isFile() || !real.startsWith(g_real_day + QLatin1Char('/')))
            __builtin_trap();
    }
    // As the check does: the differences are looked for when the counts differ.
    if (check.count_files(g_day) != entries.size())
        check.log_file_differences(entries, check.list_files(g_day));
    return 0;
}
