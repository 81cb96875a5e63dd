#include "wz_transcode_log.h"

#include "crashhandler.h"
#include "http_singleton.h"
#include "logger.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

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
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

QJsonDocument load_locked()
{
    QFile file(WZ_Transcode_log::journal_path());
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        logText(kCantOpen);
    else
        bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty())
        return QJsonDocument();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Kept for a look: the next write must not destroy what it held.
        const QString aside = WZ_Transcode_log::journal_path() + QStringLiteral(".unreadable-")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        if (QFile::rename(WZ_Transcode_log::journal_path(), aside))
            logLine("[WARN] WZTranscode Log ::jsonObject :: unreadable journal moved to " + aside);
        return QJsonDocument();
    }
    return doc;
}

void (*g_save_hook)() = nullptr;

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

QJsonObject load_object_locked()
{
    return load_locked().object();
}

bool is_image_origin(const QString &origin)
{
    static const char *const kinds[] = {".jpg", ".jpeg", ".tiff", ".tif", ".png"};
    for (const char *kind : kinds)
        if (origin.contains(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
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

QString WZ_Transcode_log::destination_dir(const QString &server, const QString &port, const QString &code)
{
    const QByteArray digest = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return transmission_dir() + safe_component(server) + QLatin1Char('_') + safe_component(port)
         + QLatin1Char('_') + QString::fromLatin1(digest) + QLatin1Char('/');
}

QString WZ_Transcode_log::mask(const QString &text, const QString &code)
{
    if (code.isEmpty())
        return text;
    QString out = text;
    out.replace(code, QStringLiteral("***"));
    return out;
}

void WZ_Transcode_log::appendTextLog(const QString &folder, const QString &text)
{
    const QString entry = QStringLiteral("[%1] ").arg(QDateTime::currentDateTime().toString(
                              QStringLiteral("dd/MM/yyyy hh:mm:ss")))
                        + QStringLiteral("%1 \r\n").arg(text) + QLatin1Char('\n');
    if (folder.isEmpty())
        return;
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
    QJsonObject root = load_object_locked();
    QJsonObject entry = root.value(origin).toObject();
    const QString code = transmission_key.isEmpty() ? entry.value(QStringLiteral("transmission_key")).toString()
                                                    : transmission_key;
    logLine(mask("[INFO] WZTranscode Log ::json_add_video_file " + origin + " // " + file, code));
    if (!root.contains(origin) || !root.value(origin).isObject())
        entry = QJsonObject{{QStringLiteral("is_transcoding"), 1}};
    const QPair<const char *, QString> fields[] = {{"server", server},
                                                   {"port", port},
                                                   {"transmission_key", transmission_key},
                                                   {"datetime", datetime}};
    for (const auto &field : fields)
        if (!field.second.isEmpty())
            entry.insert(QLatin1String(field.first), field.second);
    QJsonArray list = entry.value(QStringLiteral("transmission_waiting_list")).toArray();
    if (!file.isEmpty() && !list.contains(file))
        list.append(file);
    entry.insert(QStringLiteral("transmission_waiting_list"), list);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

bool WZ_Transcode_log::json_remove_video_file(const QString &origin, const QString &file)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    const QJsonObject stored = root.value(origin).toObject();
    logLine(mask("[INFO] WZTranscode Log ::json_remove_video_file " + origin + " // " + file,
                 stored.value(QStringLiteral("transmission_key")).toString()));
    if (!root.contains(origin))
        return true;
    if (is_image_origin(origin)) {
        root.remove(origin);
        return save_locked(QJsonDocument(root));
    }
    QJsonObject entry = stored;
    if (!entry.contains(QStringLiteral("is_transcoding")))
        return true;
    const int transcoding = entry.value(QStringLiteral("is_transcoding")).toInt(0);
    const bool had_list = entry.contains(QStringLiteral("transmission_waiting_list"));
    QJsonArray list = entry.value(QStringLiteral("transmission_waiting_list")).toArray();
    for (int i = list.size() - 1; i >= 0; --i)
        if (list.at(i) == QJsonValue(file))
            list.removeAt(i);
    if (had_list)
        entry.insert(QStringLiteral("transmission_waiting_list"), list);
    for (const QString &key : {QStringLiteral("accepted_minutes"), QStringLiteral("in_flight")}) {
        if (!entry.contains(key))
            continue;
        QJsonObject per_file = entry.value(key).toObject();
        per_file.remove(file);
        entry.insert(key, per_file);
    }
    if (!list.isEmpty() || transcoding != 0)
        root.insert(origin, entry);
    else
        root.remove(origin);
    return save_locked(QJsonDocument(root));
}

bool WZ_Transcode_log::json_remove_file_from_all(const QString &file)
{
    const QStringList origins = jsonObject().object().keys();
    bool saved = true;
    for (const QString &origin : origins)
        saved = json_remove_video_file(origin, file) && saved;
    return saved;
}

bool WZ_Transcode_log::json_set_video_transcoding(const QString &origin, int value)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    logLine(mask(QStringLiteral("[INFO] WZTranscode Log ::json_set_video_transcoding %1 // %2").arg(origin).arg(value),
                 root.value(origin).toObject().value(QStringLiteral("transmission_key")).toString()));
    if (!root.contains(origin))
        return true;
    QJsonObject entry = root.value(origin).toObject();
    entry.insert(QStringLiteral("is_transcoding"), value);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

QStringList WZ_Transcode_log::json_get_video_files()
{
    return jsonObject().object().keys();
}

bool WZ_Transcode_log::json_is_video_transcoding(const QString &origin)
{
    const QJsonObject root = jsonObject().object();
    const QJsonValue value = root.value(origin).toObject().value(QStringLiteral("is_transcoding"));
    return !value.isUndefined() && value.toInt(0) == 1;
}

QStringList WZ_Transcode_log::json_get_waiting_list(const QString &origin)
{
    QStringList out;
    const QJsonArray list =
        jsonObject().object().value(origin).toObject().value(QStringLiteral("transmission_waiting_list")).toArray();
    for (const QJsonValue &v : list)
        out << v.toString();
    return out;
}

QHash<QString, QString> WZ_Transcode_log::json_get_transmission_parameters(const QString &origin)
{
    QHash<QString, QString> out;
    const QJsonObject root = jsonObject().object();
    if (!root.contains(origin))
        return out;
    const QJsonObject entry = root.value(origin).toObject();
    for (const char *key : {"server", "port", "transmission_key", "datetime"})
        out.insert(QLatin1String(key), entry.value(QLatin1String(key)).toString());
    if (entry.contains(QStringLiteral("quality")))
        out.insert(QStringLiteral("quality"), entry.value(QStringLiteral("quality")).toString());
    return out;
}

bool WZ_Transcode_log::json_set_video_quality(const QString &origin, const QString &quality)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    if (!root.value(origin).isObject())
        return true;
    QJsonObject entry = root.value(origin).toObject();
    entry.insert(QStringLiteral("quality"), quality);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

bool WZ_Transcode_log::json_mark_file_sent(const QString &origin, const QString &file)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    if (!root.value(origin).isObject())
        return true;
    QJsonObject entry = root.value(origin).toObject();
    QJsonArray sent = entry.value(QStringLiteral("sent_files")).toArray();
    if (sent.contains(file))
        return true;
    sent.append(file);
    entry.insert(QStringLiteral("sent_files"), sent);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

QStringList WZ_Transcode_log::json_get_sent_files(const QString &origin)
{
    QStringList out;
    const QJsonObject entry = jsonObject().object().value(origin).toObject();
    for (const QJsonValue &v : entry.value(QStringLiteral("sent_files")).toArray())
        out << v.toString();
    // A minute file the destination accepted just before the program stopped.
    const QJsonObject accepted = entry.value(QStringLiteral("accepted_minutes")).toObject();
    for (auto it = accepted.begin(); it != accepted.end(); ++it)
        if (!it.value().toString().isEmpty() && !out.contains(it.key()))
            out << it.key();
    return out;
}

bool WZ_Transcode_log::is_generated_file(const QString &path)
{
    static const QRegularExpression generated(
        QStringLiteral("^(1_\\d{8}_\\d{6}\\.(wzvideo|wzseek)|.+\\.(jpe?g|png|tiff?))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QFileInfo info(path);
    if (!generated.match(info.fileName()).hasMatch())
        return false;
    const QString root = QFileInfo(transmission_dir()).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    return !root.isEmpty() && !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

void WZ_Transcode_log::set_save_hook(void (*hook)())
{
    g_save_hook = hook;
}

bool WZ_Transcode_log::json_is_file_waiting(const QString &file)
{
    const QJsonObject root = jsonObject().object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.value().toObject().value(QStringLiteral("transmission_waiting_list")).toArray().contains(file))
            return true;
    return false;
}

bool WZ_Transcode_log::json_set_accepted_minute(const QString &origin, const QString &file, const QString &minute)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    if (!root.value(origin).isObject())
        return true;
    QJsonObject entry = root.value(origin).toObject();
    QJsonObject accepted = entry.value(QStringLiteral("accepted_minutes")).toObject();
    accepted.insert(file, minute);
    entry.insert(QStringLiteral("accepted_minutes"), accepted);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

QString WZ_Transcode_log::json_get_accepted_minute(const QString &origin, const QString &file)
{
    return jsonObject()
        .object()
        .value(origin)
        .toObject()
        .value(QStringLiteral("accepted_minutes"))
        .toObject()
        .value(file)
        .toString();
}

bool WZ_Transcode_log::json_set_in_flight(const QString &origin, const QString &file, const QString &digest)
{
    QMutexLocker lock(&journal_mutex());
    QJsonObject root = load_object_locked();
    if (!root.value(origin).isObject())
        return true;
    QJsonObject entry = root.value(origin).toObject();
    QJsonObject in_flight = entry.value(QStringLiteral("in_flight")).toObject();
    if (in_flight.value(file).toString() == digest)
        return true;
    if (digest.isEmpty())
        in_flight.remove(file);
    else
        in_flight.insert(file, digest);
    if (in_flight.isEmpty())
        entry.remove(QStringLiteral("in_flight"));
    else
        entry.insert(QStringLiteral("in_flight"), in_flight);
    root.insert(origin, entry);
    return save_locked(QJsonDocument(root));
}

QString WZ_Transcode_log::json_get_in_flight(const QString &origin, const QString &file)
{
    return jsonObject()
        .object()
        .value(origin)
        .toObject()
        .value(QStringLiteral("in_flight"))
        .toObject()
        .value(file)
        .toString();
}
