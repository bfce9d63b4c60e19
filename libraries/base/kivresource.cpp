#include "kivresource.h"

#include "kivglobal_p.h"
#include "kivresource_p.h"
#include "kivutils.h"
#include "tkivmessagefactory.h"
#include "tkivpluginbase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using KivGlobal::globalString;
using KivGlobal::setGlobalString;

namespace {

QString sAppPath;
QString sResPath;
QStringList sSearchPath;

// The running program's real file (/proc/self/exe), never argv[0] read
// against the working directory: a look-alike file there must not supply
// forms and scripts.
QString programFile()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// kivLoadFileResource, with how the read ended.
KivFileRead loadFile(const QString &path, QByteArray *bytes, QString *reason)
{
    kivDebug(QStringLiteral("looking for File resource: %1").arg(path));
    const KivFileRead read = kivReadFile(path, bytes, reason);
    if (read == KivFileRead::Read)
        kivDebug(QStringLiteral(".....found"));
    return read;
}

// The candidate of one expanded entry for name.
KivFileRead readCandidate(const QString &entry, const QString &name, QByteArray *bytes, QString *reason)
{
    if (entry.startsWith(QLatin1Char('#')))
        return loadFile(QLatin1Char(':') + entry.mid(1) + name, bytes, reason);
    if (entry.startsWith(QLatin1Char('@'))) {
        QString payloadFile;
        if (entry.startsWith(QLatin1String("@/"))) {
            payloadFile = programFile();
        } else {
            // "@NAME/": the payload of the file the global parameter NAME names.
            const int slash = entry.indexOf(QLatin1Char('/'));
            if (slash >= 0)
                payloadFile = globalString(entry.mid(1, slash - 1));
        }
        *bytes = payloadFile.isEmpty() ? QByteArray() : kivLoadPayloadResource(payloadFile, name);
        return bytes->isEmpty() ? KivFileRead::Missing : KivFileRead::Read;
    }
    if (QDir::isAbsolutePath(name))
        return loadFile(name, bytes, reason);
    QString directory = entry.isEmpty() ? QStringLiteral(".") : entry;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return loadFile(directory + name, bytes, reason);
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Pairs of hexadecimal digits, high digit first; false for an odd count or
// any other character.
bool decodeHex(const QString &text, QByteArray *bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes->resize(text.size() / 2);
    for (int i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text.at(i));
        const int low = hexValue(text.at(i + 1));
        if (high < 0 || low < 0)
            return false;
        (*bytes)[i / 2] = char(high * 16 + low);
    }
    return true;
}

// The toolkit's image reader asks every image plug-in whether it reads a
// format before it takes its own reader, even when it is told the format,
// and so loads them all (the SVG one with its library) at the first image
// of the process. The installer's own images are PNG: they go to the
// toolkit's PNG reader directly; anything else takes the usual way. The
// format is a hint that the data must confirm, as the toolkit takes a
// file's suffix; else the data decides.
QImage readImage(QIODevice *device, const char *format)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    const QByteArray named = QByteArray(format).toLower();
    if ((named.isEmpty() || named == "png") && device->peek(pngSignature.size()) == pngSignature) {
        QImageReader reader(device, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull() || !device->seek(0))
            return image;
    }
    if (!named.isEmpty()) {
        QImageReader reader(device, named);
        if (reader.canRead())
            return reader.read();
        if (!device->seek(0))
            return QImage();
    }
    return QImageReader(device).read();
}

