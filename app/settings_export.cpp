// Export of favourites to a ".wzfav" file (an INI settings file with the store's
// own groups and keys) and their import back into the store.
#include "settings.h"

#include "logger.h"
#include "settings_internal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace settings_internal;

namespace {

const QString kTag = QStringLiteral("[INFO] Settings Import & Export :: ");
const QString kGlobal = QStringLiteral("global_favorites");
const QString kSetKey = QStringLiteral("global_favorites_groupname");
const QString kNamesKey = QStringLiteral("global_favorites_groupnames");
const QString kFavoris = QStringLiteral("favoris");
const QString kGroups = QStringLiteral("favoris_group");
const QString kDefaultSetName = QStringLiteral("D\u00e9faut");

// The values an imported favourite may bring. Its certificate, auto-connect mark
// and pending scope migration are local decisions and stay behind.
const QStringList kImportedFavorisKeys = {
    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("serv_group"), QStringLiteral("serv_group_position"),
    QStringLiteral("serv_port"), QStringLiteral("serv_ishttps"),
};
const QStringList kImportedGroupKeys = {
    QStringLiteral("group_name"), QStringLiteral("group_color"), QStringLiteral("group_collapsed"),
};

Settings::FilePrompt &save_prompt()
{
    static Settings::FilePrompt prompt;
    return prompt;
}

Settings::FilePrompt &open_prompt()
{
    static Settings::FilePrompt prompt;
    return prompt;
}

// The store suffix of a set display name: only "Défaut" itself is the default set.
QString set_suffix(const QString &name)
{
    return name == kDefaultSetName ? QString() : name;
}

QString file_name_part(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return text;
}

bool is_group_id(const QString &text)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// One imported value as text: plain texts, numbers and flags (a file written in
// this process is still held with the kinds it was written with); lists and
// other serialised values are not taken.
bool text_value(QSettings &file, const QString &key, QString *text)
{
    if (!file.contains(key))
        return false;
    const QVariant value = file.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *text = value.toString();
        return true;
    default:
        return false;
    }
}

bool same_file(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

void write_entries(QSettings &dst, const QString &dstPath, const std::vector<std::pair<QString, QVariant>> &entries)
{
    for (const auto &entry : entries)
        dst.setValue(path(dstPath, entry.first), entry.second);
}

} // namespace

void Settings::set_file_prompts(FilePrompt save, FilePrompt open)
{
    save_prompt() = std::move(save);
    open_prompt() = std::move(open);
}

QString Settings::export_default_name(const QString &suffix, const QString &listName, const QDateTime &when)
{
    QString name = QStringLiteral("favoris_export_");
    if (!suffix.isEmpty())
        name += file_name_part(suffix) + QLatin1Char('_');
    name += when.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (!listName.isEmpty())
        name += QLatin1Char('_') + file_name_part(listName);
    return name;
}

QString Settings::export_default_folder()
{
    const QString home = QDir::homePath();
    if (QFileInfo(home + QStringLiteral("/Downloads/")).isDir())
        return home + QStringLiteral("/Downloads/");
    if (QFileInfo(home + QStringLiteral("/T\u00e9l\u00e9chargements/")).isDir())
        return home + QStringLiteral("/T\u00e9l\u00e9chargements/");
    return home + QStringLiteral("/");
}

void Settings::export_settings(const QString &suffix, const QString &prefix, const QString &listName)
{
    logLine(kTag + QStringLiteral("export_settings :: global fav :: ") + suffix);
    const QString folder = export_default_folder();
    logLine(kTag + QStringLiteral("export_settings :: dirPath + ") + folder);
    const QString proposed =
        folder + export_default_name(suffix, listName, QDateTime::currentDateTime()) + QStringLiteral(".wzfav");
    QString fileName;
    if (save_prompt())
        fileName = save_prompt()(QCoreApplication::translate("Settings", "Exporter les favoris"), proposed,
                                 QCoreApplication::translate("Settings", "Favoris Lumora (*.wzfav)"));
    if (fileName.isEmpty())
        return;
    export_settings_to(fileName, suffix, prefix, listName);
}

