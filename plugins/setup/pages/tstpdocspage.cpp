/*
 * Gives subclasses a title, a sidebar image and placeholder filling, all drawn from one setup
 * manager. The title is kept as source text and translated and filled at each call, so prepare()
 * can publish it with the values of that moment.
 */
#include "tstpdocspage.h"

#include "kivmessage.h"
#include "stppage.h"
#include "tkivpluginaction.h"
#include "tstpmanager.h"

#include <QCoreApplication>

TStpDocsPage::TStpDocsPage(TKivPluginAction *action, const QString &name, const char *context,
                           const char *titleSource)
    : TKivPluginPage(action, name, QCoreApplication::translate(context, titleSource)),
      m_context(context),
      m_title(titleSource),
      m_manager(stpSetupManager(action))
{
    // In a constructor this runs TStpDocsPage::title(), not an override, and needs m_context,
    // m_title and m_manager initialised.
    setParam(QStringLiteral("pageTitle"), title(), true);
}

TStpDocsPage::~TStpDocsPage() = default;

TStpManager *TStpDocsPage::manager() const
{
    return m_manager.data();
}

QString TStpDocsPage::fill(const QString &text) const
{
    const QString product = stpProductText(text, m_manager.data());
    return m_manager ? kivSubstituteString(product, m_manager.data(), false) : product;
}

QString TStpDocsPage::title()
{
    return kivFormatString(fill(QCoreApplication::translate(m_context, m_title)), 1);
}

QString TStpDocsPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

bool TStpDocsPage::prepare()
{
    setParam(QStringLiteral("pageTitle"), title(), true);
    return true;
}