QPixmap pixmapFromData(const QByteArray &bytes, const char *format = nullptr)
{
    if (bytes.isEmpty())
        return QPixmap();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QPixmap::fromImage(readImage(&buffer, format));
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

KivFileRead readWholeFile(const QString &path, QByteArray *bytes, QString *reason)
{
    if (path.startsWith(QLatin1Char(':'))) {
        // The compiled-in tree, in memory.
        QFile resource(path);
        if (!resource.exists())
            return KivFileRead::Missing;
        if (!resource.open(QIODevice::ReadOnly)) {
            *reason = resource.errorString();
            return KivFileRead::Unreadable;
        }
        *bytes = resource.readAll();
        return KivFileRead::Read;
    }
    // O_NONBLOCK: opening a named pipe returns at once instead of waiting
    // for a writer; it has no effect on reading a regular file, which is
    // read as it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return KivFileRead::Missing;
        *reason = systemMessage(errno);
        return KivFileRead::Unreadable;
    }
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        if (!known)
            *reason = systemMessage(errno);
        else if (S_ISDIR(info.st_mode))
            *reason = systemMessage(EISDIR);
        else
            *reason = QCoreApplication::translate("KivResource", "Not a regular file");
        ::close(fd);
        return KivFileRead::Unreadable;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = file.errorString();
        return KivFileRead::Unreadable;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return KivFileRead::Unreadable;
    }
    return KivFileRead::Read;
}

} // namespace

KivFileRead kivReadFile(const QString &path, QByteArray *bytes, QString *reason)
{
    bytes->clear();
    QString why;
    const KivFileRead read = readWholeFile(path, bytes, &why);
    if (read == KivFileRead::Unreadable) {
        bytes->clear();
        kivDebug(QStringLiteral("Could not read %1: %2").arg(path, why));
        if (reason)
            *reason = why;
    }
    return read;
}

QByteArray kivLoadResource(const QString &name, const QStringList &path, QString *foundIn, QString *readError)
{
    TKivMessageFactory expander(TKivPluginBase::sGlobals, nullptr, QStringLiteral("@default"), 1, true);
    if (globalString(QStringLiteral("platform")).isEmpty())
        setGlobalString(QStringLiteral("platform"), QStringLiteral("linux"), true);
    if (name.isEmpty())
        return QByteArray(); // names no file anywhere

    QStringList entries = path;
    if (entries.isEmpty()) {
        if (sSearchPath.isEmpty())
            sSearchPath = expander.message(QStringLiteral("@/:#/{platform}:#/"))
                              .split(QLatin1Char(':'), Qt::KeepEmptyParts);
        entries = sSearchPath;
    }
    QString firstError;
    for (const QString &entry : qAsConst(entries)) {
        const QString expanded = expander.message(entry);
        QByteArray bytes;
        QString reason;
        if (readCandidate(expanded, name, &bytes, &reason) == KivFileRead::Unreadable && firstError.isNull())
            firstError = reason;
        if (!bytes.isEmpty()) {
            if (foundIn)
                *foundIn = expanded;
            return bytes;
        }
    }
    if (readError && !firstError.isNull())
        *readError = firstError;
    return QByteArray();
}

QPixmap kivLoadPixmapResource(const QString &name, const QStringList &path)
{
    return pixmapFromData(kivLoadResource(name, path));
}

QByteArray kivLoadFileResource(const QString &path)
{
    QByteArray bytes;
    loadFile(path, &bytes, nullptr);
    return bytes;
}

QByteArray kivLoadPayloadResource(const QString &payloadFile, const QString &name)
{
    if (name.isEmpty())
        return QByteArray();
    QByteArray bytes;
    QString symbol;
    switch (kivReadPayloadFile(payloadFile, name, true, &bytes, &symbol)) {
    case KivPayloadRead::NoPayload:
        kivDebug(QStringLiteral("Unable to load Payload from %1.").arg(payloadFile));
        return QByteArray();
    case KivPayloadRead::NotFound:
        // A path that names nothing in the archive has no symbol: the path
        // then says what was looked for.
        kivDebug(QStringLiteral("Could not find resource %1 in payload %2")
                     .arg(symbol.isEmpty() ? name : symbol, payloadFile));
        return QByteArray();
    case KivPayloadRead::Found:
        break;
    }
    return bytes;
}