bool Settings::export_settings_to(const QString &fileName, const QString &suffix, const QString &prefix,
                                  const QString &listName)
{
    Settings source;
    QSettings &store = *source.m_settings;
    // Written afresh, the store's own file would lose every other setting.
    if (same_file(fileName, store.fileName())) {
        logLine(QStringLiteral("[WARN] Settings Import & Export :: export_settings :: fichier des réglages refusé : ")
                + fileName);
        return false;
    }
    QSettings file(fileName, QSettings::IniFormat);
    // The file is written afresh: nothing of an earlier export survives in it.
    file.clear();

    const bool withGroups = prefix.contains(kFavoris);
    if (suffix == QLatin1String("all")) {
        logLine(kTag + QStringLiteral("export_settings :: export all groups"));
        copy_settings_with_group(suffix, file, store, kGlobal, kGlobal);
        const QStringList names = source.get_global_favorites_groupnames();
        for (const QString &name : names) {
            const QString s = set_suffix(name);
            logLine(kTag + QStringLiteral("export_settings :: settings group name :: ") + s);
            copy_settings_with_group(suffix, file, store, prefix + s, prefix + s);
            if (withGroups)
                copy_settings_with_group(suffix, file, store, kGroups + s, kGroups + s);
        }
    } else if (!listName.isEmpty()) {
        const QString s = set_suffix(suffix);
        logLine(kTag + QStringLiteral("export_settings :: settings_group :: ") + prefix + QStringLiteral(" // ")
                + listName);
        copy_settings_with_2_group(s, file, store, prefix + s, prefix, listName);
        if (withGroups)
            copy_settings_with_2_group(s, file, store, kGroups + s, kGroups, listName);
    } else {
        const QString s = set_suffix(suffix);
        logLine(kTag + QStringLiteral("export_settings :: settings_group :: ") + prefix);
        file.setValue(path(kGlobal, kSetKey), suffix);
        copy_settings_with_group(s, file, store, prefix + s, prefix + s);
        if (withGroups)
            copy_settings_with_group(s, file, store, kGroups + s, kGroups + s);
    }

    file.sync();
    if (file.status() != QSettings::NoError) {
        logLine(QStringLiteral("[WARN] Settings Import & Export :: export_settings :: ECHEC ecriture : ") + fileName);
        return false;
    }
    return true;
}

void Settings::copy_settings(QSettings &dst, QSettings &src)
{
    logLine(kTag + QStringLiteral("copy_settings "));
    const QStringList keys = src.allKeys();
    for (const QString &key : keys)
        dst.setValue(key, src.value(key));
}

void Settings::copy_settings_with_group(const QString &suffix, QSettings &dst, QSettings &src, const QString &srcPath,
                                        const QString &dstPath)
{
    logLine(kTag + QStringLiteral("copy_settings with group : ") + srcPath + QStringLiteral(" to ") + dstPath);

    if (dstPath == kGroups + suffix) {
        const QStringList dstIds = child_groups(dst, dstPath);
        const QStringList srcIds = child_groups(src, srcPath);
        bool clash = false;
        QSet<QString> names;
        for (const QString &id : dstIds) {
            logLine(kTag + QStringLiteral("copy_settings with group :: source group ") + id);
            if (srcIds.contains(id)) {
                logLine(kTag + QStringLiteral("copy_settings with group :: source group contains ") + id);
                clash = true;
            }
            names.insert(dst.value(path(path(dstPath, id), QStringLiteral("group_name")), QString()).toString());
        }
        if (clash) {
            for (const QString &id : srcIds) {
                int highest = -1;
                for (const QString &taken : child_groups(dst, dstPath))
                    highest = std::max(highest, number_or_zero(taken));
                const QString freshId = QString::number(highest + 1);
                const QString srcGroup = path(srcPath, id);
                if (names.contains(src.value(path(srcGroup, QStringLiteral("group_name")), QString()).toString()))
                    continue;
                for (const auto &entry : read_group(src, srcGroup)) {
                    logLine(kTag + QStringLiteral("copy_settings + copy dadaz_keys      ") + entry.first);
                    dst.setValue(path(path(dstPath, freshId), entry.first), entry.second);
                }
            }
            return;
        }
    }
    write_entries(dst, dstPath, read_group(src, srcPath));
}

