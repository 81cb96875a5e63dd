#pragma once

#include "http_singleton.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

// Collects the program's log lines while it lives (any thread).
class LogCapture
{
public:
    LogCapture()
    {
        Http_singleton::instance()->set_log_level(1);
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }

    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &l : all())
            n += l.contains(part) ? 1 : 0;
        return n;
    }
    bool has(const QString &part) const { return count(part) > 0; }
    void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
        QMutexLocker lock(&mutex());
        lines().append(msg);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
};
