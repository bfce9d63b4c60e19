#include "tkivuiloader.h"

#include "tkivlog.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

QMap<QString, TKivWidgetCreator> TKivUILoader::sCreatorMap;

namespace {

QStringList sLibraryPaths;

// The toolkit's loader loads the Designer plug-ins below every library
// path as it is made (the program's own folder and QT_PLUGIN_PATH among
// them, with none of the checks that plug-in libraries get): it is made
// while the application has no library paths, and the constructor gives
// them back.
QObject *withoutLibraryPaths(QObject *parent)
{
    sLibraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(QStringList());
    return parent;
}

} // namespace

TKivUILoader::TKivUILoader(QObject *parent)
    : QUiLoader(withoutLibraryPaths(parent))
{
    QCoreApplication::setLibraryPaths(sLibraryPaths);
    sLibraryPaths.clear();
    clearPluginPaths();
    kivDebug(QStringLiteral("LIBRARY PATHS: %1").arg(QCoreApplication::libraryPaths().join(QLatin1Char('\n'))));
    kivDebug(QStringLiteral("PLUGIN PATHS: %1").arg(pluginPaths().join(QLatin1Char('\n'))));
}

TKivUILoader *TKivUILoader::processLoader()
{
    static TKivUILoader *loader = new TKivUILoader(nullptr);
    return loader;
}

QWidget *TKivUILoader::loadForm(const QByteArray &form, QWidget *parent)
{
    QBuffer buffer;
    buffer.setData(form);
    buffer.open(QIODevice::ReadOnly);
    return load(&buffer, parent);
}

void TKivUILoader::registerCreator(const QString &className, TKivWidgetCreator creator)
{
    sCreatorMap.insert(className, creator);
}

void TKivUILoader::unregisterCreator(const QString &className)
{
    sCreatorMap.remove(className);
}

QWidget *TKivUILoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    const TKivWidgetCreator creator = sCreatorMap.value(className);
    if (creator) {
        kivDebug(QStringLiteral("Instantiating custom widget %1 named %2").arg(className, name));
        return creator(className, parent, name);
    }
    kivDebug(QStringLiteral("Instantiating widget %1 named %2").arg(className, name));
    return QUiLoader::createWidget(className, parent, name);
}
