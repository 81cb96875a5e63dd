#include "jsonparser.h"

#include "../support/logcapture.h"
#include "downloadfilerecord.h"
#include "encrypt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <vector>

// The encrypted per-day hash journal under concurrent writers.
class TestHashJournal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refused_data();
    void refused();
    void firstEntry();
    void pathOutsideDay();
    void replacesSamePath();
    void dropsEveryDuplicate();
    void unreadableJournalUntouched_data();
    void unreadableJournalUntouched();
    void emptyJournal_data();
    void emptyJournal();
    void readArray_data();
    void readArray();
    void lockBesideJournal();
    void threadsLoseNothing();
    void processesLoseNothing();
    void guiKeepsRunningWhileWaiting();
    void lockTimeout();

private:
    QString day() const { return m_root + "/2024-03-05"; }
    QString journal() const { return day() + "/hash.json"; }
    DownloadFileRecord record(const QString &relative, const QString &sha = "ab12") const;
    QJsonArray entries() const;

    QTemporaryDir m_dir;
    QString m_root;
};

namespace {

bool write_encrypted(const QString &path, const QByteArray &plain, bool other_key = false)
{
    if (!other_key)
        return Encrypt().encryptToFile(plain, QFile::encodeName(path).constData()) == 1;
    unsigned char key[32], iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = uchar(0x5a ^ i);
    for (int i = 0; i < 16; ++i)
        iv[i] = uchar(0xa5 ^ i);
    QByteArray out(plain.size() + 16, '\0');
    const int n = Encrypt::encryptBuffer(reinterpret_cast<const uchar *>(plain.constData()), int(plain.size()),
                                         key, iv, reinterpret_cast<uchar *>(out.data()));
    QFile f(path);
    return n > 0 && f.open(QIODevice::WriteOnly) && f.write(out.left(n)) == n;
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

DownloadFileRecord make_record(const QString &root, const QString &date, const QString &relative,
                               const QString &sha)
{
    DownloadFileRecord r;
    r.set_archive_path(root);
    r.set_date(date);
    r.set_time(relative.section('/', 0, 0));
    r.set_file_name(relative.section('/', -1));
    r.set_register_path(root + "/" + date + "/" + relative);
    r.set_sha256(sha);
    return r;
}

} // namespace

DownloadFileRecord TestHashJournal::record(const QString &relative, const QString &sha) const
{
    return make_record(m_root, "2024-03-05", relative, sha);
}

QJsonArray TestHashJournal::entries() const
{
    // Read with the project's file encryption, not with the reader under test.
    return QJsonDocument::fromJson(Encrypt().decryptFile(QFile::encodeName(journal()).constData())).array();
}

void TestHashJournal::init()
{
    static int n = 0;
    m_root = m_dir.path() + QStringLiteral("/korvane_test-%1").arg(++n);
}

void TestHashJournal::refused_data()
{
    QTest::addColumn<QString>("sha");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("noArchive");
    QTest::addColumn<QString>("line");
    QTest::newRow("no fingerprint") << "" << "2024-03-05" << false << "empreinte vide, entree refusee :: ";
    QTest::newRow("no date") << "ab" << "" << false << "date absente, journal impossible a situer :: ";
    QTest::newRow("date climbs out") << "ab" << "../../tmp" << false << "dossier du jour invalide";
    QTest::newRow("date not a day") << "ab" << "2024-3-5" << false << "dossier du jour invalide";
    QTest::newRow("no archive root") << "ab" << "2024-03-05" << true << "dossier du jour invalide";
}

void TestHashJournal::refused()
{
    QFETCH(QString, sha);
    QFETCH(QString, date);
    QFETCH(bool, noArchive);
    QFETCH(QString, line);
    DownloadFileRecord r = make_record(m_root, date, "120000/cam_1.wzvideo", sha);
    if (noArchive)
        r.set_archive_path(QString());
    LogCapture log;
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(r));
    QCOMPARE(log.count("[ERROR] JSONparser :: log file hash :: " + line), 1);
    QVERIFY(!QFileInfo::exists(m_root)); // nothing created, no lock taken
}

void TestHashJournal::firstEntry()
{
    LogCapture log;
    JSONparser parser;
    QVERIFY(!QFileInfo::exists(day()));
    QVERIFY(parser.log_file_hash(record("120000/cam_1.wzvideo", "deadbeef")));
    QVERIFY(!log.has("JSONparser :: get json array ::")); // a journal not there yet is no read error
    const QJsonArray a = entries();
    QCOMPARE(a.size(), 1);
    const QJsonObject e = a[0].toObject();
    QCOMPARE(e, (QJsonObject{{"file", "cam_1.wzvideo"}, {"date", "2024-03-05"}, {"time", "120000"},
                             {"absolutepath", day() + "/120000/cam_1.wzvideo"},
                             {"path", "120000/cam_1.wzvideo"}, {"sha256", "deadbeef"}}));
    QVERIFY(!QFileInfo::exists(journal() + ".lock")); // released
    const QStringList left = QDir(day()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, QStringList{"hash.json"}); // no temporary file left behind
}

