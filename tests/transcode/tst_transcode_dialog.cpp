/*
 * Checks the dialog shown for a dropped folder by giving it lists of videos, images, recordings
 * and day folders, then reading its widgets back. The recordings trees come either from the
 * generator or from files written by hand where exact times matter; recordings_of collects them
 * and infos wraps the day folders. With day folders the dialog builds one row for each existing
 * day, and without them one counted box for each kind present. A row's start comes from a
 * recording's name and its end from the last valid seek line, so both files must be on disk before
 * the dialog is created.
 */
#include "recfaults.h"
#include "recordingsgenerator.h"
#include "transcodefixture.h"
#include "wzdialog_date.h"
#include "wzfile_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using transcodefixture::seek_line;
using transcodefixture::write;

// The question asked for a dropped folder: one row per recordings day, or one
// ticked box per kind of file; the period of a camera read from its seek indexes.
class TestTranscodeDialog : public QObject
{
    Q_OBJECT
private slots:
    void dayRows();
    void missingSeekFallsBack();
    void cameraChangeMovesOneRow();
    void dayFolderNameNotSubstring();
    void shortNamesAreSkipped();
    void kindMode_data();
    void kindMode();
    void lastFrame_data();
    void lastFrame();
};

namespace {
// Finds the recordings below root at any depth. QDirIterator promises no order, so the paths are
// sorted; day and time folders have zero-padded names, which makes text order the same as time
// order.
QList<QFileInfo> recordings_of(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, {QStringLiteral("*.wzvideo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    QList<QFileInfo> files;
    for (const QString &path : paths)
        files.append(QFileInfo(path));
    return files;
}

// Wraps the paths without checking that they exist, which lets dayRows pass a day folder that was
// never created.
QList<QFileInfo> infos(const QStringList &paths)
{
    QList<QFileInfo> list;
    for (const QString &path : paths)
        list.append(QFileInfo(path));
    return list;
}

// Plans a day with cameras 1 and 2, one recording per minute for each, and without previews or
// journal.
RecDayPlan day_spec(QDate date, QTime start, int minutes)
{
    RecDayPlan plan;
    plan.date = date;
    plan.start = start;
    plan.minutes = minutes;
    plan.cameras = {RecCameraPlan(1), RecCameraPlan(2)};
    plan.previews = false;
    plan.journal = false;
    return plan;
}

// The time of the last block the generator wrote for a camera on a day.
QTime last_block(const RecDay &day, int camera)
{
    // Starts null, which sorts before any stamp. The stamps all have seventeen digits, so the
    // greatest text is the latest time and the order of the files does not matter. If nothing
    // matches, the returned time is invalid.
    QString last;
    for (const RecFile &file : day.files) {
        if (file.camera == camera && !file.audio && !file.blocks.isEmpty())
            last = qMax(last, file.blocks.last().timestamp);
    }
    return QDateTime::fromString(last, QStringLiteral("yyyyMMddHHmmsszzz")).time();
}

QTime whole_seconds(QTime time)
{
    return QTime(time.hour(), time.minute(), time.second());
}
}

void TestTranscodeDialog::dayRows()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    const RecDay first = generator.add_day(day_spec(QDate(2024, 3, 5), QTime(8, 15, 0), 2));
    const RecDay second = generator.add_day(day_spec(QDate(2024, 3, 6), QTime(14, 0, 0), 1));
    const QList<QFileInfo> days = infos({first.folder, second.folder, dir.filePath(QStringLiteral("2024-03-07"))});

    WZFile_dialog dialog({}, {}, recordings_of(generator.root()), days);
    // Recordings were passed in, yet they get no box of their own: the day rows take its place.
    QVERIFY(!dialog.get_videos_checkbox() && !dialog.get_images_checkbox() && !dialog.get_wzfiles_checkbox());
    const QList<WZDialog_date *> rows = dialog.get_date_items();
    QCOMPARE(rows.size(), 2); // no row for a day folder that does not exist
    // Only direct children are searched, which keeps labels nested deeper, such as those inside a
    // row, from shifting the two positions checked below.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.at(0)->text(), QStringLiteral("Plusieurs fichiers présent dans le dossier."));
    QCOMPARE(labels.at(1)->text(), QStringLiteral("Souhaitez-vous les placer dans la file ?"));

    QCOMPARE(rows.at(0)->day_checkbox->text(), QStringLiteral("2024-03-05"));
    // A day starts unticked, unlike the boxes for kinds of file, which start ticked.
    QVERIFY(!rows.at(0)->day_checkbox->isChecked());
    QCOMPARE(rows.at(0)->camera_combobox->count(), 2);
    QCOMPARE(rows.at(0)->camera_combobox->itemText(0), QStringLiteral("1"));
    QCOMPARE(rows.at(0)->camera_combobox->itemText(1), QStringLiteral("2"));
    QCOMPARE(rows.at(0)->start_time_edit->time(), QTime(8, 15, 0));
    // Camera 1 is the first entry and therefore the selected one, so the end is taken from its
    // last block.
    QCOMPARE(rows.at(0)->end_time_edit->time(), whole_seconds(last_block(first, 1)));
    // A bound that does not rely on last_block: the second minute starts at 08:16:00, so an
    // earlier end would mean that only the first recording was read.
    QVERIFY(rows.at(0)->end_time_edit->time() >= QTime(8, 16, 0));
    QCOMPARE(rows.at(0)->period_date, QStringLiteral("20240305"));

    // Each row keeps its own day.
    QCOMPARE(rows.at(1)->day_checkbox->text(), QStringLiteral("2024-03-06"));
    QCOMPARE(rows.at(1)->start_time_edit->time(), QTime(14, 0, 0));
    QCOMPARE(rows.at(1)->end_time_edit->time(), whole_seconds(last_block(second, 1)));
    QCOMPARE(rows.at(1)->period_date, QStringLiteral("20240306"));
    // The dialog has a single date text for all its rows; with two days it holds the second one.
    QCOMPARE(dialog.get_date_text(), QStringLiteral("20240306"));
}

void TestTranscodeDialog::missingSeekFallsBack()
{
    QTemporaryDir dir;
    RecordingsGenerator generator(dir.path());
    const RecDay day = generator.add_day(day_spec(QDate(2024, 3, 5), QTime(8, 15, 0), 3));
    // Camera 1's last minute loses its seek index, the one before holds no valid line.
    QList<RecFile> camera1;
    for (const RecFile &file : day.files) {
        if (file.camera == 1 && !file.audio)
            camera1.append(file);
    }
    // Three minutes give three recordings, oldest first. The indexes used below depend on this
    // count and order.
    QCOMPARE(camera1.size(), 3);
    QVERIFY(RecFaults::remove_seek(camera1.at(2)));
    // The line stamped 08:16:59 has size -1 and does not count. The search therefore goes back
    // past the third and second recordings to the first, and the expected end lies in the minute
    // from 08:15.
    QVERIFY(write(camera1.at(1).seek_path, "garbage\n" + seek_line("20240305081659000", "-1")));

    WZFile_dialog dialog({}, {}, recordings_of(generator.root()), infos({day.folder}));
    // value(0) gives a null pointer when the list is empty, so a missing row fails at the check
    // below and not by a bad access.
    WZDialog_date *row = dialog.get_date_items().value(0);
    QVERIFY(row);
    const QTime expected = whole_seconds(QDateTime::fromString(camera1.at(0).blocks.last().timestamp,
                                                               QStringLiteral("yyyyMMddHHmmsszzz")).time());
    QCOMPARE(row->end_time_edit->time(), expected);
    QCOMPARE(row->period_date, QStringLiteral("20240305"));
}

void TestTranscodeDialog::cameraChangeMovesOneRow()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("korvane_0000-0000-0000-0000"));
    // Camera 2 starts later and ends later than camera 1 on the first day.
    QVERIFY(write(root + "/2024-03-05/081500/1_20240305_081500.wzvideo"));
    QVERIFY(write(root + "/2024-03-05/081500/1_20240305_081500.wzseek", seek_line("20240305081530000")));
    QVERIFY(write(root + "/2024-03-05/093000/2_20240305_093000.wzvideo"));
    QVERIFY(write(root + "/2024-03-05/093000/2_20240305_093000.wzseek", seek_line("20240305094510000")));
    QVERIFY(write(root + "/2024-03-06/100000/1_20240306_100000.wzvideo"));
    QVERIFY(write(root + "/2024-03-06/100000/1_20240306_100000.wzseek", seek_line("20240306100120000")));

    WZFile_dialog dialog({}, {}, recordings_of(root), infos({root + "/2024-03-05", root + "/2024-03-06"}));
    const QList<WZDialog_date *> rows = dialog.get_date_items();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0)->end_time_edit->time(), QTime(8, 15, 30));
    // Selecting the entry makes the row read its times again: the start moves from 08:15:00 to
    // 09:30:00, taken from the recording's name, and the end from 08:15:30 to 09:45:10, taken from
    // its index.
    rows.at(0)->camera_combobox->setCurrentText(QStringLiteral("2"));
    QCOMPARE(rows.at(0)->start_time_edit->time(), QTime(9, 30, 0));
    QCOMPARE(rows.at(0)->end_time_edit->time(), QTime(9, 45, 10));
    // The second day has no camera 2. Its times and date must stay as they were, which would fail
    // if the rows shared their state.
    QCOMPARE(rows.at(1)->start_time_edit->time(), QTime(10, 0, 0));
    QCOMPARE(rows.at(1)->end_time_edit->time(), QTime(10, 1, 20));
    QCOMPARE(rows.at(1)->period_date, QStringLiteral("20240306"));
}

