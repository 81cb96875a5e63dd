#include "wzindexmanager.h"

#include "dayfolderlisting.h"
#include "filebytes.h"
#include "logger.h"
#include "recordingdays.h"
#include "recordinglayout.h"
#include "wzdirectorysnapshot.h"
#include "wzfile.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

namespace {

const QString kLog = QStringLiteral("WZIndex Manager :: ");

void log(const char *level, const QString &text)
{
    logLine(QLatin1String(level) + kLog + text);
}

QJsonArray paths_of(const QList<QFileInfo> &files)
{
    QJsonArray array;
    for (const QFileInfo &file : files)
        array.append(file.absoluteFilePath());
    return array;
}

// The companion seek file lies beside the data file and holds something: its
// name in lower case, or the same name in another case, as the readers find it.
bool has_seek(const FolderListing &folder, const FolderListing::Entry &data, RecordingLayout::FileKind seek_kind)
{
    if (data.size <= 0)
        return false;
    const QString name = RecordingLayout::with_suffix(data.name, RecordingLayout::suffix(seek_kind));
    const FolderListing::Entry *seek = folder.find(name);
    if (!seek) {
        for (const FolderListing::Entry &entry : folder.entries) {
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
                seek = &entry;
                break;
            }
        }
    }
    return seek && seek->file && seek->size > 0;
}

QString child(const FolderListing &folder, const QString &name)
{
    return folder.path.endsWith(QLatin1Char('/')) ? folder.path + name : folder.path + QLatin1Char('/') + name;
}

// Every file of the day's time folders, folder after folder, each in name
// order; a folder linked in from out of the day is none of its folders.
template <typename Visit>
void for_each_day_file(const DayFolderListing &listing, Visit visit)
{
    for (const FolderListing::Entry &entry : listing.day().entries) {
        if (!entry.dir)
            continue;
        if (entry.link && !RecordingLayout::is_inside(child(listing.day(), entry.name), listing.day().path))
            continue;
        const FolderListing *time = listing.folder(child(listing.day(), entry.name));
        if (!time)
            continue;
        for (const FolderListing::Entry &file : time->entries) {
            if (file.file)
                visit(*time, file);
        }
    }
}

bool is_camera_file(const QString &name)
{
    return name.endsWith(QLatin1String(".wznfo"), Qt::CaseInsensitive);
}

void put_number(QCryptographicHash &hash, qint64 value)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value));
}

// What the day's camera index was last built from: every camera file of the
// time folders (path, time, size) and the day's index.wznfo as that build
// left it. Kept per day folder for the process: an unchanged state means the
// camera files need not be read again.
QByteArray camera_state(const DayFolderListing &listing, qint64 index_mtime, qint64 index_size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for_each_day_file(listing, [&](const FolderListing &time, const FolderListing::Entry &file) {
        if (!is_camera_file(file.name))
            return;
        hash.addData(child(time, file.name).toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        put_number(hash, file.mtime);
        put_number(hash, file.size);
    });
    put_number(hash, index_mtime);
    put_number(hash, index_size);
    return hash.result();
}

const QString kCameraIndex = QStringLiteral("index.wznfo");

std::mutex camera_states_mutex;
QHash<QString, QByteArray> camera_states;
std::atomic<int> index_builds{0};

} // namespace

WZIndexManager::WZIndexManager() : QObject(nullptr) {}

WZIndexManager::~WZIndexManager() = default;

bool WZIndexManager::parse_day_directory(const QFileInfo &entry, QString *root_name, QString *day_name, QString *root_path)
{
    const QString folder = entry.isDir() ? entry.absoluteFilePath() : entry.absolutePath();
    QDir dir(folder);
    const QString name = dir.dirName();
    if (!RecordingLayout::is_day_name(name))
        return false;
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    if (parent.isEmpty() || parent == QDir::cleanPath(folder))
        return false;
    if (root_name)
        *root_name = QFileInfo(parent).fileName();
    if (day_name)
        *day_name = name;
    if (root_path)
        *root_path = QDir::cleanPath(parent);
    return true;
}

