#include "privatefolders.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

bool make_private_folders(const QString &folder)
{
    QStringList missing;
    QFileInfo info(folder);
    while (!info.exists() && !info.isRoot() && !info.absoluteFilePath().isEmpty()) {
        missing.prepend(info.absoluteFilePath());
        info = QFileInfo(info.absolutePath());
    }
    for (const QString &path : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
