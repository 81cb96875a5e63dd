/*
 * Builds small recording folders on disk and checks what a controller reports from them: available
 * days, recorded minutes, alarms, tags, previews, audio paths and prompts. The list tests follow
 * one path: create the files, write the camera names and the day index, load the day, select a
 * camera by name, then read a list. That order matters, because the lists answer for the loaded
 * day and mostly for the selected camera. Prompts go to a recording prompter and log lines to a
 * capture object, so both can be compared as text.
 */
#include "../support/logcapture.h"
#include "playerdayfixture.h"

#include <QThreadPool>
#include <QtTest>

// The lists that the scenes read: the days of a root, and the selected
// camera's minutes, alarms, tags and previews of the day index.
class TestPlayerDayData : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the latter fills the table,
    // and the test body then runs once for every row.
    void available_days_data();
    void available_days();
    void empty_argument_is_quiet();
    void day_linked_out_of_the_root();
    void lists_before_any_request();
    void minute_times_data();
    void minute_times();
    void alarms();
    void tags_by_number_only();
    void previews();
    void audio_paths_all_cameras();
    void export_end_message();
    void folder_helpers();
    // Qt Test calls this after each test function and each data row, so jobs left on the global
    // pool end before the next one starts its own folders and log capture.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }
};

void TestPlayerDayData::available_days_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("url");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("box");

    // Folders given newest first must come back sorted. "backup" is no date, and month 13 and 30
    // February have the right shape but do not exist on the calendar, so two of the five remain
    // and the later one, 2025-06-20, becomes the selected day.
    QTest::newRow("real dates in order") << QStringList{"2025-06-20", "backup", "2025-06-19", "2025-13-01", "2025-02-30"}
                                         << false << QStringList{"2025-06-19", "2025-06-20"} << "2025-06-20" << false;
    QTest::newRow("folder url") << QStringList{"2025-06-19"} << true << QStringList{"2025-06-19"} << "2025-06-19"
                                << false;
    // With no day to offer, the date set beforehand stays selected and the user gets a warning
    // box.
    QTest::newRow("no day folder") << QStringList{"backup"} << false << QStringList{} << "2024-01-01" << true;
    QTest::newRow("empty root") << QStringList{} << false << QStringList{} << "2024-01-01" << true;
}

void TestPlayerDayData::available_days()
{
    QFETCH(QStringList, folders);
    QFETCH(bool, url);
    QFETCH(QStringList, days);
    QFETCH(QString, selected);
    QFETCH(bool, box);

    PlayerDayFixture fx;
    for (const QString &f : folders)
        QDir().mkpath(fx.root + "/" + f);
    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    // A date that no row creates, so a selection left alone can be told from one moved to the
    // latest day.
    c.set_selected_date("2024-01-01");

    QCOMPARE(c.get_available_days(url ? "file://" + fx.root : fx.root), days);
    QCOMPARE(c.selected_date(), selected);
    // The root is kept as a plain path, also when it was given as a URL. It is kept even when it
    // holds just "backup", but stays empty when no folder was made under it.
    QCOMPARE(c.root_directory(), folders.isEmpty() ? QString() : fx.root);
    // The prompter records a box as icon number, title and text joined by bars. The text names the
    // plain path of the root.
    const QStringList expected_box{
        QStringLiteral("%1|Attention|Aucun enregistrement trouvé dans le dossier %2").arg(int(QMessageBox::Warning)).arg(fx.root)};
    QCOMPARE(prompter.messages, box ? expected_box : QStringList());
}

void TestPlayerDayData::empty_argument_is_quiet()
{
    PlayerDayFixture fx;
    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    // The capture has to exist before the call, or the check for a missing log line would prove
    // nothing.
    LogCapture log;
    QCOMPARE(c.get_available_days(QString()), QStringList());
    QVERIFY(prompter.messages.isEmpty());
    QVERIFY(!log.has("get available days"));

    // A missing folder is warned about and answered with the box.
    QCOMPARE(c.get_available_days(fx.root + "/gone"), QStringList());
    QVERIFY(log.has("[WARN] VIVezozu Interface Controller :: get available days :: " + fx.root + "/gone is not a directory"));
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(c.root_directory(), QString());
}

