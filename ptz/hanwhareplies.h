#pragma once

#include <QList>
#include <QString>

#include <optional>

// Readers of the Hanwha camera's answers: the preset list in its JSON and
// text/plain forms, and the "OK" / "NG" verdict of a reply.
class HanwhaReplies
{
public:
    struct Entry
    {
        QString token;
        QString name;
        QString extra;
    };

    // Entries of `channel` (all when it is negative), in the order of the reply.
    // A reply that is no JSON object goes to the text form; `notJson` tells.
    static QList<Entry> parsePresetListJson(const QString &reply, int channel, bool *notJson = nullptr);
    static QList<Entry> parsePresetListText(const QString &reply, int channel);

    // 1 or -2 when the reply decides by itself (empty, "OK…", "NG…"), with the
    // fault; none when the general verdict has to judge it.
    static std::optional<int> verdict(const QString &reply, QString *fault);
};
