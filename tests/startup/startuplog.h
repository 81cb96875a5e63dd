#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The program's own lines of a log: "[time] {Debug} "text"" gives text.
inline QStringList programLines(const QByteArray &log)
{
    QStringList lines;
    for (const QByteArray &raw : log.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const int marker = line.indexOf(QLatin1String("{Debug} \""));
        if (marker < 0 || !line.endsWith(QLatin1Char('"')))
            continue;
        const int from = marker + 9;
        QString text = line.mid(from, line.size() - from - 1);
        text.replace(QLatin1String("\\\""), QLatin1String("\""));
        lines.append(text);
    }
    return lines;
}

inline QStringList programLinesOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return programLines(file.readAll());
}

// Where each wanted line (a prefix) is found in order; the first missing one
// is reported in *missing.
inline bool inOrder(const QStringList &lines, const QStringList &wanted, QString *missing)
{
    int at = 0;
    for (const QString &prefix : wanted) {
        while (at < lines.size() && !lines.at(at).startsWith(prefix))
            ++at;
        if (at == lines.size()) {
            *missing = prefix;
            return false;
        }
        ++at;
    }
    return true;
}
