/*
 * Reads the older text form of camera-name and tag files, one encoded record per line, into a
 * table of names or a WZTag. Both file readers open the file and hand a QTextStream to a line
 * parser, which gets each line back as text through decode_old_line and looks at its parts, split
 * at '|', for known keys. A file that cannot be opened raises no error to the caller: it gets back
 * the table it passed in, or a newly made tag.
 */
#include "wzfile.h"

#include "logger.h"
#include "lumora_build_config.h"
#include "wztag.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace {

const QString kStandard =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Removes every occurrence of key when the part holds it; says whether it did.
bool take_value(QString &part, const QString &key, QString *value)
{
    // Only a copy loses the key: part keeps its text, and value is left alone when the key is
    // missing.
    if (!part.contains(key))
        return false;
    *value = QString(part).remove(key);
    return true;
}

} // namespace

QString WZFile::old_line_alphabet()
{
    return QStringLiteral(LUMORA_OLD_LINE_ALPHABET);
}

QString WZFile::decode_old_line(const QString &line)
{
    static const QString scrambled = old_line_alphabet();
    // Only the text between the first and second underscore counts: "a_XYZ_b" gives "XYZ". A line
    // without an underscore has an empty payload and decodes to an empty string.
    const QString payload = line.contains(QLatin1Char('_')) ? line.section(QLatin1Char('_'), 1, 1) : QString();
    QString substituted;
    substituted.reserve(payload.size());
    for (const QChar c : payload) {
        // A character's place in the old alphabet picks the one at the same place in kStandard, so
        // place 26 gives 'a'. One that is not found, or lies past the 62 places of kStandard, is
        // dropped.
        const qsizetype k = scrambled.indexOf(c);
        if (k >= 0 && k < kStandard.size())
            substituted.append(kStandard.at(k));
    }
    // The payload is stored backwards; Base64 reads groups of four from the front, so the turn has
    // to come first.
    std::reverse(substituted.begin(), substituted.end());
    const QByteArray bytes = QByteArray::fromBase64(substituted.toLatin1());
    return QString::fromUtf8(bytes);
}

QStringList WZFile::decode_old_line_parts(const QString &line)
{
    return decode_old_line(line).split(QLatin1Char('|'));
}

QHash<int, QString> WZFile::check_and_parse_nfo_file_old_format(const QFileInfo &file, QHash<int, QString> table)
{
    QFile input(file.filePath());
    if (!file.exists() || !input.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream stream(&input);
    return parse_nfo_lines_old_format(stream, std::move(table));
}

QHash<int, QString> WZFile::parse_nfo_lines_old_format(QTextStream &stream, QHash<int, QString> table)
{
    QString line;
    while (stream.readLineInto(&line)) {
        QString id;
        QString name;
        for (QString part : decode_old_line_parts(line)) {
            if (part.contains(QLatin1String("id="))) {
                part.remove(QStringLiteral("id="));
                id = part;
            }
            if (part.contains(QLatin1String("name="))) {
                part.remove(QStringLiteral("name="));
                name = part;
            }
        }
        // The first name of an id stays, also one from a table filled by earlier files:
        // "id=3|name=Gate" followed by "id=3|name=Yard" leaves 3 as Gate.
        if (!id.isEmpty() && !name.isEmpty()) {
            const int key = id.toInt();
            if (!table.contains(key))
                table.insert(key, name);
        }
    }
    return table;
}

WZTag *WZFile::check_and_parse_tag_file_old_format(const QFileInfo &file)
{
    logLine(QStringLiteral("[INFO] WZFile :: check_and_parse_tag_file_old_format ") + file.filePath());
    // Returned on every path, so a missing file does not give null; the caller takes the tag over.
    auto *tag = new WZTag;
    if (!file.exists()) {
        logLine(QStringLiteral("[ERROR] WZFile :: check_and_parse_tag_file_old_format ") + file.filePath()
                + QStringLiteral(" do not exist."));
        return tag;
    }
    QFile input(file.filePath());
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return tag;
    QTextStream stream(&input);
    parse_tag_lines_old_format(stream, tag);
    return tag;
}

void WZFile::parse_tag_lines_old_format(QTextStream &stream, WZTag *tag)
{
    QString line;
    while (stream.readLineInto(&line)) {
        logLine(QStringLiteral("[INFO] WZFile :: check_and_parse_tag_file_old_format :: line      ") + line);
        const QString decoded = decode_old_line(line);
        logLine(QStringLiteral("[INFO] WZFile :: check_and_parse_tag_file_old_format :: decoded_line   ") + decoded);
        for (QString part : decoded.split(QLatin1Char('|'))) {
            QString value;
            // The two longer keys contain "id=" as well and must be tried first: otherwise
            // "cam_id=7" would be taken as the id "cam_7".
            if (take_value(part, QStringLiteral("cam_id="), &value)) {
                part = value;
                tag->set_cam_id(value);
            } else if (take_value(part, QStringLiteral("user_id="), &value)) {
                part = value;
                tag->set_user_id(value);
            } else if (take_value(part, QStringLiteral("id="), &value)) {
                part = value;
                tag->set_id(value);
            }
            if (take_value(part, QStringLiteral("datetime="), &value))
                tag->set_datetime(value);
            if (take_value(part, QStringLiteral("name="), &value))
                tag->set_name(value);
            if (take_value(part, QStringLiteral("created_at="), &value))
                tag->set_created_at(value);
            if (take_value(part, QStringLiteral("description="), &value))
                tag->set_description(value);
            if (take_value(part, QStringLiteral("encoded_at="), &value))
                tag->set_encoded_at(value);
        }
    }
}
