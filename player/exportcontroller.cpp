/*
 * Turns the choices of the export form into an export job. setupExport() comes first and fills the
 * lists and defaults from one day's files; the setters then keep the proposed file name in step,
 * and doExport() checks the period, selects the camera's files and starts a raw copy or hands over
 * a video job. cameraModel and cameraIds, like streamModel and streamIds, are parallel lists read
 * with one index, so entries must be added to both. Questions and errors go through the prompter,
 * which is created on demand if none was set.
 */
#include "exportcontroller.h"

#include "dialogexportprompter.h"
#include "exportoutcome.h"
#include "ff_export.h"
#include "logger.h"
#include "rawexport.h"
#include "recordinglayout.h"
#include "wzfile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <algorithm>

namespace {
const QString Unit = QStringLiteral("VIVezozu Export Controller :: ");
const QString TimeForm = QStringLiteral("HH:mm:ss");
const QString LastDirKey = QStringLiteral("export/lastDir");

// File names begin with the camera number: 7_1_093000 gives 7. Text that is not a number gives 0.
int leading_id(const QString &file_name)
{
    return file_name.split(QLatin1Char('_')).value(0).toInt();
}
} // namespace

ExportController::ExportController(QObject *parent) : QObject(parent) {}

ExportController::~ExportController() = default;

const QList<ExportFormat> &ExportController::formats()
{
    // Built once and kept until the program ends, so the references handed out by
    // findExportFormat() and currentFormat() stay valid.
    static const QList<ExportFormat> table{
        {QStringLiteral("H.264"), QStringLiteral("libx264"), QStringLiteral(".mp4"), QStringLiteral("H264")},
        {QStringLiteral("H.265"), QStringLiteral("hevc"), QStringLiteral(".mp4"), QStringLiteral("H265")},
        {QStringLiteral("MJPEG"), QStringLiteral("mjpeg"), QStringLiteral(".avi"), QStringLiteral("MJPEG")},
        {QStringLiteral("VP9"), QStringLiteral("vp9"), QStringLiteral(".webm"), QStringLiteral("VP9")},
        {QStringLiteral("RAW"), QStringLiteral("raw"), QStringLiteral(".korvane"), QStringLiteral("RAW")},
    };
    return table;
}

// The first label found in the text wins, without regard to case; empty or unknown text gives the
// first entry, H.264.
const ExportFormat &ExportController::findExportFormat(const QString &text)
{
    for (const ExportFormat &f : formats()) {
        if (text.contains(f.label, Qt::CaseInsensitive))
            return f;
    }
    return formats().first();
}

// Takes ownership and deletes the earlier prompter; after null, the next export or folder choice
// creates the standard dialogs.
void ExportController::set_prompter(ExportPrompter *p) { prompter.reset(p); }

QStringList ExportController::getFormatModel() const
{
    // An entry must keep its label from formats() when translated, since currentFormat() finds the
    // format by that text and not by position.
    return {tr("H.264 (.mp4)"), tr("H.265 (.mp4)"), tr("MJPEG (.avi)"), tr("VP9 (.webm)"), tr("RAW (korvane format)")};
}

QStringList ExportController::getOverlaySizeModel() const { return {tr("Petit"), tr("Moyen"), tr("Grand"), tr("XL")}; }

const ExportFormat &ExportController::currentFormat() const
{
    return findExportFormat(getFormatModel().value(formatIndex));
}

QString ExportController::getDirectory() const
{
    if (!directory.isEmpty())
        return directory;
    const QStringList docs = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs.first();
}

