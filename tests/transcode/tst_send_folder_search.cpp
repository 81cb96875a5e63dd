/*
 * Checks which videos, pictures and recordings a folder search reports for small trees planted in
 * a temporary folder. A row of the table names the files to plant, the folder to search and the
 * expected result; plant() writes the tree, the static search runs over it, and the result is
 * flattened to strings for comparison. A last test runs the same search through start() and its
 * signal, where the result comes back by way of the event loop.
 */
#include "../support/rootname.h"
#include "sendfoldersearch.h"
#include "transcodefixture.h"
#include "wz_transcode_queues.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using transcodefixture::seek_line;
using transcodefixture::write;

// What the search of a folder given to the send list finds, without widgets.
class TestSendFolderSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void startReportsLater();
};

namespace {
// Takes the program's own filter lists, so the test follows a change to them. The order is
// positional: videos, images, recordings.
SendFolderSearch::Filters filters()
{
    return {WZ_Transcode_queues::video_filters(), WZ_Transcode_queues::image_filters(),
            WZ_Transcode_queues::wzvideo_filters()};
}

// Sorted because the order in which the search walks the tree is not part of what is checked for
// files.
QStringList sorted_names(const QList<QFileInfo> &files)
{
    QStringList names;
    for (const QFileInfo &file : files)
        names.append(file.fileName());
    names.sort();
    return names;
}

// "path" or "path=timestamp": a file, or a recording with a seek index of one line.
void plant(const QString &root, const QStringList &files)
{
    // A failed QVERIFY in here returns from plant() alone: the caller goes on, though the test is
    // already marked as failed.
    for (const QString &entry : files) {
        const QString path = root + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0);
        QVERIFY(write(path));
        // Empty when the entry has no "=". With "1_20240305_081500.wzvideo=20240305081530000" the
        // index is 1_20240305_081500.wzseek, and its one line starts with that timestamp.
        const QString stamp = entry.section(QLatin1Char('='), 1);
        if (!stamp.isEmpty())
            QVERIFY(write(path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".wzseek"), seek_line(stamp)));
    }
}
}

void TestSendFolderSearch::search_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("videos");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<int>("recordings");
    QTest::addColumn<QStringList>("periods");

    // Extensions match in either case, while a hidden file and a file in a hidden folder are left
    // out.
    QTest::newRow("videos and images of the whole tree")
        << QStringList{"sub/deep/v1.MP4", "v2.mkv", "i1.jpg", "sub/i2.PNG", "readme.txt", ".hidden/v3.mp4",
                       "sub/.v4.mp4"}
        << "" << QStringList{"v1.MP4", "v2.mkv"} << QStringList{"i1.jpg", "i2.PNG"} << QStringList{} << 0
        << QStringList{};
    // Camera 1's last recording of the 5th has no seek index: its period ends
    // at the one before. Folders that are no day and files out of time folders
    // hold no recordings.
    QTest::newRow("recordings root")
        << QStringList{"2024-03-05/081500/1_20240305_081500.wzvideo=20240305081530000",
                       "2024-03-05/093000/2_20240305_093000.wzvideo=20240305094510000",
                       "2024-03-05/093000/1_20240305_093000.wzvideo",
                       "2024-03-06/100000/1_20240306_100000.wzvideo=20240306100120000",
                       "2024-13-45/100000/1_20241345_100000.wzvideo=20240306100120000",
                       "2024-03-05/4_20240305_081500.wzvideo",
                       "export.mp4"}
        << "" << QStringList{"export.mp4"} << QStringList{} << QStringList{"2024-03-05", "2024-03-06"} << 4
        << QStringList{"2024-03-05 1 081500-081530 20240305", "2024-03-05 2 093000-094510 20240305",
                       "2024-03-06 1 100000-100120 20240306"};
    // The end comes from the index, not from the file name: 20240305081612000 gives 081612.
    QTest::newRow("a day folder itself")
        << QStringList{"2024-03-05/081500/3_20240305_081500.wzvideo=20240305081612000"} << "2024-03-05"
        << QStringList{} << QStringList{} << QStringList{"2024-03-05"} << 1
        << QStringList{"2024-03-05 3 081500-081612 20240305"};
    // A day folder is listed even when it holds no recording, and a picture inside one still
    // counts as an image.
    QTest::newRow("day folders without recordings")
        << QStringList{"2024-03-05/081500/readme.txt", "2024-03-06/x.jpg"} << "" << QStringList{}
        << QStringList{"x.jpg"} << QStringList{"2024-03-05", "2024-03-06"} << 0 << QStringList{};
}

void TestSendFolderSearch::search()
{
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QStringList, videos);
    QFETCH(QStringList, images);
    QFETCH(QStringList, days);
    QFETCH(int, recordings);
    QFETCH(QStringList, periods);
    QTemporaryDir dir;
    const QString root = dir.filePath(root_name(QString::fromLatin1(QTest::currentDataTag())));
    plant(root, files);

    // An empty folder column means the root of the planted tree.
    const QString path = folder.isEmpty() ? root : root + QLatin1Char('/') + folder;
    const SendFolderContent content = SendFolderSearch::search(path, filters());
    QCOMPARE(content.path, path);
    QCOMPARE(sorted_names(content.videos), videos);
    QCOMPARE(sorted_names(content.images), images);
    QStringList day_names;
    for (const QFileInfo &day : content.day_folders)
        day_names.append(day.fileName());
    // Days, like the periods below, are compared unsorted, so their order is checked too.
    QCOMPARE(day_names, days);
    // Recordings without a seek index count here: the recordings root has four recordings but
    // three periods.
    QCOMPARE(content.recordings.size(), qsizetype(recordings));
    QStringList found;
    for (const SendDay &day : content.days) {
        for (const SendCameraPeriod &period : day.cameras)
            found.append(day.folder.fileName() + QLatin1Char(' ') + period.camera + QLatin1Char(' ') + period.start
                         + QLatin1Char('-') + period.end + QLatin1Char(' ') + period.date);
    }
    QCOMPARE(found, periods);
}

void TestSendFolderSearch::startReportsLater()
{
    QTemporaryDir dir;
    plant(dir.path(), {"2024-03-05/081500/1_20240305_081500.wzvideo=20240305081530000", "a.mp4"});
    SendFolderSearch search;
    QSignalSpy listed(&search, &SendFolderSearch::listed);
    search.start(dir.path(), filters());
    QVERIFY(search.is_running());
    // Holds because the event loop has not run since start(); the wait below runs it and lets the
    // signal arrive.
    QVERIFY(listed.isEmpty()); // never from within start()
    QVERIFY(listed.wait());
    QVERIFY(!search.is_running());
    const SendFolderContent content = listed.first().first().value<SendFolderContent>();
    QCOMPARE(content.path, dir.path());
    QCOMPARE(sorted_names(content.videos), QStringList{"a.mp4"});
    // value(0) gives an empty day when the list is empty, so a search that found no day fails the
    // comparison instead of reading past the end.
    QCOMPARE(content.days.value(0).period(QStringLiteral("1")).end, QStringLiteral("081530"));
}

QTEST_GUILESS_MAIN(TestSendFolderSearch)
#include "tst_send_folder_search.moc"
