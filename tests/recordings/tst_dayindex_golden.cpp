#include "encrypt.h"
#include "recordingsgenerator.h"
#include "wzdirectorysnapshot.h"
#include "wzfile.h"
#include "wzindexmanager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The day index and the day's fingerprint, byte for byte, on fixed trees whose
// every name, content and time is known: the bytes kept in fixtures/ were
// written by the index as it stood before it listed each folder once. Run with
// LUMORA_WRITE_DAYINDEX_FIXTURES=1 to write them again.
class TestDayIndexGolden : public QObject
{
    Q_OBJECT
private slots:
    void index_and_fingerprint_data();
    void index_and_fingerprint();
    void generated_days_data();
    void generated_days();
};

namespace {

const char *const RootName = "korvane_0a1b-2c3d-4e5f-6a7b";
const qint64 Stamp = 1710234000;  // 2024-03-12 09:00:00 UTC

QString fixture(const QString &name)
{
    return QStringLiteral(LUMORA_TEST_SOURCE_DIR "/tests/recordings/fixtures/") + name;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool nfo(const QString &path, int id, const QString &name)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray json = QStringLiteral("{\"cam_id\":%1,\"cam_name\":\"%2\"}").arg(id).arg(name).toUtf8();
    return Encrypt().encryptToFile(json, QFile::encodeName(path).constData()) == 1;
}

// Every entry below the folder gets its own fixed time, links included.
void fix_times(const QString &folder, qint64 *next)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            fix_times(entry.absoluteFilePath(), next);
        const timespec times[2] = {{time_t(*next), 0}, {time_t(*next), 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(entry.absoluteFilePath()).constData(), times, AT_SYMLINK_NOFOLLOW);
        *next += 7;
    }
}

// A day with what the index and the fingerprint each keep or leave: seek
// companions missing or empty, suffixes in capitals, previews and alarms,
// hidden entries, links to files and folders, a dangling link, files in the
// day folder and two levels down, day-named folders inside the day, folders
// whose order differs with and without case.
void make_mixed_day(const QString &day)
{
    const QString t1 = day + QStringLiteral("/101500/");
    write(t1 + "1_20240312_101500.wzvideo", "video one");
    write(t1 + "1_20240312_101500.wzseek", "seek one");
    write(t1 + "1_20240312_101500.wzaudio", "audio");
    write(t1 + "1_20240312_101500.wzaudioseek", "aseek");
    write(t1 + "2_20240312_101500.wzaudio", "audio without seek");
    write(t1 + "1_20240312_101500_preview.jpg", "p");
    write(t1 + "1_7_20240312_101512.jpg", "alarm");
    write(t1 + "1_7_20240312_101512-thumb.jpg", "thumb");
    write(t1 + "CAPS.WZVIDEO", "caps");
    write(t1 + "CAPS.wzseek", "caps seek");
    write(t1 + "note.wztag", "tag");
    write(t1 + "notes.txt", "text");
    write(t1 + ".hidden.wzvideo", "hidden");
    write(t1 + ".hidden.wzseek", "hidden");
    write(t1 + "linked.wzseek", "linked seek");
    QFile::link(t1 + "1_20240312_101500.wzvideo", t1 + "linked.wzvideo");
    QFile::link(t1 + "missing.wzvideo", t1 + "dangling.wzvideo");
    nfo(t1 + "1_20240312_101500.wznfo", 1, QStringLiteral("Quai"));
    write(t1 + "deeper/1_20240312_101500.wzvideo", "deep");
    write(t1 + "deeper/1_20240312_101500.wzseek", "deep");

    const QString t2 = day + QStringLiteral("/093000/");
    write(t2 + "2_20240312_093000.wzvideo", "video two");
    write(t2 + "2_20240312_093000.wzseek", "seek two");
    write(t2 + "2_20240312_093000_videopreview.JPG", "vp");
    write(t2 + "3_20240312_093000.wzvideo", "");
    write(t2 + "3_20240312_093000.wzseek", "seek of empty");
    write(t2 + "4_20240312_093000.wzvideo", "empty seek");
    write(t2 + "4_20240312_093000.wzseek", "");
    write(t2 + "5_20240312_093000.wzvideo", "no seek");
    write(t2 + "index.json", "ignored by the fingerprint");
    nfo(t2 + "2_20240312_093000.wznfo", 2, QStringLiteral("Entrée"));

    write(day + "/Zed/z.jpg", "z");
    write(day + "/abc/a.jpg", "a");
    write(day + "/2024-03-11/1_20240311_235900.wzvideo", "eve");
    write(day + "/2024-03-11/1_20240311_235900.wzseek", "eve");
    write(day + "/2024-13-45/x.wztag", "x");
    write(day + "/.hidden/1_20240312_101500.wzvideo", "hidden");
    write(day + "/.hidden/1_20240312_101500.wzseek", "hidden");
    write(day + "/.git/HEAD", "ref");
    write(day + "/1_20240312_080000.wzvideo", "in the day folder");
    write(day + "/hash.json", "[]");
    QFile::link(day + "/093000", day + "/2024-03-10");
}

// One time folder, nothing else: the smallest day.
void make_small_day(const QString &day)
{
    write(day + "/120000/9_20240312_120000.wzvideo", "v");
    write(day + "/120000/9_20240312_120000.wzseek", "s");
}