void ExportController::setupExport(const QList<QFileInfo> &files, int camera_id, const QString &stream_id,
                                   const QString &day_folder, const QString &timestamp)
{
    cameraId = camera_id;
    streamId = stream_id;
    dayFiles = files;
    dayFolder = day_folder;
    startStamp = QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
    // The milliseconds may follow a colon or a dot; a timestamp that fits neither form is replaced
    // by the current time.
    if (!startStamp.isValid())
        startStamp = QDateTime::fromString(timestamp, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!startStamp.isValid())
        startStamp = QDateTime::currentDateTime();
    directory = QSettings(settingsOrganisation, settingsApplication).value(LastDirKey).toString();
    cameraNames = WZFile::hash_cameras_list(dayFolder, {});

    cameraModel.clear();
    cameraIds.clear();
    for (const QFileInfo &file : dayFiles) {
        const QString id_text = file.fileName().split(QLatin1Char('_')).value(0);
        if (id_text.isEmpty())
            continue;
        QString name = cameraNames.isEmpty() ? QString() : cameraNames.value(id_text.toInt());
        // resolveCamera() can read the number back out of this form, so the prefix must stay the
        // same in both places.
        if (name.isEmpty())
            name = QStringLiteral("CAMERA ") + id_text;
        if (cameraModel.contains(name))
            continue;
        int id = id_text.toInt();
        for (auto it = cameraNames.constBegin(); it != cameraNames.constEnd(); ++it) {
            // The table's number for this name replaces the one from the file name; the key -1 is
            // passed over because -1 stands for no camera.
            if (it.value() == name && it.key() != -1) {
                id = it.key();
                break;
            }
        }
        cameraModel.append(name);
        cameraIds.append(id);
    }
    // indexOf() gives -1 for a camera that is not in the list, and the first row is then selected.
    cameraIndex = qMax(0, int(cameraIds.indexOf(cameraId)));
    date = startStamp.toString(QStringLiteral("yyyy-MM-dd"));
    beginTime = startStamp.time().toString(TimeForm);
    endTime = startStamp.time().addSecs(60).toString(TimeForm);
    formatIndex = 0;
    audioEnabled = false;
    overlayEnabled = true;
    overlaySizeIndex = 1;
    // The streams and then the name come last: the name is built from the camera, date, begin
    // time, format and streams, which must be set by then.
    rebuildStreams();
    fileBaseName = default_file_name();
    emit cameraModelChanged();
    emit cameraIndexChanged();
    emit dateChanged();
    emit beginTimeChanged();
    emit endTimeChanged();
    emit rangeChanged();
    emit formatIndexChanged();
    emit audioEnabledChanged();
    emit overlayEnabledChanged();
    emit overlaySizeIndexChanged();
    emit directoryChanged();
    emit fileBaseNameChanged();
}

// Lists the streams of the selected camera from the first of its files that has an existing seek
// file. The stream selected before is kept if the new list has it, else the first is taken.
void ExportController::rebuildStreams()
{
    const QString previous = streamId;
    streamModel.clear();
    streamIds.clear();
    const int camera = cameraIds.value(cameraIndex, -1);
    QString seek;
    for (const QFileInfo &file : dayFiles) {
        if (leading_id(file.fileName()) != camera)
            continue;
        const QString candidate = RecordingLayout::seek_path(file.absoluteFilePath());
        if (!candidate.isEmpty() && QFileInfo::exists(candidate)) {
            seek = candidate;
            break;
        }
    }
    QFile f(seek);
    if (!seek.isEmpty() && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QStringList fields = QString::fromUtf8(f.readLine()).trimmed().split(QLatin1Char(':'));
            // A line needs four fields split at colons, the second starting with video:
            // x:video2:main:1920x1080 gives the id 2 and the label Flux 2 — 1920×1080 (main).
            // Further lines with a known id add nothing.
            if (fields.size() < 4 || !fields.at(1).startsWith(QLatin1String("video")))
                continue;
            const QString id = QString(fields.at(1)).remove(QStringLiteral("video"));
            if (id.isEmpty() || streamIds.contains(id))
                continue;
            QString label = tr("Flux %1").arg(id);
            const QString size = fields.at(3).trimmed().replace(QLatin1Char('x'), QChar(0x00D7));
            if (!size.isEmpty())
                label += QStringLiteral(" \u2014 %1").arg(size);
            const QString kind = fields.at(2).trimmed();
            if (!kind.isEmpty())
                label += QStringLiteral(" (%1)").arg(kind);
            streamIds.append(id);
            streamModel.append(label);
        }
    }
    // The list must not stay empty, since an entry is read from it below; when no stream was found
    // the previous id is used, or 1.
    if (streamIds.isEmpty()) {
        const QString id = previous.isEmpty() ? QStringLiteral("1") : previous;
        streamIds.append(id);
        streamModel.append(tr("Flux %1").arg(id));
    }
    streamIndex = qMax(0, int(streamIds.indexOf(previous)));
    streamId = streamIds.at(streamIndex);
    emit streamModelChanged();
    emit streamIndexChanged();
}

