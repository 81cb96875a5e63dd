#pragma once

#include <QByteArray>

// What the crash-report endpoint's answer confirms, read from its body alone:
// whether the sent dump may be removed and the sent log emptied. Answer form A
// ("datas" with a status and the uploaded names) or form B (a status per file
// part); anything else confirms nothing, and nothing that was not sent is
// ever confirmed. Pure: no file, no network.
struct CrashReportAnswer
{
    bool removeDump = false;
    bool emptyLog = false;

    // dumpSent, logSent: the report carried that file (form A's bare "OK"
    // then confirms it).
    static CrashReportAnswer read(const QByteArray &body, bool dumpSent, bool logSent);
};
