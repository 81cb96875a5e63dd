#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct BandeauCamera;
struct BandeauZone;
class DownloadFileRecord;
class Raw_video_files;
class Shape;
class UserWorkspace;
class VideoPlugin;
struct QJsonParseError;
class QJsonValue;

// Reader and writer of the JSON messages, server replies and files that the
// subsystems share. Keeps no state between calls.
//
// Values are read with a default per key; a value of another JSON kind reads
// as that default. Numbers are never read as texts, nor digit strings as numbers.
//
// The overlay reader behind create_video_plugin builds the bridge's overlay
// object, so the bridge library installs it (set_video_plugin_reader).
class JSONparser : public QObject
{
    Q_OBJECT
public:
    explicit JSONparser(QObject *parent = nullptr);

    // The top-level object of the text; empty for invalid JSON, the empty text
    // or a top-level array. The parser's error goes to error when given.
    QJsonObject parse_json_object(const QString &text, QJsonParseError *error = nullptr);
    QString get_value_string(const QJsonObject &object, const QString &key);

    // Value conversions shared by the readers.
    static QString read_text(const QJsonObject &object, const QString &key,
                             const QString &def = QString());
    // A JSON number holding a whole value that fits 32 bits; otherwise def.
    static int read_int(const QJsonObject &object, const QString &key, int def);
    static int to_int(const QJsonValue &value, int def);
    // Any finite JSON number; otherwise def.
    static double read_real(const QJsonObject &object, const QString &key, double def);
    static bool read_flag(const QJsonObject &object, const QString &key, bool def);
    static QJsonArray read_array(const QJsonObject &object, const QString &key);
    static QJsonObject read_object(const QJsonObject &object, const QString &key);
    static QString read_number_text(const QJsonObject &object, const QString &key, int def);

    // Page messages that address native video overlays.
    QString get_mesg_type(const QJsonObject &message);
    // The overlay's video id, NoVideoId for another message or without one.
    int get_overlay_video_id(const QJsonObject &message);
    static constexpr int NoVideoId = -99;
    QString get_snapshot_type(const QJsonObject &message);
    QString get_snapshot_upload_uri(const QJsonObject &message);
    int get_snapshot_video_id(const QJsonObject &message);
    // A new overlay owned by the caller, or null. Null, with an error line,
    // while no reader is installed.
    VideoPlugin *create_video_plugin(const QJsonObject &message, const QString &session_id);
    using VideoPluginReader = std::function<VideoPlugin *(const QJsonObject &message, const QString &session_id)>;
    static void set_video_plugin_reader(VideoPluginReader reader);

    // Archive download reply.
    QString get_download_nbfiles(const QJsonObject &reply);
    QString get_download_datasize(const QJsonObject &reply);
    QList<DownloadFileRecord> get_download_files(const QJsonObject &reply);
    QList<DownloadFileRecord> get_download_tar_files(const QJsonObject &reply);

    // Raw download replies: the recorded days (status, system id, "video_data")
    // and the file entries of one day ("files"), read into the record given.
    Raw_video_files *get_raw_video_status(const QJsonObject &reply, Raw_video_files *record);
    Raw_video_files *get_files(const QJsonObject &reply, Raw_video_files *record);

    // User workspaces saved on the server.
    UserWorkspace *parse_user_workspace(const QString &text);
    QString build_user_workspace(const UserWorkspace *workspace);
    // The same writer under the name the workspace save calls.
    QString create_user_workspace_json(const UserWorkspace *workspace) { return build_user_workspace(workspace); }
    static QString application_uuid();

    // Download hash journal of a recording day.
    bool log_file_hash(const DownloadFileRecord &record);
    QJsonArray get_json_array(const QString &path);
    // Writers of one journal, in every process of the user, serialise on this
    // lock file: "hash_", 16 hexadecimal digits of the SHA-1 of the journal
    // path, ".lock", in a folder of the temporary directory that only the user
    // may enter (never in the day folder, whose files the integrity check counts).
    static QString hash_lock_folder();
    static QString hash_lock_file(const QString &journal);

    // Shape zones placed on a picture rectangle; the caller owns the shapes.
    QList<Shape *> parse_shapes(const QString &text, int x0, int y0, int width, int height);

    // Camera and zone lists of the server.
    QList<BandeauCamera> parse_cameras(const QJsonObject &answer);
    QList<BandeauZone> parse_zones(const QJsonObject &answer);
};
