// The cameras of a day: read on the global pool, applied on the GUI thread
// only when no newer request was made meanwhile.
#include "vivezozuinferfacecontroller.h"

#include "logger.h"
#include "recordinglayout.h"
#include "wzdirectorysnapshot.h"
#include "wzfile.h"
#include "wzindexmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");
const QString Warn = QStringLiteral("[WARN] VIVezozu Interface Controller :: ");

// Runs f on the GUI thread, and only while the controller still exists: the
// call is posted to the application object, never to a pointer that another
// thread may be deleting, and the guard is read on the GUI thread.
void post_guarded(const QPointer<VIVezozuInferfaceController> &guard,
                  std::function<void(VIVezozuInferfaceController *)> f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, f = std::move(f)]() {
            if (guard)
                f(guard.data());
        },
        Qt::QueuedConnection);
}
} // namespace

void VIVezozuInferfaceController::get_cameras_for_date_async(QString date)
{
    logLine(Info + QStringLiteral("get cameras for date async"));
    // Counted up and compared on the GUI thread, so no lock is needed. If request 5 is made while
    // 4 still reads, 4 arrives with an old number and is dropped.
    const int id = ++m_cameras_request_id;
    // Copied here because the pool thread must not read members that the GUI thread may change or
    // delete meanwhile.
    const QString root = m_root_directory;
    const QPointer<VIVezozuInferfaceController> guard(this);
    (void)QtConcurrent::run([guard, date, root, id]() {
        // Called on the pool thread, so it posts the request and returns without waiting for the
        // indexing. It is posted before the result and thus runs before apply_cameras_result.
        const auto ask_reindex = [guard]() {
            post_guarded(guard, [](VIVezozuInferfaceController *c) { c->regenerate_index_for_current_date(); });
        };
        CamerasForDateResult result = get_cameras_for_date(date, root, ask_reindex);
        post_guarded(guard, [id, result = std::move(result)](VIVezozuInferfaceController *c) {
            c->apply_cameras_result(id, result);
        });
    });
}

void VIVezozuInferfaceController::apply_cameras_result(int request_id, const CamerasForDateResult &result)
{
    if (request_id != m_cameras_request_id)
        return;
    // Replaced even when the result carries an error: its lists are then empty, so no file of the
    // former day stays selectable. All members are set before the signal, as its handlers may read
    // them at once.
    m_hash_camera_id_name = result.camera_names;
    m_day_video_files = result.video_files;
    m_day_alarm_files = result.alarm_files;
    m_day_tag_files = result.tag_files;
    m_day_audio_files = result.audio_files;
    m_day_preview_files = result.preview_files;
    if (!result.error.isEmpty())
        emit camerasForDateError(result.error);
    else
        emit camerasForDateReady(result.cameras);
}

