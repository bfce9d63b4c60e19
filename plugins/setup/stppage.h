#ifndef STPPAGE_H
#define STPPAGE_H

#include <QSizePolicy>

class QLabel;
class TKivPluginAction;
class TStpManager;

// The setup manager the install task registered on action as
// "SetupManager"; null without an action or manager.
TStpManager *stpSetupManager(TKivPluginAction *action);

// A word-wrapped label aligned top left, with the given size policy; its
// height-for-width setting is kept.
void stpSetWrappedText(QLabel *label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

#endif // STPPAGE_H
