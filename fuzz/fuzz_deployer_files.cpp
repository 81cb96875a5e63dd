// Arbitrary deployer PIN and URL files ("external/pin.conf", "external/ext.conf"):
// a PIN read is one the lock accepts, an unreadable file refuses everything,
// and every line of the URL file gives one deciphered entry.
#include "externalpincode.h"
#include "externalurls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The readers look in the working directory, as the program does.
    static QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("external")) || !QDir::setCurrent(dir.path()))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    write(ExternalPincode::file_path(), bytes);
    write(QStringLiteral("external/ext.conf"), bytes);

    const ExternalPincode pin;
    switch (pin.get_state()) {
    case ExternalPincode::Pin:
        if (pin.get_pincode().isEmpty() || !pin.accepts(pin.get_pincode()))
            __builtin_trap();
        break;
    case ExternalPincode::Unreadable:
        if (pin.accepts(QString()) || pin.accepts(pin.get_pincode()))
            __builtin_trap();
        break;
    case ExternalPincode::NoPin:
        if (!pin.accepts(QStringLiteral("0000")))
            __builtin_trap();
        break;
    }

    const ExternalUrls urls;
    if (!urls.get_lines() || !urls.get_urls() || urls.get_urls()->size() != urls.get_lines()->size())
        __builtin_trap();
    return 0;
}
