/*
 * Gives a wizard page its default behaviour: it stores the page's texts and the names of the pages
 * to follow, and lets lifecycle steps such as showing and hiding succeed, so a derived page
 * overrides just the steps it needs. Plug-in, manager and parameter path are looked up through the
 * owning task. Page requests go to that task, while shut-down and progress go to the manager;
 * without a task these calls do nothing.
 */
#include "tkivpluginpage.h"

#include "kivmessage.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"

#include <QMetaType>
#include <QScriptContext>
#include <QScriptValue>

int TKivPluginPage::snNextPageId = 1;

namespace {

// Empty parts are dropped but blanks are kept: "A;;B;" gives "A" and "B", while "A; B" gives "A"
// and " B".
QStringList splitPageNames(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

TKivPluginPage::TKivPluginPage(TKivPluginAction *action, const QString &name, const QString &title,
                               const char *nextPages)
    : TKivPluginBase(static_cast<QObject *>(action), nullptr), m_action(action), m_title(title)
{
    init();
    setObjectName(name);
    if (nextPages && *nextPages)
        m_nextPageList = splitPageNames(QString::fromUtf8(nextPages));
    // The main form shows "{pageFooter}": empty unless the page sets one.
    setParam(QStringLiteral("pageFooter"), QStringLiteral(""), true);
}

TKivPluginPage::TKivPluginPage(TKivPluginAction *action, QScriptContext *context, QScriptEngine *engine)
    : TKivPluginBase(action, context, engine), m_action(action)
{
    init();
    // Title and next pages are optional in a script call: with two arguments both stay empty, with
    // three only the page list does.
    if (context && context->argumentCount() > 2)
        m_title = context->argument(2).toString();
    if (context && context->argumentCount() > 3)
        m_nextPageList = splitPageNames(context->argument(3).toString());
}

TKivPluginPage::~TKivPluginPage() = default;

void TKivPluginPage::init()
{
    // willShow() answers the typedef; scripts and queued calls need its name.
    static const bool registered = [] {
        qRegisterMetaType<TKivPluginPage::showState>("showState");
        qRegisterMetaType<TKivPluginPage::showState>("TKivPluginPage::showState");
        return true;
    }();
    Q_UNUSED(registered);
}

void TKivPluginPage::setPixmapName(const QString &sPixmap)
{
    m_pixmapName = sPixmap;
}

void TKivPluginPage::setTitle(const QString &sTitle)
{
    m_title = sTitle;
}

void TKivPluginPage::setHelpString(const QString &sHelp)
{
    m_helpString = sHelp;
}

void TKivPluginPage::setPageId(int n)
{
    m_pageId = n;
}

int TKivPluginPage::pageId()
{
    // 0 stands for "no id yet", which is why the shared counter starts at 1: the first page asked
    // gets 1 and leaves 2 for the next. An id given through setPageId() does not move the counter.
    if (m_pageId == 0)
        m_pageId = snNextPageId++;
    return m_pageId;
}

QString TKivPluginPage::pixmapName()
{
    return m_pixmapName;
}

QString TKivPluginPage::title()
{
    // The placeholders are filled at each call, so a parameter changed in the plug-in shows up the
    // next time the title is read.
    TKivPlugin *owner = plugin();
    TKivDictionary *dictionary = owner ? static_cast<TKivDictionary *>(owner) : nullptr;
    return kivFormatString(kivSubstituteString(m_title, dictionary, false), 1);
}

QString TKivPluginPage::helpString()
{
    return m_helpString;
}

QString TKivPluginPage::listName()
{
    return m_listName;
}

void TKivPluginPage::setListName(const QString &name)
{
    m_listName = name;
}

TKivPluginAction *TKivPluginPage::action()
{
    return m_action;
}

TKivPlugin *TKivPluginPage::plugin()
{
    return m_action ? m_action->plugin() : nullptr;
}

TKivFrame *TKivPluginPage::frame()
{
    return m_frame;
}

QString TKivPluginPage::sectionName()
{
    return title();
}

void TKivPluginPage::requestPage(const QStringList &slPageList)
{
    // The page passes itself along so that revokePageRequests() can later name the same requester.
    if (m_action)
        m_action->requestPage(slPageList, this);
}

void TKivPluginPage::revokePageRequests()
{
    if (m_action)
        m_action->revokePageRequests(this);
}

void TKivPluginPage::makePageRequests()
{
    if (!m_nextPageList.isEmpty())
        requestPage(m_nextPageList);
}

QString TKivPluginPage::paramName()
{
    // A task path "Setup/Disk" and a page named "Size" give "Setup/Disk/Size". The two-argument
    // arg() fills both places in one pass, so a "%2" inside the task path is left alone.
    if (m_action)
        return QStringLiteral("%1/%2").arg(m_action->paramName(), objectName());
    return QStringLiteral("Generic/%1").arg(objectName());
}

TKivPluginManager *TKivPluginPage::manager()
{
    return m_action ? m_action->manager() : nullptr;
}

QStringList TKivPluginPage::nextPageList()
{
    return m_nextPageList;
}

void TKivPluginPage::setNextPageList(const QStringList &sl)
{
    m_nextPageList = sl;
}

bool TKivPluginPage::willMakeRequests()
{
    // Reads the stored list, as makePageRequests() does, and not the virtual nextPageList(); a
    // page that computes its list there has to override these two as well.
    return !m_nextPageList.isEmpty();
}

bool TKivPluginPage::lastPage()
{
    return m_lastPage;
}

bool TKivPluginPage::implicit()
{
    return m_implicit;
}

QString TKivPluginPage::sideBarImageName()
{
    TKivPlugin *owner = plugin();
    if (owner)
        return owner->pageImage(pixmapName());
    return pixmapName();
}

bool TKivPluginPage::prepare()
{
    return true;
}

bool TKivPluginPage::build(TKivFrame *pParent)
{
    // Frame and page are tied in both directions here. TKivPluginWidget::buildPage() takes a
    // non-null frame() as the sign that the page is built already.
    if (pParent)
        pParent->setPage(this);
    m_frame = pParent;
    return true;
}

bool TKivPluginPage::showing()
{
    return true;
}

bool TKivPluginPage::shown()
{
    return true;
}

void TKivPluginPage::visible()
{
}

bool TKivPluginPage::hiding()
{
    return true;
}

void TKivPluginPage::relax()
{
}

void TKivPluginPage::commit()
{
}

void TKivPluginPage::setLastPage(bool b)
{
    m_lastPage = b;
}

void TKivPluginPage::setFocus()
{
}

void TKivPluginPage::setImplicit(bool b)
{
    m_implicit = b;
}

void TKivPluginPage::cancel()
{
    if (TKivPluginManager *m = manager())
        m->doShutdown();
}

void TKivPluginPage::progressBegin(QObject *target, const char *slot)
{
    // The target handed on is never null, so whether the manager calls back depends on slot alone:
    // without one, only the progress signal goes out.
    if (TKivPluginManager *m = manager())
        m->progressBegin(target ? target : this, slot);
}

void TKivPluginPage::progressEnd(QObject *target, const char *slot)
{
    if (TKivPluginManager *m = manager())
        m->progressEnd(target ? target : this, slot);
}

void TKivPluginPage::progressMessage(const QString &s)
{
    if (TKivPluginManager *m = manager())
        m->progressMessage(s);
}

void TKivPluginPage::progressRange(int min, int max)
{
    if (TKivPluginManager *m = manager())
        m->progressRange(min, max);
}

void TKivPluginPage::progressUpdate(int position)
{
    if (TKivPluginManager *m = manager())
        m->progressUpdate(position);
}

TKivPluginPage::showState TKivPluginPage::willShow()
{
    // Any value but 0 gives the page a row in the list; a derived page answers 0 to stay out of
    // it.
    return 2;
}