// An empty day folder: no time folder at all.
void make_empty_day(const QString &day)
{
    QDir().mkpath(day);
}

using Maker = void (*)(const QString &);

// The index as written, its folder replaced by "@": the bytes that do not
// depend on where the tree lies.
QByteArray portable(QByteArray bytes, const QString &root)
{
    return bytes.replace(root.toUtf8(), "@");
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void compare_or_write(const QString &name, const QByteArray &actual)
{
    if (qEnvironmentVariableIsSet("LUMORA_WRITE_DAYINDEX_FIXTURES")) {
        QVERIFY(write(fixture(name), actual));
        return;
    }
    const QByteArray expected = read_all(fixture(name));
    QVERIFY2(!expected.isEmpty(), qPrintable(fixture(name)));
    QCOMPARE(actual, expected);
}

} // namespace

void TestDayIndexGolden::index_and_fingerprint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<void *>("maker");
    QTest::newRow("mixed") << "mixed" << reinterpret_cast<void *>(&make_mixed_day);
    QTest::newRow("small") << "small" << reinterpret_cast<void *>(&make_small_day);
    QTest::newRow("empty") << "empty" << reinterpret_cast<void *>(&make_empty_day);
}

void TestDayIndexGolden::index_and_fingerprint()
{
    QFETCH(QString, name);
    QFETCH(void *, maker);
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/') + QLatin1String(RootName);
    const QString day = root + QStringLiteral("/2024-03-12");
    reinterpret_cast<Maker>(maker)(day);
    qint64 next = Stamp;
    fix_times(root, &next);

    const QString index = root + QStringLiteral("/.wzindex/2024-03-12/wzvideoindex.json");
    const QString cameras = day + QStringLiteral("/index.wznfo");
    // Absent (no index, no fingerprint cache), then present: the same bytes.
    for (const char *round : {"absent", "present"}) {
        WZIndexManager manager;
        manager.background_generation(day);
        const QByteArray written = read_all(index);
        QVERIFY2(!written.isEmpty(), round);
        compare_or_write(name + QStringLiteral(".wzvideoindex.json"), portable(written, dir.path()));
        // The player's own fingerprint of the day agrees with the stored one.
        QCOMPARE(WZDirectorySnapshot().twoPhase(day, nullptr, true),
                 manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day)));
        // The cache left behind is current: opening the day walks nothing again.
        QStringList walked;
        WZDirectorySnapshot().twoPhase(day, &walked, true);
        QVERIFY2(walked.isEmpty(), qPrintable(walked.join(QLatin1Char(' '))));
        // A fingerprint taken from disk alone, without any cache, too.
        QCOMPARE(WZDirectorySnapshot().twoPhase(day, nullptr, false),
                 manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day)));
        QByteArray table;
        if (QFileInfo::exists(cameras)) {
            const QHash<int, QString> names = WZFile::check_and_parse_nfo_file(QFileInfo(cameras), {});
            QList<int> ids = names.keys();
            std::sort(ids.begin(), ids.end());
            for (int id : ids)
                table += QByteArray::number(id) + ' ' + names.value(id).toUtf8() + '\n';
        }
        compare_or_write(name + QStringLiteral(".cameras.txt"), table.isEmpty() ? QByteArray("none\n") : table);
    }
}

void TestDayIndexGolden::generated_days_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("camera files") << int(RecNfoForm::Camera);
    QTest::newRow("day and camera files") << int(RecNfoForm::Both);
    QTest::newRow("old format") << int(RecNfoForm::Old);
}

// Recordings as downloads leave them: the stored fingerprint is the one taken
// from disk with no cache, before and after the day is indexed again.
void TestDayIndexGolden::generated_days()
{
    QFETCH(int, form);
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    RecDayPlan plan;
    plan.minutes = 3;
    plan.fps = 2;
    plan.size = QSize(64, 48);
    plan.tags = true;
    plan.nfo = RecNfoForm(form);
    plan.cameras = {RecCameraPlan{3, QStringLiteral("Hall"), {1}, RecCodec::MJPEG, QString(), true, 1},
                    RecCameraPlan{4}};
    const RecDay day = generator.add_day(plan);
    for (int round = 0; round < 2; ++round) {
        WZIndexManager manager;
        manager.background_generation(day.folder);
        const QString stored = manager.get_wzvideo_indexfile_lastmodified_hash(QFileInfo(day.folder));
        QCOMPARE(stored.size(), 64);
        QCOMPARE(WZDirectorySnapshot().twoPhase(day.folder, nullptr, false), stored);
        QList<QFileInfo> videos, alarms, tags, audios, previews;
        manager.get_value_from_indexfile(day.folder, &videos, &alarms, &tags, &audios, &previews);
        QStringList paths;
        for (const QFileInfo &video : std::as_const(videos))
            paths.append(video.absoluteFilePath());
        QStringList expected = day.video_paths();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(paths, expected);
        const QHash<int, QString> cameras =
            WZFile::check_and_parse_nfo_file(QFileInfo(day.folder + QStringLiteral("/index.wznfo")), {});
        QCOMPARE(cameras, day.cameras);
    }
}

QTEST_GUILESS_MAIN(TestDayIndexGolden)
#include "tst_dayindex_golden.moc"
