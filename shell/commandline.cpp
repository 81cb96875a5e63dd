/*
 * Turns the argument list into settings, one argument at a time and in order. Each argument goes
 * to the first option that matches it; what concerns the whole program is stored in the
 * Http_singleton instance, the rest in this object's fields. Later arguments override earlier
 * ones, and one that no branch takes is ignored without a log line.
 */
#include "commandline.h"

#include "http_singleton.h"
#include "logger.h"

#include <QDebug>

namespace {
// Options are whole arguments: a flag is the argument itself, a valued option
// its name followed by the value. "--url", "--streamingport" and
// "--cameras_limit" also stand alone, with an empty value.
bool takeFlag(const QString &argument, const char *name)
{
    return argument == QLatin1String(name);
}

// Returns false with *value untouched when the argument is not this option. A name ending in '='
// needs the sign in the argument: "--size=" takes "--size=800x600" but not a bare "--size".
bool takeValue(const QString &argument, const char *name, QString *value)
{
    const QLatin1String option(name);
    if (option.endsWith(QLatin1Char('='))) {
        if (!argument.startsWith(option))
            return false;
        *value = argument.mid(option.size());
        return true;
    }
    if (argument == option) {
        value->clear();
        return true;
    }
    // The '=' is required after the name, so "--url=abc" gives "abc" while "--urlabc" is not taken
    // as "--url".
    const QString withEqual = option + QLatin1Char('=');
    if (!argument.startsWith(withEqual))
        return false;
    *value = argument.mid(withEqual.size());
    return true;
}
} // namespace

void CommandLine::parse(const QStringList &arguments)
{
    Http_singleton *context = Http_singleton::instance();
    const QString title = Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    for (const QString &raw : arguments) {
        const QString argument = QString::fromUtf8(raw.toLocal8Bit());
        QString value;
        if (takeFlag(argument, "--fullscreen")) {
            fullScreen = true;
            logText("[INFO] Application :: parameters :: set fullscreen");
        } else if (takeValue(argument, "--url", &value)) {
            connectUrl = value;
            logLine(QStringLiteral("[INFO] Application :: parameters :: connect url :: ") + value);
        } else if (takeFlag(argument, "--debug")) {
            context->set_log_level(1);
        } else if (takeValue(argument, "--remote-debug-port=", &value)) {
            bool ok = false;
            const int port = value.toInt(&ok);
            // Text that is no number or a port outside 1 to 65535 leaves the context's port as it
            // was and only logs a warning.
            if (ok && port >= 1 && port <= 65535) {
                context->set_remote_debug_port(port);
                logLine(QStringLiteral("[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:")
                        + QString::number(port));
                logText("[WARN] Application :: parameters :: remote debugging is on: every local program can "
                        "drive the pages of this session");
            } else {
                logText("[WARN] Application :: parameters :: invalid --remote-debug-port value, remote debugging "
                        "disabled");
            }
        } else if (takeValue(argument, "--streamingport", &value)) {
            if (!value.isEmpty())
                context->set_streaming_port(value);
        } else if (takeValue(argument, "--kiosk=", &value)) {
            // Kiosk implies full screen and turns GPU decoding off. Order matters: "--gpu-decode"
            // turns it on again only when it comes after this option, and a later "--url" replaces
            // the address.
            fullScreen = true;
            context->set_kiosk_mode(true);
            context->set_gpu_decode(false);
            connectUrl = value;
        } else if (takeValue(argument, "--cameras_limit", &value)) {
            bool ok = false;
            const int limit = value.toInt(&ok);
            // An empty or non-numeric value keeps the present limit.
            if (ok)
                context->set_cameras_limit(limit);
        } else if (takeFlag(argument, "--gpu-decode")) {
            context->set_gpu_decode(true);
        } else if (takeValue(argument, "--size=", &value)) {
            if (value.contains(QLatin1Char('x'))) {
                const QStringList parts = value.split(QLatin1Char('x'));
                // "1280x720" gives 1280 by 720. A missing or non-numeric part becomes 0, so
                // "1280x" gives 1280 by 0; without any 'x' the size stays at -1 by -1.
                kioskSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
            }
        } else if (takeValue(argument, "--user_path=", &value)) {
            context->set_user_path(value);
        } else if (takeFlag(argument, "--version")) {
            // Prints only; the remaining arguments are still parsed.
            qDebug() << title;
        } else if (takeValue(argument, "--external_path=", &value)) {
            context->set_external_path(value);
        } else if (takeFlag(argument, "--disable_autoupdate")) {
            context->set_autoupdate_enabled(false);
        } else if (takeValue(argument, "--packet_type=", &value)) {
            context->set_packet_type(value);
            // A substring test, so any value that contains "rpm" or "deb" counts.
            if (value.contains(QLatin1String("rpm")) || value.contains(QLatin1String("deb"))) {
                context->set_standalone(false);
                logText("[INFO] Application :: parameters :: set app standalone to FALSE");
            }
        }
    }
}
