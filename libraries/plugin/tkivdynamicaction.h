#ifndef TKIVDYNAMICACTION_H
#define TKIVDYNAMICACTION_H

#include "tkivdynamicbase.h"
#include "tkivpluginaction.h"

#include <QString>

class QScriptContext;
class QScriptEngine;
class TKivPlugin;

// A task whose set-up comes from its init script "ui/%1/%1_init", run on
// the task's scope (which holds "action") before the constructor returns.
// The script may define updatePriority(), whose answer becomes the task's
// priority whenever the task list is searched.
class TKivDynamicAction : public TKivPluginAction, public TKivDynamicBase
{
    Q_OBJECT

public:
    // Scripts read these as TKivDynamicAction.PriorityHidden and so on.
    enum Priority {
        PriorityHidden = 100,
        PriorityAvailable = 1000,
        PriorityRecommended = 5000,
        PriorityUrgent = 10000,
        PriorityImperative = 50000
    };
    Q_ENUM(Priority)

    TKivDynamicAction(TKivPlugin *plugin, QString name);
    // Script arguments: (plug-in, name).
    TKivDynamicAction(TKivPlugin *plugin, QScriptContext *context, QScriptEngine *engine);
    ~TKivDynamicAction() override;

public slots:
    // The script's answer as a 32-bit integer (nothing gives 0); without an
    // answer the plain task's rule.
    void updatePriority() override;
    void runInit();
};

#endif // TKIVDYNAMICACTION_H
