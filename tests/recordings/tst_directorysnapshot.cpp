/*
 * Takes a day folder's fingerprint with twoPhase, changes one thing, takes it again, and compares
 * the value, the list of folders hashed again and the cache file under .wzindex. Modification
 * times are pinned by hand, so results do not hang on the clock. Further tests damage the cache
 * and expect the same fingerprint plus a warning, rebuild digest and cache bytes by hand, cancel
 * the walk, and try a missing and an empty folder. Passing true as twoPhase's last argument uses
 * the cache, false goes by the disk alone.
 */
#include "recordingsgenerator.h"
#include "snapshotcachecodec.h"
#include "wzdirectorysnapshot.h"

#include "../support/logcapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

// The day fingerprint with every modification time set by hand (no sleeps):
// what moves it, what does not, and what the cache file holds.
class TestDirectorySnapshot : public QObject
{
    Q_OBJECT
private slots:
    void changes_data();
    void changes();
    void broken_cache_data();
    void broken_cache();
    void fixed_vector_and_cache_bytes();
    void cancel();
    void missing_and_empty_folder();
};

namespace {

constexpr qint64 kStamp = 1700000000;

// Sets access and modification time in whole seconds. utime follows symbolic links, which is why
// pin_times passes links over: it would stamp their targets instead.
bool set_mtime(const QString &path, qint64 seconds)
{
    utimbuf times{time_t(seconds), time_t(seconds)};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// Every entry of the tree at one time, the folders last (their own stamps).
void pin_times(const QString &root, qint64 seconds)
{
    // The iterator does not return its starting folder, so the root is put in the list by hand.
    QStringList dirs{root};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            dirs.append(path);
        else if (!it.fileInfo().isSymLink())
            set_mtime(path, seconds);
    }
    for (const QString &dir : dirs)
        set_mtime(dir, seconds);
}

// Creates missing parent folders and truncates an existing file. Adding a new entry also moves its
// folder's modification time to the present, which several rows of changes() rely on.
bool write(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The reference value: it ignores whatever cache lies in the day, so a stale cached answer would
// differ from it.
QString cold(const QString &day)
{
    return WZDirectorySnapshot().twoPhase(day, nullptr, false);
}

// A file put in place by a rename carries another inode number, so an equal number before and
// after shows that the cache was not replaced. Returns 0 when stat fails.
ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The tests spell out paths with camera 12 and the time folders 101500 and 101600, so the plan
// must keep producing them. Times are pinned last, because generating files moves the folders'
// stamps.
RecDay make_day(const QString &parent)
{
    RecordingsGenerator generator(parent);
    RecDayPlan plan;
    plan.minutes = 3;
    plan.previews = false;
    plan.cameras = {RecCameraPlan{12}};
    RecDay day = generator.add_day(plan);
    pin_times(day.folder, kStamp);
    return day;
}

} // namespace

void TestDirectorySnapshot::changes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("moves");       // the fingerprint differs from before
    // The order counts, as the lists are compared whole: a time folder comes before the day.
    // "101600 ." stands for the day's 101600 folder, then the day itself.
    QTest::addColumn<QString>("deep");     // re-hashed folders, relative to the day, blank-separated
    QTest::newRow("unchanged") << "" << false << "";
    QTest::newRow("file added at the day's top") << "add top" << true << ".";
    // A download filling a day already opened: the folder's stamp moves.
    QTest::newRow("file added in a time folder") << "add time" << true << "101600 .";
    QTest::newRow("file removed from a time folder") << "remove" << true << "101600 .";
    QTest::newRow("rename in a time folder") << "rename" << true << "101500 .";
    QTest::newRow("new time folder") << "new folder" << true << ".";
    // Changing a file's time leaves its folder's stamp alone, and the cache stores the folder's
    // stamp; the row therefore moves both.
    QTest::newRow("touch with its folder's stamp") << "touch stamped" << true << "101500 .";
    // From here on the new entry makes folders be hashed again but is left out of the hash, so the
    // fingerprint must come out equal.
    QTest::newRow("hidden file") << "hidden" << false << "101500 .";
    QTest::newRow("symbolic link") << "symlink" << false << "101500 .";
    QTest::newRow(".git folder") << "git" << false << ".";
    QTest::newRow("hash.json rewritten") << "hash.json" << false << ".";
    QTest::newRow("camera index in a time folder") << "wznfo" << false << "101500 .";
    // Such a write moves the stamp of .wzindex, not the day's, so no folder is hashed again.
    QTest::newRow("writes under .wzindex") << "wzindex" << false << "";
}