QPixmap kivReadPixmap(const QString &path)
{
    QFileInfo info(path);
    // As the toolkit's image reader does: a name that is missing and has no
    // suffix is tried with the suffix of every format it reads.
    if (!info.exists() && info.completeSuffix().isEmpty() && !path.isEmpty()) {
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        for (const QByteArray &format : formats) {
            const QFileInfo candidate(path + QLatin1Char('.') + QString::fromLatin1(format));
            if (candidate.exists()) {
                info = candidate;
                break;
            }
        }
    }
    if (!info.exists())
        return QPixmap();
    const QString key = QStringLiteral("kiv_pixmap:%1:%2:%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QByteArray bytes;
    if (kivReadFile(info.filePath(), &bytes) != KivFileRead::Read)
        return QPixmap();
    pixmap = pixmapFromData(bytes, info.suffix().toLatin1().constData());
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap kivLoadPixmap(const QString &name)
{
    if (name.startsWith(QLatin1String("PNG:"))) {
        QByteArray bytes;
        QPixmap pixmap;
        if (decodeHex(kivFormatString(name.mid(4), 2), &bytes))
            pixmap = pixmapFromData(bytes, "PNG");
        if (pixmap.isNull())
            kivDebug(QStringLiteral("Failed loading PNG...%1").arg(name));
        return pixmap;
    }
    if (name.isEmpty())
        return QPixmap();
    QPixmap pixmap;
    // Without a resources directory a relative name would be read from the
    // working directory.
    if (!sResPath.isEmpty() || QDir::isAbsolutePath(name))
        pixmap = kivReadPixmap(QDir(sResPath).filePath(name));
    if (pixmap.isNull())
        pixmap = kivReadPixmap(QStringLiteral(":/images/%1").arg(name));
    return pixmap;
}

QPixmap kivLoadBrandedPixmap(const QString &name)
{
    const QString tag = kivBrandingTag();
    if (!name.startsWith(tag)) {
        const QPixmap branded = kivLoadPixmap(QStringLiteral("%1_%2").arg(tag, name));
        if (!branded.isNull())
            return branded;
    }
    return kivLoadPixmap(name);
}

QPixmap kivLoadPayloadPixmap(const QString &name)
{
    if (name.isEmpty())
        return QPixmap();
    QString symbol = name;
    if (symbol.endsWith(QLatin1String(".png")) || symbol.endsWith(QLatin1String(".PNG")))
        symbol.chop(4);
    QByteArray bytes;
    QString looked;
    switch (kivReadPayloadFile(programFile(), symbol, false, &bytes, &looked)) {
    case KivPayloadRead::NoPayload:
        return QPixmap();
    case KivPayloadRead::NotFound:
        kivDebug(QStringLiteral("Temporary payload buffer is not valid! (%1)").arg(symbol));
        return QPixmap();
    case KivPayloadRead::Found:
        break;
    }
    return pixmapFromData(bytes);
}

QStringList kivDefaultSearchPath()
{
    return sSearchPath;
}

void kivSetDefaultSearchPath(const QStringList &path)
{
    sSearchPath = path;
}

void kivSetAppPath(const QString &path)
{
    sResPath = QDir(path).absoluteFilePath(QStringLiteral("resources"));
    sAppPath = path;
    setGlobalString(QStringLiteral("app_path"), sAppPath, true);
    setGlobalString(QStringLiteral("resource_path"), sResPath, true);
    kivDebug(QStringLiteral("Setting App Path:%1").arg(sAppPath));
    kivDebug(QStringLiteral("Setting Resource Path:%1").arg(sResPath));
}

QString kivAppPath()
{
    return sAppPath;
}

QString kivResourcePath()
{
    return sResPath;
}

QString kivArgv(int i)
{
    if (!QCoreApplication::instance())
        return QString();
    // Qt decodes the arguments with the local 8-bit codec.
    const QStringList arguments = QCoreApplication::arguments();
    return i >= 0 && i < arguments.size() ? arguments.at(i) : QString();
}

QByteArray kivFilenameEncode(const QString &name)
{
    return QFile::encodeName(name);
}
