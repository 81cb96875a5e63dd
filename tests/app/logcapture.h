#pragma once

#include "http_singleton.h"

#include <QStringList>
#include <QtGlobal>

// Collects the program's log lines while it lives (the logger writes only at a
// log level above 0).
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
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Lines holding the text.
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    bool has(const QString &text) const { return count(text) > 0; }
    QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }

    QtMessageHandler m_previous = nullptr;
    int m_level = 0;
};
