// A plug-in library as discovery finds them: its entry point makes one
// plug-in on the manager it is given and notes what it was handed.
#include "tkivplugin.h"
#include "tkivpluginmanager.h"
#include "tkivxmlnode.h"

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *manager, TKivXmlNode *config)
{
    QString name = QStringLiteral("Demo");
    QString greeting = QStringLiteral("no configuration");
    if (config) {
        if (!config->attribute(QStringLiteral("name")).isEmpty())
            name = config->attribute(QStringLiteral("name"));
        greeting = config->attribute(QStringLiteral("greeting"));
    }
    new TKivPlugin(manager, config, name.toLatin1().constData());
    manager->setParam(QStringLiteral("demoGreeting"), greeting, false);
    const long calls = manager->paramString(QStringLiteral("demoCalls")).toLong();
    manager->setParam(QStringLiteral("demoCalls"), QString::number(calls + 1), false);
    return true;
}
