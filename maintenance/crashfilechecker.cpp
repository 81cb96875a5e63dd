/*
 * Reduces the crash directory to a single finished dump and hands it to the installed report form.
 * check() purges the old backlog once, guarded by a marker file, then looks for finished dumps,
 * deletes all but the newest and opens the form for that one. The form opener is process-wide
 * state, to be installed before check() for a form to appear.
 */
#include "crashfilechecker.h"

#include "dumpsender.h"
#include "http_singleton.h"
#include "logger.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Regular files only: a link to some other file is never a report.
QStringList walk(const QString &root, const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(root, patterns, QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QFileInfo(it.next()).absoluteFilePath());
    return files;
}

bool beingWritten(const QString &path)
{
    return path.contains(QLatin1String("/new/"));
}

// A static inside the function exists from its first use, so an opener can be installed at any
// point of the program's start.
CrashFileChecker::ReportForm &reportForm()
{
    static CrashFileChecker::ReportForm form;
    return form;
}

} // namespace

QString CrashFileChecker::crashDirectory()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QStringLiteral("/crash_reports");
}

void CrashFileChecker::check()
{
    const QString directory = crashDirectory();
    logLine(QStringLiteral("[INFO] Crash File checker :: directory + ") + directory);
    const QString marker = directory + QStringLiteral("/.lumora_backlog_purged");
    // The purge takes every finished report, so the run that performs it normally has none left to
    // offer. If the marker can't be written, the next check() purges again.
    if (!QFileInfo::exists(marker)) {
        QDir().mkpath(directory);
        int removed = 0;
        for (const QString &file : walk(directory, {QStringLiteral("*.dmp"), QStringLiteral("*.meta")})) {
            if (!beingWritten(file) && QFile::remove(file))
                ++removed;
        }
        logLine(QStringLiteral("[INFO] Crash File checker :: one-time backlog cleanup removed %1 files under %2")
                    .arg(removed)
                    .arg(directory));
        QFile mark(marker);
        if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mark.write("1");
        else
            logLine(QStringLiteral("[ERROR] Crash File checker :: could not write backlog-purge marker :: ") + marker);
    }
    QStringList finished;
    for (const QString &file : walk(directory, {QStringLiteral("*.dmp")})) {
        if (!beingWritten(file))
            finished.append(file);
    }
    if (finished.isEmpty())
        return;
    QString newest = finished.first();
    QDateTime newestTime = QFileInfo(newest).lastModified();
    for (const QString &file : std::as_const(finished)) {
        const QDateTime t = QFileInfo(file).lastModified();
        // Strictly later wins, so of two dumps with the same time the one found first is kept.
        if (t > newestTime) {
            newest = file;
            newestTime = t;
        }
    }
    // If the newest dump has vanished since the walk, the older ones stay for a later check()
    // instead of being deleted with nothing to show.
    if (!QFileInfo::exists(newest))
        return;
    for (const QString &file : std::as_const(finished)) {
        if (file == newest)
            continue;
        // The dump's path is what leads to its meta file, so both go together.
        DumpSender::removeMetaFile(file);
        QFile::remove(file);
    }
    openReporter(QFileInfo(newest).fileName(), newest);
}

void CrashFileChecker::openReporter(QString dump_name, QString dump_path)
{
    if (!reportForm()) {
        logLine(QStringLiteral("[WARN] Crash File checker :: no report form installed :: ") + dump_path);
        return;
    }
    reportForm()(dump_name, dump_path);
}

void CrashFileChecker::set_report_form(ReportForm form)
{
    reportForm() = std::move(form);
}
