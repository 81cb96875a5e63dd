#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

// Helpers shared by the favourites, groups, per-server and import/export code of
// Settings. Every function opens and closes the groups it needs, so the handle is
// left at its root.
namespace settings_internal {

inline QString path(const QString &group, const QString &name)
{
    return group + QLatin1Char('/') + name;
}

inline QStringList child_groups(QSettings &store, const QString &group)
{
    store.beginGroup(group);
    const QStringList children = store.childGroups();
    store.endGroup();
    return children;
}

inline QStringList all_keys(QSettings &store, const QString &group)
{
    store.beginGroup(group);
    const QStringList keys = store.allKeys();
    store.endGroup();
    return keys;
}

// Every key under a group with its value, in key order.
inline std::vector<std::pair<QString, QVariant>> read_group(QSettings &store, const QString &group)
{
    std::vector<std::pair<QString, QVariant>> entries;
    store.beginGroup(group);
    const QStringList keys = store.allKeys();
    for (const QString &key : keys)
        entries.emplace_back(key, store.value(key));
    store.endGroup();
    return entries;
}

// The decimal number of a text, or 0 when it is none or does not fit in 32 bits.
inline int number_or_zero(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

} // namespace settings_internal
