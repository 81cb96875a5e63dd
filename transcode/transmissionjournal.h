#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The contents of the transmission journal: one entry per origin (a source
// file as the window queued it) with its destination, its transcoding flag and
// its files still to upload. Reading and editing in memory only;
// WZ_Transcode_log loads and saves the file around it. The transmission code
// is kept ciphered as the favourites keep their passwords
// ("transmission_key_cipher"); a code in clear ("transmission_key", written
// before) is read and ciphered as the journal is taken in, so that the next
// save holds it in clear no more.
class TransmissionJournal
{
public:
    // The journal file's bytes: blank bytes are an empty journal, bytes that
    // are not JSON too, with *unreadable set.
    static QJsonDocument parse(const QByteArray &bytes, bool *unreadable = nullptr);

    TransmissionJournal() = default;
    explicit TransmissionJournal(const QJsonObject &root);
    const QJsonObject &root() const { return m_root; }
    QJsonDocument document() const { return QJsonDocument(m_root); }

    // Origins in the order the JSON object keeps them (sorted).
    QStringList origins() const { return m_root.keys(); }
    bool contains(const QString &origin) const { return m_root.contains(origin); }
    // "is_transcoding" is exactly 1.
    bool is_transcoding(const QString &origin) const;
    QStringList waiting_list(const QString &origin) const;
    // "server", "port", "transmission_key" (the code, deciphered), "datetime"
    // (and "quality" when stored); empty for an origin the journal does not hold.
    QHash<QString, QString> parameters(const QString &origin) const;
    // The origin's code in clear; empty when it has none or it does not decipher.
    QString stored_code(const QString &origin) const;
    QString accepted_minute(const QString &origin, const QString &file) const;
    QString in_flight(const QString &origin, const QString &file) const;
    QStringList sent_files(const QString &origin) const;
    bool is_file_waiting(const QString &file) const;

    // Edits. Each answers whether the journal is to be saved.
    bool add_file(const QString &origin, const QString &file, const QString &server, const QString &port,
                  const QString &transmission_key, const QString &datetime);
    bool remove_file(const QString &origin, const QString &file);
    bool set_transcoding(const QString &origin, int value);
    bool set_quality(const QString &origin, const QString &quality);
    bool mark_file_sent(const QString &origin, const QString &file);
    bool set_accepted_minute(const QString &origin, const QString &file, const QString &minute);
    bool set_in_flight(const QString &origin, const QString &file, const QString &digest);

    // An origin naming a picture (".jpg", ".jpeg", ".tiff", ".tif", ".png"
    // anywhere in the path, in any case) leaves the journal whole.
    static bool is_image_origin(const QString &origin);

private:
    QJsonObject entry(const QString &origin) const { return m_root.value(origin).toObject(); }

    QJsonObject m_root;
};
