/*
 * Copies recordings with their companion files on a thread of its own, and removes again what it
 * wrote when the run fails. run() maps each source path through mirrored() and passes it to
 * copyFile(), which notes finished files in made_files and, through make_folders(), new folders in
 * made_folders. On failure roll_back() walks both lists backwards. A failed write leaves its
 * reason in cause, from which end_failed() decides whether write_failed() goes out before error().
 * The target and the file list are read without a lock, so they must be set before the thread
 * starts.
 */
#include "rawexport.h"

#include "exportoutcome.h"
#include "logger.h"
#include "recordinglayout.h"
#include "writefailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QString Unit = QStringLiteral("VIVezozu Raw Exporter :: ");
void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }
void fail(const QString &text) { logLine(QStringLiteral("[ERROR] ") + Unit + text); }
constexpr qint64 Block = 1 << 20;

// Where the recordings root of a path begins: the "/" in front of its name.
qsizetype root_start(const QString &path)
{
    const QString root = RecordingLayout::recordings_root_of(path);
    return root.isEmpty() ? -1 : root.lastIndexOf(QLatin1Char('/'));
}
} // namespace

QString RawExport::mirrored(const QString &folder, const QString &source)
{
    // The index found in the root is applied to the whole source path, which starts with that
    // root. With root "/data/rec", source "/data/rec/a/b" and folder "/out", p is 5 and the result
    // is "/out/rec/a/b".
    const qsizetype p = root_start(source);
    return p < 0 ? QString() : folder + source.mid(p);
}

bool RawExport::make_folders(const QString &path)
{
    // Walks up to the nearest existing folder and prepends each missing one, so that parents are
    // made before their children: for "/a/b/c" with only "/a" present the list is "/a/b",
    // "/a/b/c".
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        missing.prepend(folder);
    for (const QString &folder : std::as_const(missing)) {
        // Only a folder that this call really made is noted for the rollback. One that appeared in
        // the meantime (EEXIST) is accepted but belongs to someone else, so it is not noted.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0) {
            made_folders.append(folder);
        } else if (errno != EEXIST) {
            cause = WriteFailure::from_errno(errno);
            fail(QStringLiteral("copy File :: failed to create ") + folder + QStringLiteral(" :: ") + cause);
            return false;
        }
    }
    return true;
}

RawExport::Copy RawExport::copyFile(const QString &source, const QString &destination)
{
    info(QStringLiteral("copy File ") + source + QStringLiteral(" to ") + destination);
    const QFileInfo from(source);
    if (!from.exists()) {
        fail(QStringLiteral("copy File :: ") + source + QStringLiteral(" missing."));
        return Copy::Missing;
    }
    const QFileInfo to(destination);
    const QString folder = to.absolutePath();
    if (!QDir(folder).exists()) {
        info(QStringLiteral("copy File :: create dir ") + folder);
        if (!make_folders(folder))
            return Copy::WriteFailed;
    }
    // An earlier copy of the same file is kept as it is; another file is never replaced.
    if (to.exists() && to.size() == from.size())
        return Copy::InPlace;
    const QString failed_line = QStringLiteral("copy File :: failed to copy ") + from.absoluteFilePath()
                              + QStringLiteral(" to ") + to.absoluteFilePath();
    if (to.exists()) {
        fail(failed_line + QStringLiteral(" :: another file is there"));
        return Copy::Refused;
    }
    // The temporary file sits beside its destination, so the later rename stays within one folder.
    // A leftover from an interrupted run is removed first, because NewOnly refuses to open a file
    // that exists.
    const QString partial = to.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(partial);
    QFile in(from.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly)) {
        fail(failed_line + QStringLiteral(" :: ") + in.errorString());
        return Copy::Refused;
    }
    // Unbuffered: a write that fails says so at once, with its cause.
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        cause = out.errorString();
        fail(failed_line + QStringLiteral(" :: ") + cause);
        return Copy::WriteFailed;
    }
    QByteArray block(Block, Qt::Uninitialized);
    Copy result = Copy::Done;
    while (result == Copy::Done) {
        // A negative count is a read error and gives Refused, without touching cause; zero is the
        // end of the file and leaves the result at Done. Only a failed write gives WriteFailed.
        const qint64 n = in.read(block.data(), Block);
        if (n < 0) {
            fail(failed_line + QStringLiteral(" :: ") + in.errorString());
            result = Copy::Refused;
        } else if (n == 0) {
            break;
        } else if (!WriteFailure::write_whole(out, block.constData(), n)) {
            cause = out.errorString();
            result = Copy::WriteFailed;
        }
    }
    // The data is forced to disk before the rename, so that the final name does not appear on a
    // file whose contents are still waiting to be written, and late write errors surface here.
    if (result == Copy::Done && ::fsync(out.handle()) != 0) {
        cause = WriteFailure::from_errno(errno);
        result = Copy::WriteFailed;
    }
    out.close();
    if (result == Copy::Done
        && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(to.absoluteFilePath()).constData())
               != 0) {
        cause = WriteFailure::from_errno(errno);
        result = Copy::WriteFailed;
    }
    // Each failure after the temporary file was opened arrives here, so the partial copy is
    // removed in one place. Read errors were logged where they occurred; write errors are logged
    // now.
    if (result != Copy::Done) {
        QFile::remove(partial);
        if (result == Copy::WriteFailed)
            fail(failed_line + QStringLiteral(" :: ") + cause);
        return result;
    }
    // Reached only by files written in this run. Copies found in place return earlier and are
    // therefore never removed by roll_back().
    made_files.append(to.absoluteFilePath());
    return Copy::Done;
}