void TestDirectorySnapshot::changes()
{
    QFETCH(QString, change);
    QFETCH(bool, moves);
    QFETCH(QString, deep);
    QTemporaryDir dir;
    const RecDay day = make_day(dir.path());
    const QString d = day.folder;

    QStringList first_deep;
    const QString first = WZDirectorySnapshot().twoPhase(d, &first_deep, true);
    QCOMPARE(first.size(), 64);
    // A walk without a cache reports the day folder alone, not the time folders below it.
    QCOMPARE(first_deep, QStringList{d});
    const QString cache = d + QStringLiteral("/.wzindex/wzindex_cache.v1.bin");
    QVERIFY(QFileInfo::exists(cache));
    const ino_t cache_inode = inode(cache);

    const QString video = d + QStringLiteral("/101500/12_20240312_101500.wzvideo");
    if (change == QLatin1String("add top")) {
        QVERIFY(write(d + QStringLiteral("/notes.txt")));
    } else if (change == QLatin1String("add time")) {
        QVERIFY(write(d + QStringLiteral("/101600/12_20240312_101600.wzaudio")));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(d + QStringLiteral("/101600/12_20240312_101600.wzseek")));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(video, d + QStringLiteral("/101500/12_20240312_101501.wzvideo")));
    } else if (change == QLatin1String("new folder")) {
        QVERIFY(write(d + QStringLiteral("/101800/1.wzvideo")));
    } else if (change == QLatin1String("touch stamped")) {
        QVERIFY(set_mtime(video, kStamp + 60));
        QVERIFY(set_mtime(d + QStringLiteral("/101500"), kStamp + 60));
    } else if (change == QLatin1String("hidden")) {
        QVERIFY(write(d + QStringLiteral("/101500/.partial")));
    } else if (change == QLatin1String("symlink")) {
        QVERIFY(QFile::link(video, d + QStringLiteral("/101500/link.wzvideo")));
    } else if (change == QLatin1String("git")) {
        QVERIFY(write(d + QStringLiteral("/.git/HEAD")));
        QVERIFY(QDir().mkpath(d + QStringLiteral("/.svn")));
        QVERIFY(QDir().mkpath(d + QStringLiteral("/.locks")));
        // Gives the day's stamp a known value other than kStamp, whatever the clock says.
        QVERIFY(set_mtime(d, kStamp + 5));
    } else if (change == QLatin1String("hash.json")) {
        QVERIFY(write(d + QStringLiteral("/hash.json.tmp"), "other journal"));
        // QFile::rename does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(d + QStringLiteral("/hash.json")));
        QVERIFY(QFile::rename(d + QStringLiteral("/hash.json.tmp"), d + QStringLiteral("/hash.json")));
        QVERIFY(set_mtime(d, kStamp + 5));
    } else if (change == QLatin1String("wznfo")) {
        QVERIFY(write(d + QStringLiteral("/101500/12_20240312_101500.wznfo")));
        QVERIFY(set_mtime(d + QStringLiteral("/101500"), kStamp + 5));
    } else if (change == QLatin1String("wzindex")) {
        QVERIFY(write(d + QStringLiteral("/.wzindex/other.bin")));
    }

    LogCapture log;
    QStringList second_deep;
    const QString second = WZDirectorySnapshot().twoPhase(d, &second_deep, true);
    QCOMPARE(second != first, moves);
    // A moved folder is walked again, and so is every folder above it up to
    // the day, whose cached digests held the old one.
    QStringList expected_deep;
    for (const QString &folder : deep.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        expected_deep << (folder == QLatin1String(".") ? d : d + QLatin1Char('/') + folder);
    QCOMPARE(second_deep, expected_deep);
    // The cached answer is the answer of a walk without any cache.
    QCOMPARE(second, cold(d));
    // Neither row has a folder to hash again, so there is nothing new to save.
    if (change.isEmpty() || change == QLatin1String("wzindex"))
        QCOMPARE(inode(cache), cache_inode);  // nothing computed: the file is left alone
    QVERIFY(!log.has(QStringLiteral("[WARN]")));
}

// The bytes replace the cache file, except in two rows: "cut" is a marker that makes the test
// shorten the real file, and the "unreadable" row is recognised by its warning text. Lengths are
// given explicitly because the literals contain zero bytes, which would otherwise end them.
void TestDirectorySnapshot::broken_cache_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");
    QByteArray bad_magic("WZIX\0\0\0\1\0\0\0\0", 12);
    QByteArray version2("WZID\0\0\0\2\0\0\0\0", 12);
    QTest::newRow("bad magic") << bad_magic << "loadCache :: invalid header/version";
    QTest::newRow("version 2") << version2 << "loadCache :: invalid header/version";
    QTest::newRow("cut mid-entry") << QByteArray("cut") << "loadCache :: truncated/corrupt";
    // A valid header announcing 0x7fffffff entries with not one following: the count must not be
    // believed without data behind it.
    QTest::newRow("count larger than the file") << QByteArray("WZID\0\0\0\1\x7f\xff\xff\xff", 12) << "loadCache :: truncated/corrupt";
    QTest::newRow("unreadable") << QByteArray() << "loadCache :: open failed: ";
}

