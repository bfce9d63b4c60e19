/*
 * Helpers for tests that work with files: a scoped working directory, reading and making file
 * contents, and putting something other than a regular file at a path. The strings in the "there"
 * column are the ones makeNotRegularFile() compares with, so both lists must change together.
 */
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

CurrentDirectory::CurrentDirectory(const QString &path)
    : m_saved(QDir::currentPath())
{
    QDir::setCurrent(path);
}

CurrentDirectory::~CurrentDirectory()
{
    QDir::setCurrent(m_saved);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

QByteArray pngBytes(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writes through the buffer into bytes, so no file is needed.
    image.save(&buffer, "PNG");
    return bytes;
}

void addNotRegularFileRows()
{
    QTest::addColumn<QString>("there");
    QTest::newRow("a symbolic link to another file") << "link";
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a device node, as /dev/null") << "device";
}

QString makeNotRegularFile(const QString &there, const QString &path, const QString &target)
{
    const QByteArray name = QFile::encodeName(path);
    bool made = false;
    if (there == QLatin1String("link"))
        made = QFile::link(target, path);
    else if (there == QLatin1String("pipe"))
        made = ::mkfifo(name.constData(), 0644) == 0;
    else if (there == QLatin1String("folder"))
        made = QDir().mkpath(path);
    else if (there == QLatin1String("device"))
        made = ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    else
        return QStringLiteral("no such row: %1").arg(there);
    if (made)
        return QString();
    // errno still belongs to the failed call here; other calls put in between could overwrite it.
    return QStringLiteral("could not make %1 at %2: %3").arg(there, path, QString::fromLocal8Bit(std::strerror(errno)));
}