// A day folder that is a link out of the root is no day of it: not listed,
// not opened, and neither the camera index nor the fingerprint cache is
// written where the link leads.
void TestPlayerDayData::day_linked_out_of_the_root()
{
    PlayerDayFixture fx;
    // A real day beside the link shows that the listing itself works and that just the linked
    // entry is dropped.
    QDir().mkpath(fx.root + "/2025-06-18");
    const QString a = fx.recording("2025-06-19", "093000", 12);
    // The names go into the time folder, not into the day's index.wznfo, so finding that file at
    // the end would mean that loading had written it.
    fx.nfo("2025-06-19/093000/12_20250619_093000.wznfo", {{12, "Quai 12"}});
    const QString elsewhere = fx.tmp.path() + "/elsewhere";
    // The day is filled first, then moved and linked back under its old name. Its content is
    // therefore valid, and the link is the sole reason to refuse it.
    QVERIFY(QDir().rename(fx.day("2025-06-19"), elsewhere));
    QVERIFY(QFile::link(elsewhere, fx.day("2025-06-19")));

    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    QCOMPARE(c.get_available_days(fx.root), QStringList{"2025-06-18"});
    // load_day hands back a failure as an entry starting with "error: " in place of camera names.
    QCOMPARE(load_day(c, fx.root, "2025-06-19"),
             QStringList{"error: Aucun enregistrement trouvé dans le dossier " + fx.day("2025-06-19")});
    QVERIFY(!QFileInfo::exists(elsewhere + "/.wzindex"));
    QVERIFY(!QFileInfo::exists(elsewhere + "/index.wznfo"));
}

void TestPlayerDayData::lists_before_any_request()
{
    VIVezozuInferfaceController c;
    QVERIFY(c.day_timestamp_list().isEmpty());
    QVERIFY(c.day_alarm_list_string().isEmpty());
    QVERIFY(c.day_tags_list_string().isEmpty());
    QVERIFY(c.day_audio_list_string().isEmpty());
    QVERIFY(c.day_preview_list_string().isEmpty());
}

void TestPlayerDayData::minute_times_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QList<qint64>>("times");
    // Times are milliseconds since midnight: 09:30 is 9 x 3600000 + 30 x 60000 = 34200000, and
    // each further minute adds 60000.
    QTest::newRow("camera 12") << "Quai 12" << QList<qint64>{34200000, 34260000, 34320000};
    // Camera 7 has a name but no recording, so it is still listed on loading and its minutes are
    // an empty list.
    QTest::newRow("camera 7") << "Porte 7" << QList<qint64>{};
}

void TestPlayerDayData::minute_times()
{
    QFETCH(QString, camera);
    QFETCH(QList<qint64>, times);

    // Camera 12 at 09:30 and 09:31, and 09:32 with an upper-case extension;
    // a file outside its time folder, and one of the next day, never count.
    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-19", "093000", 12);
    const QString b = fx.recording("2025-06-19", "093100", 12);
    const QString upper = fx.recording("2025-06-19", "093200", 12, ".WZVIDEO");
    const QString stray = fx.file("2025-06-19/12_20250619_093300.wzvideo");
    const QString other_day = fx.recording("2025-06-20", "093000", 12);
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}, {7, "Porte 7"}});
    // The stray file and the next day's file are handed to the index too, so their absence from
    // the result comes from filtering and not from a missing entry.
    fx.index("2025-06-19", {a, b, upper, stray, other_day});

    VIVezozuInferfaceController c;
    QCOMPARE(load_day(c, fx.root, "2025-06-19").size(), 2);
    c.set_selected_camera(camera);
    QCOMPARE(c.day_timestamp_list(), times);
}

