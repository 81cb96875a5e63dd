#include "recordinglayout.h"
#include "recordingdays.h"

#include <QtTest>

// The name rules every reader shares: seek and companion paths, stream
// selection, codec choice and safe file names.
class TestRecordingLayout : public QObject
{
    Q_OBJECT
private slots:
    void seek_paths_data();
    void seek_paths();
    void streams_data();
    void streams();
    void decoders_data();
    void decoders();
    void safe_names_data();
    void safe_names();
    void folder_names();
    void day_names_data();
    void day_names();
    void day_folders();
};

void TestRecordingLayout::seek_paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("type");
    QTest::newRow("video") << "/r/2024-03-12/101500/12_20240312_101500.wzvideo"
                           << "/r/2024-03-12/101500/12_20240312_101500.wzseek" << "video";
    QTest::newRow("seek itself") << "/r/12_20240312_101500.wzseek" << "/r/12_20240312_101500.wzseek" << "video";
    QTest::newRow("audio") << "/r/12_20240312_101500.wzaudio" << "/r/12_20240312_101500.wzaudioseek" << "audio";
    QTest::newRow("audio seek itself") << "/r/1_x.wzaudioseek" << "/r/1_x.wzaudioseek" << "audio";
    // A folder named after the suffix is no suffix.
    QTest::newRow("folder called wzvideo") << "/media/wzvideo/exports.wzvideo/12_20240312_101500.wzvideo"
                                           << "/media/wzvideo/exports.wzvideo/12_20240312_101500.wzseek" << "video";
    QTest::newRow("folder with .wzaudio in its name") << "/a.wzaudio/1_x.wzvideo" << "/a.wzaudio/1_x.wzseek" << "video";
    QTest::newRow("neither") << "/r/12_20240312_101500.jpg" << "" << "";
    QTest::newRow("suffix in a folder only") << "/r/x.wzvideo/notes.txt" << "" << "";
}

void TestRecordingLayout::seek_paths()
{
    QFETCH(QString, path);
    QFETCH(QString, seek);
    QFETCH(QString, type);
    QCOMPARE(RecordingLayout::seek_path(path), seek);
    QCOMPARE(RecordingLayout::stream_type_text(RecordingLayout::stream_type(path)), type);
}

void TestRecordingLayout::streams_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("selected");
    QTest::newRow("same") << "1" << "1" << true;
    QTest::newRow("11 is not 1") << "11" << "1" << false;
    QTest::newRow("21 is not 1") << "21" << "1" << false;
    QTest::newRow("1 is not 11") << "1" << "11" << false;
    QTest::newRow("empty wanted selects all") << "21" << "" << true;
}

void TestRecordingLayout::streams()
{
    QFETCH(QString, record);
    QFETCH(QString, wanted);
    QFETCH(bool, selected);
    QCOMPARE(RecordingLayout::stream_selected(record, wanted), selected);
}

void TestRecordingLayout::decoders_data()
{
    QTest::addColumn<QString>("content_type");
    QTest::addColumn<QString>("decoder");
    QTest::newRow("h264") << "frame/h264" << "libx264";
    QTest::newRow("H264") << "frame/H264" << "libx264";
    QTest::newRow("mpeg4 lower case") << "frame/mpeg4" << "mpeg4";
    QTest::newRow("MPEG4") << "frame/MPEG4" << "mpeg4";
    QTest::newRow("h265") << "frame/h265" << "hevc";
    QTest::newRow("aac") << "audio/aac" << "aac";
    QTest::newRow("AAC") << "audio/AAC" << "aac";
    QTest::newRow("jpeg") << "frame/jpeg" << "mjpeg";
    QTest::newRow("anything else") << "frame/vp9" << "mjpeg";
}

void TestRecordingLayout::decoders()
{
    QFETCH(QString, content_type);
    QFETCH(QString, decoder);
    QCOMPARE(RecordingLayout::decoder_name(content_type), decoder);
}

