#include "kivtrustedpath_p.h"

#include <QFile>
#include <QByteArray>
#include <QList>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace KivTrustedPath {

namespace {

// Names are walked as the bytes they are: a link's target need not be
// text in the locale's encoding.
using Name = QByteArray;

// One directory of a walk: its descriptor, its status and its path.
struct Step {
    int fd;
    struct stat info;
    Name path;
};

Name below(const Name &directory, const Name &name)
{
    return directory.endsWith('/') ? directory + name : directory + '/' + name;
}

QString shown(const Name &path)
{
    return QFile::decodeName(path);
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
bool keepsEntry(Owners owners, const Step &directory, const Name &entryPath, const struct stat &entry,
                QString *reason)
{
    if (!othersMayWrite(directory.info))
        return true;
    if (directory.info.st_mode & S_ISVTX) {
        if (trustedOwner(owners, entry.st_uid))
            return true;
        *reason = QStringLiteral("%1 belongs to another user, in %2 that others may write")
                      .arg(shown(entryPath), shown(directory.path));
        return false;
    }
    *reason = QStringLiteral("group or others may write %1").arg(shown(directory.path));
    return false;
}

QString ownerName(uid_t uid)
{
    if (uid == 0)
        return QStringLiteral("root");
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(int(size > 0 ? size : 16384), '\0');
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found && found->pw_name)
        return QStringLiteral("user %1").arg(QString::fromLocal8Bit(found->pw_name));
    return QStringLiteral("user %1").arg(qulonglong(uid));
}

// The walk of Owners::Anyone: who it has been handed to, and their last
// name passed.
struct Handover {
    bool handed = false;
    uid_t owner = 0;
    Name by;

