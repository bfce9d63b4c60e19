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

// The candidate of one expanded entry for name.
QByteArray readCandidate(const QString &entry, const QString &name)
{
    if (entry.startsWith(QLatin1Char('#')))
        return kivLoadFileResource(QLatin1Char(':') + entry.mid(1) + name);
    if (entry.startsWith(QLatin1String("@/")))
        return kivLoadPayloadResource(programFile(), name);
    if (entry.startsWith(QLatin1Char('@'))) {
        // "@NAME/": the payload of the file the global parameter NAME names.
        const int slash = entry.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return QByteArray();
        const QString payloadFile = globalString(entry.mid(1, slash - 1));
        return payloadFile.isEmpty() ? QByteArray() : kivLoadPayloadResource(payloadFile, name);
    }
    if (QDir::isAbsolutePath(name))
        return kivLoadFileResource(name);
    QString directory = entry.isEmpty() ? QStringLiteral(".") : entry;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return kivLoadFileResource(directory + name);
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
// toolkit's PNG reader directly; anything else takes the usual way.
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
    return QImageReader(device, format).read();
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

} // namespace

QByteArray kivLoadResource(const QString &name, const QStringList &path, QString *foundIn)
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
    for (const QString &entry : qAsConst(entries)) {
        const QString expanded = expander.message(entry);
        const QByteArray bytes = readCandidate(expanded, name);
        if (!bytes.isEmpty()) {
            if (foundIn)
                *foundIn = expanded;
            return bytes;
        }
    }
    return QByteArray();
}

QPixmap kivLoadPixmapResource(const QString &name, const QStringList &path)
{
    return pixmapFromData(kivLoadResource(name, path));
}

QByteArray kivLoadFileResource(const QString &path)
{
    kivDebug(QStringLiteral("looking for File resource: %1").arg(path));
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    kivDebug(QStringLiteral(".....found"));
    const QByteArray bytes = file.readAll();
    file.close();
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
        kivDebug(QStringLiteral("Could not find resource %1 in payload %2").arg(symbol, payloadFile));
        return QByteArray();
    case KivPayloadRead::Found:
        break;
    }
    return bytes;
}

QPixmap kivReadPixmap(const QString &path)
{
    const QFileInfo info(path);
    // A name without a suffix is tried with the suffixes of every format:
    // only the toolkit knows them.
    if (info.completeSuffix().isEmpty())
        return QPixmap(path);
    if (!info.exists())
        return QPixmap();
    const QString key = QStringLiteral("kiv_pixmap:%1:%2:%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    pixmap = QPixmap::fromImage(readImage(&file, nullptr));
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