QString WZIndexManager::get_wzvideo_indexfile_path(const QFileInfo &entry)
{
    QString root_path;
    QString day;
    if (!parse_day_directory(entry, nullptr, &day, &root_path))
        return QString();
    return root_path + QStringLiteral("/.wzindex/") + day + QStringLiteral("/wzvideoindex.json");
}

bool WZIndexManager::is_path_under(const QString &path, const QString &base)
{
    return RecordingLayout::is_under_text(path, base);
}

void WZIndexManager::parse_informations_with_multiple_directory(const QString &day, QList<QFileInfo> *videos,
                                                                QList<QFileInfo> *alarms, QList<QFileInfo> *tags,
                                                                QList<QFileInfo> *audios, QList<QFileInfo> *previews,
                                                                QList<QFileInfo> *nfos)
{
    if (!videos || !alarms || !tags || !audios || !previews || !nfos) {
        log("[ERROR] ", QStringLiteral("parse_informations_with_multiple_directory :: null output list"));
        return;
    }
    if (day.isEmpty()) {
        log("[WARN] ", QStringLiteral("parse_informations_with_multiple_directory :: empty root"));
        return;
    }
    const DayFolderListing listing = DayFolderListing::read(QFileInfo(day).absoluteFilePath());
    parse_informations(listing, day, videos, alarms, tags, audios, previews, nfos);
}

namespace {

enum class DayList { Videos, Alarms, Tags, Audios, Previews, CameraFiles };

// Every file of the day's time folders that one of its lists takes, by list,
// as add(list, path); false when the day folder is not there.
template <typename Add>
bool sort_day_files(const DayFolderListing &listing, const QString &day, Add add)
{
    if (!listing.day().exists) {
        log("[WARN] ", QStringLiteral("parse_informations_with_multiple_directory :: root not found: ") + day);
        return false;
    }
    qsizetype count = 0;
    for (const FolderListing::Entry &entry : listing.day().entries)
        count += entry.dir ? 1 : 0;
    log("[INFO] ", QStringLiteral("videolist with multiple directory :: dir list count : ") + QString::number(count));
    using Kind = RecordingLayout::FileKind;
    static const QLatin1String picture(".jpg"), tag(".wztag");
    for_each_day_file(listing, [&](const FolderListing &time, const FolderListing::Entry &file) {
        const QString &name = file.name;
        const Kind kind = RecordingLayout::file_kind(name);
        if (kind == Kind::Video) {
            if (has_seek(time, file, Kind::VideoSeek))
                add(DayList::Videos, child(time, name));
        } else if (kind == Kind::Audio) {
            if (has_seek(time, file, Kind::AudioSeek))
                add(DayList::Audios, child(time, name));
        } else if (name.endsWith(picture, Qt::CaseInsensitive)) {
            add(RecordingLayout::is_preview_picture(name) ? DayList::Previews : DayList::Alarms, child(time, name));
        } else if (name.endsWith(tag, Qt::CaseInsensitive)) {
            add(DayList::Tags, child(time, name));
        } else if (is_camera_file(name)) {
            add(DayList::CameraFiles, child(time, name));
        }
    });
    return true;
}

} // namespace

void WZIndexManager::parse_informations(const DayFolderListing &listing, const QString &day, QList<QFileInfo> *videos,
                                        QList<QFileInfo> *alarms, QList<QFileInfo> *tags, QList<QFileInfo> *audios,
                                        QList<QFileInfo> *previews, QList<QFileInfo> *nfos)
{
    QList<QFileInfo> *const lists[] = {videos, alarms, tags, audios, previews, nfos};
    sort_day_files(listing, day,
                   [&](DayList list, const QString &path) { lists[int(list)]->append(QFileInfo(path)); });
}

