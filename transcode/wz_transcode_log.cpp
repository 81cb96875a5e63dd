/*
 * Keeps the transmission journal as one JSON file under the home folder, names the working folders
 * beside it and appends to their text logs. A change runs as one transaction: take the mutex, load
 * the file into a TransmissionJournal, alter that object, and save the whole document again if it
 * changed. Queries load a fresh snapshot in the same way and ask it once the mutex is released.
 * Nothing is cached between calls, so the file on disk is the state they share. The parsing and
 * the rules for entries belong to TransmissionJournal; this code adds the locking, the disk work
 * and the masking of codes in log lines.
 */
#include "wz_transcode_log.h"

#include "crashhandler.h"
#include "http_singleton.h"
#include "logger.h"
#include "textcipher.h"
#include "transmissionjournal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

namespace {

// The mutex is not recursive: code that holds it must use the _locked helpers, since calling
// journal(), jsonObject() or json_save() there would deadlock. Being a local static, it is built
// on first use, whatever the order of static initialisation.
QMutex &journal_mutex()
{
    static QMutex mutex;
    return mutex;
}

const char kCantOpen[] = "[INFO] WZTranscode Log ::jsonObject :: Couldn't open save file. ";

// One safe path component: letters, digits, dot and dash; anything else is "_".
QString safe_component(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
                   ? c : QLatin1Char('_');
    // Dots are allowed, so the two names that mean a directory itself or its parent have to be
    // caught apart.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

// The caller holds the journal mutex. A file that cannot be opened, as before the first save, is
// logged and parsed as empty bytes.
QJsonDocument load_locked()
{
    QFile file(WZ_Transcode_log::journal_path());
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        logText(kCantOpen);
    else
        bytes = file.readAll();
    // Closed before the rename below, which some platforms refuse on an open file.
    file.close();
    bool unreadable = false;
    const QJsonDocument doc = TransmissionJournal::parse(bytes, &unreadable);
    if (unreadable) {
        // Kept for a look: the next write must not destroy what it held.
        const QString aside = WZ_Transcode_log::journal_path() + QStringLiteral(".unreadable-")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (QFile::rename(WZ_Transcode_log::journal_path(), aside))
            logLine("[WARN] WZTranscode Log ::jsonObject :: unreadable journal moved to " + aside);
        // The caller goes on with an empty journal, and its next save starts a new file.
        return QJsonDocument();
    }
    return doc;
}

// Null means no hook; save_locked tests it before each call.
void (*g_save_hook)() = nullptr;

// The caller holds the journal mutex, from its load up to this save, or another thread's change
// made in between would be overwritten. QSaveFile writes to a temporary file and renames it on
// commit, so each early return leaves the former journal in place.
bool save_locked(const QJsonDocument &document)
{
    const QString path = WZ_Transcode_log::journal_path();
    if (!makePrivatePath(QFileInfo(path).absolutePath())) {
        logText(kCantOpen);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logText(kCantOpen);
        return false;
    }
    // Set before the first byte is written, so the content is not exposed under wider default
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = document.toJson(QJsonDocument::Indented);
    // The bytes reach the file before it replaces the journal: a commit
    // alone would put an empty journal in place on a full disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        logText(kCantOpen);
        return false;
    }
    if (g_save_hook)
        g_save_hook();
    if (!file.commit()) {
        logText(kCantOpen);
        return false;
    }
    return true;
}

TransmissionJournal load_journal_locked()
{
    return TransmissionJournal(load_locked().object());
}

} // namespace

QString WZ_Transcode_log::transmission_dir()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label()
         + QStringLiteral("/WZTRANSMISSION_FILES/");
}

QString WZ_Transcode_log::journal_path()
{
    return transmission_dir() + QStringLiteral(".transmission_log.json");
}

namespace {
QString folder_of(const QString &server, const QString &port, const QByteArray &digest)
{
    return WZ_Transcode_log::transmission_dir() + safe_component(server) + QLatin1Char('_') + safe_component(port)
         + QLatin1Char('_') + QString::fromLatin1(digest.toHex().left(16)) + QLatin1Char('/');
}
} // namespace

