/*
 * Redirects Qt's messages into a shared list for as long as an object of the class lives, so a
 * test can check what was logged. The constructor empties the list, raises the log level and
 * installs the handler; the destructor puts the former handler and level back. Captured lines are
 * not passed on to the former handler.
 */
#pragma once

#include "http_singleton.h"

#include <QStringList>
#include <QtGlobal>

// Collects every log line of the program while it lives (log level raised so
// that the log functions write).
class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        m_level = Http_singleton::instance()->get_log_level();
        Http_singleton::instance()->set_log_level(1);
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        Http_singleton::instance()->set_log_level(m_level);
    }

    static QStringList &lines()
    {
        // Static because a Qt message handler is a plain function without an object. The lines
        // outlive the capture and stay readable until the next one is constructed.
        static QStringList all;
        return all;
    }
    static QString text() { return lines().join(QLatin1Char('\n')); }
    void clear() { lines().clear(); }
    // Lines that contain `part`.
    static QStringList matching(const QString &part)
    {
        return lines().filter(part);
    }

private:
    // Program lines come quoted by qDebug(); the text between the quotes is kept.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QString line = message;
        // A lone quote both starts and ends with a quote; the length check keeps it as it is.
        if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"'))) {
            line = unescape(line.mid(1, line.size() - 2));
        }
        lines().append(line);
    }

    static QString unescape(const QString &quoted)
    {
        QString out;
        for (int i = 0; i < quoted.size(); ++i) {
            const QChar c = quoted.at(i);
            if (c != QLatin1Char('\\') || i + 1 == quoted.size()) {
                out += c;
                continue;
            }
            // Advancing i consumes the escaped character too, so an escaped backslash followed by
            // n gives a backslash and an n, not a line break.
            const QChar n = quoted.at(++i);
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else
                out += n;
        }
        return out;
    }

    QtMessageHandler m_previous = nullptr;
    int m_level = 0;
};
