#include "stppage.h"

#include "tkivpluginaction.h"
#include "tstpmanager.h"

#include <QLabel>

TStpManager *stpSetupManager(TKivPluginAction *action)
{
    return action ? qobject_cast<TStpManager *>(action->object(QStringLiteral("SetupManager"))) : nullptr;
}

void stpSetWrappedText(QLabel *label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
}
