/*
 * Finds the folders the program runs from and looks upward from them for a recordings root. One
 * walk over folder names serves both starting points: the AppImage file when the environment names
 * one, then the executable's folder. Nothing is cached, so each call asks the system again.
 */
#include "appinfo.h"

#include "recordinglayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

AppInfo::AppInfo(QObject *parent) : QObject(parent) {}

QString AppInfo::appDir() const
{
    return QCoreApplication::applicationDirPath();
}

QString AppInfo::workingDir() const
{
    return QDir::currentPath();
}

QString AppInfo::parentAppDir() const
{
    QDir dir(QCoreApplication::applicationDirPath());
    // Both "/opt/x/bin" and "/opt/x" give "/opt": the extra step only leaves "bin".
    if (dir.dirName() == QLatin1String("bin"))
        dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

QString AppInfo::parentKorvaneDir() const
{
    const QString appimage = qEnvironmentVariable("APPIMAGE");
    if (!appimage.isEmpty()) {
        const QString found = findParentKorvaneDir(appimage);
        if (!found.isEmpty())
            return found;
    }
    return findParentKorvaneDir(QCoreApplication::applicationDirPath());
}

QString AppInfo::findParentKorvaneDir(const QString &path)
{
    QString start;
    if (path.isEmpty())
        start = QCoreApplication::applicationDirPath();
    else if (QFileInfo(path).isDir())
        start = QFileInfo(path).absoluteFilePath();
    else
        start = QFileInfo(path).absolutePath();

    // By name only: folders above a path that does not exist are still looked at.
    QString folder = QDir::cleanPath(start);
    for (;;) {
        const QFileInfo info(folder);
        if (RecordingLayout::is_recordings_root_name(info.fileName()))
            return folder;
        const QString parent = info.path();
        // The top folder is its own parent, so without this test the walk would never end when no
        // name matches.
        if (parent == folder || folder == QLatin1String("/") || parent.isEmpty())
            return QString();
        folder = parent;
    }
}