void TestPlayerDayData::alarms()
{
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "091600", 12);
    // Alarm names read camera, alarm number, date, time. Alarm 345 has a picture and a thumbnail,
    // 9 a thumbnail alone, 10 a picture alone, and alarm 11 belongs to camera 7.
    const QString full = fx.file("2025-06-19/091600/12_345_20250619_091625.jpg");
    const QString thumb = fx.file("2025-06-19/091600/12_345_20250619_091625-thumb.jpg");
    const QString nine = fx.file("2025-06-19/091600/12_9_20250619_091630-thumb.jpg");
    const QString ten = fx.file("2025-06-19/091600/12_10_20250619_091640.jpg");
    const QString other = fx.file("2025-06-19/091600/7_11_20250619_091650.jpg");
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}, {7, "Porte 7"}});
    // The files are passed out of name order, with the thumbnail of 345 ahead of its picture, so
    // neither sorting nor pairing can lean on the order of the index.
    fx.index("2025-06-19", {video}, {thumb, nine, full, ten, other});

    VIVezozuInferfaceController c;
    load_day(c, fx.root, "2025-06-19");
    c.set_selected_camera("Quai 12");
    const QVariantList alarms = c.day_alarm_list_string();
    QCOMPARE(alarms.size(), 3);
    // Base names in text order: alarm 10 before alarm 345 before alarm 9.
    QCOMPARE(alarms[0].toMap().value("alarmId").toString(), QString("10"));
    QCOMPARE(alarms[2].toMap().value("alarmId").toString(), QString("9"));
    // A missing half leaves its key out of the map altogether, so callers can test for the key.
    QVERIFY(!alarms[0].toMap().contains("thumbnail"));
    QVERIFY(!alarms[2].toMap().contains("image"));

    const QVariantMap both = alarms[1].toMap();
    QCOMPARE(both.value("image").toString(), full);
    QCOMPARE(both.value("thumbnail").toString(), thumb);
    QCOMPARE(both.value("filename").toString(), QString("12_345_20250619_091625.jpg"));
    QCOMPARE(both.value("cameraId").toString(), QString("12"));
    // Date and time of the file name joined without the underscore; the same form is the key for
    // the thumbnail lookup below.
    QCOMPARE(both.value("datetime").toString(), QString("20250619091625"));
    QCOMPARE(both.value("severity").toString(), QString("medium"));
    QVERIFY(both.contains("type"));

    // The timeline's thumbnail: only the thumbnail of the selected camera.
    QCOMPARE(c.get_alarm_thumbnail_path("20250619091625"), thumb);
    // Alarm 10 exists at this time but has no thumbnail, and its full picture is not offered
    // instead.
    QCOMPARE(c.get_alarm_thumbnail_path("20250619091640"), QString());
    c.set_selected_camera("Porte 7");
    QCOMPARE(c.get_alarm_thumbnail_path("20250619091625"), QString());
    QCOMPARE(c.day_alarm_list_string().size(), 1);
}

void TestPlayerDayData::tags_by_number_only()
{
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 12);
    const QString number = fx.tag("2025-06-19/093000/12_20250619_093000.wztag",
                                  R"({"tag_cam_id":12,"tag_datetime":"20250619093010","tag_name":"Livraison","tag_description":"code portail 4711"})");
    // The camera id is the string "12" here, not the number 12, and that alone keeps this tag out
    // of the list.
    const QString text = fx.tag("2025-06-19/093000/12_20250619_093001.wztag",
                                R"({"tag_cam_id":"12","tag_datetime":"20250619093011","tag_name":"Texte","tag_description":""})");
    const QString broken = fx.tag("2025-06-19/093000/12_20250619_093002.wztag", "pas du json");
    const QString other = fx.tag("2025-06-19/093000/7_20250619_093003.wztag",
                                 R"({"tag_cam_id":7,"tag_datetime":"20250619093012","tag_name":"Autre","tag_description":""})");
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}, {7, "Porte 7"}});
    fx.index("2025-06-19", {video}, {}, {number, text, broken, other});

    VIVezozuInferfaceController c;
    load_day(c, fx.root, "2025-06-19");
    c.set_selected_camera("Quai 12");
    // Capturing starts after loading, so the counts below cover the reading of the tags alone.
    LogCapture log;
    const QVariantList tags = c.day_tags_list_string();
    QCOMPARE(tags.size(), 1);
    const QVariantMap tag = tags.first().toMap();
    QCOMPARE(tag.value("tag_name").toString(), QString("Livraison"));
    QCOMPARE(tag.value("tag_datetime").toString(), QString("20250619093010"));
    QCOMPARE(tag.value("tag_description").toString(), QString("code portail 4711"));
    // Just the file that is not JSON counts as a parse error; the tag with a text id is left out
    // without one.
    QCOMPARE(log.count("Erreur de parsing JSON:"), 1);
    // The operator's notes never reach the log.
    QCOMPARE(log.count("day_tags_list_string " + number), 1);
    QVERIFY(!log.has("portail"));
    QVERIFY(!log.has("Livraison"));
    QVERIFY(!log.has("tag_cam_id"));
}

