#include "rawexport.h"

#include "logger.h"
#include "recordinglayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {
const QString Unit = QStringLiteral("VIVezozu Raw Exporter :: ");
const QString Marker = QStringLiteral("/korvane_");
void info(const QString &text) { logLine(QStringLiteral("[INFO] ") + Unit + text); }
void fail(const QString &text) { logLine(QStringLiteral("[ERROR] ") + Unit + text); }
constexpr int CopyFailed = -9;
} // namespace

QString RawExport::mirrored(const QString &folder, const QString &source)
{
    const int p = int(source.toLower().indexOf(Marker));
    return p < 0 ? QString() : folder + source.mid(p);
}

bool RawExport::copyFile(const QString &source, const QString &destination)
{
    info(QStringLiteral("copy File ") + source + QStringLiteral(" to ") + destination);
    const QFileInfo from(source);
    if (!from.exists()) {
        fail(QStringLiteral("copy File :: ") + source + QStringLiteral(" missing."));
        return false;
    }
    const QFileInfo to(destination);
    const QString folder = to.absolutePath();
    if (!QDir(folder).exists()) {
        info(QStringLiteral("copy File :: create dir ") + folder);
        if (!QDir().mkpath(folder)) {
            fail(QStringLiteral("copy File :: failed to create ") + folder);
            return false;
        }
    }
    // An earlier copy of the same file is kept as it is.
    if (to.exists() && to.size() == from.size())
        return true;
    const QString partial = to.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(partial);
    if (to.exists() || !QFile::copy(from.absoluteFilePath(), partial) || !QFile::rename(partial, to.absoluteFilePath())) {
        QFile::remove(partial);
        fail(QStringLiteral("copy File :: failed to copy ") + from.absoluteFilePath() + QStringLiteral(" to ") +
             to.absoluteFilePath());
        return false;
    }
    return true;
}

void RawExport::run()
{
    const QString folder = target.absolutePath();
    info(QStringLiteral("export path ") + folder);
    if (files.isEmpty()) {
        fail(QStringLiteral("liste de fichiers vide, rien à exporter"));
        emit endingsignal();
        return;
    }
    const int n = int(files.size());
    int c = 0;
    bool failed = false;
    for (const QFileInfo &file : files) {
        const QString src = file.absoluteFilePath();
        const QString out = mirrored(folder, src);
        if (out.isEmpty()) {
            fail(QStringLiteral("'/korvane_' introuvable dans ") + src + QStringLiteral(" -> fichier ignoré"));
            continue;
        }
        failed |= !copyFile(src, out);
        emit valueChanged((c + 1) * 100 / (2 * n));
        // Only the recording's suffix names its companions, never a folder above it.
        const QString seek = RecordingLayout::with_suffix(src, QStringLiteral(".wzseek"));
        failed |= !copyFile(seek, mirrored(folder, seek));
        emit valueChanged((c + 2) * 100 / (2 * n));
        c += 2;
        const QString audio = RecordingLayout::with_suffix(src, QStringLiteral(".wzaudio"));
        if (QFileInfo::exists(audio)) {
            failed |= !copyFile(audio, mirrored(folder, audio));
            const QString audio_seek = RecordingLayout::with_suffix(src, QStringLiteral(".wzaudioseek"));
            if (QFileInfo::exists(audio_seek))
                failed |= !copyFile(audio_seek, mirrored(folder, audio_seek));
        }
    }
    const QString first = files.first().absoluteFilePath();
    const int p = int(first.toLower().indexOf(Marker));
    if (p < 0) {
        fail(QStringLiteral("'/korvane_' introuvable -> .wznfo non copiés"));
    } else {
        const int cut = int(first.indexOf(QLatin1Char('/'), p + 1));
        const QString root = cut < 0 ? first : first.left(cut);
        QDirIterator it(root, {QStringLiteral("*.wznfo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            copyFile(path, folder + path.mid(p));
        }
    }
    if (failed)
        emit error(CopyFailed);
    else
        emit endingsignal();
}
