/*
 * Checks the day index against real folders: a test lays out a day under a temporary directory,
 * runs background_generation on it, then judges the result by signals, log lines, raw JSON, the
 * lists read back, and inodes. The index lies beside the day, in the root's own .wzindex, while
 * the fingerprint cache and the camera index lie inside the day. The rebase and refused-element
 * tests skip generation and plant an index with writeDayIndexJson before reading it. The
 * regeneration tests depend on their order: generate, record the state, change one thing, start
 * the log capture, generate again.
 */
#include "recfaults.h"
#include "recordingsgenerator.h"
#include "wzdirectorysnapshot.h"
#include "wzfile.h"
#include "recordingdays.h"
#include "wzindexmanager.h"

#include "../support/logcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

// The per-day index over generated days: its lists, its fingerprint, its
// rebasing when the recordings moved, and the elements it refuses.
class TestWZIndexManager : public QObject
{
    Q_OBJECT
private slots:
    void lists_and_order();
    void fingerprint_follows_the_day();
    // Qt Test pairs a slot with the one of the same name ending in _data: the table is filled
    // first, then the test runs once per row. Renaming one of the two without the other breaks the
    // pair, and the QFETCH calls then find no data.
    void regeneration_again_data();
    void regeneration_again();
    void matching_index_kept_data();
    void matching_index_kept();
    void cache_folder_made_before_the_listing();
    void day_without_video();
    void outcomes_data();
    void outcomes();
    void path_cleaned_before_the_rules_data();
    void path_cleaned_before_the_rules();
    void day_reached_through_a_link_data();
    void day_reached_through_a_link();
    void rebase_data();
    void rebase();
    void hostile_elements();
    void time_folder_linked_out();
    void camera_index_kept_without_cameras();
};

namespace {

using Files = QList<QFileInfo>;

// Keeps only the last folder and the file name, as in "093000/12_20240312_093000.wzvideo", so
// expected lists do not depend on the temporary directory. What precedes that folder is lost, so a
// test that cares where the file lies must compare filePath() as well.
QStringList names(const Files &files)
{
    QStringList out;
    for (const QFileInfo &f : files)
        out << f.dir().dirName() + QLatin1Char('/') + f.fileName();
    return out;
}

// For root/2024-03-12 this gives root/.wzindex/2024-03-12/wzvideoindex.json, beside the day and
// not in it. The day's folder must come without a trailing slash: QFileInfo would then report an
// empty file name and the day's part of the path would vanish.
QString index_path(const RecDay &day)
{
    return QFileInfo(day.folder).path() + QStringLiteral("/.wzindex/") + QFileInfo(day.folder).fileName()
           + QStringLiteral("/wzvideoindex.json");
}

// A file that cannot be opened and an empty file both give an empty array, so the result alone
// does not tell whether the file exists.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An unchanged inode shows that the file was not replaced by a new one; a rewrite in place would
// keep it, which is why matching_index_kept compares times too. Gives 0 when stat fails, and
// follows links to their target.
ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Holds the five lists of one index read. The tests declare a fresh one for each read, so nothing
// from an earlier read can mix with the result.
struct Lists
{
    Files videos, alarms, tags, audios, previews;
    void read(WZIndexManager &manager, const QString &day)
    {
        // All five arguments have the same type, so a swapped pair would still compile. The order
        // here is videos, alarms, tags, audios, previews, which is also the order of the fields.
        manager.get_value_from_indexfile(day, &videos, &alarms, &tags, &audios, &previews);
    }
};

// Makes one day with two time folders, 101500 first and 093000 second, so a list that comes out
// sorted cannot owe it to the order of creation. The generator lives in a static pointer and
// outlasts the call; the next call deletes it, so a pointer handed out through the second
// parameter is good only until then.
RecDay two_folders(const QString &parent, RecordingsGenerator **out = nullptr)
{
    static RecordingsGenerator *generator = nullptr;
    delete generator;
    generator = new RecordingsGenerator(parent);
    if (out)
        *out = generator;
    RecDayPlan plan;
    plan.start = QTime(10, 15, 0);
    plan.tags = true;
    plan.nfo = RecNfoForm::Camera;
    plan.cameras = {RecCameraPlan{12, QStringLiteral("Entrée Nord"), {1}, RecCodec::MJPEG, QString(), true, 1}};
    generator->add_day(plan);
    // Only the start time changes, so both folders get the same camera, tags and pictures, and a
    // test can expect matching pairs of files from them.
    plan.start = QTime(9, 30, 0);
    return generator->add_day(plan);
}

} // namespace

