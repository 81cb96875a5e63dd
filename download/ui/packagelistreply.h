#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The recorder's answer listing its operating-software packages: a JSON array
// whose objects describe packages and whose strings are plain option labels.
// Anything but an array gives neither.
class PackageListReply
{
public:
    struct Entry
    {
        QString url_text;  // as the answer wrote it
        QUrl url;  // read tolerantly; an entry whose address is not valid is no package
        QString name;
        QString arch;
        QString sha256;
        QString os;
    };
    QList<Entry> entries;  // every object, in order
    QStringList plain;

    static PackageListReply read(const QByteArray &body);
};