void TestPlayerDayData::previews()
{
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 12);
    const QString a = fx.file("2025-06-19/093000/12_20250619_093000_videopreview.jpg");
    const QString b = fx.file("2025-06-19/093000/12_20250619_093000_preview.jpg");
    // 99:60:00 is no time of day, so this preview is dropped although its camera and date match.
    const QString bad_time = fx.file("2025-06-19/093000/12_20250619_996000_preview.jpg");
    const QString other = fx.file("2025-06-19/093000/7_20250619_093000_preview.jpg");
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}, {7, "Porte 7"}});
    // After the day come videos, alarms, tags, audio and previews by position, so the empty lists
    // hold the places of the kinds not used.
    fx.index("2025-06-19", {video}, {}, {}, {}, {a, b, bad_time, other});

    VIVezozuInferfaceController c;
    load_day(c, fx.root, "2025-06-19");
    c.set_selected_camera("Quai 12");
    const QVariantList previews = c.day_preview_list_string();
    QCOMPARE(previews.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QVariantMap map = previews[i].toMap();
        QCOMPARE(map.value("id").toInt(), 12);
        QCOMPARE(map.value("date").toString(), QString("20250619"));
        QCOMPARE(map.value("ms").toInt(), 34200000);
        // The order of the index is kept, unlike for alarms: by name "_preview" would come before
        // "_videopreview".
        QCOMPARE(map.value("url").toString(), QUrl::fromLocalFile(i == 0 ? a : b).toString());
        QVERIFY(map.value("url").toString().startsWith("file:///"));
    }
}

void TestPlayerDayData::audio_paths_all_cameras()
{
    PlayerDayFixture fx;
    const QString video = fx.recording("2025-06-19", "093000", 12);
    const QString a = fx.recording("2025-06-19", "093000", 12, ".wzaudio");
    const QString b = fx.recording("2025-06-19", "093000", 7, ".wzaudio");
    fx.nfo("2025-06-19/index.wznfo", {{12, "Quai 12"}});
    // Camera 7's sound is listed first and has no name in index.wznfo; it must still be returned,
    // and ahead of camera 12's.
    fx.index("2025-06-19", {video}, {}, {}, {b, a});

    VIVezozuInferfaceController c;
    load_day(c, fx.root, "2025-06-19");
    c.set_selected_camera("Quai 12");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(c.day_audio_list_string(), (QStringList{b, a}));
}

void TestPlayerDayData::export_end_message()
{
    VIVezozuInferfaceController c;
    RecordingPlayerPrompter prompter;
    c.set_prompter(&prompter);
    c.video_export_end();
    QCOMPARE(prompter.messages,
             QStringList{QStringLiteral("%1|Information|Votre exportation est terminée.").arg(int(QMessageBox::Information))});
}

void TestPlayerDayData::folder_helpers()
{
    PlayerDayFixture fx;
    fx.recording("2025-06-19", "093000", 12);
    fx.nfo("2025-06-19/093000/12_20250619_093000.wznfo", {{12, "Quai 12"}});
    fx.nfo("2025-06-19/093100/7_20250619_093100.wznfo", {{7, "Porte 7"}});
    fx.file("2025-06-19/index.wznfo");
    // The result tells three cases apart: -1 for an empty path, 0 for the time folder that holds a
    // recording, 1 for the one with just a .wznfo file.
    QCOMPARE(VIVezozuInferfaceController::check_timeline_type(QString()), -1);
    QCOMPARE(VIVezozuInferfaceController::check_timeline_type(fx.day("2025-06-19") + "/093000"), 0);
    QCOMPARE(VIVezozuInferfaceController::check_timeline_type(fx.day("2025-06-19") + "/093100"), 1);
    LogCapture log;
    // The search goes one level down, into the time folders, and yields 093000 before 093100. The
    // index.wznfo lying directly in the day is not a folder, so it is logged and passed over.
    const QList<QFileInfo> nfos = VIVezozuInferfaceController::wznfo_with_multiple_directory(fx.day("2025-06-19"));
    QCOMPARE(nfos.size(), 2);
    QCOMPARE(nfos.first().fileName(), QString("12_20250619_093000.wznfo"));
    QVERIFY(log.has("wznfo with multiple directory :: invalid dir :: " + fx.day("2025-06-19") + "/index.wznfo"));
}

// The Q_OBJECT class is defined in a .cpp, so its generated moc code has to be included here for
// the program to link.
QTEST_MAIN(TestPlayerDayData)
#include "tst_playerdaydata.moc"
