/*
 * Holds the naming rules for recordings to tables of paths and names: which seek or data file
 * belongs to a recording, which camera, root and day a path tells, and which names are accepted or
 * made harmless for the file system. Many tables work on text alone with paths that need not
 * exist. The tests for companion files, for being inside a folder and for day folders build a
 * temporary tree, because there the answer depends on what lies on disk. Accepted and near-miss
 * names stand side by side, so a loosened pattern fails a row.
 */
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
    void cameras_data();
    void cameras();
    void streams_data();
    void streams();
    void decoders_data();
    void decoders();
    void safe_names_data();
    void safe_names();
    void folder_names();
    void root_names_data();
    void root_names();
    void days_in_paths_data();
    void days_in_paths();
    void companions_data();
    void companions();
    void inside_data();
    void inside();
    void day_names_data();
    void day_names();
    void day_folders();
};

// These paths are not meant to exist, so the seek name is derived from the text alone. The choice
// among files on disk is tested by companions(). Empty seek and type mean that the path is no
// recording.
void TestRecordingLayout::seek_paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("type");
    QTest::newRow("video") << "/r/2024-03-12/101500/12_20240312_101500.wzvideo"
                           << "/r/2024-03-12/101500/12_20240312_101500.wzseek" << "video";
    // A seek file is its own answer and comes back unchanged.
    QTest::newRow("seek itself") << "/r/12_20240312_101500.wzseek" << "/r/12_20240312_101500.wzseek" << "video";
    QTest::newRow("audio") << "/r/12_20240312_101500.wzaudio" << "/r/12_20240312_101500.wzaudioseek" << "audio";
    // ".wzaudio" is also the beginning of ".wzaudioseek". The longer suffix must be told apart, or
    // this name would get "seek" added a second time.
    QTest::newRow("audio seek itself") << "/r/1_x.wzaudioseek" << "/r/1_x.wzaudioseek" << "audio";
    // A folder named after the suffix is no suffix.
    QTest::newRow("folder called wzvideo") << "/media/wzvideo/exports.wzvideo/12_20240312_101500.wzvideo"
                                           << "/media/wzvideo/exports.wzvideo/12_20240312_101500.wzseek" << "video";
    // The last suffix of the file name decides the type, so the folder's .wzaudio does not make
    // this audio.
    QTest::newRow("folder with .wzaudio in its name") << "/a.wzaudio/1_x.wzvideo" << "/a.wzaudio/1_x.wzseek" << "video";
    // Written in lower case, read in any case: a copy in capitals is a recording too.
    QTest::newRow("video in capitals") << "/r/101500/12_20240312_101500.WZVIDEO" << "/r/101500/12_20240312_101500.wzseek"
                                       << "video";
    QTest::newRow("audio in mixed case") << "/r/1_x.WzAudio" << "/r/1_x.wzaudioseek" << "audio";
    // Kept as given, while a seek name derived from a data file gets a lower-case suffix.
    QTest::newRow("seek in capitals") << "/r/1_x.WZSEEK" << "/r/1_x.WZSEEK" << "video";
    // Nothing stands before the dot, so the name is a hidden file and not a recording with a
    // suffix.
    QTest::newRow("a hidden name is no suffix") << "/r/.wzvideo" << "" << "";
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

// The camera is the part of the file name before its first underscore.
void TestRecordingLayout::cameras_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("camera");
    QTest::newRow("recording") << "/r/2024-03-12/101500/12_20240312_101500.wzvideo" << "12";
    // The first field counts even when a second number follows: 3_7_... belongs to 3.
    QTest::newRow("alarm picture") << "/r/3_7_20240312_101500.jpg" << "3";
    // Without an underscore in the name the whole file name comes back, suffix included. The 9 of
    // the folder must not be taken.
    QTest::newRow("a folder's _ is not the name's") << "/r/cam_9/x.wzvideo" << "x.wzvideo";
    // Backslashes part folders too, whatever system the test runs on.
    QTest::newRow("backslashes") << "C:\\r\\cam_9\\4_x.wzseek" << "4";
    // A name that begins with an underscore gives an empty id, not the date that follows.
    QTest::newRow("empty id") << "/r/_20240312.wzvideo" << "";
}

void TestRecordingLayout::cameras()
{
    QFETCH(QString, path);
    QFETCH(QString, camera);
    QCOMPARE(RecordingLayout::camera_of(path), camera);
}

