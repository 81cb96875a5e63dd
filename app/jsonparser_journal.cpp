#include "jsonparser.h"

#include "downloadfilerecord.h"
#include "encrypt.h"
#include "logger.h"
#include "recordinglayout.h"

#include <openssl/crypto.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QThread>

#include <memory>
#include <new>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLog = QStringLiteral("[ERROR] JSONparser :: log file hash :: ");
constexpr int kLockWaitMs = 9999;
constexpr int kLockStepMs = 100;
constexpr int kStaleLockMs = 10000;

enum class Journal {
    Missing,    // no file yet
    Empty,      // a file without entries: an empty file or an encrypted empty text
    Valid,      // an array, possibly empty
    Damaged,    // read whole but not decryptable, or not a JSON array
    Unreadable  // could not be opened or read whole
};

// Reads the journal and says what it found, so that an empty journal is never
// taken for a damaged one nor a damaged one rewritten.
Journal read_journal(const QString &path, QJsonArray *entries, qint64 *bytes_read)
{
    *bytes_read = 0;
    if (!QFileInfo::exists(path))
        return Journal::Missing;

    Encrypt encrypt;
    const QByteArray native = QFile::encodeName(path);
    unsigned char *cipher = nullptr;
    const int length = encrypt.readFile(native.constData(), &cipher);
    if (length < 0)
        return Journal::Unreadable;
    *bytes_read = length;
    if (length == 0)
        return Journal::Empty;
    std::unique_ptr<unsigned char[]> cipher_owner(cipher);

    const int capacity = length + Encrypt::BlockLength;
    std::unique_ptr<unsigned char[]> plain(new (std::nothrow) unsigned char[size_t(capacity)]);
    if (!plain)
        return Journal::Unreadable;
    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    int plain_length = Encrypt::decryptBuffer(cipher, length, key, iv, plain.get());
    if (plain_length < 0 && Encrypt::fallbackKeySet(key, iv))
        plain_length = Encrypt::decryptBuffer(cipher, length, key, iv, plain.get());
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);

    Journal state = Journal::Damaged;
    if (plain_length >= 0) {
        const QByteArray text(reinterpret_cast<const char *>(plain.get()), plain_length);
        if (text.trimmed().isEmpty()) {
            state = Journal::Empty;
        } else {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
            if (error.error == QJsonParseError::NoError && doc.isArray()) {
                *entries = doc.array();
                state = Journal::Valid;
            }
        }
    }
    OPENSSL_cleanse(plain.get(), size_t(capacity));
    return state;
}

// The lock folder, made 0700 when missing. An existing one is used only when it
// is a real folder (no symbolic link followed) owned by this user; a looser
// mode of our own folder is tightened.
bool private_lock_folder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        logLine(kLog + QStringLiteral("cannot create directory: ") + folder);
        return false;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool usable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (usable && (st.st_mode & 0777) != 0700)
        usable = ::fchmod(fd, 0700) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!usable)
        logLine(kLog + QStringLiteral("dossier des verrous refuse (lien, proprietaire ou droits) :: ") + folder);
    return usable;
}

