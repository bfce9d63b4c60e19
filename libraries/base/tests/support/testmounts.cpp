/*
 * Wraps Linux mount calls in objects that undo them on destruction. The constructors do not throw:
 * a test asks isMounted() or isReadOnly() and finds the reason in error().
 */
#include "testmounts.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

bool privateMounts()
{
    // The static runs this once per process. Without MS_PRIVATE, mounts made here could spread
    // back through shared mount points to the parent namespace.
    static const bool made = ::unshare(CLONE_NEWNS) == 0
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

TmpfsMount::TmpfsMount(const QString &path, const QByteArray &options, unsigned long flags)
    : m_path(QFile::encodeName(path))
{
    m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", flags, options.constData()) == 0;
    if (!m_mounted)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        ::umount2(m_path.constData(), MNT_DETACH);
}

bool TmpfsMount::remountReadOnly()
{
    if (::mount("none", m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return true;
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

ReadOnlyRoot::ReadOnlyRoot(const QString &writable) : m_writable(QFile::encodeName(writable))
{
    // The bind gives the folder a mount of its own, which the remount of "/" below leaves
    // writable. The order therefore matters.
    m_bound = ::mount(m_writable.constData(), m_writable.constData(), nullptr, MS_BIND, nullptr) == 0;
    m_readOnly = m_bound && ::mount("none", "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!m_readOnly)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

ReadOnlyRoot::~ReadOnlyRoot()
{
    // Only the mount's flag is reset, and before the bind goes.
    if (m_readOnly)
        ::mount("none", "/", nullptr, MS_REMOUNT | MS_BIND, nullptr);
    if (m_bound)
        ::umount2(m_writable.constData(), MNT_DETACH);
}
