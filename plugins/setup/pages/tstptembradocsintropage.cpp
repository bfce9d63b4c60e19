/*
 * Builds the welcome page of the documentation installer as a single wrapped label whose product
 * placeholders are filled in when the page is built. The label belongs to the frame, so m_head is
 * set anew by each build(). Back and Next are switched on only when the page is shown.
 */
#include "tstptembradocsintropage.h"

#include "stppage.h"
#include "tkivframe.h"
#include "tkivpluginaction.h"

#include <QLabel>
#include <QVBoxLayout>

// QT_TR_NOOP marks the title for translation but passes on the source text, placeholders included;
// the class name goes with it because that is the context the translation is filed under.
TStpTembraDocsIntroPage::TStpTembraDocsIntroPage(TKivPluginAction *action)
    : TStpDocsPage(action, QStringLiteral("StpTembraDocsIntroPage"), staticMetaObject.className(),
                   QT_TR_NOOP("{product} {version} {variant} Installer"))
{
}

TStpTembraDocsIntroPage::~TStpTembraDocsIntroPage() = default;

bool TStpTembraDocsIntroPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *layout = new QVBoxLayout(pParent);
    stpSetPageLayout(layout, QStringLiteral("mainLayout"));

    m_head = stpHeadLabel(pParent, QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_head->setText(
        fill(tr("Welcome to the {product} {version} {variant} installer.<p>This utility will guide you through the "
                "process of installing your documentation. If you choose to not install the documentation, you can "
                "read it directly off this DVD. <p>For further details, please refer to the installation guide, "
                "provided as a PDF file, on the {product} {version} installation DVD.<p>Click Continue to install the "
                "{product} {version} {variant}.")));
    layout->addWidget(m_head);
    return true;
}

bool TStpTembraDocsIntroPage::shown()
{
    emit background(false);
    // The page follows the components page: Back leads to the choice.
    emit enableBack(true);
    emit enableNext(true);
    return true;
}

bool TStpTembraDocsIntroPage::hiding()
{
    return true;
}