void TestHashJournal::pathOutsideDay()
{
    DownloadFileRecord r = record("120000/x.wzvideo");
    r.set_register_path(m_dir.path() + "/elsewhere/x.wzvideo");
    JSONparser parser;
    QVERIFY(parser.log_file_hash(r));
    const QJsonObject e = entries()[0].toObject();
    QCOMPARE(e["path"].toString(), e["absolutepath"].toString());
}

void TestHashJournal::replacesSamePath()
{
    LogCapture log;
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo", "01")));
    QVERIFY(parser.log_file_hash(record("120000/A.wzvideo", "02")));
    QVERIFY(parser.log_file_hash(record("120000/b.wzvideo", "03")));
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo", "04")));
    const QJsonArray a = entries();
    QStringList got;
    for (const QJsonValue &v : a)
        got << v["file"].toString() + "=" + v["sha256"].toString();
    QCOMPARE(got, (QStringList{"A.wzvideo=02", "b.wzvideo=03", "a.wzvideo=04"}));
    QCOMPARE(log.count("[INFO] JSONparser :: log file hash :: already contain file " + day()
                       + "/120000/a.wzvideo — remove it"), 1);
}

void TestHashJournal::dropsEveryDuplicate()
{
    const QString abs = day() + "/120000/a.wzvideo";
    const QJsonArray seeded{QJsonObject{{"absolutepath", abs}, {"sha256", "x"}},
                            QJsonObject{{"absolutepath", "/other"}, {"sha256", "y"}},
                            QJsonObject{{"absolutepath", abs}, {"sha256", "z"}}};
    QVERIFY(write_encrypted(journal(), QJsonDocument(seeded).toJson(QJsonDocument::Compact)));
    LogCapture log;
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo", "new")));
    const QJsonArray a = entries();
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[0]["absolutepath"].toString(), QStringLiteral("/other"));
    QCOMPARE(a[1]["sha256"].toString(), QStringLiteral("new"));
    QCOMPARE(log.count("already contain file"), 2);
}

void TestHashJournal::unreadableJournalUntouched_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("other key") << QByteArray(R"([{"absolutepath":"/x"}])") << true;
    QTest::newRow("not json") << QByteArray("{{{{") << false;
    QTest::newRow("object, not array") << QByteArray(R"({"absolutepath":"/x"})") << false;
}

void TestHashJournal::unreadableJournalUntouched()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, otherKey);
    QVERIFY(QDir().mkpath(day()));
    QVERIFY(write_encrypted(journal(), plain, otherKey));
    const QByteArray before = file_bytes(journal());
    LogCapture log;
    JSONparser parser;
    for (int i = 0; i < 2; ++i)
        QVERIFY(!parser.log_file_hash(record("120000/a.wzvideo")));
    QCOMPARE(log.count("[ERROR] JSONparser :: log file hash :: hash.json illisible (dechiffrement impossible) :: "
                       "journal irrecuperable, supprimer ou renommer ce fichier pour en repartir un neuf :: "
                       + journal()), 2);
    QCOMPARE(file_bytes(journal()), before);

    // Once the damaged journal is moved away, the next write starts afresh.
    QVERIFY(QFile::rename(journal(), journal() + ".damaged"));
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    QCOMPARE(entries().size(), 1);
}

// Journals without entries are new journals, not damaged ones.
void TestHashJournal::emptyJournal_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("empty file") << 0;
    QTest::newRow("encrypted empty text") << 1;
    QTest::newRow("encrypted empty array") << 2;
}

void TestHashJournal::emptyJournal()
{
    QFETCH(int, kind);
    QVERIFY(QDir().mkpath(day()));
    if (kind == 0) {
        QFile f(journal());
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(write_encrypted(journal(), kind == 1 ? QByteArray() : QByteArray("[]")));
    }
    LogCapture log;
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    QCOMPARE(entries().size(), 1);
    QVERIFY(!log.has("illisible"));
    if (kind == 0)
        QVERIFY(log.has("[ERROR] JSONparser :: get json array :: faild to openfile READ :: " + journal()));
}

void TestHashJournal::readArray_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("logged");
    QTest::newRow("missing") << 0 << 0 << false;
    QTest::newRow("two entries") << 1 << 2 << false;
    QTest::newRow("object") << 2 << 0 << false;
    QTest::newRow("empty file") << 3 << 0 << true;
    QTest::newRow("other key") << 4 << 0 << true;
}