void TestDirectorySnapshot::broken_cache()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    const RecDay day = make_day(dir.path());
    const QString cache = day.folder + QStringLiteral("/.wzindex/wzindex_cache.v1.bin");
    const QString expected = cold(day.folder);
    QVERIFY(!expected.isEmpty());
    // Writes the intact cache that the code below then damages.
    QVERIFY(WZDirectorySnapshot().twoPhase(day.folder, nullptr, true) == expected);

    if (warning.contains(QLatin1String("open failed"))) {
        // A folder where the file should be: it cannot be opened as a file.
        QVERIFY(QFile::remove(cache));
        QVERIFY(QDir().mkpath(cache));
    } else if (bytes == "cut") {
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 40);
        // An entry ends with an 8-byte time and two 4-byte numbers, 16 bytes in all. Taking 10
        // away leaves 6 of them, so the file stops inside the last entry's time.
        QVERIFY(file.resize(file.size() - 10));
    } else {
        QVERIFY(write(cache, bytes));
    }
    LogCapture log;
    QStringList deep;
    QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, &deep, true), expected);
    QVERIFY2(log.has(warning), qPrintable(log.text()));
    QVERIFY(log.has(QStringLiteral("[WARN] WZDirectorySnapshot :: twoPhase :: cache load failed (will rebuild)")));
    // The day alone is listed, as on a first run: nothing from the damaged cache was used.
    QCOMPARE(deep, QStringList{day.folder});
    if (!warning.contains(QLatin1String("open failed"))) {
        // Rebuilt: the next call takes everything from the new file.
        LogCapture again;
        QStringList none;
        QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, &none, true), expected);
        QVERIFY(none.isEmpty());
        QVERIFY(!again.has(QStringLiteral("[WARN]")));
    } else {
        // The folder still blocks the path, so saving fails as well, yet the right fingerprint was
        // returned above.
        QVERIFY(log.has(QStringLiteral("[WARN] WZDirectorySnapshot :: saveCache :: open failed: ")));
    }
}