void TestWZIndexManager::lists_and_order()
{
    QTemporaryDir dir;
    const RecDay day = two_folders(dir.path());
    // Things that must stay out: a video with an empty seek file, one without,
    // an empty video, a video lying in the day folder, one two levels down.
    QVERIFY(RecordingsGenerator::write_journal_text(day.folder, "[]"));
    // The temporary QFile is destroyed at the end of the statement, which closes it and leaves a
    // file of zero bytes. Video 5 is thus empty, video 6 has data but an empty seek file, and
    // video 7 has data and no seek file at all.
    QFile(day.folder + QStringLiteral("/093000/5_20240312_093000.wzvideo")).open(QIODevice::WriteOnly);
    QFile empty_seek_video(day.folder + QStringLiteral("/093000/6_20240312_093000.wzvideo"));
    QVERIFY(empty_seek_video.open(QIODevice::WriteOnly));
    empty_seek_video.write("data");
    empty_seek_video.close();
    QFile(day.folder + QStringLiteral("/093000/6_20240312_093000.wzseek")).open(QIODevice::WriteOnly);
    QFile lonely(day.folder + QStringLiteral("/093000/7_20240312_093000.wzvideo"));
    QVERIFY(lonely.open(QIODevice::WriteOnly));
    lonely.write("data");
    lonely.close();
    QFile::copy(day.folder + QStringLiteral("/093000/12_20240312_093000.wzvideo"), day.folder + QStringLiteral("/1_20240312_093000.wzvideo"));
    QDir().mkpath(day.folder + QStringLiteral("/093000/deeper"));
    QFile::copy(day.folder + QStringLiteral("/093000/12_20240312_093000.wzvideo"),
                day.folder + QStringLiteral("/093000/deeper/12_20240312_093000.wzvideo"));
    // An empty picture with its suffix in capitals. It is expected among the previews below, so
    // the suffix is matched whatever its case, and the demand for a file with content that keeps
    // video 5 out does not apply to previews.
    QFile preview_caps(day.folder + QStringLiteral("/101500/cam_videopreview.JPG"));
    QVERIFY(preview_caps.open(QIODevice::WriteOnly));
    preview_caps.close();

    WZIndexManager manager;
    QSignalSpy success(&manager, &WZIndexManager::success);
    QSignalSpy finished(&manager, &WZIndexManager::finished);
    // No event loop runs in this test, so a count of 1 right after the call means that the signals
    // were emitted before it returned. The other tests rely on the same thing when they read the
    // index straight away.
    manager.background_generation(day.folder);
    QCOMPARE(success.count(), 1);
    QCOMPARE(finished.count(), 1);

    const QByteArray bytes = read_all(index_path(day));
    // The start of the text can be checked literally because QJsonObject keeps its keys sorted:
    // date_directory comes first and last_modified follows it.
    QVERIFY(bytes.startsWith("{\"date_directory\":[],\"last_modified\":\""));
    QVERIFY(!bytes.contains(' ') || bytes.contains("Entrée"));  // compact: blanks only inside texts
    const QJsonObject index = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(index.keys(), (QStringList{"date_directory", "last_modified", "root_directory", "wzalarm_files",
                                        "wzaudio_files", "wzpreview_files", "wztag_files", "wzvideo_files"}));
    QCOMPARE(index.value("root_directory").toString(), day.folder);

    Lists lists;
    lists.read(manager, day.folder);
    QCOMPARE(names(lists.videos), (QStringList{"093000/12_20240312_093000.wzvideo", "101500/12_20240312_101500.wzvideo"}));
    QCOMPARE(names(lists.audios), (QStringList{"093000/12_20240312_093000.wzaudio", "101500/12_20240312_101500.wzaudio"}));
    // The order is that of the characters: "-thumb.jpg" precedes ".jpg" because '-' (0x2D) sorts
    // before '.' (0x2E). For the same reason "cam_videopreview.JPG" closes the preview list, a
    // letter sorting after the digits that open the other names.
    QCOMPARE(names(lists.alarms), (QStringList{"093000/12_100_20240312_093000-thumb.jpg", "093000/12_100_20240312_093000.jpg",
                                               "101500/12_100_20240312_101500-thumb.jpg", "101500/12_100_20240312_101500.jpg"}));
    QCOMPARE(names(lists.previews),
             (QStringList{"093000/12_20240312_093000_preview.jpg", "093000/12_20240312_093000_videopreview.jpg",
                          "101500/12_20240312_101500_preview.jpg", "101500/12_20240312_101500_videopreview.jpg",
                          "101500/cam_videopreview.JPG"}));
    QCOMPARE(names(lists.tags), (QStringList{"093000/12_20240312_093000.wztag", "101500/12_20240312_101500.wztag"}));

    // The camera index of the day, rebuilt from the time folders' files.
    QCOMPARE(WZFile::hash_cameras_list(day.folder, {}).value(12), QStringLiteral("Entrée Nord"));
}

// The fingerprint stored in the index must be the one a separate snapshot computes for the same
// day, since comparing the two is how an outdated index is recognised. The test first shows them
// equal, then adds a video and follows the difference until a new generation has stored the new
// value.
void TestWZIndexManager::fingerprint_follows_the_day()
{
    QTemporaryDir dir;
    const RecDay day = two_folders(dir.path());
    WZIndexManager manager;
    LogCapture log;
    manager.background_generation(day.folder);
    // The day is given without a trailing slash, yet the log shows one: the manager adds it before
    // it reports. Its error messages carry the same slash.
    QVERIFY(log.has(QStringLiteral("[INFO] WZIndex Manager :: background generation :: regenerated index for ") + day.folder
                    + QStringLiteral("/ in ")));

    const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
    QCOMPARE(stored.size(), 64);
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, true), stored);

    // A recording lands in a time folder the index already knows.
    QVERIFY(QFile::copy(day.folder + QStringLiteral("/093000/12_20240312_093000.wzseek"),
                        day.folder + QStringLiteral("/093000/3_20240312_093000.wzseek")));
    QVERIFY(QFile::copy(day.folder + QStringLiteral("/093000/12_20240312_093000.wzvideo"),
                        day.folder + QStringLiteral("/093000/3_20240312_093000.wzvideo")));
    // Receives the folders that had to be looked at in depth. After a copy into 093000 it holds
    // that folder and then the day itself, but not 101500, where nothing changed; that is the work
    // the cache saves.
    QStringList deep;
    const QString fresh = WZDirectorySnapshot().twoPhase(day.folder, &deep, true);
    QVERIFY(fresh != stored);
    QCOMPARE(deep, (QStringList{day.folder + QStringLiteral("/093000"), day.folder}));

    manager.background_generation(day.folder);
    QCOMPARE(manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder)), fresh);
    Lists lists;
    lists.read(manager, day.folder);
    QCOMPARE(lists.videos.size(), 3);
}

void TestWZIndexManager::regeneration_again_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("videos");
    // True when either the index or the camera index has to change. The "camera added" row sets it
    // although the day's index stays as it is; the test separates the two cases with its own flag.
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("nothing changed") << QString() << 2 << false;
    QTest::newRow("video added") << QStringLiteral("add") << 3 << true;
    QTest::newRow("video removed") << QStringLiteral("remove") << 1 << true;
    QTest::newRow("camera added") << QStringLiteral("camera") << 2 << true;
    QTest::newRow("time folder added") << QStringLiteral("folder") << 3 << true;
}

