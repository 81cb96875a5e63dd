#pragma once

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTextStream;
class WZTag;

// Camera index files (.wznfo) and tag files (.wztag) of the recording folder.
// Both are encrypted JSON; an older line format is still read. The camera
// table maps camera id to name and only ever gains entries: the first file
// that names a camera gives its name. Static operations, any thread.
class WZFile : public QObject
{
    Q_OBJECT
public:
    static QString decrypt_file(const QFileInfo &file);
    // Writes the table as the day form, compact: {"cameras":[{"cam_id":..,"cam_name":..}]}.
    static void create_wznfo_index_file(const QFileInfo &file, const QHash<int, QString> &table);
    static QHash<int, QString> check_and_parse_nfo_file(const QFileInfo &file, QHash<int, QString> table);
    // The .wznfo files of one folder (no descent): index files first, the
    // others only when those named no camera.
    static QHash<int, QString> hash_cameras_list(const QString &folder, QHash<int, QString> table);
    static QHash<int, QString> check_and_parse_nfo_file_old_format(const QFileInfo &file,
                                                                   QHash<int, QString> table);
    static WZTag *parse_tag_file(const QFileInfo &file);
    static WZTag *check_and_parse_tag_file_old_format(const QFileInfo &file);

    // The readers of what the files hold once decrypted (or opened, for the
    // old format): the operations above read their file and hand it on.
    static QHash<int, QString> parse_nfo_text(const QString &file_name, const QString &plain,
                                              QHash<int, QString> table);
    static QHash<int, QString> parse_nfo_lines_old_format(QTextStream &stream, QHash<int, QString> table);
    static WZTag *parse_tag_text(const QString &plain);
    static void parse_tag_lines_old_format(QTextStream &stream, WZTag *tag);
    // The day form's text of a table, as create_wznfo_index_file writes it.
    static QByteArray wznfo_index_text(const QHash<int, QString> &table);

    // One line of the old format decoded: "prefix_payload" where the payload is
    // Base64, reversed, then passed through the scrambled alphabet.
    static QString decode_old_line(const QString &line);
    static QStringList decode_old_line_parts(const QString &line);
    // The scrambled alphabet of this build.
    static QString old_line_alphabet();
};
