#pragma once

#include <QString>

// Starts the crash handler beside the program, with the crash-dump database in
// the data directory. Logs the outcome; the program goes on either way.
void startCrashHandler();

// ~/.Lumora/crash_reports and ~/.Lumora/crash_reports/metrics
QString crashDatabasePath();
QString crashMetricsPath();

// Creates the missing folders of path, each for its owner only. True when path
// is a folder afterwards.
bool makePrivatePath(const QString &path);
