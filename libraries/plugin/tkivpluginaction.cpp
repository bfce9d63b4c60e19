/*
 * Leads a task through its pages, drawing on pending page requests first and on the schedule of
 * page names after that. nextPage() only chooses a page; pageChanged() has to follow to make it
 * current and set the index. Requests move from m_pending to m_satisfied once a page is found, and
 * restorePageRequests() moves them back. The category records are static, shared by all tasks and
 * freed with the last one.
 */
#include "tkivpluginaction.h"

#include "kivmessage.h"
#include "kivutils.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

QMap<QString, SKivCategoryInformation> *TKivPluginAction::fpCategoryInfo = nullptr;
int TKivPluginAction::sCatInfoRefCount = 0;

namespace {

// The wait cursor for the life of the object, on every way out.
class WaitCursor
{
public:
    // An override cursor needs a QGuiApplication; under a plain QCoreApplication the flag is false
    // and both ends do nothing. Qt stacks override cursors, so each one set has to be restored
    // once.
    WaitCursor()
        : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    Q_DISABLE_COPY(WaitCursor)
    bool m_set;
};

QStringList splitDotted(const QString &text)
{
    return text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

} // namespace

TKivPluginAction::TKivPluginAction(TKivPlugin *plugin, const QString &name)
    : TKivPluginBase(plugin, nullptr), m_plugin(plugin)
{
    setObjectName(name);
    init();
}

TKivPluginAction::TKivPluginAction(TKivPlugin *plugin, QScriptContext *context, QScriptEngine *engine)
    : TKivPluginBase(plugin, context, engine), m_plugin(plugin)
{
    init();
}

void TKivPluginAction::init()
{
    ++sCatInfoRefCount;
    // setCategoryPath shows the path translated in the context "CategoryPaths".
    setCategoryPath(QStringLiteral(QT_TRANSLATE_NOOP("CategoryPaths", "Administrative Tasks")));
}

TKivPluginAction::~TKivPluginAction()
{
    qDeleteAll(m_pending);
    qDeleteAll(m_satisfied);
    // The last task frees the shared records. The pointer is reset so that categoryInfo() makes a
    // new map for a task created later.
    if (--sCatInfoRefCount == 0) {
        delete fpCategoryInfo;
        fpCategoryInfo = nullptr;
    }
}

bool TKivPluginAction::addPage(TKivPluginPage *page, int nPos)
{
    if (!page)
        return false;
    // The map makes the page findable by name, and the schedule gives it a place in the order. A
    // page that is only mapped can still be reached by a request.
    mapPage(page);
    schedulePage(page->objectName(), nPos);
    return true;
}

QPixmap TKivPluginAction::icon()
{
    return m_icon;
}

void TKivPluginAction::setIcon(const QPixmap &icon)
{
    m_icon = icon;
}

QString TKivPluginAction::title()
{
    return m_title;
}

void TKivPluginAction::setTitle(const QString &t)
{
    m_title = t;
}

QString TKivPluginAction::dialogTitle()
{
    return m_dialogTitle;
}

void TKivPluginAction::setDialogTitle(const QString &t)
{
    m_dialogTitle = t;
}

QString TKivPluginAction::description()
{
    return m_description;
}

void TKivPluginAction::setDescription(const QString &v)
{
    m_description = v;
}

int TKivPluginAction::stepCount()
{
    return m_schedule.size();
}

TKivPluginPage *TKivPluginAction::lookUpCandidate(const QString &name)
{
    if (!m_plugin)
        return pageForName(name);
    // The manager's lookup throws for a dotted address whose plug-in or task is missing. Caught
    // here, a bad name only costs that candidate; otherwise nextPage() would be left early and
    // lose the requests it has set aside.
    try {
        return m_plugin->findPage(name);
    } catch (const TKivException &e) {
        kivDebug(QStringLiteral("Page lookup failed: %1").arg(QString::fromUtf8(e.message())));
        return nullptr;
    }
}

// Returns the first page whose prepare() agrees, or null. Take the schedule A, B, C with A current
// and one request for X or Y. If X refuses and Y agrees, Y is returned and the index stays 0; if
// both refuse, the index becomes 1 and B is asked.
TKivPluginPage *TKivPluginAction::nextPage()
{
    WaitCursor waitCursor;
    TKivPluginPage *found = nullptr;
    QList<SKivPluginPageRequest *> setAside; // the one taken last first

    if (m_currentPage) {
        // Comes before m_pending is read, so that requests the page makes now are served in this
        // call.
        m_currentPage->makePageRequests();
    } else if (!m_schedule.isEmpty()) {
        // Without a current page the task starts over at its first page; the
        // schedule goes on after it (also after Back to the task list, which
        // left the index at -1).
        m_currentIndex = 0;
        TKivPluginPage *first = pageAtIndex(0);
        if (first && first->prepare())
            found = first;
        else if (first)
            kivDebug(QStringLiteral("Page %1 will not show").arg(first->objectName()));
    }

    while (!found) {
        QStringList candidates;
        if (!m_pending.isEmpty()) {
            SKivPluginPageRequest *request = m_pending.takeFirst();
            setAside.prepend(request);
            candidates = request->pageNames;
        } else if (m_currentIndex >= 0 && m_currentIndex < m_schedule.size() - 1) {
            // The index moves on even if the page then refuses, so the loop does not ask the same
            // entry again.
            ++m_currentIndex;
            candidates.append(m_schedule.at(m_currentIndex));
        } else {
            break;
        }
        kivDebug(QStringLiteral("page list: %1").arg(candidates.join(QLatin1Char(':'))));
        // The names of a request are alternatives: the first one that exists and agrees wins, and
        // the rest are not tried.
        for (const QString &name : qAsConst(candidates)) {
            TKivPluginPage *page = lookUpCandidate(name);
            if (!page)
                continue;
            if (page->prepare()) {
                found = page;
                break;
            }
            kivDebug(QStringLiteral("Page %1 will not show").arg(page->objectName()));
        }
    }

    if (found) {
        // Requests whose pages all refused are marked as well, so restorePageRequests() puts back
        // all that were used up on the way to this page.
        for (SKivPluginPageRequest *request : qAsConst(setAside)) {
            request->satisfier = found;
            m_satisfied.prepend(request);
        }
        kivDebug(QStringLiteral("Action next page: %1").arg(found->objectName()));
    } else {
        // No page was found for these requests, so they are dropped and not tried again.
        qDeleteAll(setAside);
        kivDebug(QStringLiteral("Could not find a new page"));
    }
    return found;
}

QString TKivPluginAction::sideBarImageName()
{
    kivDebug(QStringLiteral("action sideBarImageName"));
    if (m_currentPage)
        return m_currentPage->sideBarImageName();
    kivDebug(QStringLiteral("... returning action image: %1").arg(m_sideBarImage));
    return m_sideBarImage;
}

TKivPluginPage *TKivPluginAction::currentPage()
{
    return m_currentPage;
}

QScriptValue TKivPluginAction::addPage(QScriptValue page, int nPos)
{
    // A script value that holds no page gives back an invalid value; a real page gives true.
    TKivPluginPage *p = page.isQObject() ? qobject_cast<TKivPluginPage *>(page.toQObject()) : nullptr;
    if (!p)
        return QScriptValue();
    return QScriptValue(addPage(p, nPos));
}

void TKivPluginAction::removePage(TKivPluginPage *pPage)
{
    if (!pPage)
        return;
    // The page leaves the schedule, the pending requests and the name map, but it is not deleted.
    const QString name = pPage->objectName();
    unschedulePage(name);
    unrequestPage(name);
    unmapPage(pPage);
}

long TKivPluginAction::priority()
{
    return m_priority;
}

TKivPlugin *TKivPluginAction::plugin()
{
    return m_plugin;
}

QString TKivPluginAction::paramName()
{
    const QString prefix = m_plugin ? m_plugin->paramName() : QString();
    // A task "copy" in a plug-in "disk" gets "/tyrvok/disk/copy".
    return QStringLiteral("%1/%2").arg(prefix, objectName());
}

TKivPluginManager *TKivPluginAction::manager()
{
    return m_plugin ? m_plugin->manager() : nullptr;
}

int TKivPluginAction::scheduleIndexOfPage(TKivPluginPage *page)
{
    if (!page)
        return -1;
    return m_schedule.indexOf(page->objectName());
}

void TKivPluginAction::mapPage(TKivPluginPage *page)
{
    if (!page || page->objectName().isEmpty())
        return;
    m_pageMap.insert(page->objectName(), page);
}

void TKivPluginAction::unmapPage(TKivPluginPage *page)
{
    if (!page)
        return;
    const QString name = page->objectName();
    // A scheduled name without a map entry could not be turned into a page by pageAtIndex(), so
    // both go together.
    unschedulePage(name);
    if (!name.isEmpty())
        m_pageMap.remove(name);
}

void TKivPluginAction::schedulePage(const QString &name, int nPos)
{
    // Taking the old entry out first keeps a name on the schedule once at most, and nPos counts in
    // the shortened list: in A, B, C, moving A to 2 gives B, C, A.
    m_schedule.removeAll(name);
    // Scripts pass any number: a position the list does not have appends.
    if (nPos < 0 || nPos > m_schedule.size())
        m_schedule.append(name);
    else
        m_schedule.insert(nPos, name);
}

void TKivPluginAction::unschedulePage(const QString &name)
{
    m_schedule.removeAll(name);
}

TKivPluginPage *TKivPluginAction::pageForName(const QString &name)
{
    return m_pageMap.value(name);
}

TKivPluginPage *TKivPluginAction::pageAtIndex(uint index)
{
    // The comparison is unsigned, so a caller's -1 becomes a huge index and is refused like any
    // other past the end.
    if (index >= uint(m_schedule.size()))
        return nullptr;
    return pageForName(m_schedule.at(int(index)));
}

QStringList TKivPluginAction::pageNames()
{
    return m_schedule;
}

uint TKivPluginAction::pageCount()
{
    return uint(m_schedule.size());
}

void TKivPluginAction::requestPage(const QStringList &sl, TKivPluginPage *pRequester)
{
    SKivPluginPageRequest *request = new SKivPluginPageRequest;
    request->pageNames = sl;
    request->requester = pRequester;
    // The newest request goes in front and is served before older ones. The task owns it from here
    // on.
    m_pending.prepend(request);
}

void TKivPluginAction::unrequestPage(const QString &name)
{
    // Runs backwards because takeAt() shifts the later entries down, and those have been visited
    // already. A request left without names cannot be met, so it is deleted.
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        SKivPluginPageRequest *request = m_pending.at(i);
        request->pageNames.removeAll(name);
        if (request->pageNames.isEmpty())
            delete m_pending.takeAt(i);
    }
}

