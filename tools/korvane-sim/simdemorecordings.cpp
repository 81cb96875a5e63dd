/*
 * Generates a fixed set of recorded days on disk and loads them into the two download services.
 * The constructor only sets the plan and the dates; write() creates the files and fills m_days,
 * which publish() and sampleFile() read, so write() has to run first. The other queries work from
 * the plan and the dates alone.
 */
#include "simdemorecordings.h"

#include "recordingsgenerator.h"
#include "simdownloads.h"
#include "simrawdownloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {

// Sets *ok on failure only, so the caller must start it at true.
QByteArray read(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return QByteArray();
    }
    return file.readAll();
}

} // namespace

SimDemoRecordings::SimDemoRecordings()
{
    m_plan.start = QTime(10, 15, 0);
    m_plan.minutes = 2;
    m_plan.seconds = 10;
    m_plan.fps = 10;
    m_plan.size = QSize(320, 240);
    m_plan.previews = false;
    m_plan.nfo = RecNfoForm::Camera;
    m_plan.cameras = {RecCameraPlan(1, QStringLiteral("Entrée"), {1}, RecCodec::H264, QString(), true),
                      RecCameraPlan(2, QStringLiteral("Parking"))};
    // first() and last() take the ends of this list, so it must stay in ascending order and not be
    // empty.
    m_dates = {QDate(2024, 3, 11), QDate(2024, 3, 12), QDate(2024, 3, 13)};
}

bool SimDemoRecordings::write(QString *error)
{
    if (!m_folder.isValid()) {
        *error = QStringLiteral("dossier temporaire des enregistrements impossible à créer");
        return false;
    }
    RecordingsGenerator generator(m_folder.path());
    m_root = generator.root();
    // Clearing keeps a second call from listing days twice. After a failure the list holds the
    // days written before it.
    m_days.clear();
    for (const QDate &date : std::as_const(m_dates)) {
        RecDayPlan plan = m_plan;
        plan.date = date;
        const RecDay day = generator.add_day(plan);
        if (day.journalled.isEmpty()) {
            *error = QStringLiteral("enregistrements du ") + date.toString(Qt::ISODate) + QStringLiteral(" non écrits");
            return false;
        }
        m_days.append(day);
    }
    return true;
}

void SimDemoRecordings::publish(SimDownloads &files, SimRawDownloads &raw) const
{
    // The recorder's own recordings take the place of the unit's samples.
    for (const QString &name : files.names())
        files.removeFile(name);
    for (const RecDay &day : m_days) {
        const QString dayName = QFileInfo(day.folder).fileName();
        // One archive per time folder, holding its files by name.
        QMap<QString, QList<QPair<QString, QByteArray>>> byFolder;
        for (const QString &path : day.journalled) {
            bool ok = true;
            const QByteArray bytes = read(path, &ok);
            if (!ok)
                continue;
            const QFileInfo info(path);
            // Files are keyed by bare name here, so a name that recurs in another folder or day
            // replaces the earlier file.
            files.addFile(info.fileName(), bytes);
            // The key is the whole folder path, so equal time folders of two days stay separate
            // archives.
            byFolder[info.path()].append({info.fileName(), bytes});
            raw.addFile(dayName, dayName + QLatin1Char('/') + info.dir().dirName() + QLatin1Char('/') + info.fileName(),
                        bytes);
        }
        for (auto it = byFolder.constBegin(); it != byFolder.constEnd(); ++it) {
            const QString time = QFileInfo(it.key()).fileName();
            files.addFile(QStringLiteral("%1_%2_%3.wztar")
                              .arg(m_plan.cameras.first().id)
                              .arg(day.date.toString(QStringLiteral("yyyyMMdd")), time),
                          SimDownloads::tar(it.value()));
        }
    }
}

QDateTime SimDemoRecordings::first() const
{
    return QDateTime(m_dates.first(), m_plan.start, Qt::UTC);
}

QDateTime SimDemoRecordings::last() const
{
    // Whole minutes before the last one, plus the seconds: 60 * (2 - 1) + 10 = 70 s after 10:15:00
    // gives 10:16:10 on the last date.
    return QDateTime(m_dates.last(), m_plan.start.addSecs(60 * (m_plan.minutes - 1) + m_plan.seconds), Qt::UTC);
}

QString SimDemoRecordings::cameras() const
{
    QStringList ids;
    for (const RecCameraPlan &camera : m_plan.cameras)
        ids << QString::number(camera.id);
    return ids.join(QLatin1Char(','));
}

QString SimDemoRecordings::cameraName(int id) const
{
    for (const RecCameraPlan &camera : m_plan.cameras) {
        if (camera.id == id)
            return RecordingsGenerator::camera_name(camera);
    }
    return QString();
}

QString SimDemoRecordings::sampleFile() const
{
    if (m_days.isEmpty())
        return QString();
    for (const RecFile &file : m_days.first().files) {
        if (!file.audio)
            return QFileInfo(file.data_path).fileName();
    }
    return QString();
}
