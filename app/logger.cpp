#include "logger.h"

#include "http_singleton.h"

#include <QDebug>

void installMessageHandler()
{
    qInstallMessageHandler(messageHandler);
}

void messageHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    fprintf(stderr, "%s\n", redactSecrets(message).toUtf8().constData());
}

void logLine(const QString &text)
{
    if (Http_singleton::instance()->get_log_level() > 0)
        qDebug() << text;
}

void logText(const char *text)
{
    logLine(QString::fromUtf8(text));
}

QString redactSecrets(const QString &text)
{
    return text;
}
