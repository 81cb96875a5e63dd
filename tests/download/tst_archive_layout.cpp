/*
 * Feeds hand-built archive replies to ArchiveLayout::plan and checks the records it returns, the
 * folders it makes on disk, the size total and what reaches the log. init() gives each test an
 * empty m_root, context() turns that root into the ArchiveContext and file() supplies the reply
 * entries. Functions ending in _data supply the rows that Qt Test feeds to the function of the
 * same name.
 */
#include "archivelayout.h"

#include "../support/logcapture.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Size goes in as text, and the digest is derived from it: size "10" gives "ab10", which targets()
// expects back. Without a uri the entry gets a server path built from its name.
QJsonObject file(const QString &name, const QString &size, const QString &uri = {})
{
    return QJsonObject{{"file_id", "/srv/" + name},
                       {"file_size", size},
                       {"download_uri", uri.isEmpty() ? "/wzdownload/" + name + "?digest=1" : uri},
                       {"sha256", "ab" + size}};
}
}

// Archive replies laid out as folders and records.
class TestArchiveLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_root;
    const QString m_server = QStringLiteral("http://127.0.0.1:8080");

    // Reads m_root, so it has to be called from a test, after init() has set it.
    ArchiveContext context(bool dvd = false, const QString &size = {})
    {
        ArchiveContext c;
        c.is_dvd_format = dvd;
        c.dvd_capacity = ArchiveContext::capacity_of(size);
        c.archive_name = m_root;
        c.server_url = m_server;
        return c;
    }

