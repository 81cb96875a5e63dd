/*
 * Replaces Qt's message handler for the lifetime of a LogCapture, storing debug messages for tests
 * to count and passing the rest to stderr. A handler is a plain function pointer, so the lines,
 * the mutex and the saved handler are static. Use one object at a time: a second would empty the
 * list and save this handler as the previous one.
 */
#pragma once

// Collects the log lines of the code under test (the logger writes them as debug messages).
#include "http_singleton.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture
{
public:
    LogCapture()
    {
        Http_singleton::instance()->set_log_level(1);
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous()); }

    int count(const QString &part) const
    {
        QMutexLocker lock(&mutex());
        int n = 0;
        for (const QString &l : lines())
            if (l.contains(part))
                ++n;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }
    // Returns a copy taken under the lock, because other threads may log while the caller reads.
    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg) {
            QMutexLocker lock(&mutex());
            lines().append(message);
        } else {
            fprintf(stderr, "%s\n", qPrintable(message));
        }
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
};
