#include "commandline.h"

#include "http_singleton.h"
#include "logger.h"

#include <QDebug>

namespace {
QString valueOf(const QString &argument, const QString &option)
{
    QString value = argument;
    return value.remove(option);
}
} // namespace

void CommandLine::parse(const QStringList &arguments)
{
    Http_singleton *context = Http_singleton::instance();
    const QString title = Http_singleton::product_name() + QLatin1Char(' ') + Http_singleton::app_version();
    for (const QString &raw : arguments) {
        const QString argument = QString::fromUtf8(raw.toLocal8Bit());
        if (argument.contains(QLatin1String("--fullscreen"))) {
            fullScreen = true;
            logText("[INFO] Application :: parameters :: set fullscreen");
        } else if (argument.contains(QLatin1String("--url"))) {
            connectUrl = valueOf(argument, QStringLiteral("--url="));
            logLine(QStringLiteral("[INFO] Application :: parameters :: connect url :: ") + connectUrl);
        } else if (argument.contains(QLatin1String("--debug"))) {
            context->set_log_level(1);
        } else if (argument.contains(QLatin1String("--remote-debug-port="))) {
            bool ok = false;
            const int port = valueOf(argument, QStringLiteral("--remote-debug-port=")).toInt(&ok);
            if (ok && port >= 1 && port <= 65535) {
                context->set_remote_debug_port(port);
                logLine(QStringLiteral("[INFO] Application :: parameters :: remote debugging enabled on 127.0.0.1:")
                        + QString::number(port));
            } else {
                logText("[WARN] Application :: parameters :: invalid --remote-debug-port value, remote debugging disabled");
            }
        } else if (argument.contains(QLatin1String("--streamingport"))) {
            const QString port = valueOf(argument, QStringLiteral("--streamingport="));
            if (!port.isEmpty())
                context->set_streaming_port(port);
        } else if (argument.contains(QLatin1String("--kiosk="))) {
            fullScreen = true;
            context->set_kiosk_mode(true);
            context->set_gpu_decode(false);
            connectUrl = valueOf(argument, QStringLiteral("--kiosk="));
        } else if (argument.contains(QLatin1String("--cameras_limit"))) {
            bool ok = false;
            const int limit = valueOf(argument, QStringLiteral("--cameras_limit=")).toInt(&ok);
            if (ok)
                context->set_cameras_limit(limit);
        } else if (argument.contains(QLatin1String("--gpu-decode"))) {
            context->set_gpu_decode(true);
        } else if (argument.contains(QLatin1String("--size="))) {
            const QString value = valueOf(argument, QStringLiteral("--size="));
            if (value.contains(QLatin1Char('x'))) {
                const QStringList parts = value.split(QLatin1Char('x'));
                kioskSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
            }
        } else if (argument.contains(QLatin1String("--user_path="))) {
            context->set_user_path(valueOf(argument, QStringLiteral("--user_path=")));
        } else if (argument.contains(QLatin1String("--version"))) {
            qDebug() << title;
        } else if (argument.contains(QLatin1String("--external_path="))) {
            context->set_external_path(valueOf(argument, QStringLiteral("--external_path=")));
        } else if (argument.contains(QLatin1String("--disable_autoupdate"))) {
            context->set_autoupdate_enabled(false);
        } else if (argument.contains(QLatin1String("--packet_type="))) {
            const QString type = valueOf(argument, QStringLiteral("--packet_type="));
            context->set_packet_type(type);
            if (type.contains(QLatin1String("rpm")) || type.contains(QLatin1String("deb"))) {
                context->set_standalone(false);
                logText("[INFO] Application :: parameters :: set app standalone to FALSE");
            }
        }
    }
}