// A day indexed again: what changed is seen and written, an unchanged day
// leaves its files (and the day folder's time) as they were.
void TestWZIndexManager::regeneration_again()
{
    QFETCH(QString, change);
    QFETCH(int, videos);
    QFETCH(bool, rewritten);
    QTemporaryDir dir;
    const RecDay day = two_folders(dir.path());
    const QString t = day.folder + QStringLiteral("/093000/");
    const QString nfo = day.folder + QStringLiteral("/index.wznfo");
    const QString cache = day.folder + QStringLiteral("/.wzindex/wzindex_cache.v1.bin");
    WZIndexManager manager;
    manager.background_generation(day.folder);
    const QByteArray index_before = read_all(index_path(day));
    const QByteArray nfo_before = read_all(nfo);
    // Taken after the first generation, once the three files exist. Taken earlier they could be 0
    // and would tell nothing about a later replacement.
    const ino_t index_inode = inode(index_path(day)), nfo_inode = inode(nfo), cache_inode = inode(cache);
    struct stat day_before;
    QCOMPARE(::stat(QFile::encodeName(day.folder).constData(), &day_before), 0);

    // Both cases copy the same pair of files and differ in the folder. With "add", a file named
    // for 120000 lands in 093000 and still counts, so the time in a file's name need not match its
    // folder. The seek file comes along because a video without one is left out of the index.
    if (change == QLatin1String("add") || change == QLatin1String("folder")) {
        const QString to = change == QLatin1String("add") ? t : day.folder + QStringLiteral("/120000/");
        QVERIFY(QDir().mkpath(to));
        QVERIFY(QFile::copy(t + QStringLiteral("12_20240312_093000.wzseek"), to + QStringLiteral("3_20240312_120000.wzseek")));
        QVERIFY(QFile::copy(t + QStringLiteral("12_20240312_093000.wzvideo"), to + QStringLiteral("3_20240312_120000.wzvideo")));
    } else if (change == QLatin1String("remove")) {
        // The seek file stays behind without its video. It must not be listed in the video's
        // place: the expected count falls from 2 to 1.
        QVERIFY(QFile::remove(t + QStringLiteral("12_20240312_093000.wzvideo")));
    } else if (change == QLatin1String("camera")) {
        WZFile::create_wznfo_index_file(QFileInfo(t + QStringLiteral("5_20240312_093000.wznfo")),
                                        {{5, QStringLiteral("Quai")}});
    }
    // Started after the first generation, which wrote the index and logged it. Captured earlier,
    // that line would make an index that was merely kept look as if it had been built again.
    LogCapture log;
    manager.background_generation(day.folder);

    const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, true), stored);
    Lists lists;
    lists.read(manager, day.folder);
    QCOMPARE(lists.videos.size(), videos);
    QCOMPARE(WZFile::hash_cameras_list(day.folder, {}).value(5), change == QLatin1String("camera") ? QStringLiteral("Quai") : QString());
    // The index is built again only for a day whose fingerprint moved; a
    // camera file added moves only the camera index.
    const bool built = rewritten && change != QLatin1String("camera");
    QCOMPARE(log.has(QStringLiteral("[INFO] WZIndex Manager :: create wzindexfile :: index written at ") + index_path(day)),
             built);
    QCOMPARE(log.has(QStringLiteral("[INFO] WZIndex Manager :: background generation :: index up to date for ")), !built);
    // This line is logged whether the index was built or kept, so it cannot tell the two apart.
    // The pair of checks before it does: exactly one of "index written" and "index up to date" is
    // expected for a row.
    QVERIFY(log.has(QStringLiteral("[INFO] WZIndex Manager :: background generation :: regenerated index for ")));
    if (change == QLatin1String("camera"))
        QVERIFY(read_all(nfo) != nfo_before);
    else
        QCOMPARE(read_all(nfo), nfo_before);
    QCOMPARE(read_all(index_path(day)) != index_before, rewritten && change != QLatin1String("camera"));
    if (rewritten)
        return;
    // Nothing rewritten: the same files, the day folder's time unmoved, and
    // the fingerprint taken from its cache.
    QCOMPARE(inode(index_path(day)), index_inode);
    QCOMPARE(inode(nfo), nfo_inode);
    QCOMPARE(inode(cache), cache_inode);
    struct stat day_after;
    QCOMPARE(::stat(QFile::encodeName(day.folder).constData(), &day_after), 0);
    QCOMPARE(day_after.st_mtim.tv_nsec, day_before.st_mtim.tv_nsec);
    QCOMPARE(log.count(QStringLiteral("deep verified")), 0);
}

// A day whose cache folder is gone gets it back before the day is listed:
// the folder's creation moves the day's time, and a stamp read before it
// would have the next generation hash the whole day and save the cache again.
void TestWZIndexManager::cache_folder_made_before_the_listing()
{
    QTemporaryDir dir;
    const RecDay day = two_folders(dir.path());
    const QString cache = day.folder + QStringLiteral("/.wzindex/wzindex_cache.v1.bin");
    WZIndexManager manager;
    manager.background_generation(day.folder);
    // Only the cache folder inside the day goes. The index lies in the root's .wzindex and
    // survives, so what the following generation has to restore is the cache.
    QVERIFY(QDir(day.folder + QStringLiteral("/.wzindex")).removeRecursively());
    // The day's time well in the past, so that any entry made in it moves it.
    const QByteArray folder = QFile::encodeName(day.folder);
    const struct timespec old[2] = {{time(nullptr) - 100, 0}, {time(nullptr) - 100, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, folder.constData(), old, 0), 0);
    manager.background_generation(day.folder);
    QVERIFY(QFileInfo::exists(cache));
    // Taken after the generation that restored the cache. The next one must find the stamps in it
    // valid, hash nothing, and leave this very file in place.
    const ino_t cache_inode = inode(cache);

    LogCapture log;
    manager.background_generation(day.folder);
    QCOMPARE(log.count(QStringLiteral("deep verified")), 0);
    QCOMPARE(inode(cache), cache_inode);
}

