#ifndef TSTPPLUGIN_H
#define TSTPPLUGIN_H

#include "tkivplugin.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class TKivPluginManager;
class TStpManager;

// The built-in plug-in "Setup". Its constructor publishes the classes that
// scripts may construct (the framework's plug-in, task and page classes,
// the setup manager and the compiled wizard pages), creates the install
// task "SetupInstallAction", a dynamic task whose init script builds the
// setup manager and the pages, and keeps the setup manager that script
// made as a child of the task. The forwarding operations do nothing
// without it.
class TStpPlugin : public TKivPlugin
{
    Q_OBJECT

public:
    // Registered with manager, which owns it.
    TStpPlugin(TKivPluginManager *manager, const char *name);
    ~TStpPlugin() override;

    // Owned by the install task; null when its script made none.
    TStpManager *setupManager() const;

    void rebuildHandlerList();
    void setTranslationList(const QStringList &list);
    void setRootPath(const QString &path);
    // Does nothing.
    void setConfigPath(const QString &path);

private:
    QPointer<TStpManager> m_setupManager;
};

#endif // TSTPPLUGIN_H
