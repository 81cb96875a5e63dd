// Arbitrary answers of a destination to the transmission: the upload of a
// recording batch or of an image (at the import address and at a
// "wzdataimport" one), the API check and the key check. An upload is accepted
// exactly when its code holds "OK"; at the import address the error text is
// the code. The checks read up to the first NUL byte, so what follows it never
// changes them. What reaches the log of any of these texts is one capped line.
#include "pagetext.h"
#include "transmitanswer.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {
void loggable(const QString &text)
{
    const QString line = PageText::for_log(text);
    if (line.size() > PageText::cap + 6 || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        __builtin_trap();
}

void upload(const QByteArray &bytes, const QString &address, bool data_import)
{
    const TransmitAnswer::Upload answer = TransmitAnswer::upload(bytes, address);
    if (answer.accepted() != answer.code.contains(QLatin1String("OK")))
        __builtin_trap();
    if (!data_import && answer.error_text != answer.code)
        __builtin_trap();
    loggable(answer.code);
    loggable(answer.error_text);
    loggable(QString::fromUtf8(bytes));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    upload(bytes, QStringLiteral("https://127.0.0.1:443/cgi-bin/wzrecimport"), false);
    upload(bytes, QStringLiteral("https://127.0.0.1:443/cgi-bin/wzdataimport"), true);

    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray before = nul < 0 ? bytes : bytes.left(nul);
    const TransmitAnswer::ApiCheck api = TransmitAnswer::api_check(bytes);
    const TransmitAnswer::ApiCheck api_before = TransmitAnswer::api_check(before);
    if (api.refused() != !api.error.isEmpty() || (!api.connection_type.isEmpty() && !api.connection_flag))
        __builtin_trap();
    if (api.error != api_before.error || api.connection_type != api_before.connection_type
        || api.connection_flag != api_before.connection_flag)
        __builtin_trap();
    loggable(api.error);
    loggable(api.connection_type);

    const QString code = TransmitAnswer::key_check(bytes);
    if (code != TransmitAnswer::key_check(before))
        __builtin_trap();
    loggable(code);
    return 0;
}
