/*
 * Holds a plug-in's tasks and passes calls between them and the manager. Dotted addresses are
 * taken apart from the left: the first part names a task here, and the rest is left for that task.
 * Page changes travel the other way, from task to plug-in to manager; without a manager a change
 * is allowed and its report is dropped.
 */
#include "tkivplugin.h"

#include "kivresource.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"

namespace {

QStringList splitDotted(const QString &text)
{
    // Empty parts are skipped, so "a..b" gives "a" and "b", and an empty text gives an empty list.
    return text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

} // namespace

TKivPlugin::TKivPlugin(TKivPluginManager *manager, TKivXmlNode *config, const char *name)
    : TKivPluginBase(manager, name), m_manager(manager), m_configuration(config)
{
    // A virtual call in a constructor stays in this class, so an override of doRegister() does not
    // run here. The same holds for doUnregister() in the destructor.
    doRegister();
}

TKivPlugin::~TKivPlugin()
{
    doUnregister();
    clearActions();
}

QString TKivPlugin::paramName()
{
    return QStringLiteral("/tyrvok/%1").arg(objectName());
}

TKivPluginManager *TKivPlugin::manager()
{
    return m_manager;
}

TKivPluginManager *TKivPlugin::getPluginManager()
{
    return m_manager;
}

QString TKivPlugin::reasonText()
{
    return QString();
}

TKivPluginAction *TKivPlugin::findAction(const QString &name)
{
    for (TKivPluginAction *action : qAsConst(m_actions)) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void TKivPlugin::actionChanged(TKivPluginAction *action)
{
    if (m_manager)
        m_manager->actionChanged(action);
}

void TKivPlugin::setPageImage(const QString &name, const QString &image)
{
    m_pageImages.insert(name, image);
}

QString TKivPlugin::pageImage(const QString &name)
{
    return m_pageImages.value(name);
}

TKivXmlNode *TKivPlugin::configuration()
{
    return m_configuration;
}

void TKivPlugin::registerAction(TKivPluginAction *action)
{
    if (action && !m_actions.contains(action))
        m_actions.append(action);
}

void TKivPlugin::unregisterAction(TKivPluginAction *action)
{
    m_actions.removeAll(action);
}

void TKivPlugin::clearActions()
{
    // The loop needs a copy because unregisterAction() shortens m_actions. Each task leaves the
    // list before it is deleted, so the list holds no dangling pointer.
    const QList<TKivPluginAction *> actions = m_actions;
    for (TKivPluginAction *action : actions) {
        unregisterAction(action);
        delete action;
    }
}

TKivPluginAction *TKivPlugin::resolveAction(QString &path)
{
    QStringList parts = splitDotted(path);
    if (parts.isEmpty())
        return nullptr;
    TKivPluginAction *action = findAction(parts.first());
    if (!action)
        return nullptr;
    parts.removeFirst();
    // With a task "copy", the path "copy.intro" becomes "intro"; "copy" alone becomes empty.
    path = parts.join(QLatin1Char('.'));
    return action;
}

TKivPluginPage *TKivPlugin::findPage(const QString &name)
{
    return m_manager ? m_manager->findPage(name) : nullptr;
}

QPixmap TKivPlugin::loadPixmap(const QString &name)
{
    return kivLoadPixmap(name);
}

bool TKivPlugin::jump(const QString &s)
{
    QStringList parts = splitDotted(s);
    if (parts.isEmpty())
        return false;
    TKivPluginAction *action = findAction(parts.takeFirst());
    if (!action)
        return false;
    // "copy.intro.end" calls jump("intro.end") on the task "copy". A task name alone passes an
    // empty text, which TKivPluginAction::jump() refuses.
    return action->jump(parts.join(QLatin1Char('.')));
}

void TKivPlugin::pageChanged(TKivPluginPage *pPage)
{
    if (m_manager)
        m_manager->pageChanged(pPage);
}

bool TKivPlugin::pageChanging(TKivPluginPage *pPageFrom, TKivPluginPage *&pPageTo, bool bNext)
{
    if (!m_manager)
        return true;
    return m_manager->pageChanging(pPageFrom, pPageTo, bNext);
}

bool TKivPlugin::doRegister()
{
    return m_manager && m_manager->registerPlugin(this);
}

bool TKivPlugin::doUnregister()
{
    return m_manager && m_manager->unregisterPlugin(this);
}
