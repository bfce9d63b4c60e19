#ifndef KIVTRUSTEDPATH_P_H
#define KIVTRUSTEDPATH_P_H

#include <QString>

// Opening a path so that nobody but the trusted owners could have chosen
// what it names: the walk starts at "/" and takes one name at a time with
// openat() from the directory descriptor checked before, never following a
// link by name. Every name on the way (directories, links and the entry at
// the end) must be owned by a trusted owner, and each directory must keep
// its entries from others: neither group nor others may write it, or it is
// sticky (like /tmp) and the entry in it belongs to a trusted owner. A
// symbolic link is followed from the directory that holds it, its target
// walked the same way, so a link another user could have planted is refused.
namespace KivTrustedPath {

enum class Owners {
    Root,       // root alone
    RootOrUser, // root or the effective user
    // Anyone, in folders of any mode, but no unsafe transition (as systemd's
    // chase() refuses with CHASE_SAFE): a folder or link of a user other
    // than root and the effective one hands the walk to that user, who may
    // then lead it only into their own entries. The walk must end (or make
    // its new directory) in an entry of theirs; root's folders on the way,
    // such as those an absolute link passes, are only passed through. A
    // user's own link into their own folders works; one into root's or
    // another user's place is refused.
    Anyone
};

enum class Target {
    Directory,  // a directory that group and others may write only when sticky
    ReadFile,   // a regular file, opened for reading, that group and others may not write
    WriteFile,  // opened for writing and emptied; created with mode 0600 when missing
    AppendFile, // opened for appending; created with mode 0600 when missing
    // A directory as Directory, made when missing (mode 0777 less the
    // umask); run as root, a new one in a folder of another user is given
    // to that user.
    MakeDirectory
};
// A file opened for writing or appending that exists already must belong to
// the effective user and have no other name (no hard link) when it is a
// regular file. A link in /proc (such as
// /dev/stderr's /proc/self/fd/2) is the kernel's own and is opened as the
// kernel resolves it, once the link itself has passed the checks.

// A descriptor (close-on-exec; the caller closes it) of the very entry
// checked, and in *resolved its path without links; -1 with the reason
// otherwise. path must be absolute.
int open(const QString &path, Owners owners, Target target, QString *reason, QString *resolved = nullptr);

} // namespace KivTrustedPath

#endif // KIVTRUSTEDPATH_P_H
