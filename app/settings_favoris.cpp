// Favourites of the current set: one child group of "favoris" + set per saved server.
#include "settings.h"

#include "favorisrecord.h"
#include "logger.h"
#include "settings_internal.h"
#include "textcipher.h"

#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <climits>

using namespace settings_internal;

namespace {

const QString kId = QStringLiteral("0");
const QString kLogin = QStringLiteral("1");
const QString kLabel = QStringLiteral("2");
const QString kAddress = QStringLiteral("3");
const QString kUrl = QStringLiteral("4");
const QString kPassword = QStringLiteral("5");
const QString kGroup = QStringLiteral("serv_group");
const QString kPosition = QStringLiteral("serv_group_position");
const QString kAutoConnect = QStringLiteral("serv_auto_connect");
const QString kSslDate = QStringLiteral("serv_ssl_expiration_date");
const QString kMigrateFrom = QStringLiteral("serv_migrate_from");
const QString kPort = QStringLiteral("serv_port");
const QString kHttps = QStringLiteral("serv_ishttps");

// Position as it sorts within a list: missing or negative goes last.
int sort_position(int position)
{
    return position < 0 ? INT_MAX : position;
}

bool is_port_text(const QString &text, int *port)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *port = text.toInt();
    return *port >= 1 && *port <= 65535;
}

} // namespace

QString Settings::compose_favoris_key(int id, const QString &address, const QString &login)
{
    return QString::number(id) + QLatin1Char('-') + address + QLatin1Char('-') + login;
}

QString Settings::free_favoris_key(const QString &group, int *id, const QString &rest)
{
    const QStringList taken = child_groups(*m_settings, group);
    QString key = QString::number(*id) + QLatin1Char('-') + rest;
    while (taken.contains(key)) {
        ++*id;
        key = QString::number(*id) + QLatin1Char('-') + rest;
    }
    return key;
}

bool Settings::has_favoris(const QString &key)
{
    return !key.isEmpty() && child_groups(*m_settings, favoris_group()).contains(key);
}

void Settings::repair_favoris_ids(const QStringList &keys)
{
    int missing = 0;
    for (const QString &key : keys) {
        if (get_favoris_id(key) == -1)
            ++missing;
    }
    if (missing > 1)
        renumber_favoris_ids();
}

QStringList Settings::get_favoris_keys()
{
    const QStringList keys = child_groups(*m_settings, favoris_group());
    repair_favoris_ids(keys);
    return keys;
}

FavorisRecord Settings::get_favoris(const QString &key)
{
    FavorisRecord record;
    if (!key.contains(QLatin1Char('-')) || key.size() < 2)
        return record;

    const QString group = path(favoris_group(), key);
    auto text = [&](const QString &name) { return m_settings->value(path(group, name), QString()).toString(); };
    const QString url = text(kUrl);
    const QString login = text(kLogin);
    const QString address = text(kAddress);
    const QString label = text(kLabel);
    const QString password = text(kPassword);
    const QString port = text(kPort);
    const QString https = text(kHttps);
    const QString sslDate = text(kSslDate);
    const QString position = m_settings->value(path(group, kPosition), QStringLiteral("-1")).toString();

    record.id = get_favoris_id(key);
    record.login = decrypt_value(login);
    record.password = decrypt_value(password);
    record.address = decrypt_value(address);
    record.label = decrypt_value(label);
    record.url = decrypt_value(url);
    record.port = port;
    record.ssl_expiration_date = sslDate;
    record.https = https.contains(QLatin1String("true"));
    record.key = key;
    record.group_position = to_int(position);
    record.auto_connect = get_favoris_auto_connect(key);
    return record;
}

int Settings::get_favoris_id(const QString &key)
{
    return to_int(m_settings->value(path(path(favoris_group(), key), kId), QStringLiteral("-1")));
}

int Settings::get_max_favoris_id()
{
    const QStringList keys = child_groups(*m_settings, favoris_group());
    if (keys.isEmpty())
        return -1;
    int highest = 0;
    for (const QString &key : keys)
        highest = std::max(highest, get_favoris_id(key));
    return highest;
}

void Settings::add_favoris(const QString &label, const QString &address, const QString &login, const QString &url,
                           const QString &password)
{
    // After a renumbering the composed key may already name another favourite:
    // take the next free front number rather than writing into it.
    int id = get_max_favoris_id() + 1;
    const QString rest = favoris_key_part(address) + QLatin1Char('-') + favoris_key_part(login);
    const QString key = free_favoris_key(favoris_group(), &id, rest);

    const QString group = path(favoris_group(), key);
    m_settings->setValue(path(group, kId), id);
    m_settings->setValue(path(group, kLogin), encrypt_value(login));
    m_settings->setValue(path(group, kLabel), encrypt_value(label));
    m_settings->setValue(path(group, kAddress), encrypt_value(address));
    m_settings->setValue(path(group, kUrl), encrypt_value(url));
    if (!password.isEmpty())
        m_settings->setValue(path(group, kPassword), encrypt_value(password));

    int last = get_last_group_position(QString());
    if (last == -1) {
        patch_position(QString());
        last = get_last_group_position(QString());
    }
    m_settings->setValue(path(group, kPosition), last + 1);
}