void TKivPluginAction::revokePageRequests(TKivPluginPage *pRequester)
{
    // Only pending requests are withdrawn; those already satisfied stay for restorePageRequests().
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (m_pending.at(i)->requester == pRequester)
            delete m_pending.takeAt(i);
    }
}

bool TKivPluginAction::willMakeRequests()
{
    if (!m_pending.isEmpty())
        return true;
    // Without a current page nothing rules out further requests, so the answer is yes.
    return m_currentPage ? m_currentPage->willMakeRequests() : true;
}

bool TKivPluginAction::atLastPage()
{
    // A pending request can still bring another page. The test for a negative index matters with
    // an empty schedule, where -1 would equal size - 1.
    return m_currentPage && m_pending.isEmpty() && m_currentIndex >= 0
        && m_currentIndex == m_schedule.size() - 1;
}

bool TKivPluginAction::restorePageRequests(TKivPluginPage *pSatisfier)
{
    if (m_satisfied.isEmpty())
        return false;
    // The loop needs a copy, since it takes entries out of m_satisfied. The answer true means that
    // some satisfied request existed, not that one belonged to pSatisfier.
    const QList<SKivPluginPageRequest *> satisfied = m_satisfied;
    for (SKivPluginPageRequest *request : satisfied) {
        if (request->satisfier != pSatisfier)
            continue;
        request->satisfier = nullptr;
        m_satisfied.removeOne(request);
        m_pending.prepend(request);
    }
    return true;
}

