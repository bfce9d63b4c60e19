/*
 * Keeps a guarded pointer to its page and passes setFocus() on to it; with no page, or after the
 * page is deleted, the call does nothing.
 */
#include "tkivframe.h"

#include "tkivpluginpage.h"

TKivFrame::TKivFrame(QWidget *parent, TKivPluginPage *page, const char *name, Qt::WindowFlags f)
    : QWidget(parent, f), m_page(page)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

TKivFrame::~TKivFrame() = default;

TKivPluginPage *TKivFrame::page() const
{
    return m_page;
}

void TKivFrame::setPage(TKivPluginPage *pPage)
{
    m_page = pPage;
}

void TKivFrame::setFocus()
{
    if (m_page)
        m_page->setFocus();
}
