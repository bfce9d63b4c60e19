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

// The bytes of the first non-empty candidate; an empty array when there is
// none. *foundIn receives the expanded entry that gave them.
QByteArray kivLoadResource(const QString &name, const QStringList &path, QString *foundIn = nullptr);
// kivLoadResource decoded as an image; null when missing or not decodable.
QPixmap kivLoadPixmapResource(const QString &name, const QStringList &path);
// A whole file or compiled-in resource; empty when it cannot be read.
QByteArray kivLoadFileResource(const QString &path);
// One file, named by its path, out of the payload appended to payloadFile.
QByteArray kivLoadPayloadResource(const QString &payloadFile, const QString &name);
// The payload directory that resource lookups have read from the file at
// path (any name of it), while that file is unchanged; null when none was
// read. It stays owned by the lookups.
const TPayload *kivLoadedPayload(const QString &path);

// An image file or compiled-in resource, as QPixmap(path) reads it and kept
// in the toolkit's pixmap cache while the file is unchanged; a PNG is read
// without asking the image plug-ins. Null when it does not load.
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