void WZIndexManager::regenerate_wznfo_index_with_filelist(const QString &day, const QList<QFileInfo> &files)
{
    QHash<int, QString> table;
    for (const QFileInfo &file : files) {
        log("[INFO] ", QStringLiteral("regenerate wznfo index with filelist :: wznfo path ") + file.absoluteFilePath());
        table = WZFile::check_and_parse_nfo_file(file, table);
    }
    if (table.isEmpty()) {
        for (const QFileInfo &file : files)
            table = WZFile::check_and_parse_nfo_file_old_format(file, table);
    }
    if (!table.isEmpty())
        WZFile::create_wznfo_index_file(QFileInfo(QDir::cleanPath(QFileInfo(day).absoluteFilePath() + QStringLiteral("/index.wznfo"))),
                                        table);
}

namespace {

// The day listed for its digest. The snapshot cache's folder lies in the day:
// it is made first, so that making it leaves no listed stamp of the day behind.
DayFolderListing listing_for_digest(const QString &day)
{
    WZDirectorySnapshot::cacheFilePath(day);
    return DayFolderListing::read(day);
}

// The day's digest through the snapshot cache, as the index stores it; with
// `whole`, whether the whole day was hashed from its listing (no cached digest
// of a folder in it).
QString cached_snapshot(const DayFolderListing &listing, const QString &day, bool *whole = nullptr)
{
    QStringList deep;
    WZDirectorySnapshot snapshot;
    snapshot.setSharedListing(&listing);
    const QString hash = snapshot.twoPhase(day, &deep, true);
    if (!deep.isEmpty())
        logLine(QStringLiteral("[INFO] Snapshot: deep verified subtrees = ") + deep.join(QStringLiteral(", ")));
    // The day itself first among them: it was walked again from its top.
    if (whole)
        *whole = !deep.isEmpty() && deep.first() == QDir::cleanPath(QFileInfo(day).absoluteFilePath());
    return hash;
}

} // namespace

bool WZIndexManager::create_wzindexfile(const QString &day, const QList<QFileInfo> &videos,
                                        const QList<QFileInfo> &alarms, const QList<QFileInfo> &tags,
                                        const QList<QFileInfo> &audios, const QList<QFileInfo> &previews)
{
    const DayFolderListing listing = listing_for_digest(QFileInfo(day).absoluteFilePath());
    return create_wzindexfile(listing, day, videos, alarms, tags, audios, previews);
}

bool WZIndexManager::create_wzindexfile(const DayFolderListing &listing, const QString &day,
                                        const QList<QFileInfo> &videos, const QList<QFileInfo> &alarms,
                                        const QList<QFileInfo> &tags, const QList<QFileInfo> &audios,
                                        const QList<QFileInfo> &previews)
{
    const QString hash = cached_snapshot(listing, day);
    return write_index(listing, day, paths_of(videos), paths_of(alarms), paths_of(tags), paths_of(audios),
                       paths_of(previews), hash);
}

bool WZIndexManager::write_index(const DayFolderListing &listing, const QString &day, const QJsonArray &videos,
                                 const QJsonArray &alarms, const QJsonArray &tags, const QJsonArray &audios,
                                 const QJsonArray &previews, const QString &hash)
{
    index_builds.fetch_add(1);
    QJsonArray dates;
    const QFileInfo day_info(day);
    if (listing.day().exists) {
        // Day names are digits and dashes: their order is the same with or without case.
        for (const FolderListing::Entry &entry : listing.day().entries) {
            if (entry.dir && RecordingLayout::is_day_name(entry.name))
                dates.append(child(listing.day(), entry.name));
        }
    } else {
        log("[WARN] ", QStringLiteral("create wzindexfile :: get available days :: ") + day + QStringLiteral("is not a directory"));
    }
    log("[INFO] ", QStringLiteral("create wzindexfile :: last modified value ") + hash);

    QJsonObject index;
    index.insert(QStringLiteral("date_directory"), dates);
    index.insert(QStringLiteral("last_modified"), hash);
    index.insert(QStringLiteral("root_directory"), QDir::cleanPath(day_info.absoluteFilePath()));
    index.insert(QStringLiteral("wzalarm_files"), alarms);
    index.insert(QStringLiteral("wzaudio_files"), audios);
    index.insert(QStringLiteral("wzpreview_files"), previews);
    index.insert(QStringLiteral("wztag_files"), tags);
    index.insert(QStringLiteral("wzvideo_files"), videos);

    QString written;
    if (!writeDayIndexJson(day_info, QJsonDocument(index).toJson(QJsonDocument::Compact), &written)) {
        log("[ERROR] ", QStringLiteral("create wzindexfile :: writeDayIndexJson failed"));
        return false;
    }
    log("[INFO] ", QStringLiteral("create wzindexfile :: index written at ") + written);
    return true;
}

