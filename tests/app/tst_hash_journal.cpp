/*
 * Checks that JSONparser::log_file_hash adds or replaces one entry in a day's encrypted hash.json
 * without losing entries or touching a journal it cannot read. init() gives each test its own
 * archive root and TMPDIR; the helpers then prepare journals, links or lock folders, and entries()
 * decrypts the outcome independently of the parser's reader. HeldLock plays a second writer, and
 * its release often comes from a timer, which works because the parser runs the event loop while
 * it waits on the main thread. For the test with several processes, main() can also run this
 * program as a child that writes a single entry.
 */
#include "jsonparser.h"

#include "../support/logcapture.h"
#include "downloadfilerecord.h"
#include "encrypt.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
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

#include <sys/stat.h>
#include <unistd.h>

// The encrypted per-day hash journal under concurrent writers.
class TestHashJournal : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so no journal or lock folder carries over.
    void init();
    void refused_data();
    void refused();
    void firstEntry();
    void pathOutsideDay();
    void dayFolderLinkedOut();
    void replacesSamePath();
    void dropsEveryDuplicate();
    void unreadableJournalUntouched_data();
    void unreadableJournalUntouched();
    void emptyJournal_data();
    void emptyJournal();
    void readArray_data();
    void readArray();
    void lockInPrivateFolder();
    void lockFolderModes_data();
    void lockFolderModes();
    void lockFolderRefused_data();
    void lockFolderRefused();
    void dayFolderListingUnchanged();
    void threadsLoseNothing();
    void processesLoseNothing();
    void guiKeepsRunningWhileWaiting();
    void lockTimeout();

private:
    // The date has to match the one in record(), otherwise entries() would look at a different day
    // than the parser writes.
    QString day() const { return m_root + "/2024-03-05"; }
    QString journal() const { return day() + "/hash.json"; }
    // Worked out here from the effective user id and compared with the parser's own answer in
    // init().
    QString lockFolder() const { return m_tmp + "/wzlocks-" + QString::number(geteuid()); }
    DownloadFileRecord record(const QString &relative, const QString &sha = "ab12") const;
    QJsonArray entries() const;

    // Lives as long as the test object and is deleted with it; init() only takes new names below
    // it.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_tmp;
};

