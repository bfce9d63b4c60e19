// Ends the run once the event loop starts, so a test can start the
// installer and read what start-up did.
#include "tkivlog.h"
#include "tkivpluginmanager.h"

#include <QCoreApplication>
#include <QTimer>

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *manager, TKivXmlNode *)
{
    kivDebug(QStringLiteral("stop plug-in loaded on %1").arg(manager->paramName()));
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
}
