/*
 * Answers app list queries and serves the packages the list points to, with scripted failures for
 * client tests. install() binds the two routes; handle() checks and records each POST, then
 * replies according to the mode, while serve() looks a file up by name. The setters change what
 * the next request gets. Entries, packages, mode, salt and records share one mutex, as handlers
 * may run on the simulator's own thread while a test calls the setters.
 */
#include "simapplist.h"

#include "korvanesim.h"
#include "simrequest.h"
#include "simresponse.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QMutexLocker>

#ifndef KORVANE_SIM_APPS_SALT
#define KORVANE_SIM_APPS_SALT ""
#endif

QString SimAppList::defaultSalt()
{
    return QStringLiteral(KORVANE_SIM_APPS_SALT);
}

void SimAppList::install(KorvaneSim &sim)
{
    // The handlers keep this, so the object must outlive the routes. handle() itself turns down
    // anything but POST.
    sim.addRoute("*", path(), [this](const SimRequest &request) { return handle(request); });
    sim.addRoute("GET", packagePath(QStringLiteral("*")), [this](const SimRequest &request) { return serve(request); });
}

QJsonObject SimAppList::defaultEntries()
{
    auto entry = [](const char *name, const char *arch, const char *sha, const char *link, const char *url) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), QLatin1String(name));
        o.insert(QStringLiteral("arch"), QLatin1String(arch));
        o.insert(QStringLiteral("sha256"), QLatin1String(sha));
        o.insert(QStringLiteral("size"), 1024);
        // An empty link or url leaves its field out: entries 1 and 2 carry a download_link, entry
        // 3 a url.
        if (*link)
            o.insert(QStringLiteral("download_link"), QLatin1String(link));
        if (*url)
            o.insert(QStringLiteral("url"), QLatin1String(url));
        return o;
    };
    QJsonObject entries;
    entries.insert(QStringLiteral("1"), entry("player.zip", "linux/64", "aa11", "/dl/player.zip", ""));
    entries.insert(QStringLiteral("2"), entry("setup.exe", "windows/64", "bb22", "/dl/setup.exe", ""));
    entries.insert(QStringLiteral("3"),
                   entry("Player.dmg", "macos/64", "cc33", "", "https://apps.example.net/mac/Player.dmg"));
    return entries;
}

// Leaves the packages alone, so serve() still hands out those set before.
void SimAppList::setEntries(const QJsonObject &entries)
{
    QMutexLocker lock(&m_mutex);
    m_entries = entries;
}

// Hash and size are computed from the bytes that serve() will send, so the list agrees with the
// files. Keys count from 1: two packages become "1" and "2".
void SimAppList::setPackages(const QList<Package> &packages)
{
    QJsonObject entries;
    int key = 0;
    for (const Package &package : packages) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), package.name);
        o.insert(QStringLiteral("arch"), package.arch);
        o.insert(QStringLiteral("sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(package.bytes, QCryptographicHash::Sha256).toHex()));
        o.insert(QStringLiteral("size"), package.bytes.size());
        o.insert(QStringLiteral("download_link"), packagePath(package.name));
        entries.insert(QString::number(++key), o);
    }
    // Taken after the hashing, so requests wait only for the swap, and both members change
    // together.
    QMutexLocker lock(&m_mutex);
    m_entries = entries;
    m_packages = packages;
}

SimResponse SimAppList::serve(const SimRequest &request) const
{
    // Drops the leading part that packagePath() gives for an empty name; the rest must equal a
    // package name exactly, and the first of two equal names wins.
    const QString name = request.path.mid(packagePath(QString()).size());
    QMutexLocker lock(&m_mutex);
    for (const Package &package : m_packages) {
        if (package.name != name)
            continue;
        QByteArray type = "application/octet-stream";
        if (name.endsWith(QLatin1String(".zip")))
            type = "application/zip";
        else if (name.endsWith(QLatin1String(".dmg")))
            type = "application/x-apple-diskimage";
        SimResponse response = SimResponse::text(package.bytes, 200, type);
        response.setHeader("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + '"');
        return response;
    }
    return SimResponse::notFound();
}

// returnCode matters in Mode::ReturnCode alone.
void SimAppList::setMode(Mode mode, int returnCode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
    m_returnCode = returnCode;
}

void SimAppList::setEmptyStages(const QStringList &stages)
{
    QMutexLocker lock(&m_mutex);
    m_emptyStages = stages;
}

void SimAppList::setSalt(const QString &salt)
{
    QMutexLocker lock(&m_mutex);
    m_salt = salt;
}

QStringList SimAppList::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void SimAppList::reset()
{
    QMutexLocker lock(&m_mutex);
    m_entries = defaultEntries();
    m_packages.clear();
    m_mode = Mode::List;
    m_emptyStages.clear();
    m_salt = defaultSalt();
    m_requests.clear();
}

SimResponse SimAppList::handle(const SimRequest &request)
{
    if (request.method != "POST")
        return SimResponse::methodNotAllowed();
    const QMap<QString, QString> form = request.formItems();
    const QString appId = form.value(QStringLiteral("app_id"));
    const QString version = form.value(QStringLiteral("app_version"));
    const QString stage = form.value(QStringLiteral("app_stage"));
    const QString token = form.value(QStringLiteral("token"));

    QMutexLocker lock(&m_mutex);
    // With salt s, app_id 7, version 1.2 and stage beta, the hash is taken over s71.2beta. toHex()
    // gives lower case, so a token in capitals does not match.
    const QByteArray expected =
        QCryptographicHash::hash((m_salt + appId + version + stage).toUtf8(), QCryptographicHash::Sha256).toHex();
    const bool tokenOk = !appId.isEmpty() && !version.isEmpty() && !stage.isEmpty()
                         && token.toLatin1() == expected;
    // Recorded before the mode is looked at, so scripted failures are logged too, in the form beta
    // 7 1.2 token=ok.
    m_requests.append(stage + QLatin1Char(' ') + appId + QLatin1Char(' ') + version
                      + (tokenOk ? QStringLiteral(" token=ok") : QStringLiteral(" token=bad")));

    // The first three modes answer whatever the token; only Mode::List goes on to judge it.
    switch (m_mode) {
    case Mode::InvalidJson:
        return SimResponse::text("{\"wzreturncode\": 0, \"1\": {", 200, "application/json");
    case Mode::EmptyBody:
        return SimResponse::text(QByteArray(), 200, "application/json");
    case Mode::ReturnCode: {
        QJsonObject o;
        o.insert(QStringLiteral("wzreturncode"), m_returnCode);
        return SimResponse::json(o);
    }
    case Mode::List:
        break;
    }
    QJsonObject answer;
    if (!tokenOk) {
        answer.insert(QStringLiteral("wzreturncode"), 3);
        answer.insert(QStringLiteral("wzerrmesg"), QStringLiteral("invalid token"));
        return SimResponse::json(answer);
    }
    // An empty stage still succeeds: with no entries copied, the reply holds just wzreturncode 0.
    if (!m_emptyStages.contains(stage))
        answer = m_entries;
    // Entries may script a code of their own.
    if (!answer.contains(QStringLiteral("wzreturncode")))
        answer.insert(QStringLiteral("wzreturncode"), 0);
    return SimResponse::json(answer);
}