namespace {

// Writes a journal the parser can decrypt, or with other_key one it cannot. The second way uses
// QFile, which creates no parent folder, so the day folder has to exist beforehand.
bool write_encrypted(const QString &path, const QByteArray &plain, bool other_key = false)
{
    if (!other_key)
        return Encrypt().encryptToFile(plain, QFile::encodeName(path).constData()) == 1;
    // The key only has to differ from the project's and be the same on each run, so it is computed
    // from the index.
    unsigned char key[32], iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = uchar(0x5a ^ i);
    for (int i = 0; i < 16; ++i)
        iv[i] = uchar(0xa5 ^ i);
    // Leaves room for 16 bytes more than the plain text, for example 39 bytes for a text of 23.
    QByteArray out(plain.size() + 16, '\0');
    const int n = Encrypt::encryptBuffer(reinterpret_cast<const uchar *>(plain.constData()), int(plain.size()),
                                         key, iv, reinterpret_cast<uchar *>(out.data()));
    QFile f(path);
    // Only the n bytes reported by the cipher are written, not the spare end of the buffer; n of 0
    // or less counts as failure.
    return n > 0 && f.open(QIODevice::WriteOnly) && f.write(out.left(n)) == n;
}

// Every entry below a folder, hidden ones included, relative to it.
QStringList listing(const QString &folder)
{
    // A folder that does not exist gives an empty list. Linked folders are listed but not entered.
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    // The directory iterator promises no order, so the names are sorted to be comparable.
    names.sort();
    return names;
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask keeps the
// permission bits and drops the file type; -1 means there is nothing at the path.
int mode_of(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Holds the journal's lock as another writer would.
struct HeldLock
{
    explicit HeldLock(const QString &journal) : lock(JSONparser::hash_lock_file(journal))
    {
        // QLockFile cannot create its file in a folder that does not exist, and here the parser
        // may not have run yet to make it.
        QDir().mkpath(JSONparser::hash_lock_folder());
        // A timeout of 0 tries once and returns, so a failed setup shows in held instead of
        // blocking the test.
        held = lock.tryLock(0);
    }
    // Unlocked by its destructor too, so a test that returns early from a failed check does not
    // keep the lock.
    QLockFile lock;
    bool held = false;
};

// A file that cannot be opened reads as empty, just like one without content.
QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A free function because the child process needs records without a test object. For
// "120000/cam_1.wzvideo" the time is 120000 and the file name cam_1.wzvideo; the date goes into
// the path unchecked, so refused() can pass bad ones.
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

// Text that is not a JSON array comes back as an empty array, so callers check the size before
// relying on the content.
QJsonArray TestHashJournal::entries() const
{
    // Read with the project's file encryption, not with the reader under test.
    return QJsonDocument::fromJson(Encrypt().decryptFile(QFile::encodeName(journal()).constData())).array();
}

void TestHashJournal::init()
{
    // Static, so the number keeps rising over all tests and rows: the first gets korvane_test-1
    // and tmp-1. The root itself is not created, which lets refused() check that it stays absent.
    static int n = 0;
    m_root = m_dir.path() + QStringLiteral("/korvane_test-%1").arg(++n);
    // A temporary directory of its own, so each test starts without a lock folder.
    m_tmp = m_dir.path() + QStringLiteral("/tmp-%1").arg(n);
    QVERIFY(QDir().mkpath(m_tmp));
    // Qt takes its temporary folder from TMPDIR on Unix. The variable is process-wide and child
    // processes inherit it, so they meet in the same lock folder.
    qputenv("TMPDIR", QFile::encodeName(m_tmp));
    // Stops here if the parser would lock anywhere else, before a test can touch the user's real
    // lock folder.
    QCOMPARE(JSONparser::hash_lock_folder(), lockFolder());
}

void TestHashJournal::refused_data()
{
    QTest::addColumn<QString>("sha");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("noArchive");
    QTest::addColumn<QString>("line");
    QTest::newRow("no fingerprint") << "" << "2024-03-05" << false << "empreinte vide, entree refusee :: ";
    QTest::newRow("no date") << "ab" << "" << false << "date absente, journal impossible a situer :: ";
    // Joined to the archive root this date would lead two levels up. The next two rows test the
    // format without leading zeros and a well-formed date with month 13.
    QTest::newRow("date climbs out") << "ab" << "../../tmp" << false << "dossier du jour invalide";
    QTest::newRow("date not a day") << "ab" << "2024-3-5" << false << "dossier du jour invalide";
    QTest::newRow("date of no calendar") << "ab" << "2024-13-45" << false << "dossier du jour invalide";
    QTest::newRow("no archive root") << "ab" << "2024-03-05" << true << "dossier du jour invalide";
}

void TestHashJournal::refused()
{
    QFETCH(QString, sha);
    QFETCH(QString, date);
    QFETCH(bool, noArchive);
    QFETCH(QString, line);
    // The date is also part of the register path, but the refusal comes from the record's date or
    // archive root.
    DownloadFileRecord r = make_record(m_root, date, "120000/cam_1.wzvideo", sha);
    if (noArchive)
        r.set_archive_path(QString());
    LogCapture log;
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(r));
    // Exactly one error line: a refusal stops at the first failed check instead of going on to
    // others.
    QCOMPARE(log.count("[ERROR] JSONparser :: log file hash :: " + line), 1);
    QVERIFY(!QFileInfo::exists(m_root)); // nothing created, no lock taken
    QVERIFY(!QFileInfo::exists(lockFolder()));
}

void TestHashJournal::firstEntry()
{
    LogCapture log;
    JSONparser parser;
    // The day folder is not there yet, so the parser has to create it before writing the journal.
    QVERIFY(!QFileInfo::exists(day()));
    QVERIFY(parser.log_file_hash(record("120000/cam_1.wzvideo", "deadbeef")));
    QVERIFY(!log.has("JSONparser :: get json array ::")); // a journal not there yet is no read error
    const QJsonArray a = entries();
    QCOMPARE(a.size(), 1);
    const QJsonObject e = a[0].toObject();
    // Compares the whole object, so an extra or renamed field fails as well. The path is relative
    // to the day folder and keeps the time folder.
    QCOMPARE(e, (QJsonObject{{"file", "cam_1.wzvideo"}, {"date", "2024-03-05"}, {"time", "120000"},
                             {"absolutepath", day() + "/120000/cam_1.wzvideo"},
                             {"path", "120000/cam_1.wzvideo"}, {"sha256", "deadbeef"}}));
    // QLockFile removes its file on unlock, so an empty folder shows that the lock was given back.
    QCOMPARE(QDir(lockFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList()); // released
    QCOMPARE(listing(day()), QStringList{"hash.json"}); // no lock or temporary file left behind
}

void TestHashJournal::pathOutsideDay()
{
    DownloadFileRecord r = record("120000/x.wzvideo");
    // Nothing relative to the day folder can be formed for this file. The entry is still accepted,
    // and its path field then holds the absolute path.
    r.set_register_path(m_dir.path() + "/elsewhere/x.wzvideo");
    JSONparser parser;
    QVERIFY(parser.log_file_hash(r));
    const QJsonObject e = entries()[0].toObject();
    QCOMPARE(e["path"].toString(), e["absolutepath"].toString());
}

// The day folder is a link out of the archive root: no journal is written
// where it leads.
void TestHashJournal::dayFolderLinkedOut()
{
    // Named after this test's root so that it is unique. The root must exist before a link can be
    // placed in it.
    const QString elsewhere = m_dir.path() + QStringLiteral("/elsewhere-of-") + QFileInfo(m_root).fileName();
    QVERIFY(QDir().mkpath(m_root) && QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(elsewhere, m_root + QStringLiteral("/2024-03-05")));
    LogCapture log;
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(record("120000/cam_1.wzvideo")));
    // The date itself is valid here; the refusal comes from where the folder really leads.
    QCOMPARE(log.count("[ERROR] JSONparser :: log file hash :: dossier du jour invalide"), 1);
    QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/hash.json")));
}

void TestHashJournal::replacesSamePath()
{
    LogCapture log;
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo", "01")));
    QVERIFY(parser.log_file_hash(record("120000/A.wzvideo", "02")));
    QVERIFY(parser.log_file_hash(record("120000/b.wzvideo", "03")));
    // The old entry is removed and the new one appended, so 01 disappears and a=04 stands last.
    // A.wzvideo is a different path because the comparison respects case.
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
    // The seeded entries carry only absolutepath and a fingerprint, so the absolute path alone
    // must be enough to find duplicates. Both x and z go, the foreign entry stays, and the new one
    // makes two.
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

// Three ways a journal can be present but unusable: it does not decrypt, it decrypts to something
// that is not JSON, or the JSON is no array.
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
    // Tried twice, because the first refusal must not change the file in a way that lets the
    // second attempt start a new journal.
    for (int i = 0; i < 2; ++i)
        QVERIFY(!parser.log_file_hash(record("120000/a.wzvideo")));
    QCOMPARE(log.count("[ERROR] JSONparser :: log file hash :: hash.json illisible (dechiffrement impossible) :: "
                       "journal irrecuperable, supprimer ou renommer ce fichier pour en repartir un neuf :: "
                       + journal()), 2);
    // Compares the encrypted bytes, so even rewriting the same content would be noticed if it
    // changed the file.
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
        // Both encrypted kinds decrypt properly and simply hold nothing, which separates them from
        // the damaged journals above.
        QVERIFY(write_encrypted(journal(), kind == 1 ? QByteArray() : QByteArray("[]")));
    }
    LogCapture log;
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    QCOMPARE(entries().size(), 1);
    QVERIFY(!log.has("illisible"));
    // For a zero-byte file the reader still logs its error line, but the write goes ahead; the
    // line alone does not mean the entry was refused.
    if (kind == 0)
        QVERIFY(log.has("[ERROR] JSONparser :: get json array :: faild to openfile READ :: " + journal()));
}

// Four of the five kinds return an empty array, and the log tells only some of them apart. A
// caller that writes back what it read cannot rely on the size alone: an object also reads as 0
// entries, yet log_file_hash refuses to replace it.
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
    // A journal that does not exist is a normal state and stays out of the log; an empty or
    // undecryptable file is logged.
    QCOMPARE(parser.get_json_array(journal()).size(), size);
    QCOMPARE(log.has("[ERROR] JSONparser :: get json array :: faild to openfile READ :: " + journal()), logged);
}

