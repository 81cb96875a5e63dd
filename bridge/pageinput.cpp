#include "pageinput.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

QString PageInput::server_url(const QString &base, const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))
        || path.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    const QUrl server(base);
    const QString joined = base + path;
    const QUrl url(joined, QUrl::StrictMode);
    if (!server.isValid() || !url.isValid() || server.host().isEmpty())
        return QString();
    if (url.scheme() != server.scheme() || url.host() != server.host()
        || url.port() != server.port() || !url.userInfo().isEmpty())
        return QString();
    return joined;
}

bool PageInput::to_int(double value, int *out)
{
    if (!std::isfinite(value))
        return false;
    const double t = std::trunc(value);
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return false;
    *out = int(t);
    return true;
}

bool PageInput::page_rect(const QRect &origin, double left, double top, double width,
                          double height, QRect *out)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!std::isfinite(left) || !std::isfinite(top))
        return false;
    if (!to_int(double(origin.left()) + left, &x) || !to_int(double(origin.top()) + top, &y)
        || !to_int(width, &w) || !to_int(height, &h))
        return false;
    *out = QRect(x, y, w, h);
    return true;
}

QString PageInput::log_text(const QString &text)
{
    // "…password…": "value"  and  …password…=value / …password…: value
    static const QRegularExpression json(
        QStringLiteral(R"re(("[^"]*(?:password|passwd|pwd)[^"]*"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pair(
        QStringLiteral(R"re(([A-Za-z0-9_]*(?:password|passwd|pwd)[A-Za-z0-9_]*"?\s*[=:]\s*"?)[^\s&,;"]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    s.replace(json, QStringLiteral("\\1\"****\""));
    s.replace(pair, QStringLiteral("\\1****"));
    const bool cut = s.size() > log_cap;
    s.truncate(log_cap);
    for (QChar &c : s) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    if (cut)
        s += QStringLiteral(" [...]");
    return s;
}
