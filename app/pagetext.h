#pragma once

#include <QString>

// Text that came from outside (a server page, an overlay's address) made fit for
// one log line. Every log line that carries such text writes it through here.
class PageText
{
public:
    // Longest outside text written into one log line.
    static constexpr int cap = 1000;

    // Control characters become spaces, password values are masked (JSON and
    // key=value or key: value forms), and the text is cut at cap characters.
    static QString for_log(const QString &text);
};
