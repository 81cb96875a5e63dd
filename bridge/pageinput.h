#pragma once

#include <QRect>
#include <QString>

// Checks on values that come from a server page before the bridge uses them.
// Pure functions, no widgets.
class PageInput
{
public:
    // Longest page text written into one log line.
    static constexpr int log_cap = 1000;

    // base (scheme://host:port) followed by path, when path begins with exactly
    // one "/" and the result stays on base's scheme, host and port; otherwise
    // the empty text ("@host", "//host", "x/y" and "/\host" are refused).
    static QString server_url(const QString &base, const QString &path);

    // A page number that becomes whole pixels or an id: finite and, once
    // truncated toward zero, inside the int range. false leaves out unchanged.
    static bool to_int(double value, int *out);

    // The overlay rectangle: origin's corner plus left and top (added as reals,
    // truncated), size width by height truncated. false when a value is refused.
    static bool page_rect(const QRect &origin, double left, double top, double width,
                          double height, QRect *out);

    // Page text made fit for a log line: control characters become spaces,
    // password values are masked (JSON and key=value or key: value forms), and
    // the text is cut at log_cap characters.
    static QString log_text(const QString &text);
};
