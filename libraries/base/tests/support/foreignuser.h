#ifndef FOREIGNUSER_H
#define FOREIGNUSER_H

#include <QString>

// Another user of the machine (uid and gid 65534, no groups), for tests run
// as root that plant files the way such a user could.
const int kForeignUid = 65534;

// Lets others reach dir: adds search permission for others to dir and to
// those of its ancestors that lack it, which must lie inside the test's
// private folder (KIV_TEST_ROOT) or dir itself; false otherwise.
bool reachableByOthers(const QString &dir);
// Makes dir (created when missing) a folder everybody may write, sticky as
// /tmp, reachable by others; false when it cannot.
bool makeSharedFolder(const QString &dir);
// Runs the shell command as the other user in directory (setpriv); true
// when it exits with 0. *output gets what it wrote.
bool runAsForeignUser(const QString &directory, const QString &command, QString *output = nullptr);

#endif // FOREIGNUSER_H