void TestHashJournal::readArray()
{
    QFETCH(int, kind);
    QFETCH(int, size);
    QFETCH(bool, logged);
    QVERIFY(QDir().mkpath(day()));
    if (kind == 1)
        QVERIFY(write_encrypted(journal(), "[{},{}]"));
    else if (kind == 2)
        QVERIFY(write_encrypted(journal(), "{}"));
    else if (kind == 3)
        QVERIFY(QFile(journal()).open(QIODevice::WriteOnly));
    else if (kind == 4)
        QVERIFY(write_encrypted(journal(), "[{}]", true));
    LogCapture log;
    JSONparser parser;
    QCOMPARE(parser.get_json_array(journal()).size(), size);
    QCOMPARE(log.has("[ERROR] JSONparser :: get json array :: faild to openfile READ :: " + journal()), logged);
}

// Another local user cannot block the journal by pre-creating a lock in the
// shared temporary directory: the lock lives beside the journal.
void TestHashJournal::lockBesideJournal()
{
    const QString shared = QDir::tempPath() + "/wzlocks";
    const bool shared_existed = QFileInfo::exists(shared);
    QVERIFY(QDir().mkpath(day()));
    QLockFile held(journal() + ".lock");
    QVERIFY(held.tryLock(0));
    QTimer::singleShot(300, [&held] { held.unlock(); });
    QElapsedTimer t;
    t.start();
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    QVERIFY(t.elapsed() >= 250); // it did wait for that lock
    QCOMPARE(QFileInfo::exists(shared), shared_existed);
}

void TestHashJournal::threadsLoseNothing()
{
    const int threads = 8, per_thread = 5;
    std::vector<QThread *> workers;
    QAtomicInt failures;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(QThread::create([this, t, &failures] {
            JSONparser parser;
            for (int i = 0; i < per_thread; ++i) {
                if (!parser.log_file_hash(record(QStringLiteral("120000/t%1_%2.wzvideo").arg(t).arg(i))))
                    failures.ref();
            }
        }));
    }
    for (QThread *w : workers)
        w->start();
    for (QThread *w : workers) {
        QVERIFY(w->wait(60000));
        delete w;
    }
    QCOMPARE(failures.loadRelaxed(), 0);
    QSet<QString> files;
    for (const QJsonValue &v : entries())
        files.insert(v["file"].toString());
    QCOMPARE(files.size(), threads * per_thread);
}

void TestHashJournal::processesLoseNothing()
{
    const int count = 8;
    const QString go = m_dir.path() + "/go";
    std::vector<QProcess *> children;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--journal-child", m_root, QString::number(i), go});
        children.push_back(p);
    }
    for (QProcess *p : children)
        QVERIFY(p->waitForStarted(10000));
    QVERIFY(QFile(go).open(QIODevice::WriteOnly)); // all start writing now
    for (QProcess *p : children) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    const QJsonArray a = entries();
    QSet<QString> files;
    for (const QJsonValue &v : a)
        files.insert(v["file"].toString());
    QCOMPARE(a.size(), count);
    QCOMPARE(files.size(), count);
}

// On the GUI thread the wait for the lock runs the event loop.
void TestHashJournal::guiKeepsRunningWhileWaiting()
{
    QVERIFY(QDir().mkpath(day()));
    QLockFile held(journal() + ".lock");
    QVERIFY(held.tryLock(0));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QTimer::singleShot(1500, [&held] { held.unlock(); });
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
    QCOMPARE(entries().size(), 1);
}

void TestHashJournal::lockTimeout()
{
    QVERIFY(QDir().mkpath(day()));
    QVERIFY(write_encrypted(journal(), "[]"));
    const QByteArray before = file_bytes(journal());
    QLockFile held(journal() + ".lock");
    QVERIFY(held.tryLock(0));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    LogCapture log;
    QElapsedTimer t;
    t.start();
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(record("120000/a.wzvideo")));
    QVERIFY(t.elapsed() >= 9900 && t.elapsed() < 15000);
    QVERIFY(ticks >= 80);
    QVERIFY(log.has("[ERROR] JSONparser :: log file hash :: Timeout ("));
    QVERIFY(log.has(" ms) waiting for lock on: " + journal()));
    QCOMPARE(file_bytes(journal()), before);
}

// A child writes one entry once the parent says go.
static int run_child(const QString &root, const QString &index, const QString &go)
{
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(go)) {
        if (t.elapsed() > 30000)
            return 2;
        QThread::msleep(2);
    }
    JSONparser parser;
    return parser.log_file_hash(make_record(root, "2024-03-05", "120000/p" + index + ".wzvideo", "ab"))
               ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--journal-child")
        return run_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    TestHashJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hash_journal.moc"