QString WZ_Transcode_log::destination_dir(const QString &server, const QString &port, const QString &code)
{
    // The key the settings store ciphers its passwords with: no key of its own.
    const quint64 bytes = qToLittleEndian(TextCipher::settingsKey());
    // These are the eight bytes of the number in little-endian order, so the same key gives the
    // same folder name on any processor.
    const QByteArray key(reinterpret_cast<const char *>(&bytes), sizeof bytes);
    return folder_of(server, port, QMessageAuthenticationCode::hash(code.toUtf8(), key, QCryptographicHash::Sha256));
}

QString WZ_Transcode_log::former_destination_dir(const QString &server, const QString &port, const QString &code)
{
    return folder_of(server, port, QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256));
}

QString WZ_Transcode_log::working_dir(const QString &server, const QString &port, const QString &code,
                                      const QStringList &files)
{
    // The path ends with a slash, so the prefix test below matches only files inside that folder,
    // not a sibling whose name starts alike.
    const QString former = former_destination_dir(server, port, code);
    for (const QString &file : files)
        if (file.startsWith(former))
            return former;
    return destination_dir(server, port, code);
}

QString WZ_Transcode_log::mask(const QString &text, const QString &code)
{
    // Replacing an empty string would insert the mask around every character of the text.
    if (code.isEmpty())
        return text;
    QString out = text;
    out.replace(code, QStringLiteral("***"));
    return out;
}

void WZ_Transcode_log::appendTextLog(const QString &folder, const QString &text)
{
    // The text gets its own arg call, so a "%1" inside it is not taken for a placeholder.
    const QString entry = QStringLiteral("[%1] ").arg(QDateTime::currentDateTime().toString(
                              QStringLiteral("dd/MM/yyyy hh:mm:ss")))
                        + QStringLiteral("%1 \r\n").arg(text) + QLatin1Char('\n');
    if (folder.isEmpty())
        return;
    // The text logs share the journal's mutex, so this must not be called while it is held.
    QMutexLocker lock(&journal_mutex());
    // A transmission job may write before any transcode made its folder.
    if (!QFileInfo(folder).isDir() && !makePrivatePath(folder))
        return;
    QFile file(folder + QLatin1Char('/') + Http_singleton::log_file_name());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(entry.toUtf8());
}

QJsonDocument WZ_Transcode_log::jsonObject()
{
    QMutexLocker lock(&journal_mutex());
    return load_locked();
}

// The object returned is a snapshot: changing it does not touch the disk. Answers that must agree
// with each other should come from one such object, since each json_get_ call reads the file
// again.
TransmissionJournal WZ_Transcode_log::journal()
{
    QMutexLocker lock(&journal_mutex());
    return load_journal_locked();
}

bool WZ_Transcode_log::json_save(const QJsonDocument &document)
{
    QMutexLocker lock(&journal_mutex());
    return save_locked(document);
}

bool WZ_Transcode_log::json_add_video_file(const QString &origin, const QString &file, const QString &server,
                                           const QString &port, const QString &transmission_key,
                                           const QString &datetime)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    // With no key given, the code already stored for the origin is looked up, only to mask it in
    // the log line; add_file still receives the empty key.
    const QString code = transmission_key.isEmpty() ? journal.stored_code(origin) : transmission_key;
    logLine(mask("[INFO] WZTranscode Log ::json_add_video_file " + origin + " // " + file, code));
    journal.add_file(origin, file, server, port, transmission_key, datetime);
    return save_locked(journal.document());
}

bool WZ_Transcode_log::json_remove_video_file(const QString &origin, const QString &file)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    logLine(mask("[INFO] WZTranscode Log ::json_remove_video_file " + origin + " // " + file,
                 journal.stored_code(origin)));
    // When remove_file returns false, the save is skipped and the answer is true. The setters
    // below use the same short circuit.
    return !journal.remove_file(origin, file) || save_locked(journal.document());
}

