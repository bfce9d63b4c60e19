#ifndef TKIVPLUGINLIBRARY_P_H
#define TKIVPLUGINLIBRARY_P_H

#include <QString>

// What plug-in discovery trusts when the super-user runs it.
namespace KivPluginTrust {

// The effective user is root.
bool runningAsRoot();
// Every directory from path up to "/" is owned by root and keeps its
// entries from others: neither group nor others may write it, or it is
// sticky (like /tmp) and the entry below it is owned by root. Symbolic
// links, owned by root too, are followed from the directory that holds
// them, and the directories they lead through must be trusted the same
// way (the walk of kivtrustedpath_p.h).

// path is an absolute path to such a directory (group or others may write
// it only when it is sticky); otherwise false with the reason.
bool trustedDirectory(const QString &path, QString *reason);
// path is an absolute path to a regular file owned by root that neither
// group nor others may write, in such a directory.
bool trustedFile(const QString &path, QString *reason);
// Opens such a file for reading, checked on the way: a descriptor of the
// very file checked (the caller closes it), and its path without links;
// -1 with the reason otherwise.
int openTrustedFile(const QString &path, QString *reason, QString *resolved);
// A file name of its own: not empty, no "/", not "." or "..".
bool plainName(const QString &name);

} // namespace KivPluginTrust

#endif // TKIVPLUGINLIBRARY_P_H