void TestTranscodeDialog::dayFolderNameNotSubstring()
{
    QTemporaryDir dir;
    // The copy's own folder carries the first day's date in its name.
    const QString root = dir.filePath(QStringLiteral("2024-03-05_copie/korvane_0000-0000-0000-0000"));
    QVERIFY(write(root + "/2024-03-05/081500/1_20240305_081500.wzvideo"));
    QVERIFY(write(root + "/2024-03-05/081500/1_20240305_081500.wzseek", seek_line("20240305081530000")));
    // Camera 7 exists only on the second day, so its appearance in the first day's row shows a
    // wrong match at once.
    QVERIFY(write(root + "/2024-03-06/100000/7_20240306_100000.wzvideo"));
    QVERIFY(write(root + "/2024-03-06/100000/7_20240306_100000.wzseek", seek_line("20240306100120000")));

    // The recordings of both days go in, but only the first day folder. Since every path contains
    // 2024-03-05, a plain text search would also accept the second day, giving two cameras instead
    // of one.
    WZFile_dialog dialog({}, {}, recordings_of(root), infos({root + "/2024-03-05"}));
    WZDialog_date *row = dialog.get_date_items().value(0);
    QVERIFY(row);
    QCOMPARE(row->camera_combobox->count(), 1);
    QCOMPARE(row->camera_combobox->itemText(0), QStringLiteral("1"));
    QCOMPARE(row->end_time_edit->time(), QTime(8, 15, 30));
}