void Settings::copy_settings_with_2_group(const QString &suffix, QSettings &dst, QSettings &src, const QString &srcPath,
                                          const QString &dstPath, const QString &filter)
{
    logLine(kTag + QStringLiteral("copy_settings with 2 group"));
    const QString openLine = kTag + QStringLiteral("copy_settings with 2 group :: open group ");
    const QString dstLine = kTag + QStringLiteral("copy_settings with 2 group :: open dst_group ");

    if (srcPath == kGroups + suffix) {
        // A list is its own group: the name must be the list's name, whole.
        for (const QString &id : child_groups(src, srcPath)) {
            logLine(openLine + id);
            const QString srcGroup = path(srcPath, id);
            if (src.value(path(srcGroup, QStringLiteral("group_name")), QString()).toString() != filter)
                continue;
            logLine(dstLine + id);
            write_entries(dst, path(dstPath, id), read_group(src, srcGroup));
        }
    } else if (srcPath == kFavoris + suffix) {
        for (const QString &key : child_groups(src, srcPath)) {
            logLine(openLine + key);
            const QString srcGroup = path(srcPath, key);
            if (src.value(path(srcGroup, QStringLiteral("serv_group")), QString()).toString() != filter)
                continue;
            logLine(dstLine + key);
            for (const auto &entry : read_group(src, srcGroup)) {
                const bool secret = entry.first.size() == 1 && entry.first >= QLatin1String("1")
                                    && entry.first <= QLatin1String("5");
                logLine(kTag + QStringLiteral("copy_settings with 2 group :: keys : ") + entry.first
                        + QStringLiteral(" : ") + (secret ? QString() : entry.second.toString()));
                dst.setValue(path(path(dstPath, key), entry.first), entry.second);
            }
        }
    }
}

void Settings::import_settings()
{
    QString fileName;
    if (open_prompt())
        fileName =
            open_prompt()(QCoreApplication::translate("Settings", "Importer des favoris"), QDir::homePath(),
                          QCoreApplication::translate("Settings", "Favoris Lumora (*.wzfav);;Tous les fichiers (*)"));
    logLine(kTag + QStringLiteral("import_settings + filename  ") + fileName);
    if (fileName.isEmpty())
        return;
    import_settings_from(fileName);
}

bool Settings::import_settings_from(const QString &fileName)
{
    QSettings file(fileName, QSettings::IniFormat);
    if (file.status() == QSettings::AccessError || !QFileInfo(fileName).isReadable()
        || !QFileInfo(fileName).isFile()) {
        logLine(QStringLiteral("[WARN] Settings Import & Export :: import_settings :: fichier illisible : ") + fileName);
        return false;
    }
    // A line the reader does not understand costs only that line.
    if (file.status() == QSettings::FormatError)
        logLine(QStringLiteral("[WARN] Settings Import & Export :: import_settings :: lignes illisibles ignorées : ")
                + fileName);

    // Which sets the file declares: one named set, or the default set and, for
    // an all-sets file, every listed set. Nothing else of the file is taken.
    QString namedSet;
    text_value(file, path(kGlobal, kSetKey), &namedSet);
    if (namedSet == kDefaultSetName)
        namedSet.clear();
    Settings local;
    QStringList localNames = local.get_global_favorites_groupnames();
    // A set whose keys would fall into those of a set already here is refused:
    // the two would read each other's favourites.
    auto refused = [&](const QString &name) {
        const QString error = favoris_set_name_error(name, localNames);
        if (!error.isEmpty())
            logLine(QStringLiteral("[WARN] Settings Import & Export :: import_settings :: ") + error);
        return !error.isEmpty();
    };
    if (!namedSet.isEmpty() && refused(namedSet))
        return false;

    QStringList suffixes;
    bool namesChanged = false;
    auto declare = [&](const QString &name) {
        if (!localNames.contains(name)) {
            localNames.append(name);
            namesChanged = true;
        }
        suffixes.append(name);
    };
    if (!namedSet.isEmpty()) {
        declare(namedSet);
    } else {
        suffixes.append(QString());
        const QVariant listed = file.value(path(kGlobal, kNamesKey));
        const QStringList names =
            listed.typeId() == QMetaType::QString || listed.typeId() == QMetaType::QStringList ? listed.toStringList()
                                                                                               : QStringList();
        for (const QString &name : names) {
            if (name.isEmpty() || name == kDefaultSetName || suffixes.contains(name) || refused(name))
                continue;
            declare(name);
        }
    }
    if (namesChanged) {
        local.set_global_favorites_groupnames(localNames);
        if (!namedSet.isEmpty())
            local.set_global_favorites_current_groupname(namedSet);
    }

    logLine(kTag + QStringLiteral("copy_settings "));
    QSettings &store = *local.m_settings;
    QSet<QString> accepted{kGlobal};
    for (const QString &s : suffixes) {
        // A set name holding "/" lives in groups below its first part.
        accepted.insert((kFavoris + s).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty));
        accepted.insert((kGroups + s).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty));
        import_favoris(file, store, kFavoris + s);
        import_groups(file, store, kGroups + s);
    }
    for (const QString &top : file.childGroups()) {
        if (!accepted.contains(top))
            logLine(QStringLiteral("[WARN] Settings Import & Export :: import_settings :: groupe ignoré : ") + top);
    }
    local.sync();
    return true;
}