QString ExportController::default_file_name() const
{
    QString camera = cameraModel.value(cameraIndex);
    camera.remove(QLatin1Char(' '));
    // The camera name comes from a file: one safe name component.
    camera = RecordingLayout::safe_file_name(camera);
    const QTime begin = QTime::fromString(beginTime, TimeForm);
    // One arg() call puts in the four texts, so a percent sequence in the camera name is not taken
    // for a marker. A begin of 09:30:00 in H.264 ends the name in _093000_H264, and stream 2 of
    // several adds _S2.
    QString name = QStringLiteral("%1_%2_%3_%4")
                       .arg(camera, date, begin.isValid() ? begin.toString(QStringLiteral("HHmmss")) : QString(),
                            currentFormat().tag);
    if (streamIds.size() > 1 && !streamId.isEmpty())
        name += QStringLiteral("_S") + streamId;
    return name;
}

// Overwrites a name typed by the user. The setters of values that appear in the name call it, so
// those of the end time, sound and overlay do not.
void ExportController::regenerateFileName()
{
    fileBaseName = default_file_name();
    emit fileBaseNameChanged();
}

QString ExportController::output_path() const
{
    const QString base = fileBaseName.trimmed().isEmpty() ? default_file_name() : fileBaseName.trimmed();
    return getDirectory() + QLatin1Char('/') + base + currentFormat().extension;
}

void ExportController::setCameraIndex(int value)
{
    if (value == cameraIndex)
        return;
    cameraIndex = value;
    emit cameraIndexChanged();
    // The streams come first, because the new name may end with the stream id.
    rebuildStreams();
    regenerateFileName();
}

void ExportController::setStreamIndex(int value)
{
    if (value == streamIndex || value < 0 || value >= streamIds.size())
        return;
    streamIndex = value;
    streamId = streamIds.at(value);
    emit streamIndexChanged();
    regenerateFileName();
}

namespace {
QString normalised(const QString &text)
{
    const QTime t = QTime::fromString(text, TimeForm);
    // Unreadable text is kept as typed, so getRangeValid() and doExport() can refuse it.
    return t.isValid() ? t.toString(TimeForm) : text;
}
} // namespace

void ExportController::setBeginTime(const QString &value)
{
    const QString text = normalised(value);
    if (text == beginTime)
        return;
    beginTime = text;
    emit beginTimeChanged();
    emit rangeChanged();
    regenerateFileName();
}

void ExportController::setEndTime(const QString &value)
{
    const QString text = normalised(value);
    if (text == endTime)
        return;
    endTime = text;
    emit endTimeChanged();
    emit rangeChanged();
}

void ExportController::setFormatIndex(int value)
{
    if (value == formatIndex)
        return;
    formatIndex = value;
    emit formatIndexChanged();
    regenerateFileName();
}

void ExportController::setAudioEnabled(bool value)
{
    if (value == audioEnabled)
        return;
    audioEnabled = value;
    emit audioEnabledChanged();
}

void ExportController::setOverlayEnabled(bool value)
{
    if (value == overlayEnabled)
        return;
    overlayEnabled = value;
    emit overlayEnabledChanged();
}

void ExportController::setOverlaySizeIndex(int value)
{
    if (value == overlaySizeIndex)
        return;
    overlaySizeIndex = value;
    emit overlaySizeIndexChanged();
}

void ExportController::setFileBaseName(const QString &value)
{
    if (value == fileBaseName)
        return;
    fileBaseName = value;
    emit fileBaseNameChanged();
}

// Both times belong to one day and the end must come later: 10:00:00 to 10:00:00 is refused, and
// so is 23:59:30 to 00:00:30.
bool ExportController::getRangeValid() const
{
    const QTime b = QTime::fromString(beginTime, TimeForm);
    const QTime e = QTime::fromString(endTime, TimeForm);
    return b.isValid() && e.isValid() && b.secsTo(e) > 0;
}

