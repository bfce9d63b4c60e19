#include "tkivuiloader.h"

#include "tkivlog.h"

#include <QCoreApplication>
#include <QStringList>

QMap<QString, TKivWidgetCreator> TKivUILoader::sCreatorMap;

namespace {

QStringList sHiddenLibraryPaths;

// The toolkit's loader loads the plug-ins of "designer" below every
// library path as it is made: it is made while there are none, and the
// constructor gives them back.
QObject *hideLibraryPaths(QObject *parent)
{
    sHiddenLibraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(QStringList());
    return parent;
}

} // namespace

TKivUILoader::TKivUILoader(QObject *parent)
    : QUiLoader(hideLibraryPaths(parent))
{
    QCoreApplication::setLibraryPaths(sHiddenLibraryPaths);
    sHiddenLibraryPaths.clear();
    clearPluginPaths();
    const QStringList toolkitClasses = availableWidgets();
    m_toolkitClasses = QSet<QString>(toolkitClasses.begin(), toolkitClasses.end());
    m_toolkitClasses.insert(QStringLiteral("Line")); // Designer's line, a QFrame
    kivDebug(QStringLiteral("LIBRARY PATHS: %1").arg(QCoreApplication::libraryPaths().join(QLatin1Char('\n'))));
    kivDebug(QStringLiteral("PLUGIN PATHS: %1").arg(pluginPaths().join(QLatin1Char('\n'))));
}

TKivUILoader *TKivUILoader::processLoader()
{
    static TKivUILoader *loader = new TKivUILoader(nullptr);
    return loader;
}

void TKivUILoader::loadDesignerPlugins()
{
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    if (libraryPaths == m_scannedLibraryPaths)
        return;
    for (const QString &path : libraryPaths) {
        if (!m_scannedLibraryPaths.contains(path))
            addPluginPath(path + QStringLiteral("/designer"));
    }
    m_scannedLibraryPaths = libraryPaths;
    kivDebug(QStringLiteral("PLUGIN PATHS: %1").arg(pluginPaths().join(QLatin1Char('\n'))));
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
    if (!m_toolkitClasses.contains(className))
        loadDesignerPlugins();
    return QUiLoader::createWidget(className, parent, name);
}
