/*
 * Runs the integrity check on small generated days and compares what it emits, in order, with a
 * written sequence. The table test prepares a day in one named state, lets record() turn each
 * signal into a word while check_integrity() runs in the test's own thread, and then looks for a
 * phrase in the captured log. Two further tests cover a copied day whose journal still names the
 * original, and a run through start() on the check's own thread. Each test builds its day in its
 * own temporary folder, so damage done by one row cannot reach the next.
 */
#include "integritycheck.h"
#include "recfaults.h"
#include "recordingsgenerator.h"

#include "../support/logcapture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The check's signals over days in every state, as one line each.
class TestIntegrityCheck : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs a slot with the one of the same name plus _data: the rows are built first, then
    // sequences() runs once per row.
    void sequences_data();
    void sequences();
    void copied_day_is_checked_on_its_own_files();
    void runs_on_its_thread();
};

namespace {

// Video and seek file of camera 12 at 10:15:00: "S" and "V" in the journal.
const QString S = QStringLiteral("12_20240312_101500.wzseek");
// These two names are not passed to the generator. They rest on the date and time it uses when
// small_day() leaves them unset, so a change there breaks the expected sequences.
const QString V = QStringLiteral("12_20240312_101500.wzvideo");

// The lambdas run directly inside check_integrity(), so the words stand in emission order. They
// hold references to the local list and stay connected after the return, which is why a check is
// recorded once and a second look at a day takes a new one.
QString record(IntegrityCheck &check)
{
    QStringList out;
    // A bool goes through arg() as a number, so true gives "found:1" and false "found:0".
    QObject::connect(&check, &IntegrityCheck::hash_file_found, [&](bool b) { out << QStringLiteral("found:%1").arg(b); });
    QObject::connect(&check, &IntegrityCheck::file_count, [&](int n) { out << QStringLiteral("count:%1").arg(n); });
    QObject::connect(&check, &IntegrityCheck::file_count_check, [&](bool b) { out << QStringLiteral("total:%1").arg(b); });
    QObject::connect(&check, &IntegrityCheck::start_check, [&] { out << QStringLiteral("start"); });
    QObject::connect(&check, &IntegrityCheck::begin_check_file, [&](const QString &f) { out << QStringLiteral("begin:") + f; });
    QObject::connect(&check, &IntegrityCheck::end_check_file,
                     [&](const QString &f, bool b) { out << QStringLiteral("end:%1:%2").arg(f).arg(b); });
    QObject::connect(&check, &IntegrityCheck::end_check, [&](bool b) { out << QStringLiteral("verdict:%1").arg(b); });
    check.check_integrity();
    return out.join(QLatin1Char(' '));
}

// One camera and no previews leave two journalled files, seek first and video second. The tests
// rely on that order when they pick index 0 or 1.
RecDay small_day(const QString &parent)
{
    RecordingsGenerator generator(parent);
    RecDayPlan plan;
    plan.previews = false;
    plan.cameras = {RecCameraPlan{12}};
    return generator.add_day(plan);
}


// Writes the journal anew from the files as they are on disk at this moment, with fresh digests,
// after letting the caller alter the entries. Entry 0 is the seek file and entry 1 the video. Call
// it before removing or damaging a file whose true digest the journal should carry. A failed
// QVERIFY leaves this helper, not the test that called it.
void rewrite_entries(const RecDay &day, const std::function<void(QJsonArray &)> &change)
{
    QJsonArray entries;
    for (const QString &path : day.journalled) {
        entries.append(QJsonObject{{QStringLiteral("file"), QFileInfo(path).fileName()},
                                   {QStringLiteral("absolutepath"), path},
                                   {QStringLiteral("path"), QDir(day.folder).relativeFilePath(path)},
                                   {QStringLiteral("sha256"), RecordingsGenerator::sha256_of(path)}});
    }
    change(entries);
    QVERIFY(RecordingsGenerator::write_journal_text(day.folder, QJsonDocument(entries).toJson()));
}

// Works on its own copy of the object, so the caller has to assign the result back into the array.
// An undefined value takes the key out, which is how the rows get entries without a given field.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

void TestIntegrityCheck::sequences_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged");

