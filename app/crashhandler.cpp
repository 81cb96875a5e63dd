/*
 * Prepares the crash dump folders under the home directory, then starts crashpad_handler from the
 * program's own folder through CrashClient. Both folders are created before the start, because
 * their paths go to the handler as arguments.
 */
#include "crashhandler.h"

#include "crashclient.h"
#include "http_singleton.h"
#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>

QString crashDatabasePath()
{
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QStringLiteral("/crash_reports");
}

QString crashMetricsPath()
{
    return crashDatabasePath() + QStringLiteral("/metrics");
}

bool makePrivatePath(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Starts at 1 to skip the root slash. For /home/u/a the loop makes /home, /home/u and
    // /home/u/a; the last has no further slash, which ends it.
    int from = 1;
    while (true) {
        const int slash = clean.indexOf(QLatin1Char('/'), from);
        const QString prefix = slash < 0 ? clean : clean.left(slash);
        const QByteArray native = QFile::encodeName(prefix);
        // An existing folder is accepted and keeps its mode. EEXIST is also what a plain file
        // gives, hence the isDir check at the end.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
        from = slash + 1;
    }
    return QFileInfo(clean).isDir();
}

void startCrashHandler()
{
    const QString database = crashDatabasePath();
    const QString metrics = crashMetricsPath();
    makePrivatePath(database);
    makePrivatePath(metrics);

    const QString handler = QCoreApplication::applicationDirPath() + QStringLiteral("/crashpad_handler");
    if (CrashClient::StartHandler(handler, database, metrics))
        logText("[INFO] MAIN :: crashpad started");
    else
        logLine(QStringLiteral("[ERROR] MAIN :: failed to start crashpad :: handler introuvable :: ") + handler);
}
