#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every file under the folder, hidden ones too, relative, sorted.
inline QStringList file_tree(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
