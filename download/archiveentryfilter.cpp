#include "archiveentryfilter.h"

#include "recordinglayout.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

namespace {
// No folder between the root and the target is a symbolic link on disk.
bool no_link_on_the_way(const QString &root, const QString &target)
{
    const QStringList parts = target.mid(root.size() + 1).split(QLatin1Char('/'));
    QString path = root;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return false;
        if (!info.exists())
            return true;
    }
    return true;
}
} // namespace

ArchiveEntryFilter::ArchiveEntryFilter(const QString &root, const QString &staging, qint64 ceiling)
    : m_root(root), m_staging(staging), m_ceiling(ceiling)
{
}

struct archive *ArchiveEntryFilter::new_reader()
{
    struct archive *in = archive_read_new();
    archive_read_support_format_all(in);
    archive_read_support_filter_all(in);
    return in;
}

ArchiveEntryFilter::Verdict ArchiveEntryFilter::check(struct archive_entry *entry, QString *target)
{
    // A hard link is reported as a regular file carrying a link target.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
        return Verdict::NotRegular;
    const QString name = QString::fromUtf8(archive_entry_pathname(entry));
    const QString path = QDir::cleanPath(m_root + QLatin1Char('/') + name);
    const bool inStaging = path == m_staging || path.startsWith(m_staging + QLatin1Char('/'));
    if (path == m_root || !RecordingLayout::is_inside(path, m_root) || inStaging || !no_link_on_the_way(m_root, path))
        return Verdict::Outside;
    // The size the entry unpacks to (a sparse one's included) counts before a
    // byte is written: the writer extends the file to it.
    const qint64 declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    if (declared < 0 || declared > m_ceiling - m_total)
        return Verdict::TooBig;
    m_total += declared;
    m_declared = declared;
    m_counted = declared;
    *target = path;
    return Verdict::Write;
}

bool ArchiveEntryFilter::add_block(qint64 end)
{
    if (end <= m_counted)
        return true;
    if (end - m_counted > m_ceiling - m_total)
        return false;
    m_total += end - m_counted;
    m_counted = end;
    return true;
}
