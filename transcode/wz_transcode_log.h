#pragma once

#include "transmissionjournal.h"

#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <QStringList>

// The transmission journal (what is still to transcode or to upload, per source
// file) and the dated text logs of the working folders. Static operations only,
// each one reading or writing its file afresh under one process-wide mutex.
// Every write answers whether the journal on disk holds its change (true
// also when there was nothing to change); a write that failed left the file
// as it was.
class WZ_Transcode_log : public QObject
{
    Q_OBJECT
public:
    // ~/.Lumora/WZTRANSMISSION_FILES/ (with the trailing separator)
    static QString transmission_dir();
    static QString journal_path();
    // transmission_dir() + server + "_" + port + "_" + 16 hexadecimal digits
    // of a digest of the code keyed with the settings cipher's key + "/": the
    // code cannot be found again from the folder name without that key.
    static QString destination_dir(const QString &server, const QString &port, const QString &code);
    // The same folder as it was named before, by the code's bare SHA-256.
    static QString former_destination_dir(const QString &server, const QString &port, const QString &code);
    // Where the destination's work lies: its former folder when one of files
    // (what the journal holds of that work) is in it, so that work begun
    // there ends there; else destination_dir.
    static QString working_dir(const QString &server, const QString &port, const QString &code,
                               const QStringList &files);
    // The text with every occurrence of the non-empty code shown as "***".
    static QString mask(const QString &text, const QString &code);
    // What the operator is shown when a journal write did not reach the disk.
    static QString save_failure_text() { return QStringLiteral("Erreur d'enregistrement du journal de transmission"); }

    // One dated line in folder's text log; folder (and what leads to it) is
    // created owner-only when missing. An empty folder writes nothing.
    static void appendTextLog(const QString &folder, const QString &text);
    static QJsonDocument jsonObject();
    // The journal as it stands on disk, read once.
    static TransmissionJournal journal();
    static bool json_save(const QJsonDocument &document);
    static bool json_add_video_file(const QString &origin, const QString &file, const QString &server,
                                    const QString &port, const QString &transmission_key,
                                    const QString &datetime);
    static bool json_remove_video_file(const QString &origin, const QString &file);
    static bool json_remove_file_from_all(const QString &file);
    static bool json_set_video_transcoding(const QString &origin, int value);
    static QStringList json_get_video_files();
    static bool json_is_video_transcoding(const QString &origin);
    static QStringList json_get_waiting_list(const QString &origin);
    static QHash<QString, QString> json_get_transmission_parameters(const QString &origin);
    // Saves the journal again when one of its entries still holds its code in
    // clear (written before), so that none is left so, even where nothing
    // else writes. True when that save, if any, reached the disk.
    static bool json_cipher_clear_codes();
    // The last minute ("yyyyMMddHHmm") of file that the destination accepted,
    // so that a restart goes on after it. Kept in the origin's entry while the
    // file waits; set only for an origin the journal holds.
    static bool json_set_accepted_minute(const QString &origin, const QString &file, const QString &minute);
    static QString json_get_accepted_minute(const QString &origin, const QString &file);
    // The digest of file's upload while it is on its way to the destination,
    // written before it is sent; an empty digest clears it. A start that finds
    // one for the same bytes does not send them again: the destination may
    // hold them already.
    static bool json_set_in_flight(const QString &origin, const QString &file, const QString &digest);
    static QString json_get_in_flight(const QString &origin, const QString &file);
    // True when some origin still waits for the upload of file.
    static bool json_is_file_waiting(const QString &file);
    // The video preset of a transcoding origin ("quality"; older journals have none).
    static bool json_set_video_quality(const QString &origin, const QString &quality);
    // Minute files of an origin that the destination holds whole, so that a
    // transcode done again does not send them twice.
    static bool json_mark_file_sent(const QString &origin, const QString &file);
    static QStringList json_get_sent_files(const QString &origin);

    // Whether path is a file the program made for upload: inside the
    // transmission folder (after resolving links; only the program writes
    // there) and named as a minute file or an image. Only such files are
    // ever deleted.
    static bool is_generated_file(const QString &path);

    // Called inside every journal save, after the bytes are written and before
    // they replace the journal (tests stop the program there).
    static void set_save_hook(void (*hook)());
};
