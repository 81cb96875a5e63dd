#pragma once

#include <QString>

// A URL as log lines show it: its query replaced by "?<query>".
inline QString maskQuery(const QString &url)
{
    const int cut = url.indexOf(QLatin1Char('?'));
    return cut < 0 ? url : url.left(cut) + QStringLiteral("?<query>");
}
