#include "kivtrustedpath_p.h"

#include <QFile>
#include <QStringList>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace KivTrustedPath {

namespace {

// One directory of a walk: its descriptor, its status and its path.
struct Step {
    int fd;
    struct stat info;
    QString path;
};

QString below(const QString &directory, const QString &name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

bool trustedOwner(Owners owners, uid_t owner)
{
    return owner == 0 || (owners == Owners::RootOrUser && owner == ::geteuid());
}

bool othersMayWrite(const struct stat &info)
{
    return info.st_mode & (S_IWGRP | S_IWOTH);
}

// Others may replace what a directory holds unless only its owner can
// write it, or it is sticky (like /tmp) and a trusted owner owns the entry.
bool keepsEntry(Owners owners, const Step &directory, const QString &entryPath, const struct stat &entry,
                QString *reason)
{
    if (!othersMayWrite(directory.info))
        return true;
    if (directory.info.st_mode & S_ISVTX) {
        if (trustedOwner(owners, entry.st_uid))
            return true;
        *reason = QStringLiteral("%1 belongs to another user, in %2 that others may write")
                      .arg(entryPath, directory.path);
        return false;
    }
    *reason = QStringLiteral("group or others may write %1").arg(directory.path);
    return false;
}

bool onProc(int fd)
{
    struct statfs info;
    return ::fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int writeFlags(Target target)
{
    return O_WRONLY | O_CLOEXEC | O_NOCTTY | (target == Target::AppendFile ? O_APPEND : 0);
}

QString systemError(const QString &path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The file opened for writing: a regular file must be the effective user's
// (checked before it is emptied).
int finishWrite(int fd, Target target, const QString &path, QString *reason)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        *reason = systemError(path);
        ::close(fd);
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        if (info.st_uid != ::geteuid()) {
            *reason = QStringLiteral("%1 belongs to another user").arg(path);
            ::close(fd);
            return -1;
        }
        if (target == Target::WriteFile && ::ftruncate(fd, 0) != 0) {
            *reason = systemError(path);
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

int open(const QString &path, Owners owners, Target target, QString *reason, QString *resolved)
{
    QString unused;
    if (!reason)
        reason = &unused;
    if (!path.startsWith(QLatin1Char('/'))) {
        *reason = QStringLiteral("%1 is relative to the working directory").arg(path);
        return -1;
    }
    const bool writing = target == Target::WriteFile || target == Target::AppendFile;
    QVector<Step> stack;
    auto closeAll = [&stack]() {
        for (const Step &step : qAsConst(stack))
            ::close(step.fd);
        stack.clear();
    };
    auto fail = [&](const QString &why) {
        *reason = why;
        closeAll();
        return -1;
    };
    // Folders are held as O_PATH descriptors: one that may only be
    // searched (mode 0711) is walked as the kernel would.
    Step root{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), {}, QStringLiteral("/")};
    if (root.fd < 0 || ::fstat(root.fd, &root.info) != 0 || root.info.st_uid != 0) {
        if (root.fd >= 0)
            ::close(root.fd);
        *reason = QStringLiteral("/ is not owned by root");
        return -1;
    }
    stack.append(root);

    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int links = 0;
    while (!names.isEmpty()) {
        const QString name = names.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (stack.size() > 1)
                ::close(stack.takeLast().fd);
            continue;
        }
        const bool last = names.isEmpty();
        const Step &parent = stack.constLast();
        const QString entryPath = below(parent.path, name);
        const QByteArray encoded = QFile::encodeName(name);
        struct stat info;
        if (::fstatat(parent.fd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(systemError(entryPath));
            if (!last || !writing)
                return fail(QStringLiteral("%1 does not exist").arg(entryPath));
            // A new file, which nobody else can have opened.
            if (othersMayWrite(parent.info) && !(parent.info.st_mode & S_ISVTX))
                return fail(QStringLiteral("group or others may write %1").arg(parent.path));
            const int fd = ::openat(parent.fd, encoded.constData(), writeFlags(target) | O_CREAT | O_EXCL | O_NOFOLLOW,
                                    0600);
            if (fd < 0)
                return fail(systemError(entryPath));
            closeAll();
            if (resolved)
                *resolved = entryPath;
            return fd;
        }
        if (!keepsEntry(owners, parent, entryPath, info, reason)) {
            closeAll();
            return -1;
        }
        if (!trustedOwner(owners, info.st_uid)) {
            return fail(owners == Owners::Root ? QStringLiteral("%1 is not owned by root").arg(entryPath)
                                               : QStringLiteral("%1 belongs to another user").arg(entryPath));
        }
        if (S_ISLNK(info.st_mode)) {
            if (last && writing && onProc(parent.fd)) {
                const int fd = ::openat(parent.fd, encoded.constData(), writeFlags(target));
                if (fd < 0)
                    return fail(systemError(entryPath));
                closeAll();
                if (resolved)
                    *resolved = entryPath;
                return finishWrite(fd, target, entryPath, reason);
            }
            QByteArray linkTarget(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(parent.fd, encoded.constData(), linkTarget.data(), linkTarget.size());
            if (length <= 0 || length >= linkTarget.size() || ++links > 40)
                return fail(QStringLiteral("the link %1 cannot be followed").arg(entryPath));
            linkTarget.truncate(int(length));
            names = QFile::decodeName(linkTarget).split(QLatin1Char('/'), Qt::SkipEmptyParts) + names;
            if (linkTarget.startsWith('/')) {
                while (stack.size() > 1)
                    ::close(stack.takeLast().fd);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            Step step{::openat(parent.fd, encoded.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), {},
                      entryPath};
            if (step.fd < 0 || ::fstat(step.fd, &step.info) != 0 || step.info.st_dev != info.st_dev
                || step.info.st_ino != info.st_ino) {
                if (step.fd >= 0)
                    ::close(step.fd);
                return fail(QStringLiteral("%1 changed while it was checked").arg(entryPath));
            }
            stack.append(step);
            continue;
        }
        if (!last || target == Target::Directory)
            return fail(QStringLiteral("%1 is not a directory").arg(entryPath));
        int fd = -1;
        if (writing) {
            if (S_ISREG(info.st_mode) && info.st_uid != ::geteuid())
                return fail(QStringLiteral("%1 belongs to another user").arg(entryPath));
            fd = ::openat(parent.fd, encoded.constData(), writeFlags(target) | O_NOFOLLOW);
        } else {
            if (!S_ISREG(info.st_mode))
                return fail(QStringLiteral("%1 is not a regular file").arg(entryPath));
            if (othersMayWrite(info))
                return fail(QStringLiteral("group or others may write %1").arg(entryPath));
            fd = ::openat(parent.fd, encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            return fail(systemError(entryPath));
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
            ::close(fd);
            return fail(QStringLiteral("%1 changed while it was checked").arg(entryPath));
        }
        closeAll();
        if (resolved)
            *resolved = entryPath;
        return writing ? finishWrite(fd, target, entryPath, reason) : fd;
    }
    // The walk ended at a directory.
    if (target != Target::Directory)
        return fail(QStringLiteral("%1 is not a regular file").arg(stack.constLast().path));
    const Step end = stack.takeLast();
    closeAll();
    if (othersMayWrite(end.info) && !(end.info.st_mode & S_ISVTX)) {
        ::close(end.fd);
        *reason = QStringLiteral("group or others may write %1").arg(end.path);
        return -1;
    }
    if (resolved)
        *resolved = end.path;
    return end.fd;
}

} // namespace KivTrustedPath
