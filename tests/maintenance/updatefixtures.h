/*
 * Builds a release index as compact JSON: index() writes one metadata object first, then one
 * object per package made by package(), which hashes the contents with sha256Hex(). Addresses are
 * resolved against the directory passed in, which must end in a slash, or its last path segment is
 * replaced.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// Release indexes for the simulated update server. A package is
// "name@arch" (arch may be empty) and lives at base + "packages/" + name.
namespace UpdateFixtures {

inline QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline QJsonObject package(const QUrl &directory, const QString &name, const QString &arch,
                           const QByteArray &bytes = QByteArray())
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), QStringLiteral("package"));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("url"), directory.resolved(QUrl(QStringLiteral("packages/") + name)).toString());
    if (!arch.isEmpty())
        o.insert(QStringLiteral("arch"), arch);
    // Without bytes the entry states a size of 1000 next to the hash of empty input, so the two
    // describe a real file only when bytes are passed.
    o.insert(QStringLiteral("size"), bytes.isEmpty() ? 1000 : bytes.size());
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256Hex(bytes)));
    return o;
}

// version and released may be empty (no metadata field).
inline QByteArray index(const QUrl &directory, const QString &version, const QString &released,
                        const QStringList &packages, const QString &track = QString())
{
    QJsonArray array;
    QJsonObject meta;
    meta.insert(QStringLiteral("type"), QStringLiteral("metadata"));
    if (!version.isEmpty())
        meta.insert(QStringLiteral("version"), version);
    if (!released.isEmpty())
        meta.insert(QStringLiteral("released_at"), released);
    if (!track.isEmpty())
        meta.insert(QStringLiteral("changelog_url"),
                    directory.resolved(QUrl(track + QStringLiteral("/CHANGELOG.md"))).toString());
    // Added even when no field was set, so the first element is the metadata object in every
    // index.
    array.append(meta);
    for (const QString &p : packages) {
        // "app.deb@amd64" splits at 7 into "app.deb" and "amd64". Without an @ the whole text is
        // the name and the arch key is left out.
        const int at = p.indexOf(QLatin1Char('@'));
        array.append(package(directory, at < 0 ? p : p.left(at), at < 0 ? QString() : p.mid(at + 1)));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace UpdateFixtures
