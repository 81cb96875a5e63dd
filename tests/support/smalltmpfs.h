#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

// A small tmpfs mounted on a folder while it lives, for writes that must meet
// a full disk. The calling thread first moves to a mount namespace of its own,
// so the mount is seen by it and by the threads it starts afterwards, and goes
// with the process whatever happens to the test. Needs root; why() says what
// the system refused.
class SmallTmpfs
{
public:
    SmallTmpfs(const QString &folder, int kib) : m_folder(QFile::encodeName(folder))
    {
        static int entered = -1;
        static QString refusal;
        if (entered < 0) {
            entered = unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            if (!entered)
                refusal = QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        if (!entered) {
            m_why = refusal;
            return;
        }
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            m_why = QStringLiteral("tmpfs not mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_why;
};