// Collects the names from the cheapest source first: the index file, the day folder's other
// ".wznfo" files, then those of the sub-folders. Cameras known from their videos alone are added
// last. The error is set for an empty root, a missing day folder or one without recordings; a day
// on which no camera is found returns an empty list without an error.
CamerasForDateResult VIVezozuInferfaceController::get_cameras_for_date(const QString &date, const QString &root,
                                                                       const std::function<void()> &ask_reindex)
{
    logLine(Info + QStringLiteral("get cameras for date ") + date);
    CamerasForDateResult result;
    // With an empty root the path below would become "/" and the date, a folder at the top of the
    // file system.
    if (root.isEmpty()) {
        logLine(Warn + QStringLiteral("get cameras for date :: main directory empty"));
        result.error = QStringLiteral("Le répertoire principal est vide.");
        return result;
    }
    logLine(Info + QStringLiteral("get cameras for date :: directory ") + root);
    const QString day_folder = root + QLatin1Char('/') + date;
    logLine(Info + QStringLiteral("get cameras for date :: date directory ") + day_folder);
    const QDir day(day_folder);
    if (!day.exists()) {
        logLine(Warn + QStringLiteral("get cameras for date :: date directory ") + day_folder +
                QStringLiteral(" do not exist"));
        result.error = QStringLiteral("Le dossier ") + day_folder + QStringLiteral(" n'existe pas.");
        return result;
    }
    // A day folder whose link leads out of the root is not opened: nothing of
    // the root (camera index, fingerprint cache) is written where it leads.
    if (!RecordingLayout::is_day_folder(QFileInfo(day_folder))
        || day.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
        logLine(Warn + QStringLiteral("get cameras for date :: date directory ") + day_folder + QStringLiteral(" empty"));
        result.error = QStringLiteral("Aucun enregistrement trouvé dans le dossier ") + day_folder;
        return result;
    }

    // A reference into the result, so whatever the parsers return is at once part of the answer.
    // Each parser gets the table so far and hands back the next one.
    QHash<int, QString> &table = result.camera_names;
    const QFileInfoList nfo_files =
        day.entryInfoList({QStringLiteral("*.wznfo")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    int camera_files = 0;
    for (const QFileInfo &nfo : nfo_files) {
        if (nfo.fileName().contains(QLatin1String("index"))) {
            logLine(Info + QStringLiteral("get cameras for date :: wznfo index path ") + nfo.filePath());
            table = WZFile::check_and_parse_nfo_file(nfo, table);
        } else {
            ++camera_files;
        }
    }
    // An index is believed if it is the one file there or names as many cameras as there are
    // camera files. With index.wznfo and 4 camera files, 3 names are not enough and everything is
    // read again; 4 names are.
    const bool usable = !table.isEmpty() && (nfo_files.size() <= 1 || table.size() == camera_files);
    if (!usable) {
        logLine(Info + QStringLiteral("get cameras for date :: m_hash_camera_id_name.size() ::  ") +
                QString::number(table.size()));
        logLine(Info + QStringLiteral("get cameras for date :: wznfo_cam_count  ::  ") + QString::number(camera_files));
        for (const QFileInfo &nfo : nfo_files) {
            logLine(Info + QStringLiteral("get cameras for date :: wznfo path ") + nfo.filePath());
            table = WZFile::check_and_parse_nfo_file(nfo, table);
        }
        // Searching the sub-folders costs more, so it waits until the day folder itself gave no
        // name. The old format is tried on the same files when the current one yields nothing.
        if (table.isEmpty()) {
            WZIndexManager manager;
            const QList<QFileInfo> nested = manager.wznfo_with_multiple_directory(day_folder);
            logLine(Info + QStringLiteral("get cameras for date :: WZNfo count ") + QString::number(nested.size()));
            for (const QFileInfo &nfo : nested) {
                logLine(Info + QStringLiteral("get cameras for date :: wznfo path ") + nfo.absoluteFilePath());
                table = WZFile::check_and_parse_nfo_file(nfo, table);
            }
            if (table.isEmpty()) {
                for (const QFileInfo &nfo : nested)
                    table = WZFile::check_and_parse_nfo_file_old_format(nfo, table);
            }
        }
        // An empty table is not written, so the next request searches again. The write comes
        // before init_day_video_list, whose hash is then taken of the folder as it stands
        // afterwards.
        if (!table.isEmpty())
            WZFile::create_wznfo_index_file(QFileInfo(day_folder + QStringLiteral("/index.wznfo")), table);
    }

    // With a stale index the lists come back empty, so the loop below finds no ids and the cameras
    // are those of the ".wznfo" files.
    init_day_video_list(day_folder + QLatin1Char('/'), &result.video_files, &result.alarm_files, &result.tag_files,
                        &result.audio_files, &result.preview_files, ask_reindex);

    QStringList ids;
    for (const QFileInfo &video : std::as_const(result.video_files)) {
        // The id is the part before the first underscore: "12_x_y" gives "12". Many videos share a
        // camera, so each id is kept once.
        const QString id = video.fileName().section(QLatin1Char('_'), 0, 0);
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    for (const QString &id : std::as_const(ids)) {
        const int key = id.toInt();
        // A name read from a file has precedence; an id without one, such as 12, becomes "Camera
        // 12". These made-up names come after the index file was written and so do not get into
        // it.
        if (!table.contains(key))
            table.insert(key, QStringLiteral("Camera ") + id);
    }
    if (table.isEmpty())
        logLine(Warn + QStringLiteral("get cameras for date :: no camera found"));
    // The order is that of the hash, not of the ids. The names must stay exactly those of the
    // table, since set_selected_camera compares them to find the id.
    result.cameras = table.values();
    return result;
}

// Decides whether the index is current by comparing a hash of the folder with the one stored in
// the index. It works on its arguments alone, which lets it run on a pool thread; the five list
// pointers must not be null.
void VIVezozuInferfaceController::init_day_video_list(const QString &day_folder, QList<QFileInfo> *videos,
                                                      QList<QFileInfo> *alarms, QList<QFileInfo> *tags,
                                                      QList<QFileInfo> *audios, QList<QFileInfo> *previews,
                                                      const std::function<void()> &ask_reindex)
{
    logLine(Info + QStringLiteral("init day video list :: generate directory snapshot"));
    WZDirectorySnapshot snapshot;
    QStringList deep;
    const QString hash = snapshot.twoPhase(day_folder, &deep, true);
    if (!deep.isEmpty())
        logLine(QStringLiteral("[INFO] Snapshot: deep verified subtrees = ") + deep.join(QStringLiteral(", ")));

    logLine(Info + QStringLiteral("init day video list :: get wzvideo indexfile lastmodified"));
    WZIndexManager manager;
    const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day_folder));
    logLine(Info + QStringLiteral("init day video list :: directory ") + day_folder +
            QStringLiteral(" :: hash snapshot :: ") + hash);
    logLine(Info + QStringLiteral("init day video list :: last modified from index :: ") + stored);

    QElapsedTimer elapsed;
    elapsed.start();
    // Emptied before the comparison, so that a stale index cannot leave a caller with entries from
    // before.
    videos->clear();
    alarms->clear();
    tags->clear();
    audios->clear();
    previews->clear();
    if (stored == hash) {
        logLine(Info + QStringLiteral("init day video list :: get values from index"));
        manager.get_value_from_indexfile(day_folder, videos, alarms, tags, audios, previews);
        // Nanoseconds divided by 1e6 are milliseconds: 2500000 ns is logged as 2.5 ms.
        logLine(Info + QStringLiteral("init day video list :: media file parsed in ") +
                QString::number(elapsed.nsecsElapsed() / 1e6, 'g', 6) + QStringLiteral(" ms"));
    }
    logLine(Info + QStringLiteral("init day video list :: available video :: ") + QString::number(videos->size()));
    if (stored != hash) {
        logLine(Info + QStringLiteral("init day video list :: last modified :: ") + stored + QStringLiteral(" != ") +
                hash);
        // Calling an empty std::function throws, so a caller that wants no re-indexing may pass
        // one.
        if (ask_reindex)
            ask_reindex();
    }
}
