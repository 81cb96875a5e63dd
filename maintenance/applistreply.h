#pragma once

#include "updateasset.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

// The reader of a recorder's application-list answer: a JSON object with
// "wzreturncode" (missing or not a number: 0) and one entry object per key
// made of digits, read in the object's key order. Pure, Qt Core only.
class AppListReply
{
public:
    enum class Outcome { Read, EmptyBody, InvalidJson, ReturnCode };

    // Index-aligned: the kept entries, their download links and their urls.
    QList<UpdateAsset> entries;
    QStringList links;
    QList<QUrl> urls;

    // With platformFilter only entries whose arch is "linux/64" (any case) stay.
    static Outcome read(const QByteArray &bytes, bool platformFilter, AppListReply *reply);
};
