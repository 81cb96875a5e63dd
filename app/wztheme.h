#pragma once

#include <QHash>
#include <QString>

// The colours of the dark theme under role names, and their substitution into
// style sheets: "color:@textPrimary;" becomes "color:#f2f2f2;".
class WzTheme
{
public:
    WzTheme() = delete;

    static const QHash<QString, QString> &palette();
    static QString color(const QString &role);
    static QString apply(const QString &styleSheet);
    static QString dialogStyleSheet();
};
