// Arbitrary command lines, one argument per line of the input: the remote
// debugging port is off or a port number, and the log level only 0 or 1.
#include "commandline.h"
#include "http_singleton.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    Http_singleton *context = Http_singleton::instance();
    context->set_log_level(0);
    context->set_remote_debug_port(0);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments = text.split(QLatin1Char('\n'));
    arguments.prepend(QStringLiteral("lumora"));
    CommandLine line;
    line.parse(arguments);

    const int port = context->get_remote_debug_port();
    if (port < 0 || port > 65535)
        __builtin_trap();
    if (context->get_log_level() != 0 && context->get_log_level() != 1)
        __builtin_trap();
    return 0;
}
