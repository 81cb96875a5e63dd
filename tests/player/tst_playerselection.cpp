/*
 * Drives VIVezozuInferfaceController through its public calls and compares what comes back: a full
 * time stamp and the log line of the branch taken, the verdict on a path, and a clock time in
 * milliseconds. Qt Test calls each _data method before its test and runs the test once per row.
 * QFETCH finds columns by name, so a column renamed in one place has to be renamed in the other. A
 * row builds its own controller, so no selection carries over.
 */
#include "../support/logcapture.h"
#include "playerdayfixture.h"

#include <QThreadPool>
#include <QtTest>

// The controller's selection: the forms of a reading time, the recordings
// root names, and the minute file that a time falls in (S <= t < E).
class TestPlayerSelection : public QObject
{
    Q_OBJECT
private slots:
    void reading_forms_data();
    void reading_forms();
    void korvane_directory_data();
    void korvane_directory();
    void read_time_in_ms_data();
    void read_time_in_ms();
    // Runs after every row, so work still in the global thread pool ends before the next row
    // begins.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }
};

void TestPlayerSelection::reading_forms_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("time_of_day");
    QTest::addColumn<bool>("with_files");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("log");

    const QString ms = "create timestamp from ms ";
    QTest::newRow("full stamp") << "20250619093015" << false << true << "20250619093015" << "read timestamp ";
    QTest::newRow("own read time") << "093015" << true << true << "20250619093015" << "from time ";
    // 9 × 3600000 + 30 × 60000 + 15 × 1000 = 34215000, counted from midnight of the selected date.
    QTest::newRow("ms of 09:30:15") << "34215000" << false << true << "20250619093015" << ms;
    // Six digits from the scenes are milliseconds: 0:02:00, never 12:00:00.
    QTest::newRow("six-digit ms") << "120000" << false << true << "20250619000200" << ms;
    // The same digits as in "own read time", but without the flag: 93015 ms is 1 min 33.015 s, and
    // the stamp drops the fraction.
    QTest::newRow("six-digit ms like a time") << "093015" << false << true << "20250619000133" << ms;
    QTest::newRow("ms with a fraction") << "34215000.75" << false << true << "20250619093015" << ms;
    // Text that doesn't parse counts as 0 ms, so the result is midnight and not an empty stamp.
    QTest::newRow("not a number") << "demain" << false << true << "20250619000000" << ms;
    QTest::newRow("first file") << "" << false << true << "20250619093000" << "create from first file 3_20250619_093000";
    QTest::newRow("no file") << "" << false << false << "" << "file liste empty for camera -1";
}

void TestPlayerSelection::reading_forms()
{
    QFETCH(QString, argument);
    QFETCH(bool, time_of_day);
    QFETCH(bool, with_files);
    QFETCH(QString, stamp);
    QFETCH(QString, log);

    PlayerDayFixture fx;
    const QString a = fx.recording("2025-06-19", "093000", 3);
    const QString b = fx.recording("2025-06-19", "093100", 3);
    fx.nfo("2025-06-19/index.wznfo", {{3, "Hall"}});
    fx.index("2025-06-19", {a, b});
    VIVezozuInferfaceController c;
    if (with_files)
        QCOMPARE(load_day(c, fx.root, "2025-06-19"), QStringList{"Hall"});
    // Set in the "no file" row too, so its empty stamp comes from the missing files and not from a
    // missing date.
    c.set_selected_date("2025-06-19");
    LogCapture capture;
    QCOMPARE(c.timestamp_for(argument, time_of_day), stamp);
    QVERIFY2(capture.has(log), qPrintable(capture.text()));
}

void TestPlayerSelection::korvane_directory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");
    QTest::newRow("root") << "/data/korvane_1a2b-3c4d-5e6f-7a8b" << true;
    QTest::newRow("upper case") << "/data/KORVANE_1A2B-3C4D-5E6F-7A8B" << true;
    QTest::newRow("bare name") << "korvane_0a1b-2c3d-4e5f-6789" << true;
    QTest::newRow("three groups") << "/data/korvane_1a2b-3c4d-5e6f" << false;
    // The name must close the path: a slash or a day folder after it is refused.
    QTest::newRow("trailing slash") << "/data/korvane_1a2b-3c4d-5e6f-7a8b/" << false;
    QTest::newRow("not hex") << "/data/korvane_1a2b-3c4d-5e6f-7a8g" << false;
    QTest::newRow("day below a root") << "/data/korvane_1a2b-3c4d-5e6f-7a8b/2025-06-19" << false;
    QTest::newRow("prefix") << "/data/xkorvane_1a2b-3c4d-5e6f-7a8b" << false;
}

void TestPlayerSelection::korvane_directory()
{
    QFETCH(QString, path);
    QFETCH(bool, root);
    VIVezozuInferfaceController c;
    QCOMPARE(c.is_korvane_directory(path), root);
}

void TestPlayerSelection::read_time_in_ms_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("ms");
    // The 480 ms are dropped; the value is cut to whole seconds.
    QTest::newRow("09:30:15") << QTime(9, 30, 15, 480) << 34215000;
    QTest::newRow("midnight") << QTime(0, 0) << 0;
    // An invalid time reads as 0, just like midnight, so callers can't tell the two apart by this
    // value.
    QTest::newRow("invalid") << QTime() << 0;
}

void TestPlayerSelection::read_time_in_ms()
{
    QFETCH(QTime, time);
    QFETCH(int, ms);
    VIVezozuInferfaceController c;
    QSignalSpy changed(&c, &VIVezozuInferfaceController::timeChanged);
    QCOMPARE(c.get_current_read_time_is_ms(), 0);
    c.setTime(time);
    // One signal is due in the midnight and invalid rows as well, although the milliseconds stay
    // at 0 there.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.get_current_read_time_is_ms(), ms);
}

QTEST_MAIN(TestPlayerSelection)
#include "tst_playerselection.moc"