bool Settings::set_favoris_label(const QString &key, const QString &label)
{
    if (key.isEmpty() || label.isEmpty())
        return false;
    if (!has_favoris(key)) {
        logLine(QStringLiteral("[WARN] Settings :: set favoris label :: favori introuvable dans le jeu courant"));
        return false;
    }
    m_settings->setValue(path(path(favoris_group(), key), kLabel), encrypt_value(label));
    sync();
    return true;
}

QString Settings::set_favoris_endpoint(const QString &key, const QString &host, const QString &port)
{
    if (key.isEmpty() || host.isEmpty() || !has_favoris(key))
        return QString();

    const QString oldGroup = path(favoris_group(), key);
    QMap<QString, QVariant> values;
    for (const auto &entry : read_group(*m_settings, oldGroup))
        values.insert(entry.first, entry.second);

    const QString plainUrl = decrypt_value(values.value(kUrl).toString());
    if (plainUrl.isEmpty()) {
        logLine(QStringLiteral("[ERROR] Settings :: set favoris endpoint :: URL d'auto-connexion illisible"));
        return QString();
    }
    QUrl url(plainUrl, QUrl::TolerantMode);
    if (!url.isValid())
        return QString();

    int portNumber = -1;
    if (!port.isEmpty() && !is_port_text(port, &portNumber)) {
        logLine(QStringLiteral("[ERROR] Settings :: set favoris endpoint :: port invalide : ") + port);
        return QString();
    }
    url.setHost(host, QUrl::DecodedMode);
    url.setPort(portNumber);
    if (!url.isValid() || url.host().isEmpty()) {
        logLine(QStringLiteral("[ERROR] Settings :: set favoris endpoint :: adresse invalide : ") + host);
        return QString();
    }

    const QString address = port.isEmpty() ? host : host + QLatin1Char(':') + QString::number(portNumber);
    const QString login = decrypt_value(values.value(kLogin).toString());
    const QString newKey = key.section(QLatin1Char('-'), 0, 0) + QLatin1Char('-') + favoris_key_part(address)
                           + QLatin1Char('-') + favoris_key_part(login);
    values.insert(kAddress, encrypt_value(address));
    values.insert(kUrl, encrypt_value(url.toString()));

    if (newKey != key && has_favoris(newKey)) {
        logLine(QStringLiteral("[ERROR] Settings :: set favoris endpoint :: un favori occupe déjà cette adresse"));
        return QString();
    }

    const QString newGroup = path(favoris_group(), newKey);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_settings->setValue(path(newGroup, it.key()), it.value());
    if (newKey != key)
        m_settings->remove(oldGroup);
    sync();
    return newKey;
}

bool Settings::remove_favoris(const QString &key)
{
    const QStringList keys = child_groups(*m_settings, favoris_group());
    // Only a whole child group goes: an empty or nested key would reach further.
    const bool found = !key.isEmpty() && keys.contains(key);
    if (found)
        m_settings->remove(path(favoris_group(), key));
    repair_favoris_ids(keys);
    return found;
}

bool Settings::remove_favoris_with_id(const QString &idText)
{
    logLine(QStringLiteral("[INFO] Settings :: remove favoris with id :: ") + idText);
    const QStringList keys = child_groups(*m_settings, favoris_group());
    bool isNumber = false;
    const int id = idText.trimmed().toInt(&isNumber);
    if (!isNumber) {
        logLine(QStringLiteral("[WARN] Settings :: remove favoris with id :: identifiant illisible, rien n'est supprimé"));
        repair_favoris_ids(keys);
        return false;
    }

    QStringList matching;
    for (const QString &key : keys) {
        const int favorisId = get_favoris_id(key);
        logLine(QStringLiteral("[INFO] Settings :: remove favoris with id :: list : ") + key + QStringLiteral(" - ")
                + QString::number(favorisId));
        if (favorisId == id)
            matching.append(key);
    }
    // An id held by several favourites does not say which one is meant.
    if (matching.size() > 1) {
        logLine(QStringLiteral("[WARN] Settings :: remove favoris with id :: identifiant partagé par ")
                + QString::number(matching.size()) + QStringLiteral(" favoris, rien n'est supprimé"));
        matching.clear();
    }
    for (const QString &key : matching) {
        logLine(QStringLiteral("[INFO] Settings :: remove favoris with id :: remove ") + key);
        m_settings->remove(path(favoris_group(), key));
    }
    repair_favoris_ids(keys);
    return !matching.isEmpty();
}

void Settings::set_favoris_auto_connect(const QString &key)
{
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &child : keys) {
        const QString name = path(path(favoris_group(), child), kAutoConnect);
        if (child != key) {
            m_settings->setValue(name, QStringLiteral("false"));
        } else {
            const bool on = m_settings->value(name, QStringLiteral("false")).toString().contains(QLatin1String("true"));
            m_settings->setValue(name, on ? QStringLiteral("false") : QStringLiteral("true"));
        }
    }
}