void TestWZIndexManager::matching_index_kept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("index_built");   // the day's index built again
    QTest::addColumn<bool>("cameras_read");  // the camera files read again
    QTest::newRow("nothing changed") << QString() << false << false;
    QTest::newRow("file added") << QStringLiteral("add") << true << false;
    QTest::newRow("file removed") << QStringLiteral("remove") << true << false;
    // A file rewritten in place: its folder keeps its stamp.
    QTest::newRow("file touched") << QStringLiteral("touch") << true << false;
    // Camera files do not count in the fingerprint: renaming one has the cameras read again, yet
    // the stored fingerprint is expected to stay equal and the index to be kept. The same holds
    // when the camera index is removed.
    QTest::newRow("camera file renamed") << QStringLiteral("rename camera") << false << true;
    QTest::newRow("camera index removed") << QStringLiteral("remove camera index") << false << true;
}

// A day indexed again: an index that still matches the day is kept without
// being built again, and its camera files are not read again; any change is.
void TestWZIndexManager::matching_index_kept()
{
    QFETCH(QString, change);
    QFETCH(bool, index_built);
    QFETCH(bool, cameras_read);
    QTemporaryDir dir;
    const RecDay day = two_folders(dir.path());
    const QString t = day.folder + QStringLiteral("/093000/");
    const QString nfo = day.folder + QStringLiteral("/index.wznfo");
    WZIndexManager manager;
    manager.background_generation(day.folder);
    const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
    const QByteArray index_before = read_all(index_path(day));
    struct stat index_stat;
    QCOMPARE(::stat(QFile::encodeName(index_path(day)).constData(), &index_stat), 0);
    // The counter belongs to the class and not to one manager, so it also holds the builds of the
    // tests that ran before. Only the difference from this point means anything.
    const int builds = WZIndexManager::built_index_count();

    const QString video = t + QStringLiteral("12_20240312_093000.wzvideo");
    if (change == QLatin1String("add")) {
        QVERIFY(QFile::copy(t + QStringLiteral("12_20240312_093000.wzseek"), t + QStringLiteral("3_20240312_093000.wzseek")));
        QVERIFY(QFile::copy(video, t + QStringLiteral("3_20240312_093000.wzvideo")));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(video));
    } else if (change == QLatin1String("touch")) {
        // Gives the video a new modification time while its folder keeps its old one. With a
        // folder stamp of 1000 s the video gets 1090 s, far enough to differ whatever precision
        // the file system has. A check that trusted the folder's stamp alone would miss it.
        // UTIME_OMIT leaves the access times alone.
        struct stat folder;
        QCOMPARE(::stat(QFile::encodeName(t).constData(), &folder), 0);
        const timespec file_times[2] = {{0, UTIME_OMIT}, {time_t(folder.st_mtime + 90), 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(video).constData(), file_times, 0), 0);
        // Puts back the modification time read before the video was touched, so the row holds the
        // folder's stamp fixed by construction and does not depend on what the file system did in
        // between.
        const timespec folder_times[2] = {{0, UTIME_OMIT}, folder.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(t).constData(), folder_times, 0), 0);
    } else if (change == QLatin1String("rename camera")) {
        // The name's camera id wins over the one inside.
        QVERIFY(QFile::rename(t + QStringLiteral("12_20240312_093000.wznfo"), t + QStringLiteral("7_20240312_093000.wznfo")));
    } else if (change == QLatin1String("remove camera index")) {
        QVERIFY(QFile::remove(nfo));
    }
    LogCapture log;
    QSignalSpy success(&manager, &WZIndexManager::success);
    manager.background_generation(day.folder);
    QCOMPARE(success.count(), 1);

    // One build at most per generation: a second one in the same call would give 2 and fail the
    // row.
    QCOMPARE(WZIndexManager::built_index_count() - builds, index_built ? 1 : 0);
    // The day has two time folders with a camera file in each, hence 2 when they are read.
    // Renaming one of them does not change that number, and neither does removing the day's own
    // camera index.
    QCOMPARE(log.count(QStringLiteral("regenerate wznfo index with filelist :: wznfo path")), cameras_read ? 2 : 0);
    const QString fresh = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
    // What the player finds when it opens the day, with or without the cache.
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, true), fresh);
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, false), fresh);
    QCOMPARE(fresh != stored, index_built);
    if (!index_built) {
        // The bytes show that the content is the same, the inode that the file was not replaced,
        // and the time that it was not written again in place with equal content. All are needed
        // to say that the index was left alone.
        QCOMPARE(read_all(index_path(day)), index_before);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(index_path(day)).constData(), &after), 0);
        QCOMPARE(after.st_ino, index_stat.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, index_stat.st_mtim.tv_nsec);
        QCOMPARE(after.st_mtim.tv_sec, index_stat.st_mtim.tv_sec);
    }
    Lists lists;
    lists.read(manager, day.folder);
    QCOMPARE(lists.videos.size(), change == QLatin1String("add") ? 3 : change == QLatin1String("remove") ? 1 : 2);
    const QHash<int, QString> cameras = WZFile::hash_cameras_list(day.folder, {});
    // Camera 12 outlives the renaming because 101500 still has its own file for it. Camera 7 comes
    // from the renamed file, whose stored name belongs to 12, so it gets the default "CAMERA 7"
    // and not "Entrée Nord".
    QCOMPARE(cameras.value(12), QStringLiteral("Entrée Nord"));
    QCOMPARE(cameras.value(7), change == QLatin1String("rename camera") ? QStringLiteral("CAMERA 7") : QString());
}