bool WZ_Transcode_log::json_remove_file_from_all(const QString &file)
{
    // The mutex is released again after this read, as each removal takes it for itself and reloads
    // the journal.
    const QStringList origins = jsonObject().object().keys();
    bool saved = true;
    // The removal stands left of the && so that it still runs for the remaining origins after one
    // save has failed.
    for (const QString &origin : origins)
        saved = json_remove_video_file(origin, file) && saved;
    return saved;
}

bool WZ_Transcode_log::json_set_video_transcoding(const QString &origin, int value)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    logLine(mask(QStringLiteral("[INFO] WZTranscode Log ::json_set_video_transcoding %1 // %2").arg(origin, QString::number(value)),
                 journal.stored_code(origin)));
    return !journal.set_transcoding(origin, value) || save_locked(journal.document());
}

QStringList WZ_Transcode_log::json_get_video_files()
{
    return journal().origins();
}

bool WZ_Transcode_log::json_is_video_transcoding(const QString &origin)
{
    return journal().is_transcoding(origin);
}

QStringList WZ_Transcode_log::json_get_waiting_list(const QString &origin)
{
    return journal().waiting_list(origin);
}

QHash<QString, QString> WZ_Transcode_log::json_get_transmission_parameters(const QString &origin)
{
    return journal().parameters(origin);
}

bool WZ_Transcode_log::json_cipher_clear_codes()
{
    QMutexLocker lock(&journal_mutex());
    // The raw object is examined, before TransmissionJournal has taken it over, because the test
    // is for a field name as stored on disk.
    const QJsonObject raw = load_locked().object();
    for (auto it = raw.begin(); it != raw.end(); ++it)
        if (it.value().toObject().contains(QStringLiteral("transmission_key")))
            return save_locked(TransmissionJournal(raw).document());
    return true;
}

bool WZ_Transcode_log::json_set_video_quality(const QString &origin, const QString &quality)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    return !journal.set_quality(origin, quality) || save_locked(journal.document());
}

bool WZ_Transcode_log::json_mark_file_sent(const QString &origin, const QString &file)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    return !journal.mark_file_sent(origin, file) || save_locked(journal.document());
}

QStringList WZ_Transcode_log::json_get_sent_files(const QString &origin)
{
    return journal().sent_files(origin);
}

bool WZ_Transcode_log::is_generated_file(const QString &path)
{
    // The name test needs no disk access and comes first. "1_20240131_094500.wzvideo" and
    // "PLATE.JPG" pass; "notes.txt" does not.
    static const QRegularExpression generated(
        QStringLiteral("^(1_\\d{8}_\\d{6}\\.(wzvideo|wzseek)|.+\\.(jpe?g|png|tiff?))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QFileInfo info(path);
    if (!generated.match(info.fileName()).hasMatch())
        return false;
    const QString root = QFileInfo(transmission_dir()).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    // A canonical path is empty when the file does not exist, so a missing file or root answers
    // false. The added slash keeps out a neighbouring folder whose name merely begins with the
    // root's.
    return !root.isEmpty() && !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

// Null removes the hook. It runs while the journal mutex is held, so it must not call back into
// methods that lock it.
void WZ_Transcode_log::set_save_hook(void (*hook)())
{
    g_save_hook = hook;
}

bool WZ_Transcode_log::json_is_file_waiting(const QString &file)
{
    return journal().is_file_waiting(file);
}

bool WZ_Transcode_log::json_set_accepted_minute(const QString &origin, const QString &file, const QString &minute)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    return !journal.set_accepted_minute(origin, file, minute) || save_locked(journal.document());
}

QString WZ_Transcode_log::json_get_accepted_minute(const QString &origin, const QString &file)
{
    return journal().accepted_minute(origin, file);
}

// Load, change and save happen under one lock, so marks set by other threads for other files are
// kept.
bool WZ_Transcode_log::json_set_in_flight(const QString &origin, const QString &file, const QString &digest)
{
    QMutexLocker lock(&journal_mutex());
    TransmissionJournal journal = load_journal_locked();
    return !journal.set_in_flight(origin, file, digest) || save_locked(journal.document());
}

QString WZ_Transcode_log::json_get_in_flight(const QString &origin, const QString &file)
{
    return journal().in_flight(origin, file);
}
