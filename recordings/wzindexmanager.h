#pragma once

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

class DayFolderListing;
class QJsonArray;

// The index of one recordings day: <root>/.wzindex/<day>/wzvideoindex.json
// lists the day's videos, alarm pictures, tags, sound files and previews with
// the day folder's snapshot digest as "last_modified". A reader trusts the
// lists only while that digest equals a fresh one. Beside the index, the day's
// camera index index.wznfo is rebuilt from the time folders' camera files.
//
// Index elements are outside input: once rebased onto the current day, an
// element is kept only under the current day (or the current recordings root)
// with the suffix of its list; others are dropped with a warning.
class WZIndexManager : public QObject
{
    Q_OBJECT
public:
    WZIndexManager();
    ~WZIndexManager() override;

    void parse_informations_with_multiple_directory(const QString &day, QList<QFileInfo> *videos,
                                                    QList<QFileInfo> *alarms, QList<QFileInfo> *tags,
                                                    QList<QFileInfo> *audios, QList<QFileInfo> *previews,
                                                    QList<QFileInfo> *nfos);
    void regenerate_wznfo_index_with_filelist(const QString &day, const QList<QFileInfo> &files);
    bool create_wzindexfile(const QString &day, const QList<QFileInfo> &videos, const QList<QFileInfo> &alarms,
                            const QList<QFileInfo> &tags, const QList<QFileInfo> &audios,
                            const QList<QFileInfo> &previews);
    bool writeDayIndexJson(const QFileInfo &day, const QByteArray &json, QString *written = nullptr);
    void get_value_from_indexfile(const QString &day, QList<QFileInfo> *videos, QList<QFileInfo> *alarms,
                                  QList<QFileInfo> *tags, QList<QFileInfo> *audios, QList<QFileInfo> *previews);
    // The reader of an index's bytes for the day where it lies now: fills the
    // lists and, when the day has moved, gives the index to write back in
    // *rewritten (left empty otherwise).
    static void read_day_index(const QByteArray &bytes, const QString &day_folder, QList<QFileInfo> *videos,
                               QList<QFileInfo> *alarms, QList<QFileInfo> *tags, QList<QFileInfo> *audios,
                               QList<QFileInfo> *previews, QByteArray *rewritten);
    QString get_wzvideo_indexfile_lastmodified_hash(const QFileInfo &day);
    QList<QFileInfo> wznfo_with_multiple_directory(const QString &folder);

    static bool parse_day_directory(const QFileInfo &entry, QString *root_name, QString *day_name, QString *root_path);
    static QString get_wzvideo_indexfile_path(const QFileInfo &entry);
    static bool is_path_under(const QString &path, const QString &base);

    // The same over a listing of the day already read.
    void parse_informations(const DayFolderListing &listing, const QString &day, QList<QFileInfo> *videos,
                            QList<QFileInfo> *alarms, QList<QFileInfo> *tags, QList<QFileInfo> *audios,
                            QList<QFileInfo> *previews, QList<QFileInfo> *nfos);
    bool create_wzindexfile(const DayFolderListing &listing, const QString &day, const QList<QFileInfo> &videos,
                            const QList<QFileInfo> &alarms, const QList<QFileInfo> &tags,
                            const QList<QFileInfo> &audios, const QList<QFileInfo> &previews);

    // Day indexes this process has built (lists read and written); an index
    // kept because it still matches its day is not counted.
    static int built_index_count();

public slots:
    // A day whose stored index still matches its fingerprint (and names the
    // day where it lies) keeps that index; its camera index is built again
    // only when its camera files changed since this process last built it.
    void background_generation(QString root_directory);

signals:
    void success();
    void finished();
    void errorOccurred(QString message);

private:
    void refresh_camera_index(DayFolderListing &listing, const QString &day);
    static QString day_fingerprint(const DayFolderListing &listing, const QString &day);
    static bool stored_index_matches(const QString &day, const QString &hash, bool *no_video);
    bool write_index(const DayFolderListing &listing, const QString &day, const QJsonArray &videos,
                     const QJsonArray &alarms, const QJsonArray &tags, const QJsonArray &audios,
                     const QJsonArray &previews, const QString &hash);
};