void TestWZIndexManager::day_without_video()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    const RecDay day = generator.add_day(plan);
    // Removes the recordings' data files and nothing else. The previews stay, and the two counted
    // at the end show that a day without video still has its other files indexed.
    for (const RecFile &file : day.files)
        QVERIFY(QFile::remove(file.data_path));

    WZIndexManager manager;
    QSignalSpy success(&manager, &WZIndexManager::success);
    QSignalSpy errors(&manager, &WZIndexManager::errorOccurred);
    QSignalSpy finished(&manager, &WZIndexManager::finished);
    // Given with a trailing slash this time. The message must end in a single one, just as it does
    // for a day given without.
    manager.background_generation(day.folder + QStringLiteral("/"));
    QCOMPARE(success.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(),
             QStringLiteral("Aucun enregistrement trouvé dans le dossier ") + day.folder + QStringLiteral("/"));
    QCOMPARE(finished.count(), 1);
    // Written all the same: the next opening finds a matching fingerprint.
    const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
    QVERIFY(!stored.isEmpty());
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, true), stored);
    Lists lists;
    lists.read(manager, day.folder);
    QVERIFY(lists.videos.isEmpty());
    QCOMPARE(lists.previews.size(), 2);
}

void TestWZIndexManager::outcomes_data()
{
    QTest::addColumn<QString>("relative");  // under the temporary folder
    // The expected signals in their order, separated by spaces, with @ for the temporary folder.
    // The underscore is needed because Qt defines "signals" as a macro.
    QTest::addColumn<QString>("signals_");
    // A root is accepted but is no day: the call ends in success with nothing indexed. An empty
    // day gives an error instead, so the outcome tells which way a path was taken.
    QTest::newRow("recordings root") << "korvane_0a1b-2c3d-4e5f-6a7b" << "success finished";
    QTest::newRow("recordings root in capitals") << "KORVANE_0A1B-2C3D-4E5F-6A7B" << "success finished";
    QTest::newRow("no recordings root in the path") << "plain/2024-03-12"
                                                    << "error:Le dossier @/plain/2024-03-12/ n'est pas un dossier korvane. finished";
    QTest::newRow("a day that does not exist")
        << "korvane_0a1b-2c3d-4e5f-6a7b/2024-03-13"
        << "error:Aucun enregistrement trouvé dans le dossier @/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-13/ finished";
    // Only a real date names a day: any other folder under a root is no day.
    QTest::newRow("29 February of a leap year")
        << "korvane_0a1b-2c3d-4e5f-6a7b/2024-02-29"
        << "error:Aucun enregistrement trouvé dans le dossier @/korvane_0a1b-2c3d-4e5f-6a7b/2024-02-29/ finished";
    // 2023 has no 29 February, so the folder counts as an ordinary one and the call succeeds
    // without indexing. The same name with 2024 is a real day and fails for want of recordings.
    QTest::newRow("29 February of another year") << "korvane_0a1b-2c3d-4e5f-6a7b/2023-02-29" << "success finished";
    QTest::newRow("month 13, day 45") << "korvane_0a1b-2c3d-4e5f-6a7b/2024-13-45" << "success finished";
    // The date must also have its full form: "2024-1-05" lacks a digit and "2024-03-12x" has a
    // character too many, so neither names a day although both contain something like a date.
    QTest::newRow("one-digit month") << "korvane_0a1b-2c3d-4e5f-6a7b/2024-1-05" << "success finished";
    QTest::newRow("a date followed by more") << "korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12x" << "success finished";
    // The root is a folder's whole name: a name that holds one is no root.
    QTest::newRow("a near-miss root name")
        << "notkorvane_0a1b-2c3d-4e5f-6a7b/2024-03-12"
        << "error:Le dossier @/notkorvane_0a1b-2c3d-4e5f-6a7b/2024-03-12/ n'est pas un dossier korvane. finished";
    QTest::newRow("a root name with more")
        << "korvane_0a1b-2c3d-4e5f-6a7b.old/2024-03-12"
        << "error:Le dossier @/korvane_0a1b-2c3d-4e5f-6a7b.old/2024-03-12/ n'est pas un dossier korvane. finished";
    // The root is recognised whatever the case of its letters, and the message repeats the path as
    // it was given, not in lower case.
    QTest::newRow("a day of a root in capitals")
        << "KORVANE_0A1B-2C3D-4E5F-6A7B/2024-03-12"
        << "error:Aucun enregistrement trouvé dans le dossier @/KORVANE_0A1B-2C3D-4E5F-6A7B/2024-03-12/ finished";
}

void TestWZIndexManager::outcomes()
{
    QFETCH(QString, relative);
    QFETCH(QString, signals_);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QLatin1Char('/') + relative);
    WZIndexManager manager;
    QStringList seen;
    connect(&manager, &WZIndexManager::success, [&] { seen << "success"; });
    connect(&manager, &WZIndexManager::finished, [&] { seen << "finished"; });
    connect(&manager, &WZIndexManager::errorOccurred, [&](const QString &m) { seen << "error:" + m; });
    // The folder was created with the others just above. Removing it leaves its root in place, so
    // the path still passes the rules for a day and only the folder itself is absent.
    if (relative.endsWith(QLatin1String("2024-03-13")))
        QDir(dir.path() + QLatin1Char('/') + relative).removeRecursively();
    manager.background_generation(dir.path() + QLatin1Char('/') + relative);
    // Compared as one text, so the order of the signals counts too: the outcome comes first and
    // "finished" closes it. The replacement works on a copy because the expected text is read
    // again below.
    QCOMPARE(seen.join(QLatin1Char(' ')), QString(signals_).replace(QLatin1Char('@'), dir.path()));
    if (signals_.startsWith(QLatin1String("success")))
        QVERIFY(!QFileInfo::exists(dir.path() + QLatin1Char('/') + relative + QStringLiteral("/.wzindex")));
}

