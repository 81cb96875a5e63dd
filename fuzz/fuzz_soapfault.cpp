// Arbitrary replies through the SOAP fault reader: a record that is no fault
// is empty, a text without any marker is never a fault, and a code given
// without reason is named in the reason.
#include "soapfault.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SoapFault fault = parseSoapFault(text);
    if (fault.isFault && !fault.code.isEmpty() && fault.reason.isEmpty())
        __builtin_trap();
    if (!fault.isFault && (!fault.code.isEmpty() || !fault.reason.isEmpty() || !fault.detail.isEmpty()))
        __builtin_trap();
    if (!looksLikeSoapFault(text) && fault.isFault)
        __builtin_trap();
    if (fault.isFault && !fault.code.isEmpty() && !mentions(fault, fault.code))
        __builtin_trap();
    return 0;
}