void RawExport::roll_back()
{
    int removed = 0;
    for (auto it = made_files.crbegin(); it != made_files.crend(); ++it)
        removed += QFile::remove(*it) ? 1 : 0;
    // Newest first means children before parents. rmdir() removes empty folders only, so a folder
    // that has since received other files stays.
    for (auto it = made_folders.crbegin(); it != made_folders.crend(); ++it)
        QDir().rmdir(*it);
    fail(QStringLiteral("export interrompu, %1 fichier(s) copié(s) retiré(s)").arg(removed));
    made_files.clear();
    made_folders.clear();
}

void RawExport::end_failed()
{
    roll_back();
    // Empty after a missing or refused file, where error() alone is sent.
    if (!cause.isEmpty())
        emit write_failed(cause);
    emit error(int(ExportOutcome::FileNotOpened));
}

void RawExport::run()
{
    // The same object can be started again, so nothing from an earlier run may reach this run's
    // rollback or its reported cause.
    made_files.clear();
    made_folders.clear();
    cause.clear();
    const QString folder = target.absolutePath();
    info(QStringLiteral("export path ") + folder);
    // Having nothing to export counts as a normal end, not as an error.
    if (files.isEmpty()) {
        fail(QStringLiteral("liste de fichiers vide, rien à exporter"));
        emit endingsignal();
        return;
    }
    // A copy that fails ends the run; a missing companion ends it in error once all is copied.
    const auto stops = [](Copy c) { return c == Copy::Refused || c == Copy::WriteFailed; };
    const int n = int(files.size());
    int c = 0;
    bool missing = false;
    for (const QFileInfo &file : files) {
        const QString src = file.absoluteFilePath();
        const QString out = mirrored(folder, src);
        if (out.isEmpty()) {
            fail(QStringLiteral("'/korvane_' introuvable dans ") + src + QStringLiteral(" -> fichier ignoré"));
            continue;
        }
        Copy copied = copyFile(src, out);
        if (stops(copied))
            return end_failed();
        // A missing file does not stop the loop, but it is remembered and makes the whole run end
        // in error below, with everything copied so far rolled back.
        missing |= copied == Copy::Missing;
        // Each recording counts as two steps, itself and its index; sound files add none. With two
        // recordings the values are 25, 50, 75 and 100. A file skipped above does not advance c.
        emit valueChanged((c + 1) * 100 / (2 * n));
        // Only the recording's suffix names its companions, never a folder above it.
        using Kind = RecordingLayout::FileKind;
        const QString seek = RecordingLayout::companion(src, Kind::VideoSeek);
        copied = copyFile(seek, mirrored(folder, seek));
        if (stops(copied))
            return end_failed();
        missing |= copied == Copy::Missing;
        emit valueChanged((c + 2) * 100 / (2 * n));
        c += 2;
        const QString audio = RecordingLayout::companion(src, Kind::Audio);
        // Sound is optional: a recording without it is complete, and a sound file without its
        // index is accepted too. The video index above has no such test, so its absence counts as
        // missing.
        if (QFileInfo::exists(audio)) {
            copied = copyFile(audio, mirrored(folder, audio));
            if (stops(copied))
                return end_failed();
            missing |= copied == Copy::Missing;
            const QString audio_seek = RecordingLayout::companion(src, Kind::AudioSeek);
            if (QFileInfo::exists(audio_seek)) {
                copied = copyFile(audio_seek, mirrored(folder, audio_seek));
                if (stops(copied))
                    return end_failed();
                missing |= copied == Copy::Missing;
            }
        }
    }
    const QString first = files.first().absoluteFilePath();
    const qsizetype p = root_start(first);
    if (p < 0) {
        fail(QStringLiteral("'/korvane_' introuvable -> .wznfo non copiés"));
    } else {
        // The iterator returns paths that begin with root, so cutting them at p gives the same
        // layout as mirrored() without searching for the root again.
        const QString root = RecordingLayout::recordings_root_of(first);
        QDirIterator it(root, {QStringLiteral("*.wznfo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // A camera index of another export in the way stays, and so does this one.
            if (copyFile(path, folder + path.mid(p)) == Copy::WriteFailed)
                return end_failed();
        }
    }
    // Decided only after the camera indexes, so one missing companion takes these copies back as
    // well.
    if (missing)
        end_failed();
    else
        emit endingsignal();
}
