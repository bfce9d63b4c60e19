#ifndef TKIVDYNAMICBASE_H
#define TKIVDYNAMICBASE_H

#include <QList>
#include <QScriptValue>
#include <QString>

class QObject;
class QScriptContext;
class QScriptEngine;

// The script side of a dynamic page or task: its script name (the %1 of
// its resources "ui/%1/%1_init", "ui/%1/%1_form" and "ui/%1/%1_build") and
// the scope object its scripts run on. The functions those scripts define
// live on the scope, so each object keeps its own while the engine's
// globals stay shared behind it.
class TKivDynamicBase
{
public:
    explicit TKivDynamicBase(const QString &name);
    // For objects made by scripts: the script name is the second argument.
    TKivDynamicBase(QScriptContext *context, QScriptEngine *engine);
    virtual ~TKivDynamicBase();

    QString scriptName() const { return m_scriptName; }
    QScriptValue instance() const { return m_instance; }

    // Calls the scope's function name (found on the scope or behind it
    // among the globals) with the scope as "this". Invalid when there is no
    // such function or the call threw (the error is logged).
    virtual QScriptValue callScriptMethod(const QString &name, QList<QScriptValue> args);

protected:
    // "ui/<script name>/<script name>_<kind>".
    QString resourceName(const QString &kind) const;
    // Runs the script resource on the scope.
    void runScopeScript(const QString &kind);
    // Sets name on the scope to object, wrapped with C++ keeping ownership
    // (null for none).
    void setScopeObject(const QString &name, QObject *object);
    void setScopeValue(const QString &name, const QScriptValue &value);

private:
    Q_DISABLE_COPY(TKivDynamicBase)

    QString m_scriptName;
    QScriptValue m_instance;
    // No object: a called function sees the scope as "this".
    QScriptValue m_wrapper;
};

#endif // TKIVDYNAMICBASE_H
