// Arbitrary answers of the crash-report endpoint; the first byte tells whether
// a dump was part of the report. Anything but a JSON object confirms nothing,
// whether a dump was sent changes nothing of what the answer says of the log,
// and a report without a dump is never confirmed more than one with a dump.
#include "crashreportanswer.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool crashReport = data[0] & 1;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const CrashReportAnswer answer = CrashReportAnswer::read(body, crashReport);
    const CrashReportAnswer other = CrashReportAnswer::read(body, !crashReport);
    const CrashReportAnswer &withDump = crashReport ? answer : other;
    const CrashReportAnswer &withoutDump = crashReport ? other : answer;
    if (answer.emptyLog != other.emptyLog)
        __builtin_trap();
    if (withoutDump.removeDump && !withDump.removeDump)
        __builtin_trap();
    if ((answer.removeDump || answer.emptyLog) && !QJsonDocument::fromJson(body).isObject())
        __builtin_trap();
    return 0;
}