// Pins the hash input and the cache format byte for byte, for a folder with one file. A change to
// either makes caches already on disk disagree with the code, so a failure here means the format
// has moved.
void TestDirectorySnapshot::fixed_vector_and_cache_bytes()
{
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath() + QStringLiteral("/day");
    QVERIFY(write(root + QStringLiteral("/a.txt"), "abc"));
    QVERIFY(set_mtime(root + QStringLiteral("/a.txt"), kStamp));
    // Made before the folder is stamped, since a new entry would move its time away from kStamp +
    // 1. It adds nothing to the expected hash below.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/.wzindex")));
    QVERIFY(set_mtime(root, kStamp + 1));

    // sha256("a.txt" 00 mtime(8, big-endian) size(8, big-endian)), by hand.
    QByteArray input("a.txt", 5);
    input.append('\0');
    // Shifts run from 56 down to 0, so the highest byte goes first. The 3 is the size of "abc",
    // and the whole input is 5 + 1 + 8 + 8 = 22 bytes.
    for (qint64 v : {kStamp, qint64(3)})
        for (int i = 7; i >= 0; --i)
            input.append(char(quint64(v) >> (8 * i)));
    const QByteArray expected = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    // The literal checks the hand-built input too, so a slip in the loop above cannot pass as the
    // expected value.
    QCOMPARE(expected.toHex(), QByteArray("a238a39c8b12d4092f15d35760b2ba3e8f5d3871e70a6bc0f8e76a951ac001c6"));
    QCOMPARE(WZDirectorySnapshot().twoPhase(root, nullptr, true), QString::fromLatin1(expected.toHex()));

    QFile file(root + QStringLiteral("/.wzindex/wzindex_cache.v1.bin"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray want("WZID", 4);
    // The version and the number of entries, both 1, as big-endian 32-bit numbers after the 4-byte
    // magic: a 12-byte header.
    want += QByteArray("\0\0\0\1", 4) + QByteArray("\0\0\0\1", 4);
    const QByteArray path_utf16 = QByteArray(reinterpret_cast<const char *>(root.utf16()), root.size() * 2);
    QByteArray path_be;
    // Swaps each pair, which assumes a little-endian host: "/" lies in memory as 2f 00 and is
    // stored as 00 2f.
    for (qsizetype i = 0; i < path_utf16.size(); i += 2)
        path_be += QByteArray(1, path_utf16.at(i + 1)) + QByteArray(1, path_utf16.at(i));  // little- to big-endian
    // The stored length counts bytes, not characters: a path of 20 UTF-16 units gives 40.
    const quint32 path_bytes = quint32(path_be.size());
    want += QByteArray(1, char(path_bytes >> 24)) + char(path_bytes >> 16) + char(path_bytes >> 8) + char(path_bytes);
    want += path_be;
    // 0x20 is the digest's length, 32 bytes, written ahead of it like the path's length.
    want += QByteArray("\0\0\0\x20", 4) + expected;
    // The entry keeps the folder's own stamp, kStamp + 1, not that of a.txt.
    for (int i = 7; i >= 0; --i)
        want.append(char(quint64(kStamp + 1) >> (8 * i)));
    want += QByteArray("\0\0\0\1", 4) + QByteArray("\0\0\0\0", 4);
    QCOMPARE(bytes.toHex(), want.toHex());

    // The codec reads back what it wrote.
    QHash<QString, SnapshotEntry> entries;
    QCOMPARE(SnapshotCacheCodec::decode(bytes, &entries), SnapshotCacheCodec::Result::Ok);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.value(root).digest, expected);
    QCOMPARE(entries.value(root).mtime, kStamp + 1);
    // A 33-byte digest or a 70 KiB path is no cache.
    QByteArray long_digest = bytes;
    // Skips the 12-byte header, the 4-byte path length, the path and 3 bytes of the digest length,
    // landing on its lowest byte: 0x20 becomes 0x21, or 33.
    long_digest[12 + 4 + path_be.size() + 3] = 0x21;
    // The padding supplies more bytes than the altered length asks for, so the refusal comes from
    // the length itself and not from the data running out.
    QCOMPARE(SnapshotCacheCodec::decode(long_digest + QByteArray(64, 0), &entries), SnapshotCacheCodec::Result::Corrupt);
    QByteArray long_path = bytes;
    // Bytes 12 to 15 hold the path length: 00 01 18 00 is 0x11800 = 71680, or 70 KiB. The 80000
    // bytes added below cover it.
    long_path[12] = 0;
    long_path[13] = 1;
    long_path[14] = 0x18;
    long_path[15] = 0;
    QCOMPARE(SnapshotCacheCodec::decode(long_path + QByteArray(80000, 0), &entries), SnapshotCacheCodec::Result::Corrupt);
}

void TestDirectorySnapshot::cancel()
{
    QTemporaryDir dir;
    const RecDay day = make_day(dir.path());
    const QString cache = day.folder + QStringLiteral("/.wzindex/wzindex_cache.v1.bin");

    // Declared ahead of the snapshots that are given its address, so it outlives them both.
    std::atomic_bool flag{true};
    WZDirectorySnapshot before;
    before.setCancelFlag(&flag);
    // Already cancelled at the start: the result is null and no cache file appears, so a later run
    // cannot pick up a partial one.
    QVERIFY(before.twoPhase(day.folder, nullptr, true).isNull());
    QVERIFY(!QFileInfo::exists(cache));

    // Cancelled in the middle of the walk, from the progress callback.
    flag = false;
    int calls = 0;
    WZDirectorySnapshot during;
    during.setCancelFlag(&flag);
    during.setProgressCallback([&](const QString &, int, int) {
        if (++calls == 5)
            flag = true;
    });
    QVERIFY(during.twoPhase(day.folder, nullptr, true).isNull());
    // At least 5, not exactly 5: the walk may report again before it looks at the flag.
    QVERIFY(calls >= 5);
    QVERIFY(!QFileInfo::exists(cache));
}

void TestDirectorySnapshot::missing_and_empty_folder()
{
    QTemporaryDir dir;
    LogCapture log;
    QVERIFY(WZDirectorySnapshot().twoPhase(dir.path() + QStringLiteral("/none"), nullptr, true).isNull());
    QVERIFY(log.has(QStringLiteral("[WARNING] WZDirectorySnapshot :: twoPhase :: Directory does not exist: ")));
    // The SHA-256 of no bytes at all. An empty folder thus has a real fingerprint, while a missing
    // one gives null, and the two can be told apart.
    QCOMPARE(WZDirectorySnapshot().twoPhase(dir.path(), nullptr, false),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

QTEST_GUILESS_MAIN(TestDirectorySnapshot)
#include "tst_directorysnapshot.moc"
