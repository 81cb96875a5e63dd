/*
 * Turns file lists and tag texts into the lists the player shows for one camera, and finds the
 * recording that fits a position on the timeline. The functions work on their arguments and on the
 * naming rules in RecordingLayout, and keep no state between calls. camera_files narrows videos to
 * one camera and day, and timestamps can turn such a list into times of day. timeline_choice
 * answers with an index into the list it was given, which has to be in time order because
 * neighbouring files are compared.
 */
#include "playerdaylists.h"

#include "logger.h"
#include "recordinglayout.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

namespace {
const QString Info = QStringLiteral("[INFO] VIVezozu Interface Controller :: ");

// Reads the time from the last part of a file name, cutting at the first dot: 120000.ext gives
// 12:00:00. Digits that form no time give an invalid QTime, which callers test for.
QTime name_time(const QString &part)
{
    return QTime::fromString(part.section(QLatin1Char('.'), 0, 0), QStringLiteral("HHmmss"));
}
} // namespace

// Keeps the videos whose last four path parts are a recordings root, the given day, a time and a
// file of this camera. The order of the input is kept.
QList<QFileInfo> PlayerDayLists::camera_files(const QList<QFileInfo> &videos, int camera_id, const QString &date)
{
    const QString camera = QString::number(camera_id);
    QList<QFileInfo> files;
    for (const QFileInfo &entry : videos) {
        const QStringList parts = entry.filePath().split(QLatin1Char('/'));
        // Four parts are needed, since the root is read at n - 4.
        if (parts.size() <= 3)
            continue;
        const int n = parts.size();
        const QString &root = parts[n - 4];
        const QString &day = parts[n - 3];
        const QString &time = parts[n - 2];
        const QString &file = parts[n - 1];
        // The camera is compared as text up to the first underscore, so 012_ does not match camera
        // 12.
        if (!RecordingLayout::is_recordings_root_name(root) || day != date || !RecordingLayout::is_day_name(day) ||
            !RecordingLayout::is_time_name(time) ||
            RecordingLayout::file_kind(file) != RecordingLayout::FileKind::Video ||
            file.split(QLatin1Char('_')).first() != camera)
            continue;
        files.append(entry);
    }
    return files;
}

// Gives each recording's start in milliseconds since midnight, taken from its folder: 120000
// becomes 43200000. Unreadable entries are left out, so the positions need not match those of the
// input.
QList<qint64> PlayerDayLists::timestamps(const QList<QFileInfo> &camera_files)
{
    QList<qint64> times;
    for (const QFileInfo &entry : camera_files) {
        const QStringList parts = entry.filePath().split(QLatin1Char('/'));
        const int n = parts.size();
        if (n < 3)
            continue;
        const QDate date = RecordingLayout::day_date(parts[n - 3]);
        const QTime at = QTime::fromString(parts[n - 2], QStringLiteral("hhmmss"));
        if (!date.isValid() || !at.isValid())
            continue;
        times.append(at.msecsSinceStartOfDay());
    }
    return times;
}

// Joins each alarm picture and its thumbnail into one map. The result follows the order of the
// base names, as QMap sorts its keys.
QVariantList PlayerDayLists::alarms(const QList<QFileInfo> &files, int camera_id)
{
    const QRegularExpression &alarm = RecordingLayout::alarm_name_pattern();
    QMap<QString, QVariantMap> table;
    for (const QFileInfo &entry : files) {
        const QString path = entry.absoluteFilePath();
        const QString name = entry.fileName();
        QString base = name;
        base.remove(QStringLiteral("-thumb"));
        base.remove(QStringLiteral(".jpg"));
        // a.jpg and a-thumb.jpg both reduce to the key a; whichever comes first creates the entry
        // and the other completes it.
        QVariantMap &map = table[base];
        if (name.contains(QLatin1String("-thumb")))
            map.insert(QStringLiteral("thumbnail"), path);
        else
            map.insert(QStringLiteral("image"), path);
        map.insert(QStringLiteral("filename"), base + QStringLiteral(".jpg"));
        const QRegularExpressionMatch match = alarm.match(base);
        if (match.hasMatch()) {
            map.insert(QStringLiteral("cameraId"), match.captured(1));
            map.insert(QStringLiteral("alarmId"), match.captured(2));
            // Without the underscore, 20240131_120000 reads 20240131120000, the form
            // timeline_choice takes as its timestamp.
            map.insert(QStringLiteral("datetime"), match.captured(3).remove(QLatin1Char('_')));
            map.insert(QStringLiteral("severity"), QStringLiteral("medium"));
            map.insert(QStringLiteral("type"), QStringLiteral("alarm"));
        }
    }
    QVariantList list;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // A name that did not match the pattern has no cameraId and counts as 0 here.
        if (it.value().value(QStringLiteral("cameraId")).toString().toInt() == camera_id)
            list.append(it.value());
    }
    return list;
}

// Parses each text on its own, so a bad one costs a warning and its own entry, not the list.
QVariantList PlayerDayLists::tags(const QStringList &texts, int camera_id)
{
    QVariantList list;
    for (const QString &text : texts) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning().noquote() << "Erreur de parsing JSON:" << error.errorString();
            continue;
        }
        const QJsonObject object = document.object();
        const QJsonValue id = object.value(QStringLiteral("tag_cam_id"));
        // The id must be a JSON number; the string "12" is not taken for camera 12.
        if (!id.isDouble() || id.toInteger() != camera_id)
            continue;
        list.append(object.toVariantMap());
    }
    return list;
}

