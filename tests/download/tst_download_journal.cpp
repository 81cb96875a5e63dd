/*
 * Checks how DownloadFileRecord::from_path splits a target path into name, archive folder, date
 * and time, and how WZDownload_log stores such records in a JSON file keyed by target path. init()
 * removes the journal before each test; writeJournal() and journal() reach the file directly, so
 * that tests can plant odd content and see what was really stored. The program's main() also
 * serves as a plain journal writer, which the concurrency test starts several times.
 */
#include "downloadfilerecord.h"
#include "wzdownload_log.h"

#include "../support/logcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// The file record read from a target path, and the download journal.
class TestDownloadJournal : public QObject
{
    Q_OBJECT

private:
    // Makes the folder first, since opening a file for writing does not create its parent folders.
    static void writeJournal(const QByteArray &text)
    {
        QDir().mkpath(WZDownload_log::download_dir());
        QFile file(WZDownload_log::download_log_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Gives an empty object for a missing file, but also for one that holds no JSON object, so
    // tests that must tell these apart check the file itself.
    static QJsonObject journal()
    {
        QFile file(WZDownload_log::download_log_path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    // Removing a file that is not there merely returns false. Only the journal goes; a .bad copy
    // from an earlier row stays.
    void init() { QFile::remove(WZDownload_log::download_log_path()); }

    void fromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        const QString root = QStringLiteral("/data/korvane_ab12-cd34-ef56-0789");
        // The time is that of the folder, 143000, not the 143012 in the file name.
        QTest::newRow("day and time") << root + "/2024-03-05/143000/12_20240305_143012.wzvideo"
                                      << "12_20240305_143012.wzvideo" << root << "2024-03-05" << "143000";
        // The archive folder is the day folder's parent, so a volume number belongs to it.
        QTest::newRow("volume folder") << root + "/2/2024-03-05/143000/x" << "x" << root + "/2" << "2024-03-05"
                                       << "143000";
        // Of seven digits the first six are taken: 1430001 gives 143000.
        QTest::newRow("long time folder") << root + "/2024-03-05/1430001/x" << "x" << root << "2024-03-05" << "143000";
        // With no time folder, the time comes from the start of the file's own name.
        QTest::newRow("file in day folder") << root + "/2024-03-05/143012_a.jpg" << "143012_a.jpg" << root
                                            << "2024-03-05" << "143012";
        // Five digits are too few for a time, and then the day is dropped too, although it is
        // valid. The archive folder is still found.
        QTest::newRow("short time folder") << root + "/2024-03-05/14300/x" << "x" << root << "" << "";
        // Backslashes separate folders just as slashes do, yet the stored paths keep them as they
        // were given.
        QTest::newRow("backslashes") << "/data\\korvane_ab12-cd34-ef56-0789\\2024-03-05\\143000\\f.wzvideo"
                                     << "f.wzvideo" << "/data\\korvane_ab12-cd34-ef56-0789" << "2024-03-05" << "143000";
        QTest::newRow("last root wins") << "/a/korvane_ab12-cd34-ef56-0789/b/korvane_1111-2222-3333-4444/f" << "f"
                                        << "/a/korvane_ab12-cd34-ef56-0789/b/korvane_1111-2222-3333-4444" << "" << "";
        // A root is the name of a root folder, not a text found in a name.
        QTest::newRow("a near-miss root name") << "/x/notkorvane_0a1b-2c3d-4e5f-6a7b/2024-03-05/143000/f" << "f" << ""
                                               << "" << "";
        QTest::newRow("a near-miss root name, no day") << "/x/notkorvane_0a1b-2c3d-4e5f-6a7b/f" << "f" << "" << ""
                                                       << "";
        QTest::newRow("a root name with more") << "/x/korvane_0a1b-2c3d-4e5f-6a7b.old/2024-03-05/143000/f" << "f"
                                               << "" << "" << "";
        // The root's name is matched without regard to case, and its spelling is kept.
        QTest::newRow("root in capitals") << "/x/KORVANE_0A1B-2C3D-4E5F-6A7B/2024-03-05/143000/f" << "f"
                                          << "/x/KORVANE_0A1B-2C3D-4E5F-6A7B" << "2024-03-05" << "143000";
        // A day folder needs a real date: with month 13 it counts for nothing, and the archive
        // folder falls back to the root.
        QTest::newRow("a bad date") << root + "/2024-13-45/143000/f" << "f" << root << "" << "";
        QTest::newRow("no root") << "/tmp/plain/file.bin" << "file.bin" << "" << "" << "";
    }
    void fromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, archive);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const DownloadFileRecord record = DownloadFileRecord::from_path(path);
        QCOMPARE(record.get_file_name(), name);
        // The first character is left out, so a path given a drive in front when made absolute
        // still matches.
        QVERIFY(record.get_register_path().endsWith(path.mid(1)));
        QVERIFY(QDir::isAbsolutePath(record.get_register_path()));
        // The archive folder, when known, is a leading part of the target path.
        QVERIFY(record.get_archive_path().isEmpty() || record.get_register_path().startsWith(record.get_archive_path()));
        if (!archive.isEmpty())
            QVERIFY2(record.get_archive_path().endsWith(archive.mid(1)), qPrintable(record.get_archive_path()));
        else
            QVERIFY(record.get_archive_path().isEmpty());
        QCOMPARE(record.get_date(), date);
        QCOMPARE(record.get_time(), time);
        // A path tells nothing of size, address or digest, so these stay empty until they are set.
        QVERIFY(record.get_file_size().isEmpty() && record.get_file_url().isEmpty() && record.get_sha256().isEmpty());
    }

    void relativePathIsMadeAbsolute()
    {
        const DownloadFileRecord record =
            DownloadFileRecord::from_path(QStringLiteral("korvane_0a1b-2c3d-4e5f-6a7b/2024-01-02/030405/f"));
        // A relative path is resolved against the current folder, and the archive folder found in
        // it becomes absolute as well.
        QCOMPARE(record.get_register_path(), QDir::currentPath() + "/korvane_0a1b-2c3d-4e5f-6a7b/2024-01-02/030405/f");
        QCOMPARE(record.get_archive_path(), QDir::currentPath() + "/korvane_0a1b-2c3d-4e5f-6a7b");
    }

    void lenientReading_data()
    {
        // Raw JSON pasted into the journal, so a text value carries its own quotes.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("downloading");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("TRUE text") << QByteArray("\"TRUE\"") << true;
        QTest::newRow("1 text") << QByteArray("\"1\"") << true;
        QTest::newRow("number") << QByteArray("2") << true;
        QTest::newRow("zero") << QByteArray("0") << false;
        // Among texts, "true" in any case and "1" count as set; other words do not. Among numbers,
        // 2 counts and 0 does not.
        QTest::newRow("yes text") << QByteArray("\"yes\"") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("array") << QByteArray("[true]") << false;
        QTest::newRow("object") << QByteArray("{}") << false;
    }
    void lenientReading()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, downloading);
        // Entry a carries the value under test, b is not even an object, and c is downloading
        // throughout but has no name and no address.
        writeJournal("{\"/k/a\":{\"file_name\":\"a\",\"file_size\":12,\"file_url\":\"http://127.0.0.1/a\","
                     "\"is_downloading\":"
                     + value + "},\"/k/b\":[1],\"/k/c\":{\"is_downloading\":true,\"file_size\":\"7\"}}");
        QCOMPARE(WZDownload_log::get_downloading_keys(),
                 downloading ? QStringList({"/k/a", "/k/c"}) : QStringList({"/k/c"}));
        // An entry that is no object counts as finished, so it is listed here and can be cleared.
        QCOMPARE(WZDownload_log::get_finished_keys(),
                 downloading ? QStringList({"/k/b"}) : QStringList({"/k/a", "/k/b"}));
        const QList<DownloadFileRecord> files = WZDownload_log::get_downloading_files();
        QCOMPARE(files.size(), downloading ? 2 : 1);
        // QJsonObject keeps its keys sorted, so a, when present, comes before c.
        if (downloading) {
            QCOMPARE(files[0].get_file_name(), QStringLiteral("a"));
            QVERIFY(files[0].get_file_size().isEmpty()); // a number is not a text
            QCOMPARE(files[0].get_file_url(), QStringLiteral("http://127.0.0.1/a"));
        }
        // Entry c is last whether or not a is in the list, which lets both cases share these
        // checks.
        QCOMPARE(files.last().get_file_size(), QStringLiteral("7"));
        QCOMPARE(files.last().get_file_name(), QStringLiteral("c")); // from the path

