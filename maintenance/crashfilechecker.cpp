#include "crashfilechecker.h"

#include "logger.h"

void CrashFileChecker::check()
{
    logText("[INFO] Crash file checker :: check");
}

void CrashFileChecker::openReporter(QString dump_name, QString dump_path)
{
    Q_UNUSED(dump_path);
    logLine(QStringLiteral("[INFO] Crash file checker :: open reporter :: ")
            + (dump_name.isEmpty() ? QStringLiteral("log") : dump_name));
}
