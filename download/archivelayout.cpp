/*
 * Turns an archive reply into a download plan: the recordings' sizes are added up and decide
 * whether volumes are needed, then a checked address, a day and time folder and a target path are
 * worked out for each file. The folders are made along the way, and a file refused by a check is
 * logged and left out while the rest go on. Packages named by the context are appended after the
 * recordings, straight into the archive folder. The context is shared with the caller: its
 * capacity and format are read here, and its split flag may be turned on.
 */
#include "archivelayout.h"

#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "recordinglayout.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>
#include <QUuid>

// None of the four names contains another, so the order of the tests does not matter. An unknown
// name gives -1, and a capacity that is not above 0 never makes plan() turn splitting on.
int ArchiveContext::capacity_of(const QString &dvd_size)
{
    if (dvd_size.contains(QLatin1String("DVD-5")))
        return 4928307;
    if (dvd_size.contains(QLatin1String("DVD-9")))
        return 8912896;
    if (dvd_size.contains(QLatin1String("DVD-10")))
        return 9856614;
    if (dvd_size.contains(QLatin1String("DVD-18")))
        return 17825792;
    return -1;
}

QString ArchiveLayout::file_url(const QString &server_url, const QString &uri)
{
    // The address is built by plain joining, so the uri has to begin the path itself; "//" at its
    // start or a backslash could be read as the start of another host.
    if (!uri.startsWith(QLatin1Char('/')) || uri.startsWith(QLatin1String("//")) || uri.contains(QLatin1Char('\\'))
        || uri.contains(QLatin1Char('@')))
        return {};
    const QUrl server(server_url);
    const QUrl url(server_url + uri);
    if (!server.isValid() || !url.isValid() || server.host().isEmpty() || !server.path().isEmpty()
        || url.scheme() != server.scheme() || url.host() != server.host() || url.port() != server.port()
        || !url.userInfo().isEmpty())
        return {};
    return server_url + uri;
}

QString ArchiveLayout::inside(const QString &folder, const QString &path)
{
    // Cleaning folds ".." before the comparison: with folder "/a/b", the path "/a/b/../c" becomes
    // "/a/c" and is refused.
    const QString root = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    // Below the folder, never the folder itself, and where the links lead too.
    return clean != root && RecordingLayout::is_inside(clean, root) ? clean : QString();
}

// Picks the day and time by the number of "_" parts. "cam_20240131_101530.wztar" has three parts
// and does not begin with a day, so it gives "2024-01-31" and "101500"; with four parts the last
// two are taken.
void ArchiveLayout::date_time_of(const QString &file_name, QString *date, QString *time)
{
    QString name = file_name;
    // Longer endings come before the shorter ones they contain: cutting ".jpg" first would leave
    // "_preview" as an extra part, and cutting ".wzaudio" first would leave "seek" behind.
    for (const char *cut : {"-thumb.jpg", "_preview.jpg", "_videopreview.jpg", ".jpeg", ".jpg", ".wzvideo", ".wzseek",
                            ".wznfo", ".wztag", ".wzsmart", ".wzaudioseek", ".wzaudio", ".wztar"})
        name.remove(QLatin1String(cut), Qt::CaseInsensitive);
    const QStringList parts = name.split(QLatin1Char('_'));
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    // True when the name begins with day and time, as in "20240131_101530_x"; parts 0 and 1 are
    // then used instead of 1 and 2.
    const bool test = QDate::fromString(part(0), QStringLiteral("yyyyMMdd")).isValid()
                      && QTime::fromString(part(1), QStringLiteral("HHmmss")).isValid();
    QString d, t;
    if (parts.size() == 4) {
        d = part(2);
        t = part(3);
    } else if (parts.size() == 3) {
        d = test ? part(0) : part(1);
        t = test ? part(1) : part(2);
    } else {
        // Also reached with two parts: "cam_20240131" gives a day and no time, while
        // "20240131_101530" gives both.
        d = test ? part(0) : part(1);
        t = test ? part(1) : QString();
    }
    *date = d.isEmpty() ? QString() : RecordingLayout::day_name(QDate::fromString(d, QStringLiteral("yyyyMMdd")));
    // A time folder lies in a day folder only: without a day, no time either.
    if (t.isEmpty() || date->isEmpty()) {
        *time = QString();
    } else {
        // Seconds are dropped, so recordings of the same minute share a folder. An unreadable time
        // leaves the file in its day folder.
        const QTime read = QTime::fromString(t, QStringLiteral("HHmmss"));
        *time = read.isValid() ? QTime(read.hour(), read.minute(), 0).toString(QStringLiteral("HHmmss")) : QString();
    }
}