// A stream is matched as a whole text. The rows with 11, 21 and 1 would fail under a test for
// containing, beginning or ending alike.
void TestRecordingLayout::streams_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("selected");
    QTest::newRow("same") << "1" << "1" << true;
    QTest::newRow("11 is not 1") << "11" << "1" << false;
    QTest::newRow("21 is not 1") << "21" << "1" << false;
    QTest::newRow("1 is not 11") << "1" << "11" << false;
    // An empty wish is no filter.
    QTest::newRow("empty wanted selects all") << "21" << "" << true;
}

void TestRecordingLayout::streams()
{
    QFETCH(QString, record);
    QFETCH(QString, wanted);
    QFETCH(bool, selected);
    QCOMPARE(RecordingLayout::stream_selected(record, wanted), selected);
}

// The content type is read in any letter case, as the paired rows show, and the name that comes
// back is fixed per codec.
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
    // The fallback: an unknown type is not an error but gives the same name as jpeg.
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
    // Each forbidden character becomes one underscore, so the length stays the same.
    QTest::newRow("every forbidden character") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
    // The dots stay, but with both slashes replaced no separator is left and the result is one
    // plain file name.
    QTest::newRow("path climbing") << "../../etc/passwd" << ".._.._etc_passwd";
    // Blanks and dots are stripped from the end in any mixture: "nom. . " loses all four
    // characters after the m.
    QTest::newRow("trailing blanks and dots") << "nom. . " << "nom";
    // When stripping leaves nothing, a fixed name takes its place, so the caller does not get an
    // empty one. The empty name below is treated alike.
    QTest::newRow("only blanks and dots") << " . .. " << "fichier";
    QTest::newRow("empty") << "" << "fichier";
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << "a_b_c";
    // Only forbidden and control characters are replaced; letters beyond ASCII are kept.
    QTest::newRow("accents stay") << "EntréeNord_7.jpg" << "EntréeNord_7.jpg";
}

void TestRecordingLayout::safe_names()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(RecordingLayout::safe_file_name(name), safe);
}

// A root name is the prefix and four groups of four hex digits, in any letter case, matched from
// the first to the last character. Three groups or a prefix in front are refused.
void TestRecordingLayout::folder_names()
{
    QVERIFY(RecordingLayout::is_recordings_root_name(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b")));
    QVERIFY(RecordingLayout::is_recordings_root_name(QStringLiteral("KORVANE_0A1B-2C3D-4E5F-6A7B")));
    QVERIFY(!RecordingLayout::is_recordings_root_name(QStringLiteral("korvane_0a1b-2c3d-4e5f")));
    QVERIFY(!RecordingLayout::is_recordings_root_name(QStringLiteral("x_korvane_0a1b-2c3d-4e5f-6a7b")));
    QVERIFY(RecordingLayout::is_time_name(QStringLiteral("101500")));
    // A time folder has six digits; five are not enough.
    QVERIFY(!RecordingLayout::is_time_name(QStringLiteral("10150")));
    // The preview ending is recognised with a suffix in capitals; an alarm picture with the same
    // suffix in lower case is not one.
    QVERIFY(RecordingLayout::is_preview_picture(QStringLiteral("1_20240312_101500_VideoPreview.JPG")));
    QVERIFY(!RecordingLayout::is_preview_picture(QStringLiteral("1_7_20240312_101500.jpg")));
}

// "root" is asked of the last part of the path, "root_of" of the whole path. The two differ for a
// file below a root: its own name is no root, but it lies in one.
void TestRecordingLayout::root_names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("root_of");  // the recordings root a path lies in
    QTest::newRow("a root") << "/x/korvane_0a1b-2c3d-4e5f-6a7b" << true << "/x/korvane_0a1b-2c3d-4e5f-6a7b";
    QTest::newRow("in capitals") << "/x/KORVANE_0A1B-2C3D-4E5F-6A7B" << true << "/x/KORVANE_0A1B-2C3D-4E5F-6A7B";
    // The answer is cut right after the root, without a closing slash.
    QTest::newRow("a file below a root") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-05/143000/f" << false
                                         << "/x/korvane_0a1b-2c3d-4e5f-6a7b";
    QTest::newRow("a name that ends like a root") << "/x/notkorvane_0a1b-2c3d-4e5f-6a7b/2024-03-05" << false << "";
    // The folder name must match to its end, so a renamed copy such as .bak is no root.
    QTest::newRow("a root name with more") << "/x/korvane_0a1b-2c3d-4e5f-6a7b.bak/f" << false << "";
    QTest::newRow("three groups") << "/x/korvane_0a1b-2c3d-4e5f" << false << "";
    QTest::newRow("a letter that is no hex digit") << "/x/korvane_0a1b-2c3d-4e5f-6a7g" << false << "";
    // With one root inside another the innermost wins, so the search goes from the end of the
    // path.
    QTest::newRow("the nearest root") << "/a/korvane_0a1b-2c3d-4e5f-6a7b/b/korvane_1111-2222-3333-4444/f" << false
                                      << "/a/korvane_0a1b-2c3d-4e5f-6a7b/b/korvane_1111-2222-3333-4444";
    // The root is found between backslashes and handed back with them. "root" is false here
    // because the test cuts the last part at "/", which leaves the whole string.
    QTest::newRow("backslashes") << "C:\\r\\korvane_0a1b-2c3d-4e5f-6a7b\\2024-03-05" << false
                                 << "C:\\r\\korvane_0a1b-2c3d-4e5f-6a7b";
}

void TestRecordingLayout::root_names()
{
    QFETCH(QString, path);
    QFETCH(bool, root);
    QFETCH(QString, root_of);
    QCOMPARE(RecordingLayout::is_recordings_root_name(path.section(QLatin1Char('/'), -1)), root);
    QCOMPARE(RecordingLayout::recordings_root_of(path), root_of);
}

// A day counts only directly below a recordings root, and it must be a real date. What follows the
// day does not matter.
void TestRecordingLayout::days_in_paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("day");
    QTest::newRow("a day of a root") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-05" << true;
    QTest::newRow("below a day") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-05/143000/" << true;
    QTest::newRow("root in capitals") << "/x/KORVANE_0A1B-2C3D-4E5F-6A7B/2024-03-05" << true;
    QTest::newRow("a near-miss root name") << "/x/notkorvane_0a1b-2c3d-4e5f-6a7b/2024-03-05" << false;
    QTest::newRow("a root name with more") << "/x/korvane_0a1b-2c3d-4e5f-6a7b.old/2024-03-05" << false;
    QTest::newRow("a bad date") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/2024-13-45" << false;
    // The date is valid and a root stands above it, but the "2" in between breaks the chain.
    QTest::newRow("a folder between") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/2/2024-03-05" << false;
    QTest::newRow("the root alone") << "/x/korvane_0a1b-2c3d-4e5f-6a7b/" << false;
}

