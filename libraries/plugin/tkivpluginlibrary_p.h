#ifndef TKIVPLUGINLIBRARY_P_H
#define TKIVPLUGINLIBRARY_P_H

#include <QString>

// What plug-in discovery trusts when the super-user runs it.
namespace KivPluginTrust {

// The effective user is root.
bool runningAsRoot();
// path is a directory owned by root that neither group nor others may
// write; otherwise false with the reason.
bool trustedDirectory(const QString &path, QString *reason);
// path is a regular file owned by root that neither group nor others may
// write, in a trusted directory (also after following links).
bool trustedFile(const QString &path, QString *reason);
// A file name of its own: not empty, no "/", not "." or "..".
bool plainName(const QString &name);

} // namespace KivPluginTrust

#endif // TKIVPLUGINLIBRARY_P_H
