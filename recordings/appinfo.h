#pragma once

#include <QObject>
#include <QString>

// Where the program runs from, for the player's scenes (context object
// "AppInfo"): a player started from inside a recordings root, such as an
// AppImage copied beside exported recordings, opens that root by itself.
class AppInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appDir READ appDir CONSTANT)
    Q_PROPERTY(QString workingDir READ workingDir CONSTANT)
    Q_PROPERTY(QString parentAppDir READ parentAppDir CONSTANT)
    Q_PROPERTY(QString parentKorvaneDir READ parentKorvaneDir CONSTANT)
public:
    explicit AppInfo(QObject *parent = nullptr);

    QString appDir() const;
    QString workingDir() const;
    // The folder above the executable's, or above "bin" when it lies in one.
    QString parentAppDir() const;
    // The nearest recordings root at or above the AppImage file, else at or
    // above the executable's folder; empty when none.
    QString parentKorvaneDir() const;

    // The nearest recordings root at or above path (a folder, or a file's
    // folder; the executable's folder when empty).
    static QString findParentKorvaneDir(const QString &path);
};
