/*
 * Publishes the setup classes to the script engine, then creates the install task, whose init
 * script uses them to build the setup manager. The constructor looks that manager up once, after
 * the script has run, and holds it through a guarded pointer. The forwarding calls go through this
 * pointer, so they work only while the manager exists.
 */
#include "tstpplugin.h"

#include "tkivdynamicaction.h"
#include "tkivdynamicpage.h"
#include "tkivdynamicuimanager.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginbase.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"
#include "tstpagreementpage.h"
#include "tstpbrowsepage.h"
#include "tstpcomponentpage.h"
#include "tstplistpage.h"
#include "tstpmanager.h"
#include "tstprebootpage.h"
#include "tstprequirementspage.h"
#include "tstpunpackpage.h"

namespace {

// The classes scripts may construct, published on the process's engine in
// this order.
void registerScriptClasses()
{
    TKivDynamicUiManager *ui = TKivDynamicUiManager::defaultUiManager();
    ui->registerClass<TKivPluginManager, QObject>();
    ui->registerClass<TKivPlugin, TKivPluginManager>();
    ui->registerClass<TKivPluginAction, TKivPlugin>();
    ui->registerClass<TKivPluginPage>();
    ui->registerClass<TKivPluginBase>();
    ui->registerClass<TKivDynamicPage, TKivPluginAction>();
    ui->registerClass<TKivDynamicAction, TKivPlugin>();
    ui->registerClass<TStpUnpackPage, TKivPluginAction>();
    ui->registerClass<TStpListPage, TKivPluginAction>();
    ui->registerClass<TStpBrowsePage, TKivPluginAction>();
    ui->registerClass<TStpComponentPage, TKivPluginAction>();
    ui->registerClass<TStpRequirementsPage, TKivPluginAction>();
    ui->registerClass<TStpRebootPage, TKivPluginAction>();
    ui->registerClass<TStpAgreementPage, TKivPluginAction>();
    // The second type matches the parameter of the manager's constructor: a script has to pass the
    // install action, which becomes the manager's parent.
    ui->registerClass<TStpManager, TKivPluginAction>();
}

} // namespace

TStpPlugin::TStpPlugin(TKivPluginManager *manager, const char *name)
    : TKivPlugin(manager, nullptr, name)
{
    // Must come before the task is created, because the init script runs inside the task's
    // constructor and needs these classes by then.
    registerScriptClasses();
    // The constructor runs the task's init script at once; the task is not
    // yet registered with this plug-in while it runs.
    TKivDynamicAction *action = new TKivDynamicAction(this, QStringLiteral("SetupInstallAction"));
    registerAction(action);
    // The manager the script made on the task is the task's child.
    m_setupManager = action->findChild<TStpManager *>(QString(), Qt::FindDirectChildrenOnly);
}

TStpPlugin::~TStpPlugin() = default;

TStpManager *TStpPlugin::setupManager() const
{
    return m_setupManager;
}

void TStpPlugin::rebuildHandlerList()
{
    // The QPointer turns null when the task deletes its manager, so this test also covers calls
    // made after that.
    if (m_setupManager)
        m_setupManager->rebuildHandlerList();
}

void TStpPlugin::setTranslationList(const QStringList &list)
{
    // Without a manager the list is dropped, not kept for a later one.
    if (m_setupManager)
        m_setupManager->setTranslationList(list);
}

void TStpPlugin::setRootPath(const QString &path)
{
    if (m_setupManager)
        m_setupManager->setRootPath(path);
}

void TStpPlugin::setConfigPath(const QString &path)
{
    Q_UNUSED(path);
}