void TestTranscodeDialog::shortNamesAreSkipped()
{
    QTemporaryDir dir;
    const QString time = dir.filePath(QStringLiteral("2024-03-05/081500"));
    // Without an underscore there is no camera part, so this recording adds no entry to the list.
    QVERIFY(write(time + "/nocamera.wzvideo"));
    QVERIFY(write(time + "/a_b.wzvideo"));
    // The index counts although the name is short: the end is read from its line, 09:00:00, and
    // does not depend on the name having a date.
    QVERIFY(write(time + "/a_b.wzseek", seek_line("20240305090000000")));
    WZFile_dialog dialog({}, {}, recordings_of(dir.path()), infos({dir.filePath(QStringLiteral("2024-03-05"))}));
    WZDialog_date *row = dialog.get_date_items().value(0);
    QVERIFY(row);
    QCOMPARE(row->camera_combobox->count(), 1);
    QCOMPARE(row->camera_combobox->itemText(0), QStringLiteral("a"));
    QCOMPARE(row->start_time_edit->time(), QTime(0, 0)); // no start in a two-part name
    QCOMPARE(row->end_time_edit->time(), QTime(9, 0, 0));
}

void TestTranscodeDialog::kindMode_data()
{
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("wzfiles");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("videos and images") << 12 << 3 << 0 << QStringList{"12 vidéos", "3 images"};
    QTest::newRow("images only") << 0 << 3 << 0 << QStringList{"3 images"};
    // Recordings without day folders fall back to a counted box, which stands before the one for
    // videos.
    QTest::newRow("recordings without days") << 1 << 0 << 2 << QStringList{"2 fichiers korvane", "1 vidéos"};
    QTest::newRow("nothing") << 0 << 0 << 0 << QStringList{};
}