bool TKivPluginAction::finishQuit()
{
    return m_finishQuit;
}

void TKivPluginAction::setFinishQuit(bool b)
{
    m_finishQuit = b;
}

TKivPluginPage *TKivPluginAction::findPage(const QString &sPage)
{
    // A plain name is searched among this task's own pages only. A dotted one goes to the manager,
    // whose exception becomes null here.
    if (!sPage.contains(QLatin1Char('.')))
        return pageForName(sPage);
    TKivPluginManager *m = manager();
    if (!m)
        return nullptr;
    try {
        return m->findPage(sPage);
    } catch (const TKivException &e) {
        kivDebug(QStringLiteral("Page lookup failed: %1").arg(QString::fromUtf8(e.message())));
        return nullptr;
    }
}

QString TKivPluginAction::categoryPath()
{
    return m_categoryPath;
}

// The whole path is translated at once and then shared out by level. If "Disk/Copy" is shown as
// "Platte/Kopie", the record "Disk/Copy" gets "Kopie" and the record "Disk" gets "Platte". A
// displayed path without any level changes no record.
void TKivPluginAction::setCategoryPath(const QString &path)
{
    m_categoryPath = path;
    const QByteArray source = path.toUtf8();
    QString text = QCoreApplication::translate("CategoryPaths", source.constData());
    text = kivSubstituteString(text, m_plugin ? static_cast<TKivDictionary *>(m_plugin) : nullptr, false);
    const QStringList shown = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (shown.isEmpty())
        return;
    categoryInfo(path).localized = shown.last();
    // The levels above the task's own: each level's record gets its part of
    // the displayed path, unless it has a name already.
    const QStringList levels = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stops at the shorter of the two lists, as a translation may have fewer levels than the path.
    for (int i = 0; i + 1 < levels.size() && i + 1 < shown.size(); ++i) {
        SKivCategoryInformation &info = categoryInfo(QStringList(levels.mid(0, i + 1)).join(QLatin1Char('/')));
        // Upper levels are shared with other tasks, so a name set earlier, for example by
        // setCategoryPathLocalized(), is kept.
        if (info.localized.isEmpty())
            info.localized = shown.at(i);
    }
}