QString Settings::get_favoris_auto_connect(const QString &key)
{
    const QString stored =
        m_settings->value(path(path(favoris_group(), key), kAutoConnect), QStringLiteral("false")).toString();
    return stored.contains(QLatin1String("true")) ? QStringLiteral("true") : QString();
}

void Settings::set_favoris_ssl_expiration_date(const QString &key, const QString &date)
{
    if (has_favoris(key))
        m_settings->setValue(path(path(favoris_group(), key), kSslDate), date);
}

void Settings::set_serv_migrate_from(const QString &key, const QString &scope)
{
    // A stale key would otherwise leave a group holding nothing but this value.
    if (!has_favoris(key))
        return;
    m_settings->setValue(path(path(favoris_group(), key), kMigrateFrom), scope);
    sync();
}

void Settings::remove_serv_migrate_from(const QString &key)
{
    if (!has_favoris(key))
        return;
    m_settings->remove(path(path(favoris_group(), key), kMigrateFrom));
    sync();
}

QString Settings::get_serv_migrate_from(const QString &key)
{
    return m_settings->value(path(path(favoris_group(), key), kMigrateFrom), QString()).toString();
}

QString Settings::get_serv_group(const QString &key)
{
    return m_settings->value(path(path(favoris_group(), key), kGroup), QString()).toString();
}

QStringList Settings::get_favoris_labels(const QString &excludedKey)
{
    QStringList labels;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (!excludedKey.isEmpty() && key == excludedKey)
            continue;
        const QString label =
            decrypt_value(m_settings->value(path(path(favoris_group(), key), kLabel), QString()).toString());
        if (!label.isEmpty())
            labels.append(label);
    }
    return labels;
}

QStringList Settings::get_favoris_list_for_group(const QString &groupName)
{
    repair_favoris_ids(child_groups(*m_settings, favoris_group()));
    if (has_duplicate_favoris_id(QString()))
        renumber_favoris_ids();
    const QString patchLine =
        QStringLiteral("[INFO] Settings :: get favoris list for group ") + groupName + QStringLiteral(" :: patch position");
    if (get_last_group_position(groupName) == -1) {
        logLine(patchLine);
        patch_position(groupName);
    }
    if (has_duplicate_group_positions(groupName)) {
        logLine(patchLine);
        patch_position(groupName);
    }

    QStringList members;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (get_serv_group(key) == groupName)
            members.append(key);
    }
    return members;
}

QStringList Settings::favoris_in_position_order(const QString &groupName, const QString &excludedKey)
{
    std::vector<std::pair<int, QString>> members;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (key == excludedKey || get_serv_group(key) != groupName)
            continue;
        const int position =
            to_int(m_settings->value(path(path(favoris_group(), key), kPosition), QStringLiteral("-1")));
        members.emplace_back(sort_position(position), key);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList ordered;
    for (const auto &member : members)
        ordered.append(member.second);
    return ordered;
}

void Settings::patch_position(const QString &groupName)
{
    const QStringList ordered = favoris_in_position_order(groupName, QString());
    for (int i = 0; i < ordered.size(); ++i)
        m_settings->setValue(path(path(favoris_group(), ordered.at(i)), kPosition), i);
    sync();
}

int Settings::get_last_group_position(const QString &groupName)
{
    int last = -1;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (get_serv_group(key) != groupName)
            continue;
        last = std::max(last, to_int(m_settings->value(path(path(favoris_group(), key), kPosition),
                                                       QStringLiteral("-1"))));
    }
    return last;
}

bool Settings::has_duplicate_group_positions(const QString &groupName)
{
    QSet<QString> seen;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (!key.contains(QLatin1Char('-')) || get_serv_group(key) != groupName)
            continue;
        const QString position =
            m_settings->value(path(path(favoris_group(), key), kPosition), QStringLiteral("-1")).toString();
        if (position.isEmpty())
            continue;
        if (seen.contains(position))
            return true;
        seen.insert(position);
    }
    return false;
}

bool Settings::has_duplicate_favoris_id(const QString &idText)
{
    QStringList ids;
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (const QString &key : keys) {
        if (key.contains(QLatin1Char('-')))
            ids.append(m_settings->value(path(path(favoris_group(), key), kId), QStringLiteral("-1")).toString());
    }
    if (!idText.isEmpty())
        return ids.count(idText) > 1;
    for (const QString &id : ids) {
        if (ids.count(id) > 1)
            return true;
    }
    return false;
}

void Settings::renumber_favoris_ids()
{
    const QStringList keys = child_groups(*m_settings, favoris_group());
    for (int i = 0; i < keys.size(); ++i)
        m_settings->setValue(path(path(favoris_group(), keys.at(i)), kId), i);
}

QString Settings::encrypt_value(const QString &plain)
{
    return TextCipher(TextCipher::settingsKey()).encryptToBase64(plain);
}

QString Settings::decrypt_value(const QString &cipher, bool *ok)
{
    if (cipher.isEmpty()) {
        if (ok)
            *ok = false;
        return QString();
    }
    const QString plain = TextCipher(TextCipher::settingsKey()).decryptFromBase64(cipher);
    if (ok)
        *ok = !plain.isEmpty();
    return plain;
}
