// Masking of log lines: any text, no crash and no runaway matching; the word
// pre-filter never lets a text through that one of the expressions would change.
#include "logger.h"
#include "redact_secrets.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString masked = redactSecrets(text);
    if (masked != redactSecretsUnfiltered(text))
        abort();
    redactSecrets(masked);
    return 0;
}