void TestRecordingLayout::safe_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("snapshot time") << "12:30:15.jpg" << "12_30_15.jpg";
    QTest::newRow("every forbidden character") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("path climbing") << "../../etc/passwd" << ".._.._etc_passwd";
    QTest::newRow("trailing blanks and dots") << "nom. . " << "nom";
    QTest::newRow("only blanks and dots") << " . .. " << "fichier";
    QTest::newRow("empty") << "" << "fichier";
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << "a_b_c";
    QTest::newRow("accents stay") << "EntréeNord_7.jpg" << "EntréeNord_7.jpg";
}

void TestRecordingLayout::safe_names()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(RecordingLayout::safe_file_name(name), safe);
}

void TestRecordingLayout::folder_names()
{
    QVERIFY(RecordingLayout::is_recordings_root_name(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b")));
    QVERIFY(RecordingLayout::is_recordings_root_name(QStringLiteral("KORVANE_0A1B-2C3D-4E5F-6A7B")));
    QVERIFY(!RecordingLayout::is_recordings_root_name(QStringLiteral("korvane_0a1b-2c3d-4e5f")));
    QVERIFY(!RecordingLayout::is_recordings_root_name(QStringLiteral("x_korvane_0a1b-2c3d-4e5f-6a7b")));
    QVERIFY(RecordingLayout::is_time_name(QStringLiteral("101500")));
    QVERIFY(!RecordingLayout::is_time_name(QStringLiteral("10150")));
    QVERIFY(RecordingLayout::is_preview_picture(QStringLiteral("1_20240312_101500_VideoPreview.JPG")));
    QVERIFY(!RecordingLayout::is_preview_picture(QStringLiteral("1_7_20240312_101500.jpg")));
}

void TestRecordingLayout::day_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("day");
    QTest::newRow("a day") << "2024-01-05" << true;
    QTest::newRow("month 13, day 45") << "2024-13-45" << false;
    QTest::newRow("30 February") << "2024-02-30" << false;
    QTest::newRow("29 February of a leap year") << "2024-02-29" << true;
    QTest::newRow("29 February of another year") << "2023-02-29" << false;
    QTest::newRow("one-digit month") << "2024-1-05" << false;
    QTest::newRow("one-digit day") << "2024-01-5" << false;
    QTest::newRow("day 00") << "2024-01-00" << false;
    QTest::newRow("suffix") << "2024-03-12.bak" << false;
    QTest::newRow("blank before") << " 2024-03-12" << false;
    QTest::newRow("other separator") << "2024_03_12" << false;
    QTest::newRow("digits of another script") << QStringLiteral("\u0662\u0660\u0662\u0664-01-05") << false;
    QTest::newRow("time folder") << "101500" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("year 0") << "0000-01-01" << false;
    QTest::newRow("last day of a year") << "1999-12-31" << true;
}

void TestRecordingLayout::day_names()
{
    QFETCH(QString, name);
    QFETCH(bool, day);
    QCOMPARE(RecordingLayout::is_day_name(name), day);
    const QDate date = RecordingLayout::day_date(name);
    QCOMPARE(date.isValid(), day);
    if (day)
        QCOMPARE(date.toString(QStringLiteral("yyyy-MM-dd")), name);
}

// The day folders of a root: folders only, by their own name, in date order.
void TestRecordingLayout::day_folders()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const char *folder : {"2025-06-20", "backup", "2025-06-19", "2025-13-01", "2024-02-29", "2023-02-29",
                               "backup/2025-06-18"})
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    QFile file(dir.filePath(QStringLiteral("2025-06-21")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!RecordingLayout::is_day_folder(QFileInfo(file.fileName())));
    QVERIFY(RecordingLayout::is_day_folder(QFileInfo(dir.filePath(QStringLiteral("2025-06-19")))));
    // The folder's own name decides, not a day folder above it.
    QVERIFY(dir.mkpath(QStringLiteral("2025-06-19/101500")));
    QVERIFY(!RecordingLayout::is_day_folder(QFileInfo(dir.filePath(QStringLiteral("2025-06-19/101500")))));
    QStringList names;
    for (const QFileInfo &day : RecordingDays::days(root.path()))
        names << day.fileName();
    QCOMPARE(names, (QStringList{"2024-02-29", "2025-06-19", "2025-06-20"}));
    QVERIFY(RecordingDays::days(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

QTEST_APPLESS_MAIN(TestRecordingLayout)
#include "tst_recordinglayout.moc"