// Writers meet on the lock named after the journal in the user's lock folder;
// the day folder holds only the day's files meanwhile.
void TestHashJournal::lockInPrivateFolder()
{
    // The lock name comes from the journal's full path: the first 16 of the 40 hex digits of its
    // SHA-1. Processes that spell the path differently would use different locks.
    const QByteArray digest = QCryptographicHash::hash(journal().toUtf8(), QCryptographicHash::Sha1).toHex();
    QCOMPARE(JSONparser::hash_lock_file(journal()), lockFolder() + "/hash_" + digest.left(16) + ".lock");
    QVERIFY(QDir().mkpath(day() + "/120000"));
    HeldLock other(journal());
    QVERIFY(other.held);
    QStringList during;
    // Fires while log_file_hash waits, since that wait runs the event loop on this thread. The
    // folder is listed before the unlock, so the list shows the state during the wait.
    QTimer::singleShot(300, [&] {
        during = listing(day());
        other.lock.unlock();
    });
    QElapsedTimer t;
    t.start();
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    // The bound lies below the timer's 300 ms because Qt's default timers may fire slightly early.
    QVERIFY(t.elapsed() >= 250); // it did wait for that lock
    // During the wait the day folder holds only 120000: the waiting writer has put neither a
    // journal nor a lock file there.
    QCOMPARE(during, QStringList{"120000"});
    QCOMPARE(listing(day()), (QStringList{"120000", "hash.json"}));
    QVERIFY(!QFileInfo::exists(journal() + ".lock"));
}