    // The opening shared by rows whose journal reads well and whose file total agrees: two
    // entries, and as many files in the day.
    const QString head = QStringLiteral("found:1 count:2 start total:1 ");
    QTest::newRow("intact") << "intact"
                            << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":1 verdict:1"
                            << "INTEGRITY OK";
    QTest::newRow("flipped byte in the second file")
        << "flipped" << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":0 verdict:0"
        << "INTEGRITY NOT CONFIRMED";
    // After end:S:0 the verdict follows at once, with no begin for the video: the first failure
    // ends the run.
    QTest::newRow("flipped byte in the first file stops there")
        << "flipped first" << head + "begin:" + S + " end:" + S + ":0 verdict:0" << "check integrity :: failed ";
    // The count stays 2 because it tells the journal's entries, not the files found. With a wrong
    // total no file is begun.
    QTest::newRow("extra file") << "extra" << "found:1 count:2 start total:0 verdict:0" << "file added :: ";
    QTest::newRow("missing file") << "missing" << "found:1 count:2 start total:0 verdict:0" << "file missing :: ";
    // The journal's absolute paths are stale after the move, yet both files pass, found by their
    // path relative to the day.
    QTest::newRow("day moved elsewhere") << "moved"
                                         << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":1 verdict:1"
                                         << "path file :: ";
    QTest::newRow("entry without absolutepath is verified by its path")
        << "no absolutepath" << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":1 verdict:1"
        << "INTEGRITY OK";
    // An entry without any name is shown by its place in the journal counted from 1, so index 1
    // becomes "entrée 2 du journal".
    QTest::newRow("entry that names no file fails")
        << "names nothing" << head + "begin:" + S + " end:" + S + ":1 begin:entrée 2 du journal end:entrée 2 du journal:0 verdict:0"
        << "entry names no file";
    // With "file" gone, the label comes from the last part of "path": 101500/ is dropped and V
    // remains.
    QTest::newRow("entry without file is shown by its path")
        << "no file" << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":1 verdict:1" << "INTEGRITY OK";
    QTest::newRow("path leading out of the day fails")
        << "climbing path" << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":0 verdict:0"
        << "couldn't find file :: ";
    // Digests are compared case for case, so the right digest in capitals counts as a mismatch.
    QTest::newRow("upper-case digest fails")
        << "upper case" << head + "begin:" + S + " end:" + S + ":0 verdict:0" << "check integrity :: failed ";
    QTest::newRow("entry without sha256 fails")
        << "no sha256" << head + "begin:" + S + " end:" + S + ":0 verdict:0" << "no hash log for file";
    // No entries and no files agree, hence total:1, but an empty journal still gives verdict:0. In
    // the next row the two recordings remain beside an unreadable journal, hence total:0.
    QTest::newRow("no journal, no file") << "empty day" << "found:0 count:0 start total:1 verdict:0" << "array empty :: ";
    QTest::newRow("journal that does not decrypt")
        << "garbage journal" << "found:0 count:0 start total:0 verdict:0" << "faild to openfile READ";
    // A stop asked beforehand leaves a lone verdict, without found, count or start.
    QTest::newRow("stop during the count") << "stop" << "verdict:0" << "stopped by user during file count";
    QTest::newRow("ignored names are never counted")
        << "ignored" << head + "begin:" + S + " end:" + S + ":1 begin:" + V + " end:" + V + ":1 verdict:1" << "INTEGRITY OK";
}

