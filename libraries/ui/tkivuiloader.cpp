#include "tkivuiloader.h"

#include "tkivlog.h"

#include <QCoreApplication>
#include <QStringList>

QMap<QString, TKivWidgetCreator> TKivUILoader::sCreatorMap;

TKivUILoader::TKivUILoader(QObject *parent)
    : QUiLoader(parent)
{
    clearPluginPaths();
    kivDebug(QStringLiteral("LIBRARY PATHS: %1").arg(QCoreApplication::libraryPaths().join(QLatin1Char('\n'))));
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
    return QUiLoader::createWidget(className, parent, name);
}
