#include "kivresource.h"

#include "tkivlog.h"
#include "tkivpluginbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString sAppPath;
QString sResPath;

void setGlobalString(const QString &name, const QString &value, bool persist)
{
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    globals.setParamGlobal(name, value, persist);
}

} // namespace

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