void TestIntegrityCheck::sequences()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    RecDay day = small_day(dir.path());
    // Guards the indexes used below: at(0) and at(1) must both exist.
    QCOMPARE(day.journalled.size(), 2);
    const QString video = day.journalled.at(1);

    if (state == QLatin1String("flipped")) {
        QVERIFY(RecFaults::flip_byte(video, 100));
    } else if (state == QLatin1String("flipped first")) {
        QVERIFY(RecFaults::flip_byte(day.journalled.at(0), 0));
    } else if (state == QLatin1String("extra")) {
        QVERIFY(!RecFaults::extra_file(day).isEmpty());
    } else if (state == QLatin1String("missing")) {
        QVERIFY(QFile::remove(video));
    } else if (state == QLatin1String("moved")) {
        const QString elsewhere = dir.path() + QStringLiteral("/moved");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + QStringLiteral("/2024-03-12");
        QVERIFY(QDir().rename(day.folder, target));
        // Only the folder is brought up to date. The journalled paths in day still name the old
        // place and must not be used after this.
        day.folder = target;
    } else if (state == QLatin1String("no absolutepath")) {
        rewrite_entries(day, [](QJsonArray &e) { e[1] = with(e[1].toObject(), "absolutepath", QJsonValue::Undefined); });
    } else if (state == QLatin1String("names nothing")) {
        rewrite_entries(day, [](QJsonArray &e) { e[1] = QJsonObject{{"sha256", "00"}}; });
    } else if (state == QLatin1String("no file")) {
        rewrite_entries(day, [](QJsonArray &e) { e[1] = with(e[1].toObject(), "file", QJsonValue::Undefined); });
    } else if (state == QLatin1String("climbing path")) {
        // A copy of the video outside the day, with its true digest.
        const QString outside = dir.path() + QStringLiteral("/outside.wzvideo");
        // The digest stays true, so the row can fail on nothing but the place the entry points to.
        QVERIFY(QFile::copy(video, outside));
        rewrite_entries(day, [&](QJsonArray &e) {
            QJsonObject o = with(e[1].toObject(), "absolutepath", outside);
            // From <root>/2024-03-12, two steps up reach the temporary folder, where the copy
            // lies.
            e[1] = with(o, "path", QStringLiteral("../../outside.wzvideo"));
        });
        QVERIFY(QFile::remove(video));
        // Stands in for the removed video so that the day still holds two files. Without it the
        // check would end at total:0 and not reach the climbing path.
        QVERIFY(QFile::copy(outside, day.folder + QStringLiteral("/101500/other.bin")));
    } else if (state == QLatin1String("upper case")) {
        rewrite_entries(day, [](QJsonArray &e) {
            e[0] = with(e[0].toObject(), "sha256", e[0].toObject().value("sha256").toString().toUpper());
        });
    } else if (state == QLatin1String("no sha256")) {
        rewrite_entries(day, [](QJsonArray &e) { e[0] = with(e[0].toObject(), "sha256", QJsonValue::Undefined); });
    } else if (state == QLatin1String("empty day")) {
        QVERIFY(QDir(day.folder).removeRecursively());
        // The day folder itself has to exist again, now without journal or recordings.
        QVERIFY(QDir().mkpath(day.folder + QStringLiteral("/.wzindex")));
    } else if (state == QLatin1String("garbage journal")) {
        QFile journal(day.journal);
        QVERIFY(journal.open(QIODevice::WriteOnly));
        // Opening for writing has emptied the journal, so these 64 bytes are its whole content.
        // They reach the disk when the file object closes at the end of this branch.
        journal.write(QByteArray(64, 'x'));
    } else if (state == QLatin1String("ignored")) {
        for (const char *name : {"index.wznfo", "wzvideoindex.json", "wzindex_cache.v1.bin", ".hidden", "101500/.x"}) {
            QFile f(day.folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A file two levels down shows that the whole .wzindex folder is left out, not just its
        // direct children.
        QVERIFY(QDir().mkpath(day.folder + QStringLiteral("/.wzindex/deep")));
        QFile cache(day.folder + QStringLiteral("/.wzindex/deep/file"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
    }

    // Created after the day is prepared, so that the phrase looked for comes from the check and
    // not from the setup.
    LogCapture log;
    IntegrityCheck check(day.folder);
    // The request comes before check_integrity(), which therefore must not clear it when it
    // begins.
    if (state == QLatin1String("stop"))
        check.user_stop();
    QCOMPARE(record(check), expected);
    QVERIFY2(log.has(logged), qPrintable(log.text()));
}

void TestIntegrityCheck::copied_day_is_checked_on_its_own_files()
{
    // A copy of a day beside its original: the journal's absolute paths name
    // the original, which stays intact; the copy's damage must be seen.
    QTemporaryDir dir;
    const RecDay day = small_day(dir.path());
    const QString copy_root = dir.path() + QStringLiteral("/copy/korvane_0a1b-2c3d-4e5f-6a7b");
    const QString copy = copy_root + QStringLiteral("/2024-03-12");
    // QFile::copy creates no folders, so the time folder has to be there before the loop.
    QVERIFY(QDir().mkpath(copy + QStringLiteral("/101500")));
    for (const QString &path : day.journalled + QStringList{day.journal}) {
        const QString relative = QDir(day.folder).relativeFilePath(path);
        QVERIFY(QFile::copy(path, copy + QLatin1Char('/') + relative));
    }

    {
        IntegrityCheck check(copy);
        QVERIFY(record(check).endsWith(QLatin1String("verdict:1")));
    }
    // Damages the copy alone. A check that followed the journal's absolute path would hash the
    // intact original and report 1 for the video.
    QVERIFY(RecFaults::flip_byte(copy + QStringLiteral("/101500/") + V, 10));
    LogCapture log;
    IntegrityCheck check(copy);
    // Both values are put in by one arg() call, which fills each place where %1 or %2 occurs.
    QCOMPARE(record(check), QStringLiteral("found:1 count:2 start total:1 begin:%1 end:%1:1 begin:%2 end:%2:0 verdict:0").arg(S, V));
    QVERIFY(log.has(QStringLiteral("absolutepath outside the day")));
}

void TestIntegrityCheck::runs_on_its_thread()
{
    QTemporaryDir dir;
    const RecDay day = small_day(dir.path());
    IntegrityCheck check(day.folder);
    QSignalSpy verdict(&check, &IntegrityCheck::end_check);
    QSignalSpy files(&check, &IntegrityCheck::end_check_file);
    QSignalSpy finished(&check, &QThread::finished);
    check.start();
    // Waits up to 30 seconds while events are handled. The thread's finished signal comes after
    // its run has ended, so the counts read below are final.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(files.count(), 2);
    QCOMPARE(verdict.count(), 1);
    QCOMPARE(verdict.first().first().toBool(), true);
}

// A core application without a GUI gives the event handling that the wait needs and runs without a
// display.
QTEST_GUILESS_MAIN(TestIntegrityCheck)
#include "tst_integritycheck.moc"
