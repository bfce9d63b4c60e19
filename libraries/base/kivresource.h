#ifndef KIVRESOURCE_H
#define KIVRESOURCE_H

#include <QByteArray>
#include <QString>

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
