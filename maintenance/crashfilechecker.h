#pragma once

#include <QObject>
#include <QString>

// Looks into the crash-dump database after each main window is built: clears
// once the backlog of finished reports found there, keeps only the newest
// finished dump and opens the report form for it. Reports still being
// written (under "/new/") are never touched.
class CrashFileChecker : public QObject
{
    Q_OBJECT
public:
    CrashFileChecker() = default;

    static QString crashDirectory();
    static void check();
    // Two empty texts: the form sends the log only.
    static void openReporter(QString dump_name, QString dump_path);
};