ArchiveLayout::Plan ArchiveLayout::plan(const QJsonObject &reply, ArchiveContext &context)
{
    JSONparser parser;
    Plan plan;
    const QList<DownloadFileRecord> files = parser.get_download_files(reply);
    qint64 total = 0;
    for (const DownloadFileRecord &file : files) {
        if (!file.get_file_size().isEmpty())
            total += file.get_file_size().toLongLong();
    }
    // The reply's own overall size is used only when the files' sizes add up to nothing.
    if (files.isEmpty() || total <= 0)
        total = parser.get_download_datasize(reply).toInt();
    plan.total_kib = total;
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: full_data_size_ko ") + QString::number(total)
            + QStringLiteral("Ko"));
    if (total < 1) {
        logText("[WARN] DownloadManager :: archive reply :: total size not set, cannot split in DVD size");
    } else {
        logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: DVD size ")
                + QString::number(context.dvd_capacity));
        // The flag is only ever turned on here; a caller that has already set it gets volumes
        // whatever the total.
        if (context.is_dvd_format && context.dvd_capacity > 0 && context.dvd_capacity < total) {
            logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: DVD ")
                    + QString::number(context.dvd_capacity));
            context.split_volumes = true;
        }
    }

    // When the reply lists tar files they replace the plain files as what is fetched, though the
    // total above was taken from the plain ones. Even one tar makes the plan multi.
    const QList<DownloadFileRecord> tars = parser.get_download_tar_files(reply);
    const QList<DownloadFileRecord> list = tars.isEmpty() ? files : tars;
    plan.multi = !tars.isEmpty() || files.size() >= 2;
    logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: wzdownload_file_list count ")
            + QString::number(list.size()));
    logText("[INFO] DownloadManager :: archive reply :: Creating display for each download");

    int volume = 1;
    double volumeSize = 0;
    const QString root = context.archive_name;
    for (const DownloadFileRecord &file : list) {
        const QString name = file.get_file_name();
        if (!name.contains(QLatin1Char('_')))
            continue;
        const QString url = file_url(context.server_url, file.get_file_url());
        if (url.isEmpty()) {
            logLine(QStringLiteral("[ERROR] DownloadManager :: archive reply :: download_uri refused :: ")
                    + maskQuery(file.get_file_url()));
            continue;
        }
        QString date, time;
        date_time_of(name, &date, &time);
        if (date.isEmpty())
            logLine(QStringLiteral("[WARN] DownloadManager :: archive reply :: no recording day in the name, "
                                   "file kept in the archive folder :: ") + name);
        QString base = root;
        if (context.split_volumes) {
            // With a capacity of 4928307, files of 3000000 and 2500000 do not share a volume:
            // 5500000 is over, so the second opens volume 2 and counting starts again from 0. A
            // sum that exactly equals the capacity also moves on.
            if (volumeSize + file.get_file_size().toDouble() >= context.dvd_capacity) {
                ++volume;
                volumeSize = 0;
            }
            base = root + QLatin1Char('/') + QString::number(volume);
        }
        // A name without a day lands in the base folder itself, in no folder
        // that would pass for a day or a time.
        const QString day = date.isEmpty() ? base : base + QLatin1Char('/') + date;
        const QString folder = time.isEmpty() ? day : day + QLatin1Char('/') + time;
        // Checked before any folder is made: a link in the way makes none.
        QString target = inside(root, folder + QLatin1Char('/') + name);
        if (target.isEmpty()) {
            logLine(QStringLiteral("[ERROR] DownloadManager :: archive reply :: target outside the folder :: ") + name);
            continue;
        }
        // mkdir() makes one level at a time, so the order from base to time folder matters. For a
        // folder that exists already it just returns false, which is ignored here.
        for (const QString &made : {base, day, folder})
            QDir().mkdir(made);
        // Counted only once the file has passed its checks, so a refused one takes no room in the
        // volume.
        if (!file.get_file_size().isEmpty())
            volumeSize += file.get_file_size().toDouble();

        DownloadFileRecord record;
        record.set_file_name(name);
        record.set_file_size(file.get_file_size());
        record.set_file_url(url);
        record.set_archive_path(base);
        record.set_sha256(file.get_sha256());
        record.set_date(date);
        record.set_time(time);
        // Four random hex digits keep tars of the same name apart: "cam_20240131_101530.wztar" may
        // become "cam_20240131_101530_3f2a.wztar". Only the register path changes; the record's
        // file name stays as the reply gave it.
        if (plan.multi && target.contains(QLatin1String(".wztar"))) {
            const QFileInfo info(target);
            target = info.path() + QLatin1Char('/')
                     + QStringLiteral("%1_%2.%3")
                           .arg(info.completeBaseName(),
                                QUuid::createUuid().toString(QUuid::WithoutBraces).left(4), info.suffix());
            logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: wzdownload file :: set register path :: ")
                    + target);
        }
        record.set_register_path(target);
        // The two lists are read by the same index, so each record needs its package flag appended
        // with it.
        plan.records.append(record);
        plan.packages.append(false);
    }

    // Keeps the first eight hex digits of a token and drops the rest before the address is logged;
    // the record gets the full address.
    static const QRegularExpression token(QStringLiteral("(token=[0-9a-fA-F]{8})[0-9a-fA-F]+"));
    for (auto it = context.download_binary_list.constBegin(); it != context.download_binary_list.constEnd(); ++it) {
        // The last part of the key is the file name; a key without "/" is taken whole, since
        // lastIndexOf() gives -1.
        const QString name = it.key().mid(it.key().lastIndexOf(QLatin1Char('/')) + 1);
        const QString target = name.isEmpty() ? QString() : inside(root, root + QLatin1Char('/') + name);
        // The archive folder must exist already, as no folder is made for packages. The last test
        // refuses a name that cleaning the path has changed.
        if (!QFileInfo(root).isDir() || it.value().isEmpty() || target.isEmpty() || name.contains(QLatin1Char('\\'))
            || QFileInfo(target).fileName() != name) {
            logText("[ERROR] DownloadManager :: archive reply :: binary url or filename empty");
            continue;
        }
        logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: directory for binary download : ") + root);
        logLine(QStringLiteral("[INFO] DownloadManager :: archive reply :: binary url : ")
                + maskQuery(QString(it.value()).replace(token, QStringLiteral("\\1…"))));
        DownloadFileRecord record;
        record.set_file_name(name);
        record.set_file_size(QStringLiteral("100"));
        record.set_file_url(it.value());
        record.set_register_path(target);
        record.set_archive_path(root);
        // Checked like a recording when the page gave its digest.
        record.set_sha256(context.download_binary_sha256.value(it.key()).trimmed().toLower());
        plan.records.append(record);
        plan.packages.append(true);
    }
    return plan;
}