bool WZIndexManager::writeDayIndexJson(const QFileInfo &day, const QByteArray &json, QString *written)
{
    const QString path = get_wzvideo_indexfile_path(day);
    if (path.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (file_holds(path, json)) {
        if (written)
            *written = path;
        return true;
    }
    // Checked against its day when read: a rename without a flush to the disk will do.
    if (replace_file(path, json) != ReplaceResult::Replaced)
        return false;
    if (written)
        *written = path;
    return true;
}

QString WZIndexManager::get_wzvideo_indexfile_lastmodified_hash(const QFileInfo &day)
{
    const QString path = get_wzvideo_indexfile_path(day);
    log("[INFO] ", QStringLiteral("get_wzvideo_indexfile_lastmodified_hash :: wzvideoindex.json path :: ") + path);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log("[WARN] ", QStringLiteral("get_wzvideo_indexfile_lastmodified_hash :: open failed: ") + file.errorString());
        return QString();
    }
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("last_modified")).toString();
}

QList<QFileInfo> WZIndexManager::wznfo_with_multiple_directory(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const DayFolderListing listing = DayFolderListing::read(QFileInfo(folder).absoluteFilePath());
    qsizetype count = 0;
    for (const FolderListing::Entry &entry : listing.day().entries)
        count += entry.dir ? 1 : 0;
    log("[INFO] ", QStringLiteral("wznfo with multiple directory :: dir list count :: ") + QString::number(count));
    return RecordingDays::camera_files(listing);
}

int WZIndexManager::built_index_count()
{
    return index_builds.load();
}

void WZIndexManager::refresh_camera_index(DayFolderListing &listing, const QString &day)
{
    const QString key = listing.day().path;
    const FolderListing::Entry *index = listing.day().find(kCameraIndex);
    const QByteArray before = camera_state(listing, index ? index->mtime : -1, index ? index->size : -1);
    {
        std::lock_guard<std::mutex> lock(camera_states_mutex);
        if (camera_states.value(key) == before)
            return;
    }
    QList<QFileInfo> files;
    for_each_day_file(listing, [&](const FolderListing &time, const FolderListing::Entry &file) {
        if (is_camera_file(file.name))
            files.append(QFileInfo(child(time, file.name)));
    });
    const qint64 time_before = FolderListing::own_time(day);
    regenerate_wznfo_index_with_filelist(day, files);
    listing.retime_after_own_write(time_before);
    struct stat st;
    const bool there = ::stat(QFile::encodeName(key + QLatin1Char('/') + kCameraIndex).constData(), &st) == 0;
    const QByteArray after = camera_state(listing, there ? qint64(st.st_mtime) : -1, there ? qint64(st.st_size) : -1);
    std::lock_guard<std::mutex> lock(camera_states_mutex);
    camera_states.insert(key, after);
}

QString WZIndexManager::day_fingerprint(const DayFolderListing &listing, const QString &day)
{
    bool whole = false;
    const QString hash = cached_snapshot(listing, day, &whole);
    if (hash.isEmpty() || whole)
        return hash;
    // The listing holds every file's time and size: the digest without the
    // cache costs no reading. A file changed in place, in a folder whose stamp
    // did not move, leaves a stale digest in the cache; it is renewed from
    // the listing, so that every later snapshot of the day gives the true one.
    WZDirectorySnapshot uncached;
    uncached.setSharedListing(&listing);
    if (uncached.snapshot(day, false, false) == hash)
        return hash;
    WZDirectorySnapshot renewed;
    renewed.setSharedListing(&listing);
    return renewed.snapshot(day, false, true);
}