SKivCategoryInformation &TKivPluginAction::categoryInfo(const QString &name)
{
    if (!fpCategoryInfo)
        fpCategoryInfo = new QMap<QString, SKivCategoryInformation>;
    // An unknown name gets a default record on first access, even from the getters, so callers
    // need no check.
    return (*fpCategoryInfo)[name];
}

void TKivPluginAction::setCategoryPathPriority(const QString &name, int priority)
{
    categoryInfo(name).priority = priority;
}

void TKivPluginAction::setCategoryPathExpand(const QString &name, bool expand)
{
    categoryInfo(name).expand = expand;
}

bool TKivPluginAction::categoryPathExpand(const QString &name)
{
    return categoryInfo(name).expand;
}

int TKivPluginAction::categoryPathPriority(const QString &name)
{
    return categoryInfo(name).priority;
}

void TKivPluginAction::setCategoryPathLocalized(const QString &name, const QString &l)
{
    categoryInfo(name).localized = l;
}

QString TKivPluginAction::categoryPathLocalized(const QString &name)
{
    return categoryInfo(name).localized;
}

bool TKivPluginAction::initialize()
{
    // Requests from an earlier run must not decide the first page. With no current page,
    // nextPage() starts at the first entry of the schedule.
    qDeleteAll(m_pending);
    m_pending.clear();
    m_currentPage = nullptr;
    m_currentIndex = 0;
    return true;
}

bool TKivPluginAction::pageChanging(TKivPluginPage *nPageFrom, TKivPluginPage *&nPageTo, bool bNext)
{
    if (!m_plugin)
        return true;
    return m_plugin->pageChanging(nPageFrom, nPageTo, bNext);
}

