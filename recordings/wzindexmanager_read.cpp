#include "wzindexmanager.h"

#include "logger.h"
#include "recordinglayout.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kLog = QStringLiteral("WZIndex Manager :: get_value_from_indexfile :: ");

// Backslashes first, so that a "..\\" is cleaned like a "../".
QString slash_form(const QString &path)
{
    return QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool is_absolute_text(const QString &text)
{
    const QString slash = slash_form(text);
    if (!QDir::isRelativePath(text) || slash.startsWith(QLatin1String("//")))
        return true;
    return slash.size() > 2 && slash.at(0).isLetter() && slash.at(1) == QLatin1Char(':') && slash.at(2) == QLatin1Char('/');
}

QString joined(const QString &folder, const QString &relative)
{
    return relative.isEmpty() ? folder : folder + QLatin1Char('/') + relative;
}

// The path an element names once the day is where it is now.
QString rebased(const QString &text, const QString &day, const QString &root, const QString &stored)
{
    if (!is_absolute_text(text))
        return day + QLatin1Char('/') + text;
    const QString slash = slash_form(text);
    if (!stored.isEmpty() && WZIndexManager::is_path_under(text, stored))
        return joined(day, slash.mid(stored.size() + 1));
    if (WZIndexManager::is_path_under(text, root))
        return text;
    // The day the element lay in: its last folder named as a day.
    for (qsizetype at = text.size(); at > 0;) {
        qsizetype sep = at - 1;
        while (sep >= 0 && text.at(sep) != QLatin1Char('/') && text.at(sep) != QLatin1Char('\\'))
            --sep;
        if (RecordingLayout::is_day_name(text.mid(sep + 1, at - sep - 1))) {
            QString relative = text.mid(at + 1);
            return joined(day, relative.replace(QLatin1Char('\\'), QLatin1Char('/')));
        }
        at = sep;
    }
    return text;
}

// The day and its root as the day is opened now, as written and with their
// links resolved, and the folders of the elements resolved so far: the
// elements share a few time folders, each resolved once.
struct Places
{
    QString day, root, real_day, real_root;
    QHash<QString, bool> folder_inside;
};

// An element handed out must stay in the day (or the root), as written and
// where the links of its folders lead, with its list's suffix. The file
// itself is taken as named: it is only read.
bool acceptable(const QString &path, Places &places, const QString &key)
{
    const QString clean = slash_form(path);
    if (clean.contains(QLatin1String("/../")) || clean.endsWith(QLatin1String("/..")))
        return false;
    if (!RecordingLayout::is_under_text(clean, places.day) && !RecordingLayout::is_under_text(clean, places.root))
        return false;
    const QString folder = clean.left(qMax(qsizetype(0), clean.lastIndexOf(QLatin1Char('/'))));
    auto known = places.folder_inside.constFind(folder);
    if (known == places.folder_inside.constEnd()) {
        const QString real = RecordingLayout::resolved_path(folder);
        known = places.folder_inside.insert(folder, RecordingLayout::is_under_text(real, places.real_day)
                                                        || RecordingLayout::is_under_text(real, places.real_root));
    }
    if (!*known)
        return false;
    const QString name = QFileInfo(clean).fileName();
    using Kind = RecordingLayout::FileKind;
    if (key == QLatin1String("wzvideo_files"))
        return RecordingLayout::file_kind(name) == Kind::Video;
    if (key == QLatin1String("wzaudio_files"))
        return RecordingLayout::file_kind(name) == Kind::Audio;
    if (key == QLatin1String("wztag_files"))
        return name.endsWith(QLatin1String(".wztag"), Qt::CaseInsensitive);
    if (key == QLatin1String("wzpreview_files"))
        return RecordingLayout::is_preview_picture(name);
    if (key == QLatin1String("wzalarm_files"))
        return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) && !RecordingLayout::is_preview_picture(name);
    return false;
}

} // namespace

void WZIndexManager::get_value_from_indexfile(const QString &day_folder, QList<QFileInfo> *videos,
                                              QList<QFileInfo> *alarms, QList<QFileInfo> *tags,
                                              QList<QFileInfo> *audios, QList<QFileInfo> *previews)
{
    if (!videos || !alarms || !tags || !audios || !previews) {
        logLine(QStringLiteral("[ERROR] ") + kLog + QStringLiteral("null output list"));
        return;
    }
    const QString path = get_wzvideo_indexfile_path(QFileInfo(day_folder));
    logLine(QStringLiteral("[INFO] ") + kLog + QStringLiteral("wzvideoindex.json path :: ") + path);
    if (path.isEmpty()) {
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("empty index path (bad root?)"));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("failed to open index file: ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray rewritten;
    read_day_index(bytes, day_folder, videos, alarms, tags, audios, previews, &rewritten);
    if (rewritten.isEmpty())
        return;

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("cannot rewrite index: ") + out.errorString());
        return;
    }
    if (out.write(rewritten) != rewritten.size()) {
        out.cancelWriting();
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("rewrite short write"));
        return;
    }
    if (!out.commit())
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("rewrite commit failed: ") + out.errorString());
}

void WZIndexManager::read_day_index(const QByteArray &bytes, const QString &day_folder, QList<QFileInfo> *videos,
                                    QList<QFileInfo> *alarms, QList<QFileInfo> *tags, QList<QFileInfo> *audios,
                                    QList<QFileInfo> *previews, QByteArray *rewritten)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("invalid JSON: ") + error.errorString());
        return;
    }
    QJsonObject index = document.object();

    const QString day = slash_form(QFileInfo(day_folder).absoluteFilePath());
    const QString root = slash_form(QFileInfo(day).path());
    Places places{day, root, RecordingLayout::resolved_path(day), RecordingLayout::resolved_path(root), {}};
    const QString stored_text = index.value(QStringLiteral("root_directory")).toString();
    const QString stored = stored_text.isEmpty() ? QString() : slash_form(stored_text);

    const std::pair<const char *, QList<QFileInfo> *> lists[] = {{"wzvideo_files", videos},
                                                                 {"wzalarm_files", alarms},
                                                                 {"wztag_files", tags},
                                                                 {"wzaudio_files", audios},
                                                                 {"wzpreview_files", previews}};
    bool changed = false;
    QHash<QString, QJsonArray> kept_lists;
    for (const auto &[key_text, list] : lists) {
        const QString key = QLatin1String(key_text);
        QJsonArray kept;
        for (const QJsonValue &value : index.value(key).toArray()) {
            const QString text = value.toString();
            if (text.isEmpty())
                continue;
            const QString now = rebased(text, day, root, stored);
            if (!acceptable(now, places, key)) {
                logLine(QStringLiteral("[WARN] ") + kLog + QStringLiteral("element dropped (outside the day or wrong kind) :: ")
                        + text);
                continue;
            }
            list->append(QFileInfo(slash_form(now)));
            kept.append(is_absolute_text(text) ? now : text);
            if (is_absolute_text(text) && now != text)
                changed = true;
        }
        kept_lists.insert(key, kept);
    }
    if (!changed || !rewritten)
        return;

    logLine(QStringLiteral("[INFO] ") + kLog + QStringLiteral("root moved — rewriting index"));
    for (auto it = kept_lists.constBegin(); it != kept_lists.constEnd(); ++it)
        index.insert(it.key(), it.value());
    index.insert(QStringLiteral("root_directory"), day);
    *rewritten = QJsonDocument(index).toJson(QJsonDocument::Compact);
}
