/*
 * Registers the setup types with Qt's meta-type system by name, then gives one script engine the
 * conversions for three enums and the handler list, the enums through a pair of templates.
 */
#include "stpscripttypes.h"

#include "stp.h"
#include "tkivpluginaction.h"
#include "tkivpluginpage.h"
#include "tstphandler.h"
#include "tstpmanager.h"

#include <QScriptEngine>
#include <QScriptValue>

namespace {

template <typename E>
QScriptValue enumToScript(QScriptEngine *, const E &value)
{
    return QScriptValue(int(value));
}

template <typename E>
void enumFromScript(const QScriptValue &value, E &out)
{
    // toInt32() follows the script's number rules: 4 and "4" both give StatusDone for eStatus, and
    // undefined gives 0, StatusUnavailable.
    out = E(value.toInt32());
}

} // namespace

void stpRegisterScriptTypes(QScriptEngine *engine)
{
    // Qt finds a slot's parameter types by their written names, so each text here must match the
    // spelling in the signatures.
    qRegisterMetaType<STP::eStatus>("STP::eStatus");
    qRegisterMetaType<STP::eMessageType>("STP::eMessageType");
    qRegisterMetaType<STP::sErrorText *>("STP::sErrorText*");
    qRegisterMetaType<TStpHandlerList>("TStpHandlerList");
    qRegisterMetaType<TStpHandler *>("TStpHandler*");
    qRegisterMetaType<TStpManager *>("TStpManager*");
    qRegisterMetaType<TStpManager::eInstallResult>("TStpManager::eInstallResult");
    qRegisterMetaType<TStpManager::eRunResult>("TStpManager::eRunResult");
    qRegisterMetaType<TKivPluginBase *>("TKivPluginBase*");
    qRegisterMetaType<TKivPluginAction *>("TKivPluginAction*");
    qRegisterMetaType<TKivPluginPage *>("TKivPluginPage*");
    qRegisterMetaType<TKivAuthenticator *>("TKivAuthenticator*");
    qRegisterMetaType<TStpBrowseValidator *>("TStpBrowseValidator*");
    // The names above hold for the whole process and need no engine; the conversions below belong
    // to one engine.
    if (!engine)
        return;
    qScriptRegisterMetaType<STP::eStatus>(engine, &enumToScript<STP::eStatus>, &enumFromScript<STP::eStatus>);
    qScriptRegisterMetaType<STP::eMessageType>(engine, &enumToScript<STP::eMessageType>,
                                               &enumFromScript<STP::eMessageType>);
    qScriptRegisterMetaType<TStpManager::eRunResult>(engine, &enumToScript<TStpManager::eRunResult>,
                                                     &enumFromScript<TStpManager::eRunResult>);
    qScriptRegisterSequenceMetaType<TStpHandlerList>(engine);
}
