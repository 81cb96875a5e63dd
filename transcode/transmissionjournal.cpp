#include "transmissionjournal.h"

#include "textcipher.h"

#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>

namespace {
const QString kTranscoding = QStringLiteral("is_transcoding");
const QString kWaiting = QStringLiteral("transmission_waiting_list");
const QString kAccepted = QStringLiteral("accepted_minutes");
const QString kInFlight = QStringLiteral("in_flight");
const QString kSent = QStringLiteral("sent_files");
const QString kClearCode = QStringLiteral("transmission_key");
const QString kCipheredCode = QStringLiteral("transmission_key_cipher");

// The cipher and key of the settings store's passwords.
TextCipher code_cipher()
{
    return TextCipher(TextCipher::settingsKey());
}

QString code_of(const QJsonObject &e)
{
    if (e.contains(kCipheredCode))
        return code_cipher().decryptFromBase64(e.value(kCipheredCode).toString());
    return e.value(kClearCode).toString();
}

// The entry with its code ciphered and no code in clear left.
void cipher_code(QJsonObject &e)
{
    if (!e.contains(kClearCode))
        return;
    const QString clear = e.take(kClearCode).toString();
    if (!e.contains(kCipheredCode) && !clear.isEmpty())
        e.insert(kCipheredCode, code_cipher().encryptToBase64(clear));
}
} // namespace

TransmissionJournal::TransmissionJournal(const QJsonObject &root) : m_root(root)
{
    for (auto it = m_root.begin(); it != m_root.end(); ++it) {
        if (!it.value().isObject() || !it.value().toObject().contains(kClearCode))
            continue;
        QJsonObject e = it.value().toObject();
        cipher_code(e);
        it.value() = e;
    }
}

QJsonDocument TransmissionJournal::parse(const QByteArray &bytes, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    if (bytes.trimmed().isEmpty())
        return QJsonDocument();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (unreadable)
            *unreadable = true;
        return QJsonDocument();
    }
    return doc;
}

