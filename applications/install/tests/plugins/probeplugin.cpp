// A plug-in library as discovery finds them, linked against the installer
// executable (libsetup.so.2) for the framework and against a helper library
// that only the installer's library search path can find.
#include "probehelper.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginmanager.h"

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *manager, TKivXmlNode *config)
{
    TKivPlugin *plugin = new TKivPlugin(manager, config, "Probe");
    kivDebug(QStringLiteral("probe plug-in registered as %1: %2").arg(plugin->paramName(), probeHelperText()));
    return true;
}