QString ExportController::getDurationText() const
{
    if (!getRangeValid())
        return tr("Plage horaire invalide");
    const int s = QTime::fromString(beginTime, TimeForm).secsTo(QTime::fromString(endTime, TimeForm));
    if (s < 60)
        return tr("Durée : %1 s").arg(s);
    // 125 seconds read 2 min 05 s; hours are not split off, so 3725 seconds read 62 min 05 s.
    return tr("Durée : %1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString ExportController::size_word() const
{
    // The words go through the same tr() calls as the model, so they match in the language shown.
    // An index outside the list gives an empty entry and ends as extralarge.
    const QString entry = getOverlaySizeModel().value(overlaySizeIndex);
    if (entry.contains(tr("Petit")))
        return QStringLiteral("small");
    if (entry.contains(tr("Moyen")))
        return QStringLiteral("normal");
    if (entry.contains(tr("Grand")))
        return QStringLiteral("large");
    return QStringLiteral("extralarge");
}

void ExportController::chooseDirectory()
{
    if (!prompter)
        prompter = std::make_unique<DialogExportPrompter>();
    const QString chosen = prompter->choose_directory(tr("Choix du dossier d'export"), getDirectory());
    if (chosen.isEmpty())
        return;
    directory = chosen;
    QSettings(settingsOrganisation, settingsApplication).setValue(LastDirKey, chosen);
    emit directoryChanged();
}

// The start time as a number, from the last part of the name: 7_1_093000 gives 93000. Such values
// sort in time order, but their difference is not a duration.
qint64 ExportController::start_of(const QFileInfo &file)
{
    return file.completeBaseName().split(QLatin1Char('_')).last().toLongLong();
}

QString ExportController::last_seek_timestamp(const QString &seek_path)
{
    QFile f(seek_path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logLine(QStringLiteral("Decoder :: Error Opening Seek File ") + seek_path);
        return QString();
    }
    QString last;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        const int colon = line.indexOf(':');
        // Lines without text before a colon are passed over, so a blank last line does not hide
        // the last timestamp.
        if (colon > 0)
            last = QString::fromUtf8(line.left(colon)).trimmed();
    }
    return last;
}

// Finds the file of cameraFiles that covers an HHmmss time; the list must be sorted by start. A
// file lasts until the next one starts, so with starts at 090000 and 093000 the key 091500 gives
// the first. The last file's end is read from its seek file.
QString ExportController::range_file(const QString &key, bool for_end) const
{
    const qint64 t = key.toLongLong();
    for (int i = 0; i < cameraFiles.size(); ++i) {
        const QFileInfo &file = cameraFiles.at(i);
        const qint64 s = start_of(file);
        if (i + 1 < cameraFiles.size()) {
            if (s <= t && t < start_of(cameraFiles.at(i + 1)))
                return file.completeBaseName();
            continue;
        }
        const QString stamp = last_seek_timestamp(RecordingLayout::seek_path(file.absoluteFilePath()));
        const QDateTime last = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmsszzz"));
        // Without a readable end, the last file is taken to run on from its start.
        if (!last.isValid())
            return (s <= t || for_end) ? file.completeBaseName() : QString();
        const qint64 e = last.time().toString(QStringLiteral("HHmmss")).toLongLong();
        // An end after the recording is accepted and gives the last file, but a begin is not: with
        // a last stamp of 10:00:00, 10:15:00 works as the end and fails as the begin. doExport()
        // looks up the begin first, so an end before the first file does not reach this point.
        if (for_end || (s <= t && t <= e))
            return file.completeBaseName();
    }
    return QString();
}

// Tries the number of the selected row, then its name in the camera table, then the digits of a
// name such as CAMERA 7; -1 means that no camera was found. With an empty table, a number below 1
// other than -1 is accepted as it stands.
int ExportController::resolveCamera() const
{
    const int id = cameraIds.value(cameraIndex, -1);
    if (id >= 1)
        return id;
    const QString name = cameraModel.value(cameraIndex);
    if (!cameraNames.isEmpty()) {
        for (auto it = cameraNames.constBegin(); it != cameraNames.constEnd(); ++it) {
            if (it.value() == name && it.key() != -1)
                return it.key();
        }
    } else if (id != -1) {
        return id;
    }
    if (name.contains(QLatin1String("CAMERA")))
        return QString(name).remove(QStringLiteral("CAMERA ")).toInt();
    return -1;
}

// Returns true once a job has been started or handed over, false after an error or a refused
// overwrite. The period and camera are checked before a folder or job is created, so a failure
// there leaves nothing behind.
bool ExportController::doExport()
{
    logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("do export"));
    if (!prompter)
        prompter = std::make_unique<DialogExportPrompter>();
    auto fail = [this](ExportOutcome outcome) {
        emit error(int(outcome));
        prompter->show_error(int(outcome));
        return false;
    };
    const QString out = output_path();
    const QTime begin = QTime::fromString(beginTime, TimeForm);
    const QTime end = QTime::fromString(endTime, TimeForm);
    if (!begin.isValid())
        return fail(ExportOutcome::NoRecordingAtStart);
    if (!end.isValid())
        return fail(ExportOutcome::NoRecordingAtEnd);
    if (begin.secsTo(end) <= 0)
        return fail(ExportOutcome::InvalidPeriod);
    const QString beginKey = begin.toString(QStringLiteral("HHmmss"));
    const QString endKey = end.toString(QStringLiteral("HHmmss"));

    // A camera that does not resolve fails rather than exporting another one.
    cameraId = resolveCamera();
    cameraFiles.clear();
    if (cameraId == -1)
        return fail(ExportOutcome::NoRecordingAtStart);
    for (const QFileInfo &file : dayFiles) {
        if (leading_id(file.fileName()) == cameraId)
            cameraFiles.append(file);
    }
    // range_file() takes the next file's start as the end of a file, so it depends on this order.
    std::stable_sort(cameraFiles.begin(), cameraFiles.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return start_of(a) < start_of(b); });
    const QString beginFile = range_file(beginKey, false);
    if (beginFile.isEmpty())
        return fail(ExportOutcome::NoRecordingAtStart);
    const QString endFile = range_file(endKey, true);
    if (endFile.isEmpty())
        return fail(ExportOutcome::NoRecordingAtEnd);
    QList<QFileInfo> selection;
    bool inside = false;
    for (const QFileInfo &file : cameraFiles) {
        // Takes the files from beginFile to endFile, both included: of A, B, C and D with the
        // begin in B and the end in C, B and C are kept. The end is tested after the append, so
        // one file holding both times is still selected.
        if (file.completeBaseName() == beginFile || inside) {
            selection.append(file);
            inside = true;
        }
        if (file.completeBaseName() == endFile)
            inside = false;
    }

    const ExportFormat &format = currentFormat();
    const bool raw = format.encoder == QLatin1String("raw");
    if (!raw && QFileInfo::exists(out)) {
        const QString question = tr("Le fichier « %1 » existe déjà.\nVoulez-vous l'écraser ?").arg(QFileInfo(out).fileName());
        if (!prompter->ask_overwrite(tr("Exportation"), question)) {
            logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("écrasement refusé par l'utilisateur"));
            return false;
        }
    }
    const QString folder = QFileInfo(out).absolutePath();
    if (!QDir().mkpath(folder)) {
        logLine(QStringLiteral("[ERROR] ") + Unit + QStringLiteral("impossible de créer le dossier de sortie ") + folder);
        return fail(ExportOutcome::FileNotOpened);
    }
    if (raw) {
        logLine(QStringLiteral("[INFO] ") + Unit + QStringLiteral("raw exportation"));
        // Has no parent, so it lives on if the controller goes; its own finished signal releases
        // it.
        auto *copy = new RawExport();
        copy->setTarget(QFileInfo(out));
        copy->setFiles(selection);
        connect(copy, &RawExport::valueChanged, this, &ExportController::getvalueChanged);
        connect(copy, &RawExport::endingsignal, this, &ExportController::getendingsignal);
        // The cause of a failed write comes just before its code.
        auto cause = std::make_shared<QString>();
        // Both handlers share the string through the pointer, as they run after doExport() has
        // returned.
        connect(copy, &RawExport::write_failed, this, [cause](const QString &text) { *cause = text; });
        connect(copy, &RawExport::error, this, [this, cause](int code) {
            emit error(code);
            // set_prompter() may have installed null while the copy was running.
            if (!prompter)
                return;
            if (cause->isEmpty())
                prompter->show_error(code);
            else
                prompter->show_write_error(code, *cause);
        });
        connect(copy, &QThread::finished, copy, &QObject::deleteLater);
        copy->start(QThread::InheritPriority);
        emit requestClose();
        return true;
    }
    // Filled in completely before it is handed over; the controller neither starts nor deletes it,
    // which falls to the receiver of video_job_ready.
    auto *job = new ff_export();
    job->set_files(selection);
    job->set_begin_time(beginKey);
    job->set_end_time(endKey);
    job->set_camera_names(cameraNames);
    job->set_stream_id(streamId);
    job->set_parameters(out, format.encoder, 2048, overlayEnabled, size_word());
    // Sound goes with the two .mp4 formats; for MJPEG and VP9 the option has no effect.
    job->set_audio_export(audioEnabled && format.extension == QLatin1String(".mp4"));
    emit video_job_ready(job, out);
    emit requestClose();
    return true;
}
