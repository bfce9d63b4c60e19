#ifndef KIVUTILS_H
#define KIVUTILS_H

// The kiv* utility functions. Includes the rest of the family: logging
// (kivDebug), templates, resources, translations and TKivException.
#include "kivmessage.h"
#include "kivresource.h"
#include "kivtranslation.h"
#include "tkivexception.h"
#include "tkivlog.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QDir;

// The user's home folder: HOME, or the password database's entry for the
// effective user when HOME is unset or empty; a null string when neither
// names one.
QString kivHomeFolder();

// The first of $TMPDIR, $TEMP, $TMP, /tmp and /var/tmp that exists and is
// writable; a null string when none is.
QString kivTempFilePath();
// Where temporary files go: kivTempFilePath().
QString kivTempFilesystem();
// A null string on this platform.
QString kivSystemFilesystem();

// Free bytes (the super-user's reserve included) and total bytes of the
// file system holding path. False, with both left as they were, when the
// file system cannot be queried.
bool kivFreeDiskSpace(const QString &path, double &freeBytes, double &totalBytes);
// False for NFS, SMB and NCP; true for anything else, and when the file
// system cannot be queried.
bool kivFileSystemLocal(const QString &path);
// The space available to unprivileged users in units of unit bytes; 0 when
// the query fails or unit is not positive.
long kivFileSystemFreeSpace(const QString &path, long unit);

// Splits a configured command line into arguments: blanks and tabs
// separate, double quotes group (an empty pair gives nothing), there are
// no escapes. An unterminated quote runs to the end.
QStringList kivCmdSplit(const QString &commandLine);

// Blocks the thread for that long; true.
bool kivSleep(unsigned int microseconds);
// The microseconds part (0 to 999999) of the current time of day.
long kivTimestamp();

// Whether the processor is one of the blank-separated architecture names;
// true when the architecture is unknown, as it always is here.
bool kivMatchSystem(QString architectures);
// 0 unknown, 1 ia32, 2 ia64, 3 amd64; always 0 here.
int kivCPUArchitecture();
// "ia32", "ia64", "amd64"; a null string for an unknown architecture.
QString kivCPUArchitectureString();

// The tag ("qor", "dax") of a branded installation, from the global
// parameter "brand", the tag persisted for this application directory, the
// directory's path or the files beside the program; empty when none.
QString kivBrandingTag();

// "americas" 1, "emea" 2, "asia-pacific" 3, "beta" -1; any other id is
// "unknown" and any other tag (letter case counts) 0.
QString kivRegionTagFromId(int id);
int kivRegionIdFromTag(const QString &tag);

// Whether path is writable, or can be created: the probe is made without
// following symbolic links and removed again unless keep is true.
bool kivIsFileWritable(const QString &path, bool keep);
// The same for a directory: an existing path counts only when it is a
// directory the user can create entries in.
bool kivIsDirWritable(const QString &path, bool keep);
// No entries besides "." and ".." under dir's own filter.
bool kivIsDirEmpty(const QDir &dir);
// Creates path and any missing parents; true when it is a directory then.
bool kivCreateDir(const QString &path);
// A name in dir that no file has yet: name itself when count is 0, else
// pattern with "%1" filled by count, count going up to maxCount. Stores the
// name found and leaves count one past the number used.
bool kivFindWritableFileName(const QString &dir, QString &name, const QString &pattern, int &count,
                             int maxCount);
// Equal once every "\" is read as "/".
bool kivPathsEqual(const QString &a, const QString &b);

// "%1 bytes" with the whole number of bytes.
QString kivFormatBytes(double bytes, int unused);
// Breaks text into lines shorter than width at blanks; line and paragraph
// separators and control characters end a line.
QString kivLineBreak(const QString &text, unsigned int width);

// Writes the request to the debug log; restarts nothing and answers false.
bool kivInitiateRestart(const QString &message, unsigned long timeout);
// The geometry of the primary screen; empty without one.
QRect kivPrimaryDisplayBounds();

// Stores the text of the system's command line (nothing reads it).
void setSystemCmdLine(const QString &commandLine);

#endif // KIVUTILS_H