    // Why passing the entry at path (the walk's end when end) is an
    // unsafe transition; null when it is not.
    QString pass(const struct stat &info, const Name &path, bool end)
    {
        if (!trustedOwner(Owners::RootOrUser, info.st_uid)) {
            if (!handed || info.st_uid == owner) {
                handed = true;
                owner = info.st_uid;
                by = path; // the last of theirs names the step
                return QString();
            }
        } else if (!handed || !end) {
            return QString();
        }
        return QStringLiteral("%1 belongs to %2 and leads to %3, which belongs to %4")
            .arg(shown(by), ownerName(owner), shown(path), ownerName(info.st_uid));
    }
};

bool onProc(int fd)
{
    struct statfs info;
    return ::fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int writeFlags(Target target)
{
    return O_WRONLY | O_CLOEXEC | O_NOCTTY | (target == Target::AppendFile ? O_APPEND : 0);
}

QString systemError(const Name &path)
{
    return QStringLiteral("%1: %2").arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
}

// Why an existing regular file may not be written: it must be the
// effective user's, and have no other name (a hard link another user made,
// in /tmp, to a file of root's would pass every other check).
QString refusedForWriting(const struct stat &info, const Name &path)
{
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(shown(path));
    if (info.st_nlink > 1)
        return QStringLiteral("%1 has %2 hard links").arg(shown(path)).arg(qulonglong(info.st_nlink));
    return QString();
}

// The file opened for writing: a regular file is checked before it is
// emptied.
int finishWrite(int fd, Target target, const Name &path, QString *reason)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        *reason = systemError(path);
        ::close(fd);
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        const QString refused = refusedForWriting(info, path);
        if (!refused.isEmpty()) {
            *reason = refused;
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

// Run as root, a directory just made in a folder of another user goes to
// that user, so that the next walk through that folder accepts it. Only
// an empty directory of root's, as mkdirat made it, is given.
void giveToFolderOwner(const Step &folder, const Name &name)
{
    if (::geteuid() != 0 || folder.info.st_uid == 0)
        return;
    const int fd = ::openat(folder.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_uid == 0 && info.st_nlink == 2)
        ::fchown(fd, folder.info.st_uid, folder.info.st_gid);
    ::close(fd);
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
    const bool anyone = owners == Owners::Anyone;
    Handover handover;
    bool made = false; // the directory at the end was made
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
    Step root{::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), {}, Name("/")};
    if (root.fd < 0 || ::fstat(root.fd, &root.info) != 0 || root.info.st_uid != 0) {
        if (root.fd >= 0)
            ::close(root.fd);
        *reason = QStringLiteral("/ is not owned by root");
        return -1;
    }
    stack.append(root);

    // Every name of the path, the ones a link brings in put in front.
    QList<Name> names;
    auto putInFront = [&names](const Name &text) {
        const QList<Name> parts = text.split('/');
        for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
            if (!it->isEmpty())
                names.prepend(*it);
        }
    };
    putInFront(QFile::encodeName(path));
    int links = 0;
    while (!names.isEmpty()) {
        const Name name = names.takeFirst();
        if (name == ".")
            continue;
        if (name == "..") {
            if (stack.size() > 1)
                ::close(stack.takeLast().fd);
            continue;
        }
        const bool last = names.isEmpty();
        const Step &parent = stack.constLast();
        const Name entryPath = below(parent.path, name);
        const char *const encoded = name.constData();
        struct stat info;
        if (::fstatat(parent.fd, encoded, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(systemError(entryPath));
            if (last && target == Target::MakeDirectory) {
                const QString why = anyone ? handover.pass(parent.info, parent.path, true) : QString();
                if (!why.isNull())
                    return fail(why);
                if (!anyone && othersMayWrite(parent.info) && !(parent.info.st_mode & S_ISVTX))
                    return fail(QStringLiteral("group or others may write %1").arg(shown(parent.path)));
                if (made)
                    return fail(QStringLiteral("%1 changed while it was checked").arg(shown(entryPath)));
                made = true;
                if (::mkdirat(parent.fd, encoded, 0777) != 0 && errno != EEXIST)
                    return fail(systemError(entryPath));
                giveToFolderOwner(parent, name);
                names.prepend(name); // walked as any other directory
                continue;
            }
            if (!last || !writing)
                return fail(QStringLiteral("%1 does not exist").arg(shown(entryPath)));
            // A new file, which nobody else can have opened.
            if (othersMayWrite(parent.info) && !(parent.info.st_mode & S_ISVTX))
                return fail(QStringLiteral("group or others may write %1").arg(shown(parent.path)));
            const int fd = ::openat(parent.fd, encoded, writeFlags(target) | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
            if (fd < 0)
                return fail(systemError(entryPath));
            closeAll();
            if (resolved)
                *resolved = shown(entryPath);
            return fd;
        }
        if (anyone) {
            const QString why = handover.pass(info, entryPath, false);
            if (!why.isNull())
                return fail(why);
        } else if (!keepsEntry(owners, parent, entryPath, info, reason)) {
            closeAll();
            return -1;
        } else if (!trustedOwner(owners, info.st_uid)) {
            return fail(owners == Owners::Root ? QStringLiteral("%1 is not owned by root").arg(shown(entryPath))
                                               : QStringLiteral("%1 belongs to another user").arg(shown(entryPath)));
        }
        if (S_ISLNK(info.st_mode)) {
            if (last && writing && onProc(parent.fd)) {
                const int fd = ::openat(parent.fd, encoded, writeFlags(target));
                if (fd < 0)
                    return fail(systemError(entryPath));
                closeAll();
                if (resolved)
                    *resolved = shown(entryPath);
                return finishWrite(fd, target, entryPath, reason);
            }
            Name linkTarget(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(parent.fd, encoded, linkTarget.data(), linkTarget.size());
            if (length <= 0 || length >= linkTarget.size() || ++links > 40)
                return fail(QStringLiteral("the link %1 cannot be followed").arg(shown(entryPath)));
            linkTarget.truncate(int(length));
            putInFront(linkTarget);
            if (linkTarget.startsWith('/')) {
                while (stack.size() > 1)
                    ::close(stack.takeLast().fd);
            }
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            Step step{::openat(parent.fd, encoded, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), {}, entryPath};
            if (step.fd < 0 || ::fstat(step.fd, &step.info) != 0 || step.info.st_dev != info.st_dev
                || step.info.st_ino != info.st_ino) {
                if (step.fd >= 0)
                    ::close(step.fd);
                return fail(QStringLiteral("%1 changed while it was checked").arg(shown(entryPath)));
            }
            stack.append(step);
            continue;
        }
        if (!last || target == Target::Directory || target == Target::MakeDirectory)
            return fail(QStringLiteral("%1 is not a directory").arg(shown(entryPath)));
        if (anyone) {
            const QString why = handover.pass(info, entryPath, true);
            if (!why.isNull())
                return fail(why);
        }
        int fd = -1;
        if (writing) {
            if (S_ISREG(info.st_mode)) {
                const QString refused = refusedForWriting(info, entryPath);
                if (!refused.isEmpty())
                    return fail(refused);
            }
            fd = ::openat(parent.fd, encoded, writeFlags(target) | O_NOFOLLOW);
        } else {
            if (!S_ISREG(info.st_mode))
                return fail(QStringLiteral("%1 is not a regular file").arg(shown(entryPath)));
            if (othersMayWrite(info))
                return fail(QStringLiteral("group or others may write %1").arg(shown(entryPath)));
            fd = ::openat(parent.fd, encoded, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            return fail(systemError(entryPath));
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
            ::close(fd);
            return fail(QStringLiteral("%1 changed while it was checked").arg(shown(entryPath)));
        }
        closeAll();
        if (resolved)
            *resolved = shown(entryPath);
        return writing ? finishWrite(fd, target, entryPath, reason) : fd;
    }
    // The walk ended at a directory.
    if (target != Target::Directory && target != Target::MakeDirectory)
        return fail(QStringLiteral("%1 is not a regular file").arg(shown(stack.constLast().path)));
    if (anyone) {
        const QString why = handover.pass(stack.constLast().info, stack.constLast().path, true);
        if (!why.isNull())
            return fail(why);
    }
    const Step end = stack.takeLast();
    closeAll();
    if (!anyone && othersMayWrite(end.info) && !(end.info.st_mode & S_ISVTX)) {
        ::close(end.fd);
        *reason = QStringLiteral("group or others may write %1").arg(shown(end.path));
        return -1;
    }
    if (resolved)
        *resolved = shown(end.path);
    return end.fd;
}

} // namespace KivTrustedPath