void TestHashJournal::lockFolderModes_data()
{
    QTest::addColumn<int>("existing"); // mode of a folder already there, -1: none
    QTest::newRow("created") << -1;
    QTest::newRow("own folder, open to all") << 0777;
    QTest::newRow("own folder, private") << 0700;
}

// Made 0700 whatever the umask; an own folder opened wider is closed again.
void TestHashJournal::lockFolderModes()
{
    QFETCH(int, existing);
    if (existing >= 0) {
        QVERIFY(QDir().mkdir(lockFolder()));
        // Set by chmod because the umask would take bits away from the mode given at creation.
        QCOMPARE(::chmod(QFile::encodeName(lockFolder()).constData(), mode_t(existing)), 0);
    }
    // With a umask of 0 a plain mkdir would leave the folder open to everybody, so 0700 can only
    // come from the parser.
    const mode_t umask_before = ::umask(0);
    JSONparser parser;
    // The result is kept and checked after the umask is restored. A failing check returns at once
    // and would leave the process-wide umask at 0 for the tests that follow.
    const bool written = parser.log_file_hash(record("120000/a.wzvideo"));
    ::umask(umask_before);
    QVERIFY(written);
    QCOMPARE(mode_of(lockFolder()), 0700);
    QCOMPARE(QFileInfo(lockFolder()).ownerId(), uint(geteuid()));
    QCOMPARE(entries().size(), 1);
}

void TestHashJournal::lockFolderRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to an own folder") << "link";
    QTest::newRow("folder of another user") << "foreign";
    QTest::newRow("a file") << "file";
}

