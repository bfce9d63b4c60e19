#ifndef TSTPREBOOTPAGE_H
#define TSTPREBOOTPAGE_H

#include "tkivpluginpage.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class TKivFrame;
class TKivPluginAction;
class TStpManager;

// The reboot page of the install task ("StpRebootPage"): shown only when a
// component asked for a restart (the setup manager's restart flag), with a
// check box to restart now. Whenever the wizard reaches it, shown or
// skipped, finishing the task ends the program.
class TStpRebootPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpRebootPage(TKivPluginAction *action);
    ~TStpRebootPage() override;

    QString sideBarImageName() override;

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool shown() override;
    bool hiding() override;
    // With the box ticked and the restart flag set, asks for the restart
    // (which on this platform only writes a log line).
    void commit() override;

private:
    QLabel *m_head = nullptr;
    QPointer<QCheckBox> m_restart;
    QPointer<TStpManager> m_manager;
};

#endif // TSTPREBOOTPAGE_H