bool TKivPluginAction::buildPage(TKivFrame *pParent)
{
    // The frame says which page to build, so this works whatever m_currentPage is.
    TKivPluginPage *page = pParent ? pParent->page() : nullptr;
    if (!page)
        return false;
    return page->build(pParent);
}

void TKivPluginAction::pageChanged(TKivPluginPage *nPageFrom)
{
    m_currentPage = nPageFrom;
    // Null or a page outside the schedule gives -1. While such a page is current, atLastPage() is
    // false and nextPage() draws on requests alone; with null it starts again at the first page.
    m_currentIndex = scheduleIndexOfPage(nPageFrom);
    if (m_plugin)
        m_plugin->pageChanged(nPageFrom);
}

void TKivPluginAction::cancel()
{
    if (m_currentPage)
        m_currentPage->cancel();
}

bool TKivPluginAction::relax()
{
    // Tells the scheduled pages, then returns to the state that initialize() sets up.
    for (const QString &name : qAsConst(m_schedule)) {
        if (TKivPluginPage *page = pageForName(name))
            page->relax();
    }
    qDeleteAll(m_pending);
    m_pending.clear();
    m_currentPage = nullptr;
    m_currentIndex = 0;
    return true;
}

void TKivPluginAction::updatePriority()
{
    // The home page lists tasks from 100 upwards, so a task that keeps this 0 gets no row there.
    m_priority = 0;
}

void TKivPluginAction::enableNext(bool bEnable)
{
    if (TKivPluginManager *m = manager())
        m->enableNext(bEnable);
}

void TKivPluginAction::enableBack(bool bEnable)
{
    if (TKivPluginManager *m = manager())
        m->enableBack(bEnable);
}

bool TKivPluginAction::finish()
{
    return m_finishQuit;
}

// For "intro.end" the page "intro" is shown at once, and a request for "end" normally stays behind
// for the following nextPage().
bool TKivPluginAction::jump(const QString &sTarget)
{
    const QStringList parts = splitDotted(sTarget);
    if (parts.isEmpty())
        return false;
    // The parts hold no dots, so this finds only pages of this task. Later names are not checked
    // until nextPage() reaches them.
    TKivPluginPage *page = findPage(parts.first());
    TKivPluginManager *m = manager();
    if (!page || !m)
        return false;
    requestPage(parts, m->currentPage());
    // requestPage() puts new requests in front, so this is the one just made.
    SKivPluginPageRequest *request = m_pending.first();
    // pageChanging() takes its target by reference and may replace it; the copy leaves page as it
    // was for the calls below.
    TKivPluginPage *target = page;
    // A refused jump leaves no request: the next Next would serve it. (nextPage
    // refuses while the wizard shuts down, or when its own vote fails.)
    if (!pageChanging(currentPage(), target, true) || !m->nextPage(page)) {
        // removeOne() compares only the pointer, so a request that initialize() has already freed
        // is neither touched nor deleted twice.
        if (m_pending.removeOne(request))
            delete request;
        return false;
    }
    // The jump showed the first page named; the request goes on with the
    // rest, so that Next does not show that page again. (Showing the page
    // may have selected this task afresh, which drops pending requests.)
    if (m->currentPage() == page && m_pending.contains(request)) {
        request->pageNames.removeFirst();
        if (request->pageNames.isEmpty()) {
            m_pending.removeOne(request);
            delete request;
        }
    }
    return true;
}

bool TKivPluginAction::setPage(TKivPluginPage *pPage)
{
    // Null clears the current page. A page of another task is ignored, and the answer is true all
    // the same.
    if (!pPage || pPage->action() == this)
        pageChanged(pPage);
    return true;
}

QStringList TKivPluginAction::sectionNameList()
{
    QStringList sections;
    for (const QString &name : qAsConst(m_schedule)) {
        TKivPluginPage *page = pageForName(name);
        if (!page)
            continue;
        const QString section = page->sectionName();
        // Only neighbouring repeats are merged: pages in sections A, A, B, A give A, B, A.
        if (sections.isEmpty() || sections.last() != section)
            sections.append(section);
    }
    return sections;
}

QString TKivPluginAction::currentSection()
{
    return m_currentPage ? m_currentPage->sectionName() : QString();
}