void TestRecordingLayout::days_in_paths()
{
    QFETCH(QString, path);
    QFETCH(bool, day);
    QCOMPARE(RecordingLayout::names_a_day(path), day);
}

// The seek or data file of a recording as it lies beside it on disk.
void TestRecordingLayout::companions_data()
{
    // "seek" is what is found from "given", and "data" is what is found back from that seek path.
    // Each row is therefore a round trip.
    QTest::addColumn<QStringList>("files");   // in the folder
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("data");        // of the seek found
    QTest::newRow("lower case") << QStringList{"c.wzvideo", "c.wzseek"} << "c.wzvideo" << "c.wzseek" << "c.wzvideo";
    QTest::newRow("capitals") << QStringList{"c.WZVIDEO", "c.WZSEEK"} << "c.WZVIDEO" << "c.WZSEEK" << "c.WZVIDEO";
    // The companion is looked up on disk without regard to letter case, so the two suffixes need
    // not agree.
    QTest::newRow("capital video, lower-case index") << QStringList{"c.WZVIDEO", "c.wzseek"} << "c.WZVIDEO"
                                                     << "c.wzseek" << "c.WZVIDEO";
    QTest::newRow("mixed") << QStringList{"c.WzVideo", "c.wzSeek"} << "c.WzVideo" << "c.wzSeek" << "c.WzVideo";
    // With no index on disk the answer is the name it would have, in lower case. The way back must
    // still find c.WZVIDEO although the seek path itself does not exist.
    QTest::newRow("no index: its lower-case name") << QStringList{"c.WZVIDEO"} << "c.WZVIDEO" << "c.wzseek"
                                                   << "c.WZVIDEO";
    QTest::newRow("audio") << QStringList{"c.WZAUDIO", "c.WZAUDIOSEEK"} << "c.WZAUDIO" << "c.WZAUDIOSEEK" << "c.WZAUDIO";
}

