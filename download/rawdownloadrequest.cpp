/*
 * Builds the recorder's URLs through one shared build() and checks the names used for local paths.
 * An entry is checked twice: is_safe_entry() looks at its text alone, then target_path() looks at
 * where it would land on disk.
 */
#include "rawdownloadrequest.h"

#include "recordinglayout.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {
// QUrlQuery takes values in their decoded form except for '%' itself, and
// leaves '+' alone, which a form decoder reads as a blank.
QString query_value(QString value)
{
    // An empty value still writes its "=".
    if (value.isNull())
        value = QLatin1String("");
    // The percent sign must go first, or the one in "%2B" would be encoded again: "a+b%" becomes
    // "a+b%25", then "a%2Bb%25".
    value.replace(QLatin1Char('%'), QLatin1String("%25"));
    value.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return value;
}
}

// A non-empty domain switches the VPN form on even when vpn is false; vpn with an empty domain
// still writes "wzvpndomain=".
RawDownloadRequest::RawDownloadRequest(const QString &server_url, const QString &key, bool vpn,
                                       const QString &vpn_domain)
    : m_server_url(server_url), m_key(key), m_vpn(vpn || !vpn_domain.isEmpty()), m_vpn_domain(vpn_domain)
{
}

QUrl RawDownloadRequest::build(const QString &path, const QList<QPair<QString, QString>> &items) const
{
    QUrlQuery query;
    if (m_vpn)
        query.addQueryItem(QStringLiteral("wzvpndomain"), query_value(m_vpn_domain));
    query.addQueryItem(QStringLiteral("key"), query_value(m_key));
    for (const auto &item : items)
        query.addQueryItem(item.first, query_value(item.second));
    // One "/" between the base address and the path, however the base ends.
    QString base = m_server_url;
    // Removes however many slashes there are, as each path given to build() starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + path, QUrl::TolerantMode);
    url.setQuery(query);
    return url;
}

QUrl RawDownloadRequest::days() const
{
    return build(QStringLiteral("/cgi-bin/wzapictrl"),
                 {{QStringLiteral("wzctrl"), QStringLiteral("wzdownload")},
                  {QStringLiteral("datatype"), QStringLiteral("evideorec")}});
}

QUrl RawDownloadRequest::files(const QString &day) const
{
    return build(QStringLiteral("/cgi-bin/wzapictrl"),
                 {{QStringLiteral("wzctrl"), QStringLiteral("wzdownload")},
                  {QStringLiteral("datatype"), QStringLiteral("evideorecfiles")},
                  {QStringLiteral("dataday"), day}});
}

QUrl RawDownloadRequest::file(const QString &entry) const
{
    return build(QStringLiteral("/cgi-bin/wzdownload"), {{QStringLiteral("idfile"), QStringLiteral("evideorec/") + entry}});
}

bool RawDownloadRequest::is_day(const QString &day)
{
    return RecordingLayout::is_day_name(day);
}

bool RawDownloadRequest::is_safe_entry(const QString &entry)
{
    // A backslash separates folders on Windows, and a null character would end the path early in
    // system calls that take C strings.
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('/')) || entry.contains(QLatin1Char('\\'))
        || entry.contains(QChar(0)) || QDir::isAbsolutePath(entry))
        return false;
    const QStringList parts = entry.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // Empty parts come from doubled or trailing slashes: "a//b" and "a/" are both refused.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool RawDownloadRequest::is_safe_system_id(const QString &system_id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    // The leading dot test turns away "." and "..", which the pattern alone would accept.
    return !system_id.startsWith(QLatin1Char('.')) && shape.match(system_id).hasMatch();
}

QString RawDownloadRequest::target_path(const QString &folder, const QString &entry)
{
    if (folder.isEmpty() || !is_safe_entry(entry))
        return QString();
    const QString path = folder + QLatin1Char('/') + entry;
    // Both sides are made absolute and cleaned before they are compared, so a relative folder
    // works too. The result keeps the folder as the caller wrote it: "raw" and "d/f" give
    // "raw/d/f".
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString clean = QDir::cleanPath(QDir(folder).absoluteFilePath(entry));
    // The folder itself is no valid target, hence the separate test for equality.
    if (clean == root || !RecordingLayout::is_inside(clean, root))
        return QString();
    return path;
}