// The folder a path names decides, never its text: "R/D/../../../victim/D"
// holds "korvane_…/D" as text but names a day outside any recordings root.
void TestWZIndexManager::path_cleaned_before_the_rules_data()
{
    QTest::addColumn<QString>("given");     // @ the temporary folder; relative paths from it
    QTest::addColumn<QString>("signals_");
    QTest::addColumn<QString>("index");     // the index written, or none
    const QString r = QStringLiteral("@/a/korvane_0a1b-2c3d-4e5f-6a7b");
    // From the day, the first ".." leads to the root, the second to @/a and the third to @, so the
    // path names @/victim/2024-01-05. The message must show that cleaned path and not the one
    // given.
    QTest::newRow("out of the root into a day elsewhere")
        << r + "/2024-01-05/../../../victim/2024-01-05"
        << "error:Le dossier @/victim/2024-01-05/ n'est pas un dossier korvane. finished" << "";
    QTest::newRow("out of the root and back into its day")
        << r + "/2024-01-05/../../korvane_0a1b-2c3d-4e5f-6a7b/2024-01-05"
        << "error:Aucun enregistrement trouvé dans le dossier " + r + "/2024-01-05/ finished"
        << r + "/.wzindex/2024-01-05/wzvideoindex.json";
    QTest::newRow("dot and double slash inside the root")
        << r + "/.//2024-01-05" << "error:Aucun enregistrement trouvé dans le dossier " + r + "/2024-01-05/ finished"
        << r + "/.wzindex/2024-01-05/wzvideoindex.json";
    // The ".." turns the day into its root, so the rule for a root applies: success, and no index.
    QTest::newRow("from the day up to the root") << r + "/2024-01-05/.." << "success finished" << "";
    // Resolved against the current directory, which the test sets to the temporary folder. The
    // message and the index path are absolute all the same.
    QTest::newRow("relative day")
        << "a/korvane_0a1b-2c3d-4e5f-6a7b/2024-01-05"
        << "error:Aucun enregistrement trouvé dans le dossier " + r + "/2024-01-05/ finished"
        << r + "/.wzindex/2024-01-05/wzvideoindex.json";
}

void TestWZIndexManager::path_cleaned_before_the_rules()
{
    QFETCH(QString, given);
    QFETCH(QString, signals_);
    QFETCH(QString, index);
    QTemporaryDir dir;
    // Takes its text by value, so the replacement works on a copy and the fetched row stays as it
    // was.
    const auto at = [&dir](QString text) { return text.replace(QLatin1Char('@'), dir.path()); };
    // The extra level "a" is what makes three ".." from the day end at the temporary folder, next
    // to "victim". Without it the first row would lead above the temporary folder.
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/a/korvane_0a1b-2c3d-4e5f-6a7b/2024-01-05")));
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/victim/2024-01-05")));
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    WZIndexManager manager;
    QStringList seen;
    connect(&manager, &WZIndexManager::success, [&] { seen << "success"; });
    connect(&manager, &WZIndexManager::finished, [&] { seen << "finished"; });
    connect(&manager, &WZIndexManager::errorOccurred, [&](const QString &m) { seen << "error:" + m; });
    manager.background_generation(at(given));
    // Restored before the first check that follows: a failing QCOMPARE returns from the function
    // at once and would leave the later tests in a directory that is being deleted.
    QDir::setCurrent(working);
    QCOMPARE(seen.join(QLatin1Char(' ')), at(signals_));
    if (!index.isEmpty())
        QVERIFY(QFileInfo::exists(at(index)));
    // Nothing lands outside the recordings root.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/.wzindex")));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/victim/.wzindex")));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/victim/2024-01-05/.wzindex")));
    // The rows without an index must leave the root untouched as well, including the one that ends
    // on the root itself and reports success.
    if (index.isEmpty())
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/a/korvane_0a1b-2c3d-4e5f-6a7b/.wzindex")));
}

// A day folder that is a link: one that leads out of its root is no day of
// it, and nothing of the index, the camera index or the fingerprint cache is
// written where it leads; one that stays in the root is indexed there.
void TestWZIndexManager::day_reached_through_a_link_data()
{
    QTest::addColumn<QString>("target");  // of the link, @ the temporary folder
    QTest::addColumn<bool>("indexed");
    QTest::newRow("out of every root") << "@/elsewhere/2024-03-12" << false;
    // The target need not lie directly under the root: a subfolder such as "archive" will do, as
    // long as following the link does not leave the root.
    QTest::newRow("within its root") << "@/korvane_0a1b-2c3d-4e5f-6a7b/archive/2024-03-12" << true;
}

void TestWZIndexManager::day_reached_through_a_link()
{
    QFETCH(QString, target);
    QFETCH(bool, indexed);
    QTemporaryDir dir;
    target.replace(QLatin1Char('@'), dir.path());
    const QString root = dir.path() + QStringLiteral("/korvane_0a1b-2c3d-4e5f-6a7b");
    // The day is made in "gen", beside the target, and then renamed to it. This also creates the
    // target's parent folder, which the renaming needs and which nothing else here makes.
    RecordingsGenerator generator(QFileInfo(target).path() + QStringLiteral("/gen"));
    RecDayPlan plan;
    plan.date = QDate(2024, 3, 12);
    plan.start = QTime(10, 15, 0);
    plan.nfo = RecNfoForm::Camera;
    plan.cameras = {RecCameraPlan{12, QStringLiteral("Entrée Nord"), {1}, RecCodec::MJPEG, QString(), true, 1}};
    const RecDay made = generator.add_day(plan);
    QVERIFY(QDir().mkpath(root) && QDir().rename(made.folder, target));
    const QString day = root + QStringLiteral("/2024-03-12");
    QVERIFY(QFile::link(target, day));

    WZIndexManager manager;
    QStringList seen;
    connect(&manager, &WZIndexManager::success, [&] { seen << "success"; });
    connect(&manager, &WZIndexManager::errorOccurred, [&](const QString &m) { seen << "error:" + m; });
    manager.background_generation(day);
    // The message names the link as it was given and not the place it leads to.
    QCOMPARE(seen, indexed ? QStringList{"success"}
                           : QStringList{"error:Le dossier " + day + "/ n'est pas un dossier korvane."});
    // The index is filed under the link's name, beside the link in the root. The cache and the
    // camera index are written inside the day, so they pass through the link and turn up in the
    // target.
    QCOMPARE(QFileInfo::exists(root + QStringLiteral("/.wzindex/2024-03-12/wzvideoindex.json")), indexed);
    QCOMPARE(QFileInfo::exists(target + QStringLiteral("/.wzindex/wzindex_cache.v1.bin")), indexed);
    QCOMPARE(QFileInfo::exists(target + QStringLiteral("/index.wznfo")), indexed);
    // The days of the root, as the player and the index controller list them.
    QCOMPARE(RecordingDays::days(root).size(), indexed ? 1 : 0);
}

