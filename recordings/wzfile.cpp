/*
 * Reads and writes encrypted JSON files that hold camera tables and tags. Reading runs in two
 * steps, decrypt_file and then a parser that sees only plain text and does not touch the disk. The
 * camera table is handed in by value and returned, and an id already present keeps its name, so
 * the order of reading decides which name wins. Writing puts the ids in order first, so that equal
 * tables give equal bytes and an unchanged file can be recognised.
 */
#include "wzfile.h"

#include "encrypt.h"
#include "filebytes.h"
#include "logger.h"
#include "wztag.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>

#include <algorithm>

namespace {

// A hash's order changes with each process: by id, the same table gives the same bytes.
QList<int> ids_in_order(const QHash<int, QString> &table)
{
    QList<int> ids = table.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The file as the writer would leave it: the plain text under the primary key.
QByteArray cipher_of(const QByteArray &plain)
{
    // Lengths are passed as int, and the output needs up to one block more than the text. An empty
    // result tells the caller that no comparison is possible.
    if (plain.size() > INT_MAX - Encrypt::BlockLength)
        return QByteArray();
    unsigned char key[Encrypt::KeyLength];
    unsigned char iv[Encrypt::IvLength];
    Encrypt::primaryKeySet(key, iv);
    QByteArray cipher(plain.size() + Encrypt::BlockLength, Qt::Uninitialized);
    const int length = Encrypt::encryptBuffer(reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()),
                                              key, iv, reinterpret_cast<unsigned char *>(cipher.data()));
    // Wiped before the length is tested, so the failure return leaves no key behind either. Unlike
    // a plain memset, this call is not optimised away.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    if (length < 0)
        return QByteArray();
    cipher.truncate(length);
    return cipher;
}

// A JSON number that is a whole 32-bit value, else fallback.
int whole_number(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    // The range first: converting a double out of it is undefined.
    const double d = value.toDouble();
    // Written as a negated range so that NaN fails too. 7.0 gives 7, while 7.5 and 3000000000 give
    // the fallback.
    if (!(d >= double(INT_MIN) && d <= double(INT_MAX)) || d != double(int(d)))
        return fallback;
    return int(d);
}

} // namespace

QString WZFile::decrypt_file(const QFileInfo &file)
{
    const QByteArray plain = Encrypt().decryptFile(QFile::encodeName(file.filePath()).constData());
    // An empty result, whatever its cause, becomes a null text, which the parsers take as "no
    // content".
    if (plain.isEmpty())
        return QString();
    return QString::fromUtf8(plain);
}

void WZFile::create_wznfo_index_file(const QFileInfo &file, const QHash<int, QString> &table)
{
    for (const int id : ids_in_order(table))
        logLine(QStringLiteral("[INFO] WZFile :: create wznfo index file :: camera  ") + QString::number(id)
                + QStringLiteral(" - ") + table.value(id));
    const QByteArray text = wznfo_index_text(table);
    logLine(QStringLiteral("[INFO] WZFile :: create wznfo index file :: path    ") + file.filePath());
    logLine(QStringLiteral("[INFO] WZFile :: create wznfo index file :: value  ") + QString::fromUtf8(text));
    // A file that already holds these bytes is left alone: no rename moves
    // the day folder's time, so its fingerprint stays cached.
    const QByteArray cipher = cipher_of(text);
    // Works because the same text under the same key gives the same bytes. If the cipher could not
    // be made, the file is written without comparing.
    if (!cipher.isEmpty() && file_holds(file.filePath(), cipher))
        return;
    Encrypt().encryptToFile(text, QFile::encodeName(file.filePath()).constData());
}