private slots:
    // Qt Test runs this before each test function and each data row. m_tmp outlives them all, so
    // the folder is emptied first; a day folder or link left by an earlier row would upset the
    // folder checks.
    void init()
    {
        m_root = m_tmp.filePath("korvane_ab12");
        QDir(m_root).removeRecursively();
        QVERIFY(QDir().mkpath(m_root));
    }

    void targets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative"); // empty: skipped
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The time folder is the recording's time with the seconds zeroed: 143512 goes to 143500,
        // while the file name keeps its full time.
        QTest::newRow("camera date time") << "12_20240305_143512.wzvideo" << "2024-03-05/143500/12_20240305_143512.wzvideo"
                                          << "2024-03-05" << "143500";
        // A second number before the date moves the date to the third part, and it must still be
        // found there.
        QTest::newRow("four parts") << "12_3_20240305_143512.jpg" << "2024-03-05/143500/12_3_20240305_143512.jpg"
                                    << "2024-03-05" << "143500";
        QTest::newRow("preview") << "12_20240305_143512_preview.jpg"
                                 << "2024-03-05/143500/12_20240305_143512_preview.jpg" << "2024-03-05" << "143500";
        QTest::newRow("date first") << "20240305_143512_x.wzseek" << "2024-03-05/143500/20240305_143512_x.wzseek"
                                    << "2024-03-05" << "143500";
        // No day: the file lands in the archive folder itself, never in a
        // time folder of its own there, which no reader would take for a day.
        QTest::newRow("bad date") << "12_20241305_143512.wzvideo" << "12_20241305_143512.wzvideo" << "" << "";
        // The suffix keeps its capitals in the target path.
        QTest::newRow("suffix in capitals") << "12_20240305_143512.WZVIDEO"
                                            << "2024-03-05/143500/12_20240305_143512.WZVIDEO" << "2024-03-05"
                                            << "143500";
        // Unlike the bad date above, which still yields a record, this name yields none.
        QTest::newRow("no underscore") << "plain.wzvideo" << "" << "" << "";
    }
    void targets()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QFETCH(QString, date);
        QFETCH(QString, time);
        ArchiveContext c = context();
        const QJsonObject reply{{"wzdownload_files", QJsonArray{file(name, "10")}}};
        const ArchiveLayout::Plan plan = ArchiveLayout::plan(reply, c);
        QVERIFY(!plan.multi);
        // An empty relative path means the entry is dropped. The row ends here because first()
        // below needs a record to exist.
        if (relative.isEmpty()) {
            QVERIFY(plan.records.isEmpty());
            return;
        }
        QCOMPARE(plan.records.size(), 1);
        const DownloadFileRecord r = plan.records.first();
        QCOMPARE(r.get_register_path(), QDir::cleanPath(m_root + "/" + relative));
        QCOMPARE(r.get_date(), date);
        QCOMPARE(r.get_time(), time);
        QCOMPARE(r.get_file_url(), m_server + "/wzdownload/" + name + "?digest=1");
        QCOMPARE(r.get_sha256(), QStringLiteral("ab10"));
        QCOMPARE(r.get_archive_path(), m_root);
        // plan() itself makes the target's folder, before anything is downloaded.
        QVERIFY(QFileInfo(r.get_register_path()).absoluteDir().exists());
        // The only folders made are the day's and its time folder.
        QStringList made = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made, date.isEmpty() ? QStringList() : QStringList{date});
    }

    // A day folder already there as a link out of the archive folder: the
    // file is refused, and nothing is made or written where the link leads.
    void dayFolderLinkedOut()
    {
        const QString elsewhere = m_tmp.filePath("elsewhere");
        QDir(elsewhere).removeRecursively();
        QVERIFY(QDir().mkpath(elsewhere));
        // The link bears the very day name that the recording below is sorted into, so its target
        // path would lead to elsewhere.
        QVERIFY(QFile::link(elsewhere, m_root + "/2024-03-05"));
        LogCapture log;
        ArchiveContext c = context();
        const ArchiveLayout::Plan plan = ArchiveLayout::plan(
            QJsonObject{{"wzdownload_files", QJsonArray{file("12_20240305_143512.wzvideo", "10")}}}, c);
        QVERIFY(plan.records.isEmpty());
        QVERIFY(log.has("target outside the folder :: 12_20240305_143512.wzvideo"));
        // A time folder made through the link would count as an entry too, so this covers folders
        // as well as files.
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    void modesAndTotal()
    {
        ArchiveContext c = context();
        const QJsonArray two{file("1_20240305_143012.wzvideo", "3"), file("1_20240305_143512.wzvideo", "4")};
        ArchiveLayout::Plan plan = ArchiveLayout::plan(QJsonObject{{"wzdownload_files", two}}, c);
        QVERIFY(plan.multi);
        QCOMPARE(plan.records.size(), 2);
        // 3 + 4 from the two file sizes.
        QCOMPARE(plan.total_kib, 7);

        const QJsonObject withTar{{"wzdownload_files", two},
                                  {"wzdownload_tar_files", QJsonArray{file("1_20240305_143000.wztar", "9")}}};
        plan = ArchiveLayout::plan(withTar, c);
        QVERIFY(plan.multi);
        // With tar files in the reply the records come from the tar list alone: one record, not
        // three, and multi stays true.
        QCOMPARE(plan.records.size(), 1);
        QCOMPARE(plan.total_kib, 7); // from the recordings
        const QString path = plan.records.first().get_register_path();
        // Four hex digits are added to the tar's name, so the path can only be matched by pattern.
        // The root is escaped since it is plain text, not part of the pattern.
        QVERIFY(QRegularExpression(QRegularExpression::escape(m_root)
                                   + "/2024-03-05/143000/1_20240305_143000_[0-9a-f]{4}\\.wztar$")
                    .match(path)
                    .hasMatch());

        // With neither list present, the total is taken from the reply's own size field, given as
        // text.
        plan = ArchiveLayout::plan(QJsonObject{{"wzdownload_datasize", "55"}}, c);
        QVERIFY(!plan.multi && plan.records.isEmpty());
        QCOMPARE(plan.total_kib, 55);
    }

    void volumes_data()
    {
        QTest::addColumn<bool>("dvd");
        QTest::addColumn<QStringList>("sizes");
        QTest::addColumn<QStringList>("bases"); // relative to the root
        // 3000000 + 2000000 = 5000000 exceeds the capacity of 4928307, so the second file opens
        // volume 2.
        QTest::newRow("two volumes") << true << QStringList{"3000000", "2000000"} << QStringList{"/1", "/2"};
        // 5000000 does not fit even an empty volume, so the number moves on before the file is
        // placed: it lands in /2, and the next file in /3.
        QTest::newRow("one large file") << true << QStringList{"5000000", "1"} << QStringList{"/2", "/3"};
        QTest::newRow("not asked") << false << QStringList{"3000000", "2000000"} << QStringList{"", ""};
        // 3000 + 2000 fits one volume, so no numbered folder is used although DVD format is on.
        QTest::newRow("fits one volume") << true << QStringList{"3000", "2000"} << QStringList{"", ""};
    }
    void volumes()
    {
        QFETCH(bool, dvd);
        QFETCH(QStringList, sizes);
        QFETCH(QStringList, bases);
        ArchiveContext c = context(dvd, QStringLiteral("DVD-5 (4.7 Go)"));
        // 4.7 * 1024 * 1024 = 4928307.2, cut to a whole number. File sizes are compared with it
        // directly.
        QCOMPARE(c.dvd_capacity, 4928307);
        const QJsonArray files{file("1_20240305_143012.wzvideo", sizes[0]), file("1_20240305_153012.wzvideo", sizes[1])};
        const ArchiveLayout::Plan plan = ArchiveLayout::plan(QJsonObject{{"wzdownload_files", files}}, c);
        QCOMPARE(plan.records.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // A record's archive path is its volume folder, not the root, and each volume has a
            // day folder of its own.
            QCOMPARE(plan.records[i].get_archive_path(), m_root + bases[i]);
            QVERIFY(plan.records[i].get_register_path().startsWith(m_root + bases[i] + "/2024-03-05/"));
        }
    }

    void capacities()
    {
        QCOMPARE(ArchiveContext::capacity_of("DVD-9"), 8912896);
        QCOMPARE(ArchiveContext::capacity_of("DVD-10"), 9856614);
        QCOMPARE(ArchiveContext::capacity_of("DVD-18"), 17825792);
        // An unknown label gives -1 rather than 0.
        QCOMPARE(ArchiveContext::capacity_of("CD"), -1);
    }

    void hostileUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("kept");
        QTest::newRow("path") << "/wzdownload/a?x=1" << true;
        // Two leading slashes start a host name in a URL, so a check for one leading slash is not
        // enough.
        QTest::newRow("other host") << "//evil.invalid/a" << false;
        // Put straight after the server address, the @ would turn that address into user info and
        // make the following text the host.
        QTest::newRow("user info") << "@evil.invalid/a" << false;
        QTest::newRow("scheme") << "http://evil.invalid/a" << false;
        // Some URL parsers read a backslash as a slash, which would make this the same as the
        // double slash above.
        QTest::newRow("backslash") << "/\\evil.invalid/a" << false;
        QTest::newRow("relative") << "wzdownload/a" << false;
        QTest::newRow("port") << ":9999/a" << false;
    }
    void hostileUris()
    {
        QFETCH(QString, uri);
        QFETCH(bool, kept);
        // Checks the rule on file_url() alone first, then through plan(), where a refused address
        // must drop the whole record.
        QCOMPARE(ArchiveLayout::file_url(m_server, uri).isEmpty(), !kept);
        LogCapture log;
        ArchiveContext c = context();
        const ArchiveLayout::Plan plan = ArchiveLayout::plan(
            QJsonObject{{"wzdownload_files", QJsonArray{file("1_20240305_143012.wzvideo", "1", uri)}}}, c);
        QCOMPARE(plan.records.size(), kept ? 1 : 0);
        // Even for the kept address, the query must not show up in the log.
        QVERIFY(!log.has("x=1"));
    }

    void packages()
    {
        LogCapture log;
        ArchiveContext c = context();
        // Packages come from the context, not the reply. Only the last part of the key names the
        // target, so /x/y/pkg.deb goes to pkg.deb in the root.
        c.download_binary_list.insert("/x/y/pkg.deb", "https://127.0.0.1/pkg?token=0123456789abcdef0123");
        // This key's last part is no file name, and the next entry has no address. Each is skipped
        // with one log line, hence the count of 2 below.
        c.download_binary_list.insert("/x/..", "https://127.0.0.1/up");
        c.download_binary_list.insert("/x/empty", "");
        // Spaces, a line feed and capitals are put around and into the digest on purpose: the
        // record must hold it trimmed and in lower case.
        c.download_binary_sha256.insert("/x/y/pkg.deb", " 9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08\n");
        const ArchiveLayout::Plan plan = ArchiveLayout::plan(QJsonObject{}, c);
        QCOMPARE(plan.records.size(), 1);
        QCOMPARE(plan.records[0].get_register_path(), m_root + "/pkg.deb");
        // The context gives no size for a package, yet its record carries this one.
        QCOMPARE(plan.records[0].get_file_size(), QStringLiteral("100"));
        QCOMPARE(plan.packages, QList<bool>{true});
        // The page's digest is the record's, checked like a recording's.
        QCOMPARE(plan.records[0].get_sha256(),
                 QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
        QCOMPARE(log.count("binary url or filename empty"), 2);
        // The token in the package address must stay out of the log.
        QVERIFY(!log.has("0123456789"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveLayout)
#include "tst_archive_layout.moc"
