#pragma once

#include <QString>

// Offers the crash reports of previous runs, and the log, for sending.
class CrashFileChecker
{
public:
    static void check();
    // Two empty texts: the report window sends the log only.
    static void openReporter(QString dump_name, QString dump_path);
};
