#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

// Mounts that only this test process sees and that go with it, even when it
// dies: the process moves to a mount namespace of its own at the start of
// main(), while it has one thread. Needs root; without it nothing is mounted.
namespace privatemount {

inline bool &entered()
{
    static bool ok = false;
    return ok;
}

inline void enter()
{
    entered() = ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A tmpfs of that many bytes (whole pages) on the existing folder path.
inline bool tmpfs(const QString &path, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    return entered()
        && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

// The existing folder path, read-only for everyone, root included.
inline bool read_only(const QString &path)
{
    const QByteArray folder = QFile::encodeName(path);
    return entered() && ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

inline bool unmount(const QString &path)
{
    return ::umount2(QFile::encodeName(path).constData(), MNT_DETACH) == 0;
}

}