QVariantList PlayerDayLists::previews(const QList<QFileInfo> &files, int camera_id)
{
    const QRegularExpression &preview = RecordingLayout::preview_name_pattern();
    QVariantList list;
    for (const QFileInfo &entry : files) {
        const QRegularExpressionMatch match = preview.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const QTime time = QTime::fromString(match.captured(3), QStringLiteral("hhmmss"));
        if (!time.isValid())
            continue;
        bool ok = false;
        const int id = match.captured(1).toInt(&ok);
        // An id too large for an int fails to convert and counts as camera 0, both here and in the
        // map.
        if ((ok ? id : 0) != camera_id)
            continue;
        QVariantMap map;
        map.insert(QStringLiteral("id"), ok ? id : 0);
        map.insert(QStringLiteral("date"), match.captured(2));
        // Milliseconds since midnight, the same scale as timestamps: 000130 gives 90000.
        map.insert(QStringLiteral("ms"), time.msecsSinceStartOfDay());
        map.insert(QStringLiteral("url"), QUrl::fromLocalFile(entry.absoluteFilePath()).toString());
        list.append(map);
    }
    return list;
}

// Returns the index of the file that suits the time, or -1. With a tolerance of 0 the time must
// lie within a file; otherwise a file is matched by how near its start is, in seconds, and at the
// last by its end.
int PlayerDayLists::timeline_choice(const QList<QFileInfo> &media, const QString &timestamp, int camera_id,
                                    int tolerance, int file_duration_s)
{
    const QDateTime stamp = QDateTime::fromString(timestamp, QStringLiteral("yyyyMMddHHmmss"));
    const QTime t = stamp.time();
    const int k = tolerance;
    const QString change = Info + QStringLiteral("timeline get datetime :: change for file                 ");
    int chosen = -1;
    int last_passed = -1;
    for (int i = 0; i < media.size() && chosen < 0; ++i) {
        const QStringList parts = media[i].fileName().split(QLatin1Char('_'));
        if (parts.size() < 3)
            continue;
        // With -1 the first file whose name has enough parts sets the camera, and the rest of the
        // search keeps to it.
        if (camera_id == -1)
            camera_id = parts[0].toInt();
        if (parts[0].toInt() != camera_id || stamp.date() != QDate::fromString(parts[1], QStringLiteral("yyyyMMdd")))
            continue;
        last_passed = i;
        const QTime s = name_time(parts[2]);
        if (k == 0) {
            // S <= t < E, within the day.
            if (!s.isValid())
                continue;
            // For a start of 12:00:00 and 60 seconds, 12:00:59 gives 59 and is inside; 12:01:00
            // gives 60 and belongs to the next file.
            const int from_start = s.secsTo(t);
            if (from_start >= 0 && from_start < file_duration_s)
                chosen = i;
            continue;
        }
        QTime n;
        if (i + 1 < media.size()) {
            const QStringList next = media[i + 1].fileName().split(QLatin1Char('_'));
            if (next.size() >= 3)
                n = name_time(next[2]);
        }
        // Both distances are positive when the start lies after the time asked for. x stays 0 when
        // there is no next file with a readable time, which keeps it out of the tests below.
        const int o = t.secsTo(s);
        const int x = n.isValid() ? t.secsTo(n) : 0;
        if (0 < o && o < k) {
            chosen = i;
        } else if (0 < x && x < k) {
            // The next file starts soon, so the nearer start wins. With k 30 and starts at
            // 12:00:00 and 12:00:20, 12:00:05 gives o -5 and x 15 and keeps this file; 12:00:15
            // gives -15 and 5 and takes the next.
            if (qAbs(o) < k && qAbs(o) < x) {
                logLine(Info + QStringLiteral("timeline get datetime :: video time to file              ") +
                        QString::number(o));
                chosen = i;
            } else {
                logLine(Info + QStringLiteral("timeline get datetime ::video time to next file         ") +
                        QString::number(x));
                chosen = i + 1;
            }
            logLine(change + media[chosen].filePath());
        } else if (0 < qAbs(o) && qAbs(o) < k && !(0 < qAbs(x) && qAbs(x) < k)) {
            logLine(Info + QStringLiteral("timeline get datetime :: video time to begin file        ") +
                    QString::number(o));
            logLine(change + media[i].filePath());
            chosen = i;
        }
    }
    // No start was near enough, so a time just past the end of the last matching file still goes
    // to it. With a start of 12:00:00, 60 seconds and k 30, 12:01:10 gives -10 and is accepted.
    // The test on k keeps this out of the exact mode.
    if (chosen < 0 && last_passed >= 0 && k > 0) {
        const QStringList parts = media[last_passed].fileName().split(QLatin1Char('_'));
        const QTime e = name_time(parts[2]).addSecs(file_duration_s);
        const int to_end = t.secsTo(e);
        if (-k < to_end && to_end < 0) {
            logLine(Info + QStringLiteral("timeline get datetime :: video time to end file          ") +
                    QString::number(to_end));
            logLine(change + media[last_passed].filePath());
            chosen = last_passed;
        }
    }
    return chosen;
}
