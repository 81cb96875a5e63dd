#include "pagetext.h"

#include <QRegularExpression>

QString PageText::for_log(const QString &text)
{
    // "…password…": "value"  and  …password…=value / …password…: value
    static const QRegularExpression json(
        QStringLiteral(R"re(("[^"]*(?:password|passwd|pwd)[^"]*"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pair(
        QStringLiteral(R"re(([A-Za-z0-9_]*(?:password|passwd|pwd)[A-Za-z0-9_]*"?\s*[=:]\s*"?)[^\s&,;"]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    // The masks only need what can still reach the line: a value that begins
    // before the cut is masked whole, and the rest never gets scanned.
    const bool cut = text.size() > cap;
    QString s = cut ? text.left(2 * cap) : text;
    s.replace(json, QStringLiteral("\\1\"****\""));
    s.replace(pair, QStringLiteral("\\1****"));
    s.truncate(cap);
    for (QChar &c : s) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    if (cut)
        s += QStringLiteral(" [...]");
    return s;
}
