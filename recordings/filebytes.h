#pragma once

#include <QByteArray>
#include <QString>

// True when the file at path holds exactly these bytes: a writer can then
// leave it alone instead of replacing it with the same content.
bool file_holds(const QString &path, const QByteArray &bytes);
