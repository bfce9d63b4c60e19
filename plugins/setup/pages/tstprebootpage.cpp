/*
 * Offers a restart at the end of an installation that needs one. prepare() asks the setup manager
 * and its answer decides whether the page appears; build() then creates the heading and the check
 * box, and commit() acts on the box. The manager and the box are held as guarded pointers, so each
 * use first checks that they still exist.
 */
#include "tstprebootpage.h"

#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivlabel.h"
#include "tkivmessagefactory.h"
#include "tkivpluginaction.h"
#include "tstpmanager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

TStpManager *setupManagerOf(TKivPluginAction *action)
{
    return stpSetupManager(action);
}

} // namespace

TStpRebootPage::TStpRebootPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpRebootPage"), tr("Reboot Required ")),
      m_manager(setupManagerOf(action))
{
    setListName(tr("Summary"));
    setParam(QStringLiteral("pageTitle"), tr("Reboot Required "), true);
}

TStpRebootPage::~TStpRebootPage() = default;

QString TStpRebootPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

bool TStpRebootPage::prepare()
{
    // Looked up again instead of relying on the pointer from construction, so that the answer
    // comes from the manager the action holds now.
    m_manager = setupManagerOf(action());
    const bool reboot = m_manager && m_manager->needReboot();
    // The page ends the wizard only when it is really shown; otherwise the mark is taken back.
    setLastPage(reboot);
    if (action())
        action()->setFinishQuit(true);
    return reboot;
}

bool TStpRebootPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *mainLayout = new QVBoxLayout(pParent);
    stpSetPageLayout(mainLayout, QStringLiteral("mainLayout"));

    TKivMessageFactory factory(m_manager.data(), m_manager ? m_manager->configuration() : nullptr,
                               QStringLiteral("@default"), 1, true);

    m_head = stpHeadLabel(pParent, QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QString heading = tr("One of the setup components of {product} {version} needs to have the system "
                               "rebooted in order to complete installation. Please reboot your computer.");
    // The log gets the text with its placeholders, the label gets it filled in.
    kivDebug(heading);
    m_head->setText(factory.preLocalizedMessage(stpProductText(heading, m_manager.data())));

    QHBoxLayout *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_restart = new QCheckBox(pParent);
    m_restart->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_restart->setChecked(false);
    // A QCheckBox cannot wrap its own text, so the box stays bare and a wrapping label beside it
    // carries the words.
    TKivLabel *label = new TKivLabel(m_restart, pParent);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setText(factory.preLocalizedMessage(tr("Shutdown and re-start the system now.")));
    row->addWidget(m_restart);
    row->addWidget(label);

    mainLayout->addWidget(m_head);
    mainLayout->addLayout(row);
    mainLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Preferred, QSizePolicy::Expanding));
    return true;
}

bool TStpRebootPage::shown()
{
    emit background(false);
    emit enableBack(false);
    // The install list page disabled Next for its run; this page is left
    // forward.
    emit enableNext(true);
    return true;
}

bool TStpRebootPage::hiding()
{
    return true;
}

void TStpRebootPage::commit()
{
    // The box is null when build() never ran, as for a skipped page. The restart flag is asked for
    // again here, so a ticked box alone does not start anything.
    if (!m_restart || !m_restart->isChecked() || !m_manager || !m_manager->needReboot())
        return;
    kivDebug(QStringLiteral("Reboot Checkbox is set and manager wants a reboot"));
    kivInitiateRestart(tr("{product} setup needs to reboot the system to complete installation."), 0);
}