void Settings::import_favoris(QSettings &file, QSettings &store, const QString &setGroup)
{
    for (const QString &key : child_groups(file, setGroup)) {
        if (!key.contains(QLatin1Char('-')))
            continue;
        const QString srcGroup = path(setGroup, key);
        const QString dstGroup = path(setGroup, key);
        const bool existed = child_groups(store, setGroup).contains(key);
        const QString oldAddress = decrypt_value(store.value(path(dstGroup, QStringLiteral("3"))).toString());
        const QString oldUrl = decrypt_value(store.value(path(dstGroup, QStringLiteral("4"))).toString());

        bool wrote = false;
        for (const QString &name : kImportedFavorisKeys) {
            QString text;
            if (!text_value(file, path(srcGroup, name), &text))
                continue;
            store.setValue(path(dstGroup, name), text);
            wrote = true;
        }
        if (!wrote || !existed)
            continue;
        // A local favourite that the file sends elsewhere loses what the user
        // confirmed for the old server.
        const QString newAddress = decrypt_value(store.value(path(dstGroup, QStringLiteral("3"))).toString());
        const QString newUrl = decrypt_value(store.value(path(dstGroup, QStringLiteral("4"))).toString());
        if (newAddress != oldAddress || newUrl != oldUrl) {
            store.remove(path(dstGroup, QStringLiteral("serv_ssl_expiration_date")));
            store.remove(path(dstGroup, QStringLiteral("serv_auto_connect")));
        }
    }
}

void Settings::import_groups(QSettings &file, QSettings &store, const QString &setGroup)
{
    for (const QString &id : child_groups(file, setGroup)) {
        const QString srcGroup = path(setGroup, id);
        std::vector<std::pair<QString, QVariant>> entries;
        QString name;
        for (const QString &key : kImportedGroupKeys) {
            QString text;
            if (!text_value(file, path(srcGroup, key), &text))
                continue;
            if (key == QLatin1String("group_name"))
                name = text;
            entries.emplace_back(key, text);
        }
        if (entries.empty())
            continue;

        // Lists are linked to favourites by name: a list of that name is already
        // here, and a local list holding the id keeps it.
        const QStringList localIds = child_groups(store, setGroup);
        bool known = false;
        int highest = -1;
        for (const QString &localId : localIds) {
            highest = std::max(highest, number_or_zero(localId));
            if (store.value(path(path(setGroup, localId), QStringLiteral("group_name")), QString()).toString() == name)
                known = true;
        }
        if (known)
            continue;
        const QString target = is_group_id(id) && !localIds.contains(id) ? id : QString::number(highest + 1);
        write_entries(store, path(setGroup, target), entries);
    }
}