void TestWZIndexManager::rebase_data()
{
    QTest::addColumn<QString>("stored_root");  // "@" the old day folder, "" none
    QTest::addColumn<QStringList>("elements");  // "@" the old day, "#" the new root, "D" the new day
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("rewritten");

    // The stored root_directory is the prefix to exchange: what follows the old day,
    // "101500/12_20240312_101500.wzvideo", is put after the new day's path.
    QTest::newRow("moved root") << "@" << QStringList{"@/101500/12_20240312_101500.wzvideo"}
                                << QStringList{"D/101500/12_20240312_101500.wzvideo"} << true;
    // Without a stored root the day's own date serves as the anchor: the part after the folder
    // "2024-03-12" is kept and put under the new day, whatever root name came before it.
    QTest::newRow("no root_directory: through the date")
        << "" << QStringList{"/old/place/korvane_9999-9999-9999-9999/2024-03-12/101500/12_20240312_101500.wzvideo"}
        << QStringList{"D/101500/12_20240312_101500.wzvideo"} << true;
    // A relative element is taken from the day where it now lies, so it needs no change. The
    // stored root is the old one here and the file is still not rewritten: it takes an element
    // that moved, not an outdated root_directory alone.
    QTest::newRow("relative element") << "@" << QStringList{"101500/12_20240312_101500.wzvideo"}
                                      << QStringList{"D/101500/12_20240312_101500.wzvideo"} << false;
    QTest::newRow("backslash element with a drive letter")
        << "" << QStringList{"C:\\Korvane\\korvane_9999-9999-9999-9999\\2024-03-12\\101500\\12_20240312_101500.wzvideo"}
        << QStringList{"D/101500/12_20240312_101500.wzvideo"} << true;
    QTest::newRow("drive letter with slashes")
        << "" << QStringList{"D:/x/2024-03-12/101500/12_20240312_101500.wzvideo"}
        << QStringList{"D/101500/12_20240312_101500.wzvideo"} << true;
    // An element already under the current root is left as it is even when it belongs to another
    // day. It is neither moved into this day nor dropped.
    QTest::newRow("element under the root, of another day")
        << "@" << QStringList{"#/2024-03-11/101500/12_20240311_101500.wzvideo"}
        << QStringList{"#/2024-03-11/101500/12_20240311_101500.wzvideo"} << false;
    QTest::newRow("already in place") << "D" << QStringList{"D/101500/12_20240312_101500.wzvideo"}
                                      << QStringList{"D/101500/12_20240312_101500.wzvideo"} << false;
}

void TestWZIndexManager::rebase()
{
    QFETCH(QString, stored_root);
    QFETCH(QStringList, elements);
    QFETCH(QStringList, expected);
    QFETCH(bool, rewritten);
    QTemporaryDir dir;
    const QString old_day = QStringLiteral("/media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12");
    const QString root = dir.path() + QStringLiteral("/korvane_0a1b-2c3d-4e5f-6a7b");
    const QString day = root + QStringLiteral("/2024-03-12");
    // Only the folder is made; the videos named in the index do not exist. They are expected in
    // the lists all the same, so reading an index goes by the paths and does not ask for the
    // files.
    QVERIFY(QDir().mkpath(day));
    // Replaces the first character only, and only when it is one of the three markers. "D:" is
    // exempt because the row with a drive letter would otherwise lose its "D" to the new day's
    // path.
    auto expand = [&](QString text) {
        if (text.startsWith(QLatin1Char('@')))
            return text.replace(0, 1, old_day);
        if (text.startsWith(QLatin1Char('#')))
            return text.replace(0, 1, root);
        if (text.startsWith(QLatin1Char('D')) && !text.startsWith(QLatin1String("D:")))
            return text.replace(0, 1, day);
        return text;
    };
    QJsonArray videos;
    for (const QString &e : elements)
        videos.append(expand(e));
    // Has only the video list and leaves out the other four, which the read must accept. The value
    // "abc" is no real fingerprint; it is there to show that a rewrite carries last_modified over
    // unchanged.
    QJsonObject index{{"date_directory", QJsonArray()}, {"last_modified", "abc"}, {"wzvideo_files", videos}};
    if (!stored_root.isEmpty())
        index.insert("root_directory", expand(stored_root));
    WZIndexManager manager;
    QVERIFY(manager.writeDayIndexJson(QFileInfo(day), QJsonDocument(index).toJson(QJsonDocument::Compact)));
    const QString path = root + QStringLiteral("/.wzindex/2024-03-12/wzvideoindex.json");
    // Recorded before the read, because it is the read itself that rewrites an index whose
    // elements moved. A new inode afterwards means that the file was replaced.
    const ino_t before = inode(path);

    LogCapture log;
    Lists lists;
    lists.read(manager, day);
    QStringList got;
    for (const QFileInfo &f : lists.videos)
        got << f.filePath();
    QStringList want;
    for (const QString &e : expected)
        want << expand(e);
    QCOMPARE(got, want);
    QCOMPARE(log.has(QStringLiteral("root moved — rewriting index")), rewritten);
    QCOMPARE(inode(path) != before, rewritten);
    const QJsonObject after = QJsonDocument::fromJson(read_all(path)).object();
    QCOMPARE(after.value("last_modified").toString(), QStringLiteral("abc"));
    if (rewritten)
        QCOMPARE(after.value("root_directory").toString(), day);

    // A second read finds everything in place and rewrites nothing.
    const ino_t settled = inode(path);
    LogCapture second;
    Lists again;
    again.read(manager, day);
    QCOMPARE(again.videos.size(), want.size());
    QVERIFY(!second.has(QStringLiteral("rewriting index")));
    QCOMPARE(inode(path), settled);
}

