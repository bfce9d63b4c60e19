#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// Changes the working directory for the lifetime of the object.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString &path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;

private:
    QString m_saved;
};

// The file's text as UTF-8; "<missing>" when it cannot be read.
QString readText(const QString &path);

// The rows of a test that finds what is not a regular file where it writes
// one: a column "there" of "link", "pipe", "folder" and "device".
void addNotRegularFileRows();

// Makes there (a row of addNotRegularFileRows()) stand at path: a symbolic
// link to target, a named pipe, a folder, or a character device as
// /dev/null (which needs the super-user). Empty, or what failed.
QString makeNotRegularFile(const QString &there, const QString &path, const QString &target);

// A PNG file's bytes: a picture of size in one colour.
QByteArray pngBytes(const QSize &size, const QColor &color);

#endif // TESTFILES_H
