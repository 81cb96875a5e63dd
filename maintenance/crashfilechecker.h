#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Looks into the crash-dump database after each main window is built: clears
// once the backlog of finished reports found there, keeps only the newest
// finished dump and opens the report form for it, through the opener the
// program installs. Reports still being written (under "/new/") are never
// touched.
class CrashFileChecker : public QObject
{
    Q_OBJECT
public:
    CrashFileChecker() = default;

    static QString crashDirectory();
    static void check();
    // Two empty texts: the form sends the log only.
    static void openReporter(QString dump_name, QString dump_path);

    // Opens the report form for a dump (name and path); none installed: no
    // form opens, and the log says so.
    using ReportForm = std::function<void(const QString &dump_name, const QString &dump_path)>;
    static void set_report_form(ReportForm form);
};
