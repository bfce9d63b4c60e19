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

// A PNG file's bytes: a picture of size in one colour.
QByteArray pngBytes(const QSize &size, const QColor &color);

#endif // TESTFILES_H
