/*
 * Gathers the messages that pass through Qt's logging between construction and destruction, for a
 * test to search. The lines, their mutex and the replaced handler are shared statics, because Qt
 * calls the handler as a plain function with no object. Keep one capture alive at a time, since a
 * new one empties the list. Readers work on a copy taken under the mutex, so other threads may go
 * on logging meanwhile.
 */
#pragma once

#include "http_singleton.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <cstdio>

// Collects the program's log lines while it lives (any thread).
class LogCapture
{
public:
    LogCapture()
    {
        m_level = Http_singleton::instance()->get_log_level();
        Http_singleton::instance()->set_log_level(1);
        // Held across the install, so that a message arriving at once from another thread waits in
        // handler() until previous() is set.
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // Put back before the level is restored, so that new messages no longer reach the list.
        qInstallMessageHandler(previous());
        // A failed test shows what the program logged up to the failure.
        if (QTest::currentTestFailed()) {
            // At most the last 400 lines: with 1000 collected the copy starts at index 600, with
            // 50 at 0.
            const QStringList last = all().mid(qMax(0, int(all().size()) - 400));
            fprintf(stderr, "--- last %d log lines of the failed test ---\n", int(last.size()));
            for (const QString &l : last)
                fprintf(stderr, "%s\n", qPrintable(l));
            fprintf(stderr, "--- end of the log lines ---\n");
        }
        Http_singleton::instance()->set_log_level(m_level);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    // Counts lines, not occurrences, in the raw text with its quotes and escapes. matching() and
    // text() search the unquoted form, so a part holding a real newline is to be looked for there.
    int count(const QString &part) const
    {
        int n = 0;
        for (const QString &l : all())
            n += l.contains(part) ? 1 : 0;
        return n;
    }
    bool has(const QString &part) const { return count(part) > 0; }
    // The program's own texts: each line without the quotes and escapes of qDebug().
    QStringList texts() const
    {
        QStringList out;
        for (const QString &l : all())
            out << unquoted(l);
        return out;
    }
    QStringList matching(const QString &part) const { return texts().filter(part); }
    QString text() const { return texts().join(QLatin1Char('\n')); }
    void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }

private:
    int m_level = 0;

    static QString unquoted(const QString &line)
    {
        if (line.size() < 2 || !line.startsWith(QLatin1Char('"')) || !line.endsWith(QLatin1Char('"')))
            return line;
        QString out;
        for (int i = 1; i + 1 < line.size(); ++i) {
            QChar c = line.at(i);
            // The characters a\nb between quotes make a line of size 6: the backslash at 2 takes
            // the n at 3 and yields a newline. Other escaped characters stand for themselves, and
            // a backslash right before the closing quote is kept.
            if (c == QLatin1Char('\\') && i + 2 < line.size()) {
                c = line.at(++i);
                if (c == QLatin1Char('n'))
                    c = QLatin1Char('\n');
                else if (c == QLatin1Char('t'))
                    c = QLatin1Char('\t');
                else if (c == QLatin1Char('r'))
                    c = QLatin1Char('\r');
            }
            out += c;
        }
        return out;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &msg)
    {
        // Messages other than debug ones also appear on stderr as they come; the debug ones wait
        // for a failed test.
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
