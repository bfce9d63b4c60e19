#ifndef KIVRESOURCE_H
#define KIVRESOURCE_H

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QStringList>

class TPayload;

// Resources are found by name along a search path. After expansion (the
// global parameters fill {name} placeholders, white space is simplified) an
// entry is
//   "#..."      the compiled-in tree: ":" + the rest of the entry + name;
//   "@/..."     the payload appended to the running program;
//   "@NAME/..." the payload appended to the file that the global parameter
//               NAME names;
//   other text  a directory, the empty entry being the working directory.
// The first entry that yields at least one byte wins. An empty path means
// the default path.

// How reading one file ended.
enum class KivFileRead {
    Read,      // the whole file was read
    Missing,   // there is nothing of that name
    Unreadable // it is there, but it is no regular file or could not be read
};

// The one way the installer reads a file of its configuration or its
// resources: a compiled-in resource for a path that begins with ":", else
// the file, opened without waiting (a named pipe would block open() until
// somebody writes) and read only when it is a regular file. *bytes gets the
// contents; an unreadable file is logged, and *reason (when given) gets the
// system's message ("Input/output error", "Is a directory").
KivFileRead kivReadFile(const QString &path, QByteArray *bytes, QString *reason = nullptr);

// The bytes of the first non-empty candidate; an empty array when there is
// none. *foundIn receives the expanded entry that gave them. When no
// candidate gave bytes but one was there and could not be read, *readError
// gets the reason of the first such one (else it is left as it is).
QByteArray kivLoadResource(const QString &name, const QStringList &path, QString *foundIn = nullptr,
                           QString *readError = nullptr);
// kivLoadResource decoded as an image; null when missing or not decodable.
QPixmap kivLoadPixmapResource(const QString &name, const QStringList &path);
// A whole file or compiled-in resource (kivReadFile); empty when it cannot
// be read.
QByteArray kivLoadFileResource(const QString &path);
// One file, named by its path, out of the payload appended to payloadFile.
QByteArray kivLoadPayloadResource(const QString &payloadFile, const QString &name);
// The payload directory that resource lookups have read from the file at
// path (any name of it), while that file is unchanged; null when none was
// read. It stays owned by the lookups.
const TPayload *kivLoadedPayload(const QString &path);

// An image file or compiled-in resource, read with kivReadFile as
// QPixmap(path) would find it (a name without a suffix is tried with the
// suffixes of the image formats), and kept in the toolkit's pixmap cache
// while the file is unchanged; a PNG is read without asking the image
// plug-ins. Null when it does not load.
QPixmap kivReadPixmap(const QString &path);

// "PNG:" and hexadecimal digits (white space ignored) as inline PNG data;
// else name in the resources directory, then in the compiled-in "images"
// folder. Null when none loads.
QPixmap kivLoadPixmap(const QString &name);
// "<tag>_<name>" for the branding tag first, then name.
QPixmap kivLoadBrandedPixmap(const QString &name);
// The image of that symbol (a final ".png" dropped) in the running
// program's payload.
QPixmap kivLoadPayloadPixmap(const QString &name);

// The path used for an empty one; empty until set or first used, then
// "@/", "#/<platform>", "#/".
QStringList kivDefaultSearchPath();
// Entries are kept as given and expanded at each lookup.
void kivSetDefaultSearchPath(const QStringList &path);

// Sets the application directory and its "resources" directory, also as
// the persistent global parameters "app_path" and "resource_path".
void kivSetAppPath(const QString &path);
// Null strings before kivSetAppPath.
QString kivAppPath();
QString kivResourcePath();

// Argument i of the command line, argv[0] included, decoded with the local
// 8-bit codec; a null string out of range or without an application.
QString kivArgv(int i);
// The name in the local 8-bit file-name encoding.
QByteArray kivFilenameEncode(const QString &name);

#endif // KIVRESOURCE_H