void TestWZIndexManager::hostile_elements()
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/korvane_0a1b-2c3d-4e5f-6a7b");
    const QString day = root + QStringLiteral("/2024-03-12");
    QVERIFY(QDir().mkpath(day));
    // Each element fails for its own reason. The third video begins with the old day's path, but
    // its four ".." climb from /media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12 to "/", so it
    // names /etc/y.wzvideo. "run.sh" lies in the right place and has the wrong kind. The pictures
    // are crossed over: an alarm picture among the previews and a preview among the alarms.
    const QJsonObject index{
        {"root_directory", "/media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12"},
        {"wzvideo_files", QJsonArray{"/etc/passwd", "../../../etc/x.wzvideo", "/media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12/../../../../etc/y.wzvideo",
                                     "/media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12/101500/run.sh",
                                     "/media/old/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-12/101500/1_20240312_101500.wzvideo"}},
        {"wzpreview_files", QJsonArray{"101500/12_7_20240312_101500.jpg", "101500/1_20240312_101500_preview.jpg"}},
        {"wzalarm_files", QJsonArray{"101500/1_20240312_101500_preview.jpg", "C:\\..\\..\\2024-03-12\\..\\..\\x.jpg"}}};
    WZIndexManager manager;
    QVERIFY(manager.writeDayIndexJson(QFileInfo(day), QJsonDocument(index).toJson(QJsonDocument::Compact)));

    LogCapture log;
    Lists lists;
    lists.read(manager, day);
    QCOMPARE(names(lists.videos), QStringList{"101500/1_20240312_101500.wzvideo"});
    // names() drops the front of the path, so this check is the one that shows the kept element
    // was moved under the new day.
    QCOMPARE(lists.videos.first().filePath(), day + QStringLiteral("/101500/1_20240312_101500.wzvideo"));
    QCOMPARE(names(lists.previews), QStringList{"101500/1_20240312_101500_preview.jpg"});
    QVERIFY(lists.alarms.isEmpty());
    // Four of the five videos, one of the two previews and both alarms: 4 + 1 + 2 = 7.
    QCOMPARE(log.count(QStringLiteral("element dropped")), 7);
    // The rewritten index holds only what was kept.
    const QByteArray bytes = read_all(root + QStringLiteral("/.wzindex/2024-03-12/wzvideoindex.json"));
    QVERIFY(!bytes.contains("passwd"));
    QVERIFY(!bytes.contains("run.sh"));
    QVERIFY(!bytes.contains("etc"));
}

// A time folder that is a link out of the day: the index does not list its
// files, and an index that does list them hands none of them out.
void TestWZIndexManager::time_folder_linked_out()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.date = QDate(2024, 3, 12);
    plan.start = QTime(10, 15, 0);
    plan.cameras = {RecCameraPlan(12)};
    const RecDay day = generator.add_day(plan);
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere/111500");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString outside = elsewhere + QStringLiteral("/12_20240312_111500.wzvideo");
    // Both files get one byte, since an empty video or seek file would be left out anyway. The
    // link is then the only reason for the video to be missing from the index.
    for (const QString &file : {outside, QString(outside).replace(".wzvideo", ".wzseek")}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    QVERIFY(QFile::link(elsewhere, day.folder + QStringLiteral("/111500")));
    // Read as text, this path lies inside the day and has the right suffix. Only following the
    // link shows that the file is elsewhere.
    const QString through = day.folder + QStringLiteral("/111500/12_20240312_111500.wzvideo");

    WZIndexManager manager;
    manager.background_generation(day.folder);
    const QJsonObject built = QJsonDocument::fromJson(read_all(index_path(day))).object();
    QVERIFY(!built.value("wzvideo_files").toArray().isEmpty());
    QVERIFY(!built.value("wzvideo_files").toArray().contains(through));

    // Starts from the index just built and adds the one element, so the other entries are known to
    // be good and the count after the read can differ only because of it.
    QJsonObject index = built;
    QJsonArray videos = built.value("wzvideo_files").toArray();
    videos.append(through);
    index.insert("wzvideo_files", videos);
    QVERIFY(manager.writeDayIndexJson(QFileInfo(day.folder), QJsonDocument(index).toJson(QJsonDocument::Compact)));
    LogCapture log;
    Lists lists;
    lists.read(manager, day.folder);
    // One less than was written: the added element goes and the day's own videos stay, so one bad
    // entry does not cost the whole list.
    QCOMPARE(lists.videos.size(), videos.size() - 1);
    QVERIFY(log.has(QStringLiteral("element dropped (outside the day or wrong kind) :: ") + through));
}

// The camera names stand only in the day's index.wznfo here. If a generation that finds no
// readable camera file wrote an empty list over it, the name "Hall" for camera 4 would be lost.
void TestWZIndexManager::camera_index_kept_without_cameras()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.nfo = RecNfoForm::Day;
    plan.cameras = {RecCameraPlan{4, QStringLiteral("Hall")}};
    const RecDay day = generator.add_day(plan);
    // An unreadable camera file in the time folder: the day's index stays.
    QFile junk(day.folder + QStringLiteral("/101500/4_20240312_101500.wznfo"));
    // Opening for writing does not create folders, so this also checks that the plan's default
    // start time gave a folder named 101500.
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not encrypted");
    junk.close();
    const QByteArray before = read_all(day.folder + QStringLiteral("/index.wznfo"));
    WZIndexManager manager;
    manager.background_generation(day.folder);
    QCOMPARE(read_all(day.folder + QStringLiteral("/index.wznfo")), before);
}

// Runs under a QCoreApplication, so the tests need no display. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWZIndexManager)
#include "tst_wzindexmanager.moc"
