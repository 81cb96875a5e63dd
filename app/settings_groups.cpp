// Favourite groups of the current set ("favoris_group" + set / id), membership and
// positions of favourites in them, and moves of favourites between sets.
#include "settings.h"

#include "logger.h"
#include "settings_internal.h"

#include <algorithm>

using namespace settings_internal;

namespace {

const QString kGroupName = QStringLiteral("group_name");
const QString kGroupColor = QStringLiteral("group_color");
const QString kGroupCollapsed = QStringLiteral("group_collapsed");
const QString kDefaultSetName = QStringLiteral("D\u00e9faut");

} // namespace

int Settings::get_last_favoris_group()
{
    const QStringList ids = child_groups(*m_settings, favoris_group_group());
    if (ids.isEmpty())
        return -1;
    int highest = 0;
    for (const QString &id : ids) {
        logLine(QStringLiteral("[INFO] Settings ::get_last_favoris_group + ") + id);
        highest = std::max(highest, number_or_zero(id));
    }
    return highest;
}

void Settings::add_new_group(const QString &name)
{
    const QString id = QString::number(get_last_favoris_group() + 1);
    m_settings->setValue(path(path(favoris_group_group(), id), kGroupName), name);
}

QStringList Settings::get_group_names()
{
    QStringList names;
    const QStringList ids = child_groups(*m_settings, favoris_group_group());
    for (const QString &id : ids)
        names.append(m_settings->value(path(path(favoris_group_group(), id), kGroupName), id).toString());
    return names;
}

QString Settings::get_group_id(const QString &name)
{
    QString found;
    const QStringList ids = child_groups(*m_settings, favoris_group_group());
    for (const QString &id : ids) {
        if (m_settings->value(path(path(favoris_group_group(), id), kGroupName), QString()).toString() == name)
            found = id;
    }
    return found;
}

bool Settings::has_group_id(const QString &id)
{
    return !id.isEmpty() && child_groups(*m_settings, favoris_group_group()).contains(id);
}

void Settings::set_group_color(const QString &id, const QString &color)
{
    if (has_group_id(id))
        m_settings->setValue(path(path(favoris_group_group(), id), kGroupColor), color);
}

QString Settings::get_group_color(const QString &id)
{
    if (!has_group_id(id))
        return QString();
    return m_settings->value(path(path(favoris_group_group(), id), kGroupColor), QString()).toString();
}

void Settings::set_group_collapsed(const QString &id, bool collapsed)
{
    if (has_group_id(id))
        m_settings->setValue(path(path(favoris_group_group(), id), kGroupCollapsed), collapsed);
}

bool Settings::get_group_collapsed(const QString &id)
{
    if (!has_group_id(id))
        return false;
    return to_bool(m_settings->value(path(path(favoris_group_group(), id), kGroupCollapsed), QStringLiteral("false")));
}

void Settings::remove_child(const QString &name)
{
    const QStringList ids = child_groups(*m_settings, favoris_group_group());
    for (const QString &id : ids) {
        const QString group = path(favoris_group_group(), id);
        if (m_settings->value(path(group, kGroupName), QString()).toString() != name)
            continue;
        logLine(QStringLiteral("[INFO] Settings ::remove child + ") + name);
        m_settings->remove(group);
    }
}

int Settings::count_favoris_in_group(const QString &groupName)
{
    int count = 0;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (get_serv_group(key) == groupName)
            ++count;
    }
    return count;
}

void Settings::insert_group_position(const QString &groupName, const QString &key, int position)
{
    // Positions are written per favourite: a stale key would become one.
    if (!has_favoris(key))
        return;
    QStringList ordered = favoris_in_position_order(groupName, key);
    const int index = std::clamp(position, 0, int(ordered.size()));
    ordered.insert(index, key);
    for (int i = 0; i < ordered.size(); ++i)
        m_settings->setValue(path(path(favoris_group(), ordered.at(i)), QStringLiteral("serv_group_position")), i);
    sync();
}

void Settings::add_favoris_to_group(const QString &key, const QString &groupName, int position)
{
    logLine(QStringLiteral("[INFO] Settings :: add favoris to group :: position ") + QString::number(position)
            + QStringLiteral(" // ") + groupName);
    int newId = get_max_favoris_id() + 1;
    if (!has_favoris(key)) {
        // A stale key: writing under it would make a favourite of nothing.
        logLine(QStringLiteral("[WARN] Settings :: add favoris to group :: favori introuvable dans le jeu courant"));
        return;
    }
    logLine(QStringLiteral("[INFO] Settings :: add favoris to group :: le favori existe déjà, re-clé"));
    if (key.split(QLatin1Char('-')).size() < 3)
        return;

    // The new key must name no favourite, the moved one included: after a
    // renumbering the next id may be the front number of an existing key.
    const QString rest = key.section(QLatin1Char('-'), 1);
    const QString newKey = free_favoris_key(favoris_group(), &newId, rest);
    const QString oldGroup = path(favoris_group(), key);
    const QString newGroup = path(favoris_group(), newKey);
    for (const auto &entry : read_group(*m_settings, oldGroup))
        m_settings->setValue(path(newGroup, entry.first), entry.second);
    m_settings->setValue(path(newGroup, QStringLiteral("0")), newId);
    m_settings->setValue(path(newGroup, QStringLiteral("serv_group")), groupName);
    m_settings->setValue(path(newGroup, QStringLiteral("serv_group_position")), position);
    m_settings->remove(oldGroup);
    sync();
    insert_group_position(groupName, newKey, position);
}

void Settings::move_favoris_to_set(const QString &key, const QString &targetSet)
{
    if (key.isEmpty() || !key.contains(QLatin1Char('-')))
        return;
    const bool toDefault = targetSet == QLatin1String("Default") || targetSet == kDefaultSetName;
    const QString target = toDefault ? QString() : targetSet;
    if (target == m_current_set || !has_favoris(key))
        return;

    const QString oldGroup = path(favoris_group(), key);
    const auto entries = read_group(*m_settings, oldGroup);

    const QString targetGroup = QStringLiteral("favoris") + target;
    int newId = 0;
    const QStringList targetKeys = child_groups(*m_settings, targetGroup);
    for (const QString &targetKey : targetKeys) {
        const int front = number_or_zero(targetKey.section(QLatin1Char('-'), 0, 0));
        if (front >= newId)
            newId = front + 1;
    }
    const QString newKey = free_favoris_key(targetGroup, &newId, key.section(QLatin1Char('-'), 1));
    const QString newGroup = path(targetGroup, newKey);
    for (const auto &entry : entries) {
        const QString &name = entry.first;
        if (name == QLatin1String("0") || name == QLatin1String("serv_group")
            || name == QLatin1String("serv_group_position") || name == QLatin1String("serv_auto_connect"))
            continue;
        m_settings->setValue(path(newGroup, name), entry.second);
    }
    m_settings->setValue(path(newGroup, QStringLiteral("0")), newId);
    m_settings->setValue(path(newGroup, QStringLiteral("serv_group_position")), newId);
    m_settings->remove(oldGroup);
    sync();
}