void TestRecordingLayout::companions()
{
    QFETCH(QStringList, files);
    QFETCH(QString, given);
    QFETCH(QString, seek);
    QFETCH(QString, data);
    QTemporaryDir dir;
    // Empty files are enough, since the names alone are looked at. Each one is closed at the end
    // of its turn.
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString found = RecordingLayout::seek_path(dir.filePath(given));
    QCOMPARE(found, dir.filePath(seek));
    // Starts from the path just found, not from the row's text, so the two functions are tested as
    // a pair.
    QCOMPARE(RecordingLayout::data_path(found), dir.filePath(data));
}

// Inside a folder, cleaned and where the links lead.
void TestRecordingLayout::inside_data()
{
    QTest::addColumn<QString>("path");  // below the temporary folder
    QTest::addColumn<bool>("inside");   // inside its folder "root"
    QTest::newRow("the folder itself") << "root" << true;
    QTest::newRow("a file in it") << "root/day/a" << true;
    // A path that does not exist yet is judged by where it would be created, so it can be asked
    // before writing.
    QTest::newRow("not there yet") << "root/new/deeper/a" << true;
    // Once cleaned, root/day/../../elsewhere/a is elsewhere/a, although the text begins with the
    // root.
    QTest::newRow("climbing out") << "root/day/../../elsewhere/a" << false;
    // "rootless" begins with "root". Comparing text without the separator after the folder name
    // would accept it.
    QTest::newRow("a sibling whose name begins alike") << "rootless/a" << false;
    QTest::newRow("through a link out") << "root/out/a" << false;
    QTest::newRow("a link out itself") << "root/out" << false;
    // A dangling link counts as missing for QFileInfo::exists(). Taken for a path not there yet,
    // it would pass as inside, while its target lies in elsewhere.
    QTest::newRow("a dangling link out") << "root/dangling/a" << false;
    // Links are not refused as such: this one leads to root/day, which is inside.
    QTest::newRow("through a link within") << "root/within/a" << true;
}

void TestRecordingLayout::inside()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    // The rows speak of this tree: root with a day, and two neighbours, elsewhere and rootless.
    // The links follow once their folders exist.
    QVERIFY(QDir().mkpath(dir.filePath("root/day")) && QDir().mkpath(dir.filePath("elsewhere")));
    QVERIFY(QDir().mkpath(dir.filePath("rootless")));
    QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("root/out")));
    // The target is deliberately never created, which makes the link dangle.
    QVERIFY(QFile::link(dir.filePath("elsewhere/missing"), dir.filePath("root/dangling")));
    QVERIFY(QFile::link(dir.filePath("root/day"), dir.filePath("root/within")));
    QCOMPARE(RecordingLayout::is_inside(dir.filePath(path), dir.filePath("root")), inside);
}

// A day name is ten characters, four, two and two ASCII digits with hyphens, and must exist in the
// calendar. 2024-02-29 passes and 2023-02-29 does not.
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
    // QChar::isDigit() accepts these digits too, so a test built on it would let the name through.
    QTest::newRow("digits of another script") << QStringLiteral("\u0662\u0660\u0662\u0664-01-05") << false;
    QTest::newRow("time folder") << "101500" << false;
    QTest::newRow("empty") << "" << false;
    // Fits the pattern, but QDate knows no year 0.
    QTest::newRow("year 0") << "0000-01-01" << false;
    QTest::newRow("last day of a year") << "1999-12-31" << true;
}

void TestRecordingLayout::day_names()
{
    QFETCH(QString, name);
    QFETCH(bool, day);
    QCOMPARE(RecordingLayout::is_day_name(name), day);
    // Both functions must agree: the date is valid exactly when the name is accepted, and written
    // out again it gives the same name.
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
    // Created out of order so that the sorting is seen. Two names are impossible dates, and one
    // valid day lies a level too deep, under backup.
    for (const char *folder : {"2025-06-20", "backup", "2025-06-19", "2025-13-01", "2024-02-29", "2023-02-29",
                               "backup/2025-06-18"})
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    // A file with a valid day name: the name alone does not make a day folder.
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
    // Of the seven folders and the file, three remain, oldest first. The day under backup is
    // absent because only direct children of the root are listed.
    QCOMPARE(names, (QStringList{"2024-02-29", "2025-06-19", "2025-06-20"}));
    // A root that does not exist gives an empty list, so callers need not test for it first.
    QVERIFY(RecordingDays::days(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// No application object is created: nothing here waits for events or shows a window.
QTEST_APPLESS_MAIN(TestRecordingLayout)
#include "tst_recordinglayout.moc"