bool TransmissionJournal::is_image_origin(const QString &origin)
{
    for (const char *kind : {".jpg", ".jpeg", ".tiff", ".tif", ".png"})
        if (origin.contains(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
}

bool TransmissionJournal::is_transcoding(const QString &origin) const
{
    const QJsonValue value = entry(origin).value(kTranscoding);
    return !value.isUndefined() && value.toInt(0) == 1;
}

QStringList TransmissionJournal::waiting_list(const QString &origin) const
{
    QStringList out;
    for (const QJsonValue &v : entry(origin).value(kWaiting).toArray())
        out << v.toString();
    return out;
}

QHash<QString, QString> TransmissionJournal::parameters(const QString &origin) const
{
    QHash<QString, QString> out;
    if (!m_root.contains(origin))
        return out;
    const QJsonObject e = entry(origin);
    for (const char *key : {"server", "port", "datetime"})
        out.insert(QLatin1String(key), e.value(QLatin1String(key)).toString());
    out.insert(kClearCode, code_of(e));
    if (e.contains(QStringLiteral("quality")))
        out.insert(QStringLiteral("quality"), e.value(QStringLiteral("quality")).toString());
    return out;
}

QString TransmissionJournal::stored_code(const QString &origin) const
{
    return code_of(entry(origin));
}

QString TransmissionJournal::accepted_minute(const QString &origin, const QString &file) const
{
    return entry(origin).value(kAccepted).toObject().value(file).toString();
}

QString TransmissionJournal::in_flight(const QString &origin, const QString &file) const
{
    return entry(origin).value(kInFlight).toObject().value(file).toString();
}

QStringList TransmissionJournal::sent_files(const QString &origin) const
{
    QStringList out;
    const QJsonObject e = entry(origin);
    for (const QJsonValue &v : e.value(kSent).toArray())
        out << v.toString();
    // A minute file the destination accepted just before the program stopped.
    const QJsonObject accepted = e.value(kAccepted).toObject();
    for (auto it = accepted.begin(); it != accepted.end(); ++it)
        if (!it.value().toString().isEmpty() && !out.contains(it.key()))
            out << it.key();
    return out;
}

bool TransmissionJournal::is_file_waiting(const QString &file) const
{
    for (auto it = m_root.begin(); it != m_root.end(); ++it)
        if (it.value().toObject().value(kWaiting).toArray().contains(file))
            return true;
    return false;
}

bool TransmissionJournal::add_file(const QString &origin, const QString &file, const QString &server,
                                   const QString &port, const QString &transmission_key, const QString &datetime)
{
    QJsonObject e = entry(origin);
    if (!m_root.contains(origin) || !m_root.value(origin).isObject())
        e = QJsonObject{{kTranscoding, 1}};
    const QPair<const char *, QString> fields[] = {{"server", server}, {"port", port}, {"datetime", datetime}};
    for (const auto &field : fields)
        if (!field.second.isEmpty())
            e.insert(QLatin1String(field.first), field.second);
    if (!transmission_key.isEmpty() && code_of(e) != transmission_key)
        e.insert(kCipheredCode, code_cipher().encryptToBase64(transmission_key));
    QJsonArray list = e.value(kWaiting).toArray();
    if (!file.isEmpty() && !list.contains(file))
        list.append(file);
    e.insert(kWaiting, list);
    m_root.insert(origin, e);
    return true;
}

bool TransmissionJournal::remove_file(const QString &origin, const QString &file)
{
    if (!m_root.contains(origin))
        return false;
    if (is_image_origin(origin)) {
        m_root.remove(origin);
        return true;
    }
    QJsonObject e = entry(origin);
    if (!e.contains(kTranscoding))
        return false;
    const int transcoding = e.value(kTranscoding).toInt(0);
    const bool had_list = e.contains(kWaiting);
    QJsonArray list = e.value(kWaiting).toArray();
    // Equal as the list is read: an element that is not a text reads as an empty
    // one, and goes with it, so that a list emptied as read is empty.
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (list.at(i).toString() == file)
            list.removeAt(i);
    if (had_list)
        e.insert(kWaiting, list);
    for (const QString &key : {kAccepted, kInFlight}) {
        if (!e.contains(key))
            continue;
        QJsonObject per_file = e.value(key).toObject();
        per_file.remove(file);
        e.insert(key, per_file);
    }
    if (!list.isEmpty() || transcoding != 0)
        m_root.insert(origin, e);
    else
        m_root.remove(origin);
    return true;
}

bool TransmissionJournal::set_transcoding(const QString &origin, int value)
{
    if (!m_root.contains(origin))
        return false;
    QJsonObject e = entry(origin);
    e.insert(kTranscoding, value);
    m_root.insert(origin, e);
    return true;
}

bool TransmissionJournal::set_quality(const QString &origin, const QString &quality)
{
    if (!m_root.value(origin).isObject())
        return false;
    QJsonObject e = entry(origin);
    e.insert(QStringLiteral("quality"), quality);
    m_root.insert(origin, e);
    return true;
}

bool TransmissionJournal::mark_file_sent(const QString &origin, const QString &file)
{
    if (!m_root.value(origin).isObject())
        return false;
    QJsonObject e = entry(origin);
    QJsonArray sent = e.value(kSent).toArray();
    if (sent.contains(file))
        return false;
    sent.append(file);
    e.insert(kSent, sent);
    m_root.insert(origin, e);
    return true;
}

bool TransmissionJournal::set_accepted_minute(const QString &origin, const QString &file, const QString &minute)
{
    if (!m_root.value(origin).isObject())
        return false;
    QJsonObject e = entry(origin);
    QJsonObject accepted = e.value(kAccepted).toObject();
    accepted.insert(file, minute);
    e.insert(kAccepted, accepted);
    m_root.insert(origin, e);
    return true;
}

bool TransmissionJournal::set_in_flight(const QString &origin, const QString &file, const QString &digest)
{
    if (!m_root.value(origin).isObject())
        return false;
    QJsonObject e = entry(origin);
    QJsonObject in_flight = e.value(kInFlight).toObject();
    if (in_flight.value(file).toString() == digest)
        return false;
    if (digest.isEmpty())
        in_flight.remove(file);
    else
        in_flight.insert(file, digest);
    if (in_flight.isEmpty())
        e.remove(kInFlight);
    else
        e.insert(kInFlight, in_flight);
    m_root.insert(origin, e);
    return true;
}