// A lock folder this user does not own alone is never used: the write fails,
// nothing is written into it and the journal stays as it was.
void TestHashJournal::lockFolderRefused()
{
    QFETCH(QString, kind);
    // The hash of this row's root gives each row its own target, so one row's link never leads to
    // another's folder.
    const QString elsewhere = m_dir.path() + "/elsewhere-" + QString::number(qHash(m_root));
    if (kind == "link") {
        QVERIFY(QDir().mkpath(elsewhere));
        // The target belongs to this user and is writable, so the link itself has to be the reason
        // for the refusal.
        QVERIFY(QFile::link(elsewhere, lockFolder()));
    } else if (kind == "foreign") {
        if (geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(QDir().mkdir(lockFolder()));
        QCOMPARE(::chown(QFile::encodeName(lockFolder()).constData(), 65534, 65534), 0);
        // Open to all on purpose: writing a lock file would work, so the refusal must rest on who
        // owns the folder.
        QCOMPARE(::chmod(QFile::encodeName(lockFolder()).constData(), 0777), 0);
    } else {
        QVERIFY(QFile(lockFolder()).open(QIODevice::WriteOnly));
    }
    // Taken before the call, to show that the parser does not try to correct a folder it refuses,
    // unlike an own folder in lockFolderModes.
    const int mode = mode_of(lockFolder());
    LogCapture log;
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(record("120000/a.wzvideo")));
    QVERIFY(log.has("[ERROR] JSONparser :: log file hash :: dossier des verrous refuse (lien, proprietaire ou "
                    "droits) :: " + lockFolder()));
    // The lock folder is checked before the day folder is created, so a refusal leaves no empty
    // day behind.
    QVERIFY(!QFileInfo::exists(day()));
    QCOMPARE(mode_of(lockFolder()), mode);
    if (kind == "link")
        QCOMPARE(listing(elsewhere), QStringList());
    if (kind == "foreign") {
        QCOMPARE(QFileInfo(lockFolder()).ownerId(), 65534u);
        QCOMPARE(listing(lockFolder()), QStringList());
    }
}

// Rewriting the journal adds nothing to the day folder: the integrity check and
// the day's digest see the same files before and after.
void TestHashJournal::dayFolderListingUnchanged()
{
    JSONparser parser;
    QVERIFY(QDir().mkpath(day() + "/120000"));
    QVERIFY(QFile(day() + "/120000/cam_1.wzvideo").open(QIODevice::WriteOnly));
    // The first write adds hash.json itself, so the listing to compare with is taken after it.
    QVERIFY(parser.log_file_hash(record("120000/cam_1.wzvideo")));
    const QStringList before = listing(day());
    QCOMPARE(before, (QStringList{"120000", "120000/cam_1.wzvideo", "hash.json"}));
    QVERIFY(parser.log_file_hash(record("120000/cam_1.wzvideo", "cd34")));
    // This entry has no file on disk, which does not matter to the journal. Names stay the same
    // while the content grows to two entries.
    QVERIFY(parser.log_file_hash(record("120000/cam_2.wzvideo")));
    QCOMPARE(listing(day()), before);
    QCOMPARE(entries().size(), 2);
}