void TestTranscodeDialog::kindMode()
{
    QFETCH(int, videos);
    QFETCH(int, images);
    QFETCH(int, wzfiles);
    QFETCH(QStringList, boxes);
    // The paths are made up and the files are not created; the counts shown by the dialog come
    // from the list sizes alone.
    auto files = [](int count, const QString &pattern) {
        QList<QFileInfo> list;
        for (int i = 0; i < count; ++i)
            list.append(QFileInfo(QStringLiteral("/tmp/") + pattern.arg(i)));
        return list;
    };
    WZFile_dialog dialog(files(videos, "v%1.mp4"), files(images, "i%1.jpg"), files(wzfiles, "1_%1.wzvideo"), {});
    QStringList texts;
    // findChildren returns the boxes in the order they were added to the dialog, so comparing the
    // texts also checks that order.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        QVERIFY(box->isChecked());
        texts.append(box->text());
    }
    QCOMPARE(texts, boxes);
    // A kind with no files has no box at all, and its getter returns null.
    QCOMPARE(dialog.get_videos_checkbox() != nullptr, videos > 0);
    QCOMPARE(dialog.get_images_checkbox() != nullptr, images > 0);
    QCOMPARE(dialog.get_wzfiles_checkbox() != nullptr, wzfiles > 0);
    QVERIFY(dialog.get_date_items().isEmpty());
}

void TestTranscodeDialog::lastFrame_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    // The offset is the sum of the sizes before the chosen line. The second line is the last valid
    // one, so its frame starts at 100 and has size 40; the three bad lines after it change
    // nothing.
    QTest::newRow("last valid line before bad ones")
        << (seek_line("20240305081500000", "100") + seek_line("20240305081501000", "40")
            + "20240305081502000:video1:frame/h264:160x120:1\n"           // five fields
            + "20240305081503000:video1::160x120:1:10\n"                  // empty content type
            + seek_line("20240305081504000", "-1"))                       // size -1
        << "20240305081501000" << 100 << 40;
    // Text that is not a number keeps its line valid with size 0, whereas a size of -1 rejects the
    // line. The frame starts at 7, after the first one.
    QTest::newRow("a size that is no number counts as 0")
        << (seek_line("20240305081500000", "7") + seek_line("20240305081509000", "abc")) << "20240305081509000" << 7
        << 0;
    QTest::newRow("no valid line") << QByteArray("x\n") << "" << 0 << 0;
}

void TestTranscodeDialog::lastFrame()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, timestamp);
    QFETCH(int, offset);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath(QStringLiteral("a.wzseek")), content));
    const WZFrame frame = WZFile_dialog::get_seek_last_frame(dir.filePath(QStringLiteral("a.wzseek")));
    QCOMPARE(frame.get_timestamp(), timestamp);
    QCOMPARE(frame.get_offset(), offset);
    QCOMPARE(frame.get_size(), size);
    // An index that cannot be found gives offset -1, which tells it apart from one that exists but
    // has no valid line, where the offset is 0.
    const WZFrame missing = WZFile_dialog::get_seek_last_frame(dir.filePath(QStringLiteral("none.wzseek")));
    QCOMPARE(missing.get_offset(), -1);
}

// QTEST_MAIN creates the application object that Qt requires before any widget is built, then runs
// the private slots.
QTEST_MAIN(TestTranscodeDialog)
#include "tst_transcode_dialog.moc"
