/*
 * Gives the setup pages a common look for labels and layouts, and one way from an action to its
 * setup manager.
 */
#include "stppage.h"

#include "tkivpluginaction.h"
#include "tstpmanager.h"

#include <QLabel>
#include <QLayout>

TStpManager *stpSetupManager(TKivPluginAction *action)
{
    return action ? qobject_cast<TStpManager *>(action->object(QStringLiteral("SetupManager"))) : nullptr;
}

void stpSetWrappedText(QLabel *label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    // A new QSizePolicy starts with height-for-width off, so the label's own flag is copied or it
    // would be lost.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
}

QLabel *stpHeadLabel(QWidget *parent, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QLabel *head = new QLabel(parent);
    // The name by which a built page's heading can be found with findChild().
    head->setObjectName(QStringLiteral("fpHead"));
    stpSetWrappedText(head, horizontal, vertical);
    return head;
}

void stpSetPageLayout(QLayout *layout, const QString &name)
{
    layout->setObjectName(name);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
}