void TestHashJournal::threadsLoseNothing()
{
    // Gives 40 different files. A writer that read the journal before another one's write and
    // saved after it would lose an entry and lower the final count.
    const int threads = 8, per_thread = 5;
    std::vector<QThread *> workers;
    // Workers only count failures, because QVERIFY would return from the lambda without stopping
    // the test. The counter is captured by reference and read after all threads have ended.
    QAtomicInt failures;
    for (int t = 0; t < threads; ++t) {
        // The thread number t is captured by value, since the loop has moved on by the time the
        // worker runs.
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
    // Lies outside the archive root, so waiting children do not create or disturb anything the
    // parser looks at.
    const QString go = m_dir.path() + "/go";
    std::vector<QProcess *> children;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program; with its own name that makes the five arguments main() looks
        // for.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--journal-child", m_root, QString::number(i), go});
        children.push_back(p);
    }
    // All children are up before the go file appears, so their writes overlap. Neither the day
    // folder nor the lock folder exists yet, so the children also compete to create them.
    for (QProcess *p : children)
        QVERIFY(p->waitForStarted(10000));
    QVERIFY(QFile(go).open(QIODevice::WriteOnly)); // all start writing now
    for (QProcess *p : children) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        // 1 means the write was refused, 2 that the go file did not appear in time.
        QCOMPARE(p->exitCode(), 0);
    }
    const QJsonArray a = entries();
    QSet<QString> files;
    for (const QJsonValue &v : a)
        files.insert(v["file"].toString());
    // The array size finds lost or repeated entries, the set size shows that each child wrote its
    // own file name.
    QCOMPARE(a.size(), count);
    QCOMPARE(files.size(), count);
}

// On the GUI thread the wait for the lock runs the event loop.
void TestHashJournal::guiKeepsRunningWhileWaiting()
{
    QVERIFY(QDir().mkpath(day()));
    HeldLock held(journal());
    QVERIFY(held.held);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    // The release itself depends on the event loop: if the wait blocked this thread, the lock
    // would stay held until the timeout.
    QTimer::singleShot(1500, [&held] { held.lock.unlock(); });
    JSONparser parser;
    QVERIFY(parser.log_file_hash(record("120000/a.wzvideo")));
    // A 50 ms ticker gives about 30 ticks in 1500 ms; half of that is enough and leaves room for a
    // slow machine.
    QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
    QCOMPARE(entries().size(), 1);
}

void TestHashJournal::lockTimeout()
{
    QVERIFY(QDir().mkpath(day()));
    // The journal is valid and empty, so the held lock is the only reason for this write to fail.
    QVERIFY(write_encrypted(journal(), "[]"));
    const QByteArray before = file_bytes(journal());
    HeldLock held(journal());
    QVERIFY(held.held);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    LogCapture log;
    QElapsedTimer t;
    t.start();
    JSONparser parser;
    QVERIFY(!parser.log_file_hash(record("120000/a.wzvideo")));
    // The wait ends after about 10 seconds. The lower bound allows 100 ms of timer slack, the
    // upper one a slow machine.
    QVERIFY(t.elapsed() >= 9900 && t.elapsed() < 15000);
    // Out of roughly 100 ticks in that time at least 80 must arrive, so the event loop runs
    // through the whole wait and not just at its start.
    QVERIFY(ticks >= 80);
    // Checked in two parts because the number of milliseconds between them varies.
    QVERIFY(log.has("[ERROR] JSONparser :: log file hash :: Timeout ("));
    QVERIFY(log.has(" ms) waiting for lock on: " + journal()));
    QCOMPARE(file_bytes(journal()), before);
}

// A child writes one entry once the parent says go.
static int run_child(const QString &root, const QString &index, const QString &go)
{
    QElapsedTimer t;
    t.start();
    // Polls every 2 ms so that the children start close together, and gives up after 30 seconds,
    // so a child does not stay behind if the parent stops before creating the file.
    while (!QFileInfo::exists(go)) {
        if (t.elapsed() > 30000)
            return 2;
        QThread::msleep(2);
    }
    JSONparser parser;
    return parser.log_file_hash(make_record(root, "2024-03-05", "120000/p" + index + ".wzvideo", "ab"))
               ? 0 : 1;
}

// Written by hand because the child arguments have to be handled before Qt Test sees them; it
// would reject them as unknown options.
int main(int argc, char **argv)
{
    // Exactly four arguments after the program name. The child returns before a QCoreApplication
    // is built, so it writes without one.
    if (argc == 5 && QByteArray(argv[1]) == "--journal-child")
        return run_child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    // Must exist before the tests run: timers, the event loop and applicationFilePath() depend on
    // it.
    QCoreApplication app(argc, argv);
    TestHashJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hash_journal.moc"
