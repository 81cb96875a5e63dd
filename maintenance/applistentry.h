#pragma once

#include <QString>
#include <QUrl>

// One application of a recorder's application list.
struct AppListEntry
{
    QString name;
    QUrl url;            // the entry's own package address, empty when missing
    qint64 size = 0;     // 0 when missing or not numeric
    QString arch;        // platform tag, e.g. "linux/64"
    QString sha256;      // digest the package download verifies
    QString id;
    QString idSha256;
    QString packageType; // lower-case suffix of the name (or of the url's path)
};