// An empty table gives {"cameras":[]}, which parse_nfo_text reads back as no cameras.
QByteArray WZFile::wznfo_index_text(const QHash<int, QString> &table)
{
    QJsonArray cameras;
    for (const int id : ids_in_order(table)) {
        QJsonObject camera;
        camera.insert(QStringLiteral("cam_id"), id);
        camera.insert(QStringLiteral("cam_name"), table.value(id));
        cameras.append(camera);
    }
    QJsonObject root;
    root.insert(QStringLiteral("cameras"), cameras);
    // QJsonObject sorts keys: "cam_id" before "cam_name", as the format wants.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QHash<int, QString> WZFile::check_and_parse_nfo_file(const QFileInfo &file, QHash<int, QString> table)
{
    return parse_nfo_text(file.fileName(), decrypt_file(file), std::move(table));
}

QHash<int, QString> WZFile::parse_nfo_text(const QString &file_name, const QString &plain, QHash<int, QString> table)
{
    QString name_id;
    bool has_name_id = false;
    // "12_door.wznfo" carries the id "12" in its name; a name containing "index" carries none.
    if (!file_name.contains(QLatin1String("index")) && file_name.contains(QLatin1Char('_'))) {
        name_id = file_name.section(QLatin1Char('_'), 0, 0);
        has_name_id = true;
    }

    if (plain.isEmpty())
        return table;
    // Text that is not valid JSON ends up as an empty object and so adds nothing to the table.
    const QJsonObject object = QJsonDocument::fromJson(plain.toUtf8()).object();
    const QJsonArray cameras = object.value(QStringLiteral("cameras")).toArray();

    // Without a filled "cameras" array the object itself is read as a single camera.
    if (cameras.isEmpty()) {
        // A missing or fractional id counts as 0, which is accepted; only -1 marks an entry to
        // skip.
        int id = whole_number(object.value(QStringLiteral("cam_id")), 0);
        QString name = object.value(QStringLiteral("cam_name")).toString();
        if (id != -1 && !name.isEmpty()) {
            // The file name wins over the content: "12_door.wznfo" holding cam_id 5 is entered as
            // 12 with the name "CAMERA 12", since the stored name belongs to the other id.
            if (has_name_id && name_id.toInt() != id) {
                logLine(QStringLiteral("[WARN] WZFile :: check and parse nfo file :: different camid in nfo. Set NFO "
                                       "filename camid"));
                id = name_id.toInt();
                name = QStringLiteral("CAMERA ") + name_id;
            }
            if (!table.contains(id))
                table.insert(id, name);
        }
        return table;
    }

    for (const QJsonValue &value : cameras) {
        const QJsonObject camera = value.toObject();
        const int id = whole_number(camera.value(QStringLiteral("cam_id")), 0);
        const QString name = camera.value(QStringLiteral("cam_name")).toString();
        // An unusable entry is skipped and the rest still count. The file name plays no part in
        // this form.
        if (id != -1 && !name.isEmpty() && !table.contains(id))
            table.insert(id, name);
    }
    return table;
}

QHash<int, QString> WZFile::hash_cameras_list(const QString &folder, QHash<int, QString> table)
{
    if (folder.isEmpty()) {
        logLine(QStringLiteral("[ERROR] WZFile :: hash cameras list :: root directory is empty"));
        return table;
    }
    // Sorted by name, because with two files naming the same camera the earlier one wins.
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.wznfo")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().contains(QLatin1String("index")))
            continue;
        logLine(QStringLiteral("[INFO] WZFile :: hash cameras list :: wznfo filename :: ") + entry.filePath());
        table = check_and_parse_nfo_file(entry, table);
    }
    // Entries the caller passed in count as well: with even one of them this second pass does not
    // run.
    if (table.isEmpty()) {
        for (const QFileInfo &entry : entries) {
            logLine(QStringLiteral("[INFO] WZFile :: hash cameras list :: wznfo filename :: ") + entry.filePath());
            table = check_and_parse_nfo_file(entry, table);
        }
    }
    return table;
}

WZTag *WZFile::parse_tag_file(const QFileInfo &file)
{
    return parse_tag_text(decrypt_file(file));
}

// The caller owns the returned tag. Null means empty text or a filled "tags" array; text that is
// not JSON still gives a tag, with empty fields.
WZTag *WZFile::parse_tag_text(const QString &plain)
{
    if (plain.isEmpty())
        return nullptr;
    const QJsonObject object = QJsonDocument::fromJson(plain.toUtf8()).object();
    if (!object.value(QStringLiteral("tags")).toArray().isEmpty())
        return nullptr;
    auto *tag = new WZTag;
    tag->set_id(object.value(QStringLiteral("tag_id")).toString());
    tag->set_datetime(object.value(QStringLiteral("tag_datetime")).toString());
    tag->set_user_id(object.value(QStringLiteral("tag_user_id")).toString());
    tag->set_name(object.value(QStringLiteral("tag_name")).toString());
    tag->set_created_at(object.value(QStringLiteral("tag_created_at")).toString());
    tag->set_description(object.value(QStringLiteral("tag_description")).toString());
    tag->set_encoded_at(object.value(QStringLiteral("file_encoded_at")).toString());
    // Kept as text: the number 7 becomes "7", while a missing id or one written as a string
    // becomes "-1".
    tag->set_cam_id(QString::number(whole_number(object.value(QStringLiteral("tag_cam_id")), -1)));
    return tag;
}
