#include "recordingdays.h"
#include "recordinglayout.h"
#include "wzindexmanager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The days of a root and the files of a day as the player and the transcode
// tab ask for them.
class TestRecordingDays : public QObject
{
    Q_OBJECT
private slots:
    void days_data();
    void days();
    void recordings();
    void camera_files();
};

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QStringList relative(const QList<QFileInfo> &files, const QString &base)
{
    QStringList out;
    for (const QFileInfo &f : files)
        out << QDir(base).relativeFilePath(f.absoluteFilePath());
    return out;
}

} // namespace

void TestRecordingDays::days_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // dir, file, link (to a folder out of the root), inner link, dangling
    QTest::addColumn<bool>("listed");
    QTest::newRow("29 February of a leap year") << "2024-02-29" << "dir" << true;
    QTest::newRow("29 February of another year") << "2023-02-29" << "dir" << false;
    QTest::newRow("month 13, day 45") << "2024-13-45" << "dir" << false;
    QTest::newRow("one-digit month") << "2024-1-05" << "dir" << false;
    QTest::newRow("a file, not a folder") << "2024-03-01" << "file" << false;
    // A day reached through a link out of its root would have its index and
    // fingerprint cache written where the link leads: no day of this root.
    QTest::newRow("a link to a folder out of the root") << "2024-03-02" << "link" << false;
    QTest::newRow("a link to a folder of the root") << "2024-03-06" << "inner link" << true;
    QTest::newRow("a dangling link") << "2024-03-03" << "dangling" << false;
    QTest::newRow("a date with more") << "2024-03-04.old" << "dir" << false;
}

// Each name through the player's and the transcode tab's road to the days of
// a root, and through the index controller's.
void TestRecordingDays::days()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/korvane_0a1b-2c3d-4e5f-6a7b");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/2024-01-05")));
    const QString path = root + QLatin1Char('/') + name;
    if (kind == QLatin1String("dir"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("file"))
        touch(path);
    else if (kind == QLatin1String("link"))
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/elsewhere")) && QFile::link(dir.path() + QStringLiteral("/elsewhere"), path));
    else if (kind == QLatin1String("inner link"))
        QVERIFY(QDir().mkpath(root + QStringLiteral("/old/2024-03-06")) && QFile::link(root + QStringLiteral("/old/2024-03-06"), path));
    else
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/missing"), path));
    QStringList expected{QStringLiteral("2024-01-05")};
    if (listed)
        expected.append(name);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(relative(RecordingDays::days(root), root), expected);
    QCOMPARE(RecordingLayout::is_day_folder(QFileInfo(path)), listed);
}

void TestRecordingDays::recordings()
{
    QTemporaryDir dir;
    const QString day = dir.path() + QStringLiteral("/2024-01-05");
    for (const char *file : {"101500/2_20240105_101500.wzvideo", "101500/1_20240105_101500.wzvideo",
                             "101500/1_20240105_101500.wzseek", "101500/CAPS.WZVIDEO", "101500/.hidden.wzvideo",
                             "093000/3_20240105_093000.wzvideo", "09300/4_20240105_093000.wzvideo",
                             "notes/5_20240105_101500.wzvideo", "6_20240105_101500.wzvideo",
                             "101500/deeper/7_20240105_101500.wzvideo"})
        touch(day + QLatin1Char('/') + QLatin1String(file));
    QVERIFY(QDir().mkpath(day + QStringLiteral("/101500/folder.wzvideo")));
    QCOMPARE(relative(RecordingDays::recordings(day, {QStringLiteral(".wzvideo")}), day),
             (QStringList{"093000/3_20240105_093000.wzvideo", "101500/1_20240105_101500.wzvideo",
                          "101500/2_20240105_101500.wzvideo", "101500/CAPS.WZVIDEO"}));
    QVERIFY(RecordingDays::recordings(day + QStringLiteral("/missing"), {QStringLiteral(".wzvideo")}).isEmpty());
}

// The camera files of a day's folders, as the player reads them when the day
// names no camera itself; the index manager hands out the same list.
void TestRecordingDays::camera_files()
{
    QTemporaryDir dir;
    const QString day = dir.path() + QStringLiteral("/2024-01-05");
    for (const char *file : {"B/x.wznfo", "a/Z.WZNFO", "a/b_cam.wznfo", "a/.hidden.wznfo", "a/c.wzvideo",
                             "index.wznfo", "a/deeper/d.wznfo"})
        touch(day + QLatin1Char('/') + QLatin1String(file));
    const QStringList expected{"a/b_cam.wznfo", "a/Z.WZNFO", "B/x.wznfo"};
    QCOMPARE(relative(RecordingDays::camera_files(day), day), expected);
    QCOMPARE(relative(WZIndexManager().wznfo_with_multiple_directory(day), day), expected);
    QVERIFY(RecordingDays::camera_files(day + QStringLiteral("/missing")).isEmpty());
}

QTEST_GUILESS_MAIN(TestRecordingDays)
#include "tst_recordingdays.moc"