        WZDownload_log::clear_finished();
        // b goes in either case; a goes only when its value was read as finished.
        QCOMPARE(journal().keys(), downloading ? QStringList({"/k/a", "/k/c"}) : QStringList({"/k/c"}));
    }

    void missingJournalIsEmptyAndNotWritten()
    {
        QVERIFY(WZDownload_log::get_downloading_files().isEmpty());
        QVERIFY(!QFile::exists(WZDownload_log::download_log_path()));
        // Changing an entry that does not exist must not bring a journal file into being.
        WZDownload_log::set_video_downloading(QStringLiteral("/none"), false);
        QVERIFY(!QFile::exists(WZDownload_log::download_log_path()));
    }

    void unparsableJournalIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Valid JSON, but no object at the top, so it is handled like broken text.
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("broken") << QByteArray("{\"a\":");
    }
    void unparsableJournalIsKeptAside()
    {
        QFETCH(QByteArray, text);
        LogCapture log;
        const QString bad = WZDownload_log::download_log_path() + ".bad";
        // init() does not remove this copy, and one left by the previous row could hide a failure
        // to make a new one.
        QFile::remove(bad);
        writeJournal(text);
        // Any change has to read the journal first. Here that fails, so a new journal is begun
        // with this entry alone and the old bytes are moved to the .bad file unchanged.
        WZDownload_log::add_file(QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("http://127.0.0.1/f"),
                                 QStringLiteral("/r/f"));
        QVERIFY(log.has(QStringLiteral("WZDownload_log:: JSON parse error: ")));
        QCOMPARE(journal().keys(), QStringList({"/r/f"}));
        QFile kept(bad);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), text);
    }

    void journalIsPrivate()
    {
        WZDownload_log::add_file(QStringLiteral("f"), QString(), QString(), QStringLiteral("/r/f"));
        // In Qt's permission flags the two low hex digits are the rights of the group and of
        // others; the owner's rights lie above them and are not covered.
        const QFileDevice::Permissions groupOrOther(0x00FF);
        const QFileDevice::Permissions file = QFile::permissions(WZDownload_log::download_log_path());
        QVERIFY(file.testFlag(QFileDevice::ReadOwner) && file.testFlag(QFileDevice::WriteOwner));
        QVERIFY(!(file & groupOrOther));
        // The folder is held to the same rule as the file.
        QVERIFY(!(QFile::permissions(WZDownload_log::download_dir()) & groupOrOther));
    }

    void recordsRoundTrip()
    {
        LogCapture log;
        DownloadFileRecord a = DownloadFileRecord::from_path(QStringLiteral("/d/korvane_0a1b-2c3d-4e5f-6a7b/2024-03-05/143000/a_1.wzvideo"));
        a.set_file_size(QStringLiteral("10"));
        a.set_file_url(QStringLiteral("http://127.0.0.1:8080/a"));
        a.set_sha256(QStringLiteral("ab12"));
        // Differs from the folder that the path itself would give, so the check below shows that
        // the stored value wins over the derived one.
        a.set_archive_path(QStringLiteral("/d/elsewhere"));
        // Same target path as a, hence the same journal key, but another size.
        DownloadFileRecord first = a;
        first.set_file_size(QStringLiteral("99"));
        DownloadFileRecord empty;
        DownloadFileRecord b = DownloadFileRecord::from_path(QStringLiteral("/d/korvane_0a1b-2c3d-4e5f-6a7b/b"));
        // Four records leave two entries: the empty one has no key and is skipped, and a replaces
        // first, turning size 99 into 10.
        WZDownload_log::add_files({first, empty, a, b});
        QVERIFY(log.has(QStringLiteral("[WARN] WZDownload_log:: empty register_path, skipping")));
        QCOMPARE(journal().size(), 2);

        QList<DownloadFileRecord> files = WZDownload_log::get_downloading_files();
        QCOMPARE(files.size(), 2);
        // Both keys share the root, and after it "2024" sorts before "b", so a comes first.
        QCOMPARE(files[0].get_register_path(), a.get_register_path());
        QCOMPARE(files[0].get_file_size(), QStringLiteral("10")); // the later record
        QCOMPARE(files[0].get_archive_path(), QStringLiteral("/d/elsewhere"));
        QCOMPARE(files[0].get_sha256(), QStringLiteral("ab12"));
        QCOMPARE(files[0].get_date(), QStringLiteral("2024-03-05"));
        QCOMPARE(files[0].get_time(), QStringLiteral("143000"));

        // Ends the download but keeps the entry: its digest is still there, and only b is listed
        // as downloading.
        WZDownload_log::set_video_downloading(a.get_register_path(), false);
        QCOMPARE(journal().value(a.get_register_path()).toObject().value("sha256").toString(), QStringLiteral("ab12"));
        QCOMPARE(WZDownload_log::get_downloading_keys(), QStringList({b.get_register_path()}));

        DownloadFileRecord absent = DownloadFileRecord::from_path(QStringLiteral("/d/none"));
        // Finished and downloading entries are deleted alike. The unknown key is logged and passed
        // over, so 2 of 3 go and b, after it, is still reached.
        WZDownload_log::delete_files({a, absent, b});
        QCOMPARE(log.count(QStringLiteral("key not found, nothing to delete: /d/none")), 1);
        QVERIFY(log.has(QStringLiteral("[INFO] WZDownload_log:: deleted 2/3 entries")));
        QVERIFY(journal().isEmpty());
    }

    // Several processes adding entries at once: every entry stays.
    void concurrentProcessesLoseNothing()
    {
        const int writers = 4;
        const int each = 25;
        QList<QProcess *> processes;
        for (int w = 0; w < writers; ++w) {
            auto *process = new QProcess(this);
            // Starts this same program again; the first argument sends it into the writer branch
            // of main().
            process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--journal-writer"), QString::number(w), QString::number(each)});
            processes << process;
        }
        // Writes while the other processes do. Reading, changing and saving the journal must be
        // one undivided step across processes, or one writer would save over another's entry.
        for (int i = 0; i < each; ++i)
            WZDownload_log::add_file(QStringLiteral("m"), QString(), QString(), QStringLiteral("/main/%1").arg(i));
        // The entries may be counted only once every writer has ended.
        for (QProcess *process : processes) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
        }
        // (4 + 1) * 25 = 125. No two writers share a key, so a smaller number means that entries
        // were lost.
        QCOMPARE(journal().size(), (writers + 1) * each);
        WZDownload_log::clear_download_log();
        QVERIFY(journal().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Tested before qExec(), which would take these arguments as options of its own. This branch
    // is also why main() is written out instead of coming from a QTEST macro.
    if (argc == 4 && QByteArray(argv[1]) == "--journal-writer") {
        QCoreApplication app(argc, argv);
        const int n = QByteArray(argv[3]).toInt();
        // The writer's number is part of the key: writer 2 at step 7 adds /w2/7.
        for (int i = 0; i < n; ++i)
            WZDownload_log::add_file(QStringLiteral("w"), QString(), QString(),
                                     QStringLiteral("/w%1/%2").arg(QString::fromLatin1(argv[2])).arg(i));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDownloadJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_download_journal.moc"