bool WZIndexManager::stored_index_matches(const QString &day, const QString &hash, bool *no_video)
{
    if (hash.isEmpty())
        return false;
    const QString path = get_wzvideo_indexfile_path(QFileInfo(day));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject index = QJsonDocument::fromJson(file.readAll()).object();
    static const QStringList lists{QStringLiteral("date_directory"), QStringLiteral("wzalarm_files"),
                                   QStringLiteral("wzaudio_files"),  QStringLiteral("wzpreview_files"),
                                   QStringLiteral("wztag_files"),    QStringLiteral("wzvideo_files")};
    for (const QString &key : lists) {
        if (!index.value(key).isArray())
            return false;
    }
    if (index.value(QStringLiteral("last_modified")).toString() != hash
        || QDir::cleanPath(index.value(QStringLiteral("root_directory")).toString()) != QDir::cleanPath(day))
        return false;
    *no_video = index.value(QStringLiteral("wzvideo_files")).toArray().isEmpty();
    return true;
}

void WZIndexManager::background_generation(QString root_directory)
{
    // The rules read the folder the path names: "." and ".." are resolved,
    // and a relative path taken from the working folder, before any test.
    QString path = root_directory.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(root_directory).absoluteFilePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QString message;

    // A folder of a recordings root, which it lies in where the links lead:
    // a day reached through a link out of its root is no day of it, and
    // nothing of its index, camera index or fingerprint cache is written.
    const QString root = RecordingLayout::recordings_root_of(path);
    if (root.isEmpty() || !RecordingLayout::is_inside(path, root)) {
        log("[WARN] ", QStringLiteral("failed to start background generation in :: ") + path);
        message = QStringLiteral("Le dossier ") + path + QStringLiteral(" n'est pas un dossier korvane.");
    } else if (!RecordingLayout::names_a_day(path)) {
        log("[INFO] ", QStringLiteral("base korvane directory :: ") + path);
        emit success();
        emit finished();
        return;
    } else {
        log("[INFO] ", QStringLiteral("start background generation in :: ") + path);
        QElapsedTimer timer;
        timer.start();
        // One listing of the day for the lists, the camera index and the fingerprint.
        DayFolderListing listing = listing_for_digest(path);
        refresh_camera_index(listing, path);
        const QString hash = day_fingerprint(listing, path);
        // An index written for this very state of the day is kept as it is.
        bool no_video = false;
        bool written = true;
        if (stored_index_matches(path, hash, &no_video)) {
            log("[INFO] ", QStringLiteral("background generation :: index up to date for ") + path);
        } else {
            // The lists go into the index as the paths they are, the day's
            // listing already clean and absolute.
            QJsonArray lists[6];
            sort_day_files(listing, path, [&](DayList list, const QString &file) { lists[int(list)].append(file); });
            const QJsonArray &videos = lists[int(DayList::Videos)];
            written = write_index(listing, path, videos, lists[int(DayList::Alarms)], lists[int(DayList::Tags)],
                                  lists[int(DayList::Audios)], lists[int(DayList::Previews)], hash);
            no_video = videos.isEmpty();
        }
        if (no_video) {
            log("[WARN] ", QStringLiteral("background generation :: no video data found in ") + path);
            message = QStringLiteral("Aucun enregistrement trouvé dans le dossier ") + path;
        } else if (written) {
            log("[INFO] ", QStringLiteral("background generation :: regenerated index for ") + path + QStringLiteral(" in ")
                               + QString::number(double(timer.nsecsElapsed()) / 1e6, 'g', 6) + QStringLiteral(" ms"));
            emit success();
            emit finished();
            return;
        } else {
            log("[ERROR] ", QStringLiteral("background generation :: index write failed for ") + path);
            message = QStringLiteral("Échec d'écriture de l'index pour ") + path;
        }
    }
    log("[INFO] ", QStringLiteral("error Occurred :: ") + message);
    emit errorOccurred(message);
    emit finished();
}
