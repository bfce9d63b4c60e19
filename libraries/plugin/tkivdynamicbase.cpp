/*
 * Gives each dynamic object its own scope in the script engine shared through the default UI
 * manager. Constructors create the scope, runScopeScript() runs a resource on it, and
 * callScriptMethod() later looks up functions there.
 */
#include "tkivdynamicbase.h"

#include "tkivdynamicuimanager.h"

#include <QScriptContext>
#include <QScriptEngine>

namespace {

QScriptValue newScope()
{
    return TKivDynamicUiManager::defaultUiManager()->engine()->newObject();
}

} // namespace

TKivDynamicBase::TKivDynamicBase(const QString &name)
    : m_scriptName(name), m_instance(newScope())
{
}

TKivDynamicBase::TKivDynamicBase(QScriptContext *context, QScriptEngine *engine)
    : m_instance(newScope())
{
    Q_UNUSED(engine);
    // Index 1 needs at least two arguments; with fewer, the script name stays empty.
    if (context && context->argumentCount() > 1)
        m_scriptName = context->argument(1).toString();
}

TKivDynamicBase::~TKivDynamicBase() = default;

QScriptValue TKivDynamicBase::callScriptMethod(const QString &name, QList<QScriptValue> args)
{
    const QScriptValue function = m_instance.property(name);
    if (!function.isFunction())
        return QScriptValue();
    return TKivDynamicUiManager::defaultUiManager()->callScriptFunction(function, m_instance, m_wrapper, args);
}

QString TKivDynamicBase::resourceName(const QString &kind) const
{
    // Script name "Disk" and kind "init" give "ui/Disk/Disk_init". Passing both values in one
    // arg() call keeps a "%2" inside the name from being replaced.
    return QStringLiteral("ui/%1/%1_%2").arg(m_scriptName, kind);
}

void TKivDynamicBase::runScopeScript(const QString &kind)
{
    TKivDynamicUiManager::defaultUiManager()->runScript(resourceName(kind), m_instance);
}

void TKivDynamicBase::setScopeObject(const QString &name, QObject *object)
{
    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    // QtOwnership keeps the engine's garbage collector from deleting the object along with its
    // wrapper.
    setScopeValue(name, object ? engine->newQObject(object, QScriptEngine::QtOwnership) : engine->nullValue());
}

void TKivDynamicBase::setScopeValue(const QString &name, const QScriptValue &value)
{
    m_instance.setProperty(name, value, QScriptValue::KeepExistingFlags);
}
