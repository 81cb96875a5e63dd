// Archives as downloads bring them (.wztar, in any format and compression
// libarchive reads), opened from memory and put through the extractor's
// checks of every entry: names, types and declared sizes, then the blocks
// that the entries' data reach. Only regular files pass, each to a clean path
// under the destination, outside the staging folder and past no link; what
// passes never adds up past the ceiling.
#include "archiveentryfilter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdint>

namespace {
constexpr qint64 kCeiling = 64LL * 1024 * 1024;
QTemporaryDir *g_dir = nullptr;
QString g_root;
QString g_staging;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A destination holding a day folder and a link that leads out of it.
    g_dir = new QTemporaryDir;
    if (!g_dir->isValid())
        __builtin_trap();
    g_root = QDir::cleanPath(g_dir->filePath(QStringLiteral("dest")));
    g_staging = g_root + QStringLiteral("/.pack.wztar.unpacking");
    if (!QDir().mkpath(g_root + QStringLiteral("/2024-03-12/101500")) || !QDir().mkpath(g_dir->filePath(QStringLiteral("outside")))
        || !QFile::link(g_dir->filePath(QStringLiteral("outside")), g_root + QStringLiteral("/out")))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    struct archive *in = ArchiveEntryFilter::new_reader();
    if (archive_read_open_memory(in, data, size) != ARCHIVE_OK) {
        archive_read_free(in);
        return 0;
    }
    ArchiveEntryFilter filter(g_root, g_staging, kCeiling);
    for (int entries = 0; entries < 4096; ++entries) {
        struct archive_entry *entry = nullptr;
        if (archive_read_next_header(in, &entry) != ARCHIVE_OK)
            break;
        QString target;
        const ArchiveEntryFilter::Verdict verdict = filter.check(entry, &target);
        if (verdict == ArchiveEntryFilter::Verdict::TooBig)
            break;
        if (verdict != ArchiveEntryFilter::Verdict::Write)
            continue;
        const QString below = target.mid(g_root.size() + 1);
        if (!target.startsWith(g_root + QLatin1Char('/')) || below.isEmpty() || QDir::cleanPath(target) != target
            || target == g_staging || target.startsWith(g_staging + QLatin1Char('/'))
            || below == QLatin1String("out") || below.startsWith(QLatin1String("out/")) || filter.declared() < 0
            || filter.total() > kCeiling)
            __builtin_trap();
        bool within = true;
        for (;;) {
            const void *block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            if (archive_read_data_block(in, &block, &length, &offset) != ARCHIVE_OK)
                break;
            if (!filter.add_block(offset + qint64(length))) {
                within = false;
                break;
            }
            if (filter.total() > kCeiling)
                __builtin_trap();
        }
        if (!within)
            break;
    }
    archive_read_free(in);
    return 0;
}
