/*
 * Lets a script set up a task and decide its priority, with both constructors ending in the same
 * script run once the two bases are built.
 */
#include "tkivdynamicaction.h"

TKivDynamicAction::TKivDynamicAction(TKivPlugin *plugin, QString name)
    : TKivPluginAction(plugin, name), TKivDynamicBase(name)
{
    runInit();
}

TKivDynamicAction::TKivDynamicAction(TKivPlugin *plugin, QScriptContext *context, QScriptEngine *engine)
    : TKivPluginAction(plugin, context, engine), TKivDynamicBase(context, engine)
{
    runInit();
}

TKivDynamicAction::~TKivDynamicAction() = default;

void TKivDynamicAction::updatePriority()
{
    const QScriptValue answer = callScriptMethod(QStringLiteral("updatePriority"), QList<QScriptValue>());
    if (answer.isValid())
        setPriority(answer.toInt32());
    else
        TKivPluginAction::updatePriority();
}

void TKivDynamicAction::runInit()
{
    // The script can use the task while it runs only if the scope already holds it.
    setScopeObject(QStringLiteral("action"), this);
    runScopeScript(QStringLiteral("init"));
}
