// Arbitrary answers of the crash-report endpoint; the first byte tells which
// files the report carried (bit 0 the dump, bit 1 the log). Anything but a
// JSON object confirms nothing, a file that was not sent is never confirmed,
// and whether one file was sent changes nothing of what the answer says of
// the other.
#include "crashreportanswer.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool dumpSent = data[0] & 1;
    const bool logSent = data[0] & 2;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const CrashReportAnswer answer = CrashReportAnswer::read(body, dumpSent, logSent);
    if ((answer.removeDump && !dumpSent) || (answer.emptyLog && !logSent))
        __builtin_trap();
    const CrashReportAnswer both = CrashReportAnswer::read(body, true, true);
    if ((dumpSent && answer.removeDump != both.removeDump) || (logSent && answer.emptyLog != both.emptyLog))
        __builtin_trap();
    if ((both.removeDump || both.emptyLog) && !QJsonDocument::fromJson(body).isObject())
        __builtin_trap();
    return 0;
}