bool write_file_hash(const DownloadFileRecord &record)
{
    const QString archive = record.get_archive_path();
    const QString date = record.get_date();
    const QString absolute = record.get_register_path();
    const QString sha256 = record.get_sha256();
    const QString day_folder = archive + QLatin1Char('/') + date;
    const QString journal = day_folder + QStringLiteral("/hash.json");

    if (sha256.isEmpty()) {
        logLine(kLog + QStringLiteral("empreinte vide, entree refusee :: ") + absolute);
        return false;
    }
    if (date.isEmpty()) {
        logLine(kLog + QStringLiteral("date absente, journal impossible a situer :: ") + absolute);
        return false;
    }
    // The day names one folder under the archive root, never a path of its
    // own, and a link does not lead it out of the root.
    if (archive.isEmpty() || !RecordingLayout::is_day_name(date) || !RecordingLayout::is_inside(day_folder, archive)) {
        logLine(kLog + QStringLiteral("dossier du jour invalide, journal impossible a situer :: ")
                + absolute);
        return false;
    }

    QString relative = absolute;
    const QString prefix = day_folder + QLatin1Char('/');
    if (relative.contains(prefix))
        relative.remove(prefix);
    const QJsonObject entry{{QStringLiteral("file"), record.get_file_name()},
                            {QStringLiteral("date"), date},
                            {QStringLiteral("time"), record.get_time()},
                            {QStringLiteral("absolutepath"), absolute},
                            {QStringLiteral("path"), relative},
                            {QStringLiteral("sha256"), sha256}};

    const QString folder = JSONparser::hash_lock_folder();
    if (!private_lock_folder(folder))
        return false;
    QLockFile lock(JSONparser::hash_lock_file(journal));
    lock.setStaleLockTime(kStaleLockMs);
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock(0)) {
        if (waited.elapsed() > kLockWaitMs) {
            logLine(kLog + QStringLiteral("Timeout (%1 ms) waiting for lock on: %2")
                               .arg(waited.elapsed())
                               .arg(journal));
            return false;
        }
        QThread::msleep(kLockStepMs);
    }

    if (!QDir().mkpath(day_folder)) {
        logLine(kLog + QStringLiteral("cannot create directory: ") + day_folder);
        return false;
    }

    const QFileInfo before(journal);
    const bool existed = before.exists() && before.size() > 0;
    const qint64 size = existed ? before.size() : 0;

    QJsonArray entries;
    qint64 bytes_read = 0;
    const Journal state = read_journal(journal, &entries, &bytes_read);
    if (state == Journal::Empty && bytes_read == 0)
        logLine(QStringLiteral("[ERROR] JSONparser :: get json array :: faild to openfile READ :: ")
                + journal);
    if (state == Journal::Damaged || state == Journal::Unreadable) {
        if (state == Journal::Damaged && bytes_read == size && QFileInfo(journal).size() == size) {
            logLine(kLog
                    + QStringLiteral("hash.json illisible (dechiffrement impossible) :: journal irrecuperable, "
                                     "supprimer ou renommer ce fichier pour en repartir un neuf :: ")
                    + journal);
        } else {
            logLine(QStringLiteral("[WARN] JSONparser :: log file hash :: hash.json temporairement illisible (")
                    + QString::number(size)
                    + QStringLiteral(" octets) :: ecriture annulee, nouvelle tentative au fichier suivant :: ")
                    + journal);
        }
        return false;
    }

    for (int i = 0; i < entries.size();) {
        if (entries.at(i).toObject().value(QStringLiteral("absolutepath")).toString() == absolute) {
            logLine(QStringLiteral("[INFO] JSONparser :: log file hash :: already contain file ") + absolute
                    + QStringLiteral(" — remove it"));
            entries.removeAt(i);
        } else {
            ++i;
        }
    }
    entries.append(entry);

    const QByteArray text = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    if (Encrypt().encryptToFile(text, QFile::encodeName(journal).constData()) < 0) {
        logLine(kLog + QStringLiteral("encrypt/write failed for: ") + journal);
        return false;
    }
    return true;
}

bool on_gui_thread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

bool JSONparser::log_file_hash(const DownloadFileRecord &record)
{
    if (!on_gui_thread())
        return write_file_hash(record);

    // The lock may take seconds: wait on a worker while the GUI keeps painting.
    // User input waits, so nothing the user does can pull the caller away.
    bool written = false;
    std::unique_ptr<QThread> worker(QThread::create([&written, record] {
        written = write_file_hash(record);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return written;
}

QString JSONparser::hash_lock_folder()
{
    // One folder per user: a folder of another user is never entered.
    return QDir::tempPath() + QStringLiteral("/wzlocks-") + QString::number(::geteuid());
}

QString JSONparser::hash_lock_file(const QString &journal)
{
    const QByteArray digest = QCryptographicHash::hash(journal.toUtf8(), QCryptographicHash::Sha1).toHex();
    return hash_lock_folder() + QStringLiteral("/hash_") + QString::fromLatin1(digest.left(16))
           + QStringLiteral(".lock");
}

QJsonArray JSONparser::get_json_array(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QJsonArray();
    const QByteArray plain = Encrypt().decryptFile(QFile::encodeName(path).constData());
    if (plain.isEmpty()) {
        logLine(QStringLiteral("[ERROR] JSONparser :: get json array :: faild to openfile READ :: ")
                + path);
        return QJsonArray();
    }
    return QJsonDocument::fromJson(plain).array();
}
