/*
 * Shows the wizard's pages as a stack of frames and turns button presses into moves. A press hides
 * and disconnects the current page, then asks the manager to move; the manager answers through its
 * changed signal, which raises the new page before the call returns. A counter of such changes
 * tells whether the move took place, and if not, the old page is connected again. Titles,
 * pictures, captions and button states leave as signals for the window around it, and a list
 * widget found by name mirrors the task's pages. The home page has to exist whenever a manager is
 * connected or disconnected.
 */
#include "tkivpluginwidget.h"

#include "kivresource.h"
#include "tkivframe.h"
#include "tkivhomepage.h"
#include "tkivlog.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QListWidget>
#include <QMetaType>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {

// Direct, and never twice: a page shown again while connected (the home
// page right after set-up) must not relay its signals twice.
const Qt::ConnectionType kOnce = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);

// One picture for the normal and the disabled mode, so a dot keeps its
// colour in a disabled list.
QIcon dotIcon(const QString &name)
{
    // A picture that does not load leaves the icon null, so the row is shown without a dot.
    const QPixmap pixmap = kivLoadPixmapResource(name, QStringList());
    QIcon icon;
    if (!pixmap.isNull()) {
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Disabled);
    }
    return icon;
}

// The focus on the page: where the page put it, else on its first control
// in the Tab order, else on the frame itself. Never left on a button of the
// window (Cancel, once Next is disabled), which a key meant for the page
// would press.
void focusPage(TKivFrame *frame)
{
    frame->setFocus(); // the page's own choice
    // The window is asked rather than the application, because it remembers its focus widget even
    // while it is not the active window. Visibility is measured against the frame, so the test
    // also holds before the window itself is shown.
    const QWidget *focused = frame->window()->focusWidget();
    if (focused && (focused == frame || frame->isAncestorOf(focused)) && focused->isVisibleTo(frame))
        return;
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the frame. Widgets outside the frame are passed over by the isAncestorOf() test.
    for (QWidget *w = frame->nextInFocusChain(); w && w != frame; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && frame->isAncestorOf(w) && w->isVisibleTo(frame)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The qualified call puts the focus on the frame widget itself instead of asking for the
    // page's choice a second time.
    frame->QWidget::setFocus(Qt::OtherFocusReason);
}

// The page stack as assistive tools see it: the page on the screen alone.
// The toolkit's own interface lists every page the stack holds, and the
// rows of a view on a hidden page still say that they are showing.
class PagesAccessible : public QAccessibleWidget
{
public:
    explicit PagesAccessible(QStackedWidget *pages) : QAccessibleWidget(pages, QAccessible::LayeredPane) {}

    int childCount() const override { return current() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && current() ? QAccessible::queryAccessibleInterface(current()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A page that is in the stack but not on screen gets -1, in line with child(), which does
        // not hand it out either.
        return child && current() && child->object() == current() ? 0 : -1;
    }

private:
    QWidget *current() const { return static_cast<QStackedWidget *>(widget())->currentWidget(); }
};

QAccessibleInterface *pagesAccessible(const QString &key, QObject *object)
{
    // Qt offers the factory the class names of an object; a null answer leaves the others to their
    // usual interfaces. The name test comes first, as it is what makes the cast to QStackedWidget
    // valid.
    if (key == QLatin1String("TKivPluginWidget") && object && object->isWidgetType())
        return new PagesAccessible(static_cast<QStackedWidget *>(object));
    return nullptr;
}

QString pageListText(TKivPluginPage *page)
{
    // refreshPageList() writes this text into the rows and changePage() finds the row by comparing
    // it, so both have to use this function.
    const QString name = page->listName();
    return name.isEmpty() ? page->objectName() : name;
}

} // namespace

TKivPluginWidget::TKivPluginWidget(QWidget *parent, const char *name, TKivPluginManager *manager)
    : QStackedWidget(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<TKivPluginWidget *>();
        qRegisterMetaType<TKivHomePage *>();
        QAccessible::installFactory(pagesAccessible);
        return true;
    }();
    Q_UNUSED(registered);
    // The page shown changed what assistive tools find below the stack.
    connect(this, &QStackedWidget::currentChanged, this, [this] {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    });

    if (name)
        setObjectName(QString::fromLatin1(name));
    const bool own = manager == nullptr;
    if (own)
        manager = new TKivPluginManager(nullptr, nullptr, nullptr);
    // Created before setManager(), because connectManager() connects the home page's taskChanged
    // signal.
    m_homePage = new TKivHomePage(this);
    setManager(manager, true);
    // Set only now, since setManager() clears the flag for whatever manager it takes over. A
    // manager passed in by the caller is not deleted here.
    if (own)
        m_ownsManager = true;

    TKivFrame *frame = new TKivFrame(this, m_homePage, nullptr, Qt::WindowFlags());
    m_homePage->build(frame);
    // The first widget added to an empty stack becomes the current one, so the home page is on
    // screen without a call to showPage().
    addWidget(frame);
    connectPage(m_homePage);
}

TKivPluginWidget::~TKivPluginWidget()
{
    // Comes before the home page is deleted: disconnecting the manager still uses that page. It
    // also deletes the manager if this widget made it.
    setManager(nullptr, true);
    delete m_homePage;
    m_homePage = nullptr;
}

QWidget *TKivPluginWidget::create(const QString &className, QWidget *parent, const QString &name)
{
    Q_UNUSED(className);
    // With no manager passed, the new widget makes and owns one. The name goes through Latin-1, so
    // characters outside that set are lost.
    return new TKivPluginWidget(parent, name.toLatin1().constData(), nullptr);
}

TKivPluginManager *TKivPluginWidget::manager() const
{
    return m_manager;
}

int TKivPluginWidget::taskCount() const
{
    return m_homePage->taskCount();
}

TKivFrame *TKivPluginWidget::buildPage(TKivPluginPage *page, TKivPluginAction *action)
{
    Q_ASSERT(page);
    // A page is built once for as long as its frame lives. After clearStack() has deleted the
    // frame, frame() is null and the page is built afresh.
    if (TKivFrame *frame = page->frame())
        return frame;
    TKivFrame *frame = new TKivFrame(this, page);
    // Without a task given, the manager's current one does the building.
    if (!action && m_manager)
        action = m_manager->action();
    if (action)
        action->buildPage(frame);
    addWidget(frame);
    return frame;
}

void TKivPluginWidget::connectManager(bool connect)
{
    // The connections are direct, so a call such as the manager's nextPage() has run pageChanged()
    // to its end when it returns; nextPage() and back() count on that. Both branches must list the
    // same pairs, or a manager that was replaced but lives on would still drive this widget.
    TKivPluginManager *m = m_manager;
    if (!m)
        return;
    if (connect) {
        QObject::connect(m, &TKivPluginManager::changed, this, &TKivPluginWidget::pageChanged, kOnce);
        // The vote travels through reference arguments: direct only.
        QObject::connect(m, &TKivPluginManager::changing, this, &TKivPluginWidget::pageChanging, kOnce);
        QObject::connect(m_homePage, &TKivHomePage::taskChanged, m, &TKivPluginManager::selectAction, kOnce);
        QObject::connect(m, &TKivPluginManager::progBegin, this, &TKivPluginWidget::progBegin, kOnce);
        QObject::connect(m, &TKivPluginManager::progEnd, this, &TKivPluginWidget::progEnd, kOnce);
        QObject::connect(m, &TKivPluginManager::progRange, this, &TKivPluginWidget::progRange, kOnce);
        QObject::connect(m, &TKivPluginManager::progMessage, this, &TKivPluginWidget::progMessage, kOnce);
        QObject::connect(m, &TKivPluginManager::progUpdate, this, &TKivPluginWidget::progUpdate, kOnce);
        QObject::connect(m, &TKivPluginManager::nextEnableChange, this, &TKivPluginWidget::enableNext, kOnce);
        QObject::connect(m, &TKivPluginManager::backEnableChange, this, &TKivPluginWidget::enableBack, kOnce);
        QObject::connect(m, &TKivPluginManager::moveNext, this, &TKivPluginWidget::next, kOnce);
        QObject::connect(m, &TKivPluginManager::moveBack, this, &TKivPluginWidget::back, kOnce);
        QObject::connect(m, &TKivPluginManager::shutdown, this, &TKivPluginWidget::shutdown, kOnce);
        QObject::connect(m, &TKivPluginManager::buttonCaption, this, &TKivPluginWidget::buttonCaption, kOnce);
        QObject::connect(m, &TKivPluginManager::changeDecoration, this, &TKivPluginWidget::decorate, kOnce);
        QObject::connect(m, &TKivPluginManager::refreshUi, this, &TKivPluginWidget::refreshUi, kOnce);
        m->setPluginWidget(this);
    } else {
        QObject::disconnect(m, &TKivPluginManager::changed, this, &TKivPluginWidget::pageChanged);
        QObject::disconnect(m, &TKivPluginManager::changing, this, &TKivPluginWidget::pageChanging);
        QObject::disconnect(m_homePage, &TKivHomePage::taskChanged, m, &TKivPluginManager::selectAction);
        QObject::disconnect(m, &TKivPluginManager::progBegin, this, &TKivPluginWidget::progBegin);
        QObject::disconnect(m, &TKivPluginManager::progEnd, this, &TKivPluginWidget::progEnd);
        QObject::disconnect(m, &TKivPluginManager::progRange, this, &TKivPluginWidget::progRange);
        QObject::disconnect(m, &TKivPluginManager::progMessage, this, &TKivPluginWidget::progMessage);
        QObject::disconnect(m, &TKivPluginManager::progUpdate, this, &TKivPluginWidget::progUpdate);
        QObject::disconnect(m, &TKivPluginManager::nextEnableChange, this, &TKivPluginWidget::enableNext);
        QObject::disconnect(m, &TKivPluginManager::backEnableChange, this, &TKivPluginWidget::enableBack);
        QObject::disconnect(m, &TKivPluginManager::moveNext, this, &TKivPluginWidget::next);
        QObject::disconnect(m, &TKivPluginManager::moveBack, this, &TKivPluginWidget::back);
        QObject::disconnect(m, &TKivPluginManager::shutdown, this, &TKivPluginWidget::shutdown);
        QObject::disconnect(m, &TKivPluginManager::buttonCaption, this, &TKivPluginWidget::buttonCaption);
        QObject::disconnect(m, &TKivPluginManager::changeDecoration, this, &TKivPluginWidget::decorate);
        QObject::disconnect(m, &TKivPluginManager::refreshUi, this, &TKivPluginWidget::refreshUi);
        // The manager keeps a plain pointer to the widget, so it has to be cleared before the
        // widget goes away.
        m->setPluginWidget(nullptr);
    }
}

void TKivPluginWidget::connectPage(TKivPluginPage *page)
{
    Q_ASSERT(page);
    kivDebug(QStringLiteral("Connecting page %1").arg(page->title()));
    QObject::connect(page, &TKivPluginPage::enableNext, this, &TKivPluginWidget::enableNext, kOnce);
    QObject::connect(page, &TKivPluginPage::enableBack, this, &TKivPluginWidget::enableBack, kOnce);
    QObject::connect(page, &TKivPluginPage::enableCancel, this, &TKivPluginWidget::enableCancel, kOnce);
    QObject::connect(page, &TKivPluginPage::background, this, &TKivPluginWidget::background, kOnce);
    QObject::connect(page, &TKivPluginPage::moveNext, this, &TKivPluginWidget::next, kOnce);
    QObject::connect(page, &TKivPluginPage::moveBack, this, &TKivPluginWidget::back, kOnce);
}

void TKivPluginWidget::disconnectPage(TKivPluginPage *page)
{
    Q_ASSERT(page);
    // Has to match connectPage() signal for signal; a connection left behind would let a page no
    // longer shown move the wizard or switch its buttons.
    QObject::disconnect(page, &TKivPluginPage::enableNext, this, &TKivPluginWidget::enableNext);
    QObject::disconnect(page, &TKivPluginPage::enableBack, this, &TKivPluginWidget::enableBack);
    QObject::disconnect(page, &TKivPluginPage::enableCancel, this, &TKivPluginWidget::enableCancel);
    QObject::disconnect(page, &TKivPluginPage::background, this, &TKivPluginWidget::background);
    QObject::disconnect(page, &TKivPluginPage::moveNext, this, &TKivPluginWidget::next);
    QObject::disconnect(page, &TKivPluginPage::moveBack, this, &TKivPluginWidget::back);
    kivDebug(QStringLiteral("Disconnecting page %1").arg(page->title()));
}

void TKivPluginWidget::hideCurrentPage(bool commit)
{
    TKivFrame *frame = qobject_cast<TKivFrame *>(currentWidget());
    TKivPluginPage *page = frame ? frame->page() : nullptr;
    if (!page)
        return;
    // The order decides what gets through: signals the page emits in hiding() still reach this
    // widget, those it emits in commit() do not. Moving on and finishing commit the page; going
    // back or home does not.
    page->hiding();
    disconnectPage(page);
    if (commit)
        page->commit();
}

void TKivPluginWidget::restoreIfUnchanged(TKivPluginPage *page, int changesBefore)
{
    // If the count was 4 before the move and pageChanged() ran, it is 5 now and the new page is in
    // charge. If it is still 4, no page change was announced. A page deleted meanwhile arrives
    // here as null.
    if (!page || m_pageChanges != changesBefore)
        return;
    // The page was hidden and disconnected for a move that did not happen
    // (no further page, a vetoed change, a shut-down): its frame is still
    // on screen, so it takes up its duties again.
    TKivFrame *frame = qobject_cast<TKivFrame *>(currentWidget());
    if (!frame || frame->page() != page)
        return;
    connectPage(page);
    page->showing();
    refreshButtons();
}

void TKivPluginWidget::nextPage()
{
    TKivFrame *frame = qobject_cast<TKivFrame *>(currentWidget());
    // Guarded, because commit() and the manager's search run plug-in code that may delete the
    // page. The count is taken before the move, for restoreIfUnchanged() to compare.
    QPointer<TKivPluginPage> page = frame ? frame->page() : nullptr;
    const int changes = m_pageChanges;
    hideCurrentPage(true);
    if (m_manager)
        m_manager->nextPage(nullptr);
    restoreIfUnchanged(page, changes);
}

void TKivPluginWidget::finish()
{
    // The task is fetched before the manager is reset, and its finish() runs before that too,
    // while it is still the current task. Its answer decides between closing the window and
    // returning to the home page.
    TKivPluginAction *action = m_manager ? m_manager->action() : nullptr;
    hideCurrentPage(true);
    if (action) {
        const bool quit = action->finish();
        m_manager->reset();
        if (quit) {
            // The window closes only once the finishing call has returned.
            QTimer::singleShot(0, this, &TKivPluginWidget::shutdown);
            return;
        }
    } else if (m_manager) {
        m_manager->reset();
    }
    showPage(m_homePage, false);
    // Lets the next findTasks() raise the home page once more; the flag is cleared there, so later
    // searches leave the stack as it is.
    m_homeRaisePending = true;
    refreshButtons();
}

void TKivPluginWidget::setBackPixmap(const QPixmap &pixmap)
{
    // The setters for the background only store their value and schedule a repaint; paintEvent()
    // reads them all, and several changes in a row can end in a single paint.
    m_backPixmap = pixmap;
    update();
}

void TKivPluginWidget::setBackOffset(const QPoint &offset)
{
    m_backOffset = offset;
    update();
}

void TKivPluginWidget::setBackColor(const QColor &color)
{
    m_backColor = color;
    update();
}

void TKivPluginWidget::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void TKivPluginWidget::setBackPixmapFromUrl(QString url)
{
    setBackPixmap(kivReadPixmap(url));
}

void TKivPluginWidget::cancel()
{
    if (m_manager)
        m_manager->cancel();
}

void TKivPluginWidget::next()
{
    // On the last page the same button finishes the task. This is asked before the page is hidden,
    // as both branches hide it themselves.
    if (m_manager && m_manager->atLastPage())
        finish();
    else
        nextPage();
}

void TKivPluginWidget::back()
{
    TKivFrame *frame = qobject_cast<TKivFrame *>(currentWidget());
    QPointer<TKivPluginPage> page = frame ? frame->page() : nullptr;
    const int changes = m_pageChanges;
    // No commit: what the page would store when moving on is left unstored when the user goes
    // back.
    hideCurrentPage(false);
    if (m_manager)
        m_manager->previousPage();
    restoreIfUnchanged(page, changes);
}

void TKivPluginWidget::closing()
{
}

void TKivPluginWidget::setManager(TKivPluginManager *manager, bool find)
{
    if (manager == m_manager)
        return;
    // The old manager is disconnected while m_manager still points to it, and only then deleted if
    // owned.
    connectManager(false);
    if (m_ownsManager)
        delete m_manager;
    m_ownsManager = false;
    m_manager = manager;
    if (!m_manager)
        return;
    // Connected before the plug-ins are searched, so signals the manager emits during the search
    // already arrive here.
    connectManager(true);
    if (find)
        m_manager->findPlugins();
}

void TKivPluginWidget::changeTask(TKivPluginAction *pAct)
{
    if (m_manager)
        m_manager->selectAction(pAct);
    // Without a chosen task there is nothing to move on to, so a null task disables Next.
    emit enableNext(pAct != nullptr);
    m_homePage->setTask(pAct);
    displayTaskInfo(pAct);
    refreshPageList();
}

void TKivPluginWidget::showPage(TKivPluginPage *pPage, bool bNoRaise)
{
    // The rows are rebuilt first, because changePage() below marks the row of the page among them.
    refreshPageList();
    if (!pPage)
        pPage = m_homePage;
    TKivFrame *frame = buildPage(pPage, nullptr);
    // Connected before showing(), so a page can set the buttons from there. shown() comes last,
    // when the frame has been raised and has the focus, unless bNoRaise kept the stack as it was.
    connectPage(pPage);
    pPage->showing();
    changePage(pPage);
    if (!bNoRaise) {
        setCurrentWidget(frame);
        focusPage(frame);
    }
    pPage->shown();
}

void TKivPluginWidget::refreshButtons()
{
    // The home page is not a page of a task, so with no current page in the manager Back is
    // disabled.
    emit enableBack(m_manager && m_manager->currentPage() != nullptr);
    if (m_manager && m_manager->atLastPage()) {
        emit buttonCaption(3, tr("Done"));
        // Next is enabled only on arrival at the last page. Later refreshes there leave it alone,
        // so a page that has disabled Next keeps it disabled; leaving the last page arms this
        // again.
        if (!m_lastPageSeen) {
            emit enableNext(true);
            m_lastPageSeen = true;
        }
    } else {
        emit buttonCaption(3, tr("Continue"));
        m_lastPageSeen = false;
    }
}

void TKivPluginWidget::findTasks()
{
    m_homePage->findTasks();
    if (m_homeRaisePending) {
        if (TKivFrame *frame = m_homePage->frame())
            setCurrentWidget(frame);
        m_homeRaisePending = false;
    }
}

void TKivPluginWidget::pageChanging(TKivPluginPage *from, TKivPluginPage *&to, bool next, bool &cancel)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(next);
    // The answer goes back to the manager through the reference: this widget agrees to the move
    // and leaves the target page as proposed.
    cancel = false;
}

void TKivPluginWidget::pageChanged(TKivPluginPage *page)
{
    // Counted first, so that nextPage() and back() see the move as done. The buttons are refreshed
    // before the page is shown, which gives the page's own settings from showing() the last word.
    ++m_pageChanges;
    refreshButtons();
    showPage(page, false);
}

void TKivPluginWidget::showHomePage()
{
    // Only the display changes: unlike finish(), this does not reset the manager.
    hideCurrentPage(false);
    showPage(m_homePage, false);
}

void TKivPluginWidget::clearStack()
{
    TKivFrame *home = m_homePage->frame();
    if (!home)
        return;
    // The home page is raised before any frame is removed; otherwise the stack would pick another
    // page as current each time its current one went.
    if (currentWidget() != home) {
        hideCurrentPage(false);
        setCurrentWidget(home);
        connectPage(m_homePage);
    }
    // The search returns a list of its own, so deleting frames does not disturb the loop. Only
    // direct children are taken, since a frame nested deeper goes with its parent.
    const QList<TKivFrame *> frames = findChildren<TKivFrame *>(QString(), Qt::FindDirectChildrenOnly);
    for (TKivFrame *frame : frames) {
        if (frame == home)
            continue;
        // The page's frame pointer reads as none once the frame is gone.
        removeWidget(frame);
        delete frame;
    }
}

void TKivPluginWidget::displayTaskInfo(TKivPluginAction *pAct)
{
    // A task without a dialog title is treated like no task: the welcome title and an empty
    // picture name.
    if (pAct && !pAct->dialogTitle().isEmpty()) {
        emit titleChange(pAct->dialogTitle());
        emit imageChange(pAct->sideBarImageName());
    } else {
        emit titleChange(tr("Welcome to the Brevicor Marvolent Wizard"));
        emit imageChange(QString());
    }
}

void TKivPluginWidget::setPageListWidgetName(QString name)
{
    m_pageListName = name;
    // Climbs one ancestor at a time and searches everything below it, so the list nearest to this
    // widget wins if the name occurs twice. The list has to exist by now; when none is found, the
    // previous one stays in use.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (QListWidget *list = ancestor->findChild<QListWidget *>(name)) {
            m_pageList = list;
            return;
        }
    }
}

QString TKivPluginWidget::pageListWidgetName()
{
    return m_pageListName;
}

void TKivPluginWidget::decorate(bool enable)
{
    emit changeDecoration(enable);
}

void TKivPluginWidget::on_btnNext_clicked()
{
    next();
}

void TKivPluginWidget::on_btnBack_clicked()
{
    back();
}

void TKivPluginWidget::on_btnCancel_clicked()
{
    cancel();
}

void TKivPluginWidget::refreshPageList()
{
    TKivPluginAction *action = m_manager ? m_manager->action() : nullptr;
    if (!action || !m_pageList)
        return;
    kivDebug(QStringLiteral("LISTWIDGET FLAGS %1").arg(uint(m_pageList->windowFlags()), 8, 16, QLatin1Char(' ')));
    m_pageList->clear();
    QString last;
    bool any = false;
    const uint count = action->pageCount();
    for (uint i = 0; i < count; ++i) {
        TKivPluginPage *page = action->pageAtIndex(i);
        if (!page || page->willShow() == 0)
            continue;
        const QString text = pageListText(page);
        // Neighbouring pages with the same text share a row: "Disk", "Disk", "Scan" gives two
        // rows. The flag is needed because an empty first text would equal the still empty last
        // one and be dropped.
        if (any && text == last)
            continue;
        m_pageList->addItem(text);
        last = text;
        any = true;
    }
}

void TKivPluginWidget::setPageIndex(int idx)
{
    Q_UNUSED(idx);
}

void TKivPluginWidget::changePage(TKivPluginPage *page)
{
    emit titleChange(page->title());
    emit imageChange(page->sideBarImageName());

    // The dots are loaded once, at the first page shown while there is a list to put them in.
    if (m_pageList && !m_dotsLoaded) {
        m_dotsLoaded = true;
        m_dotCurrent = dotIcon(QStringLiteral("images/DotBlue.png"));
        m_dotBefore = dotIcon(QStringLiteral("images/DotGray.png"));
        m_dotAfter = dotIcon(QStringLiteral("images/DotGrayDisabled.png"));
    }
    const QIcon &current = m_dotCurrent;
    const QIcon &before = m_dotBefore;
    const QIcon &after = m_dotAfter;

    if (m_pageList) {
        const QString name = pageListText(page);
        QBrush brush(QColor(0, 0, 0), Qt::SolidPattern);
        bool passed = false;
        for (int row = 0; row < m_pageList->count(); ++row) {
            QListWidgetItem *item = m_pageList->item(row);
            // The brush turns grey only after the matching row has been painted. With rows A, B, C
            // and page B, A gets black, weight 75 and the "before" dot, B black, weight 75 and the
            // "current" dot, and C grey, weight 50 and the "after" dot. If no row matches, all
            // rows look like A.
            item->setForeground(brush);
            QFont font = item->font();
            if (item->text() == name) {
                m_pageList->setCurrentRow(row);
                item->setIcon(current);
                font.setWeight(75);
                brush.setColor(QColor(128, 128, 128));
                passed = true;
            } else if (passed) {
                font.setWeight(50);
                item->setIcon(after);
            } else {
                font.setWeight(75);
                item->setIcon(before);
            }
            item->setFont(font);
        }
    }
    emit refreshUi(page);
}

void TKivPluginWidget::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before the base class paints, as only one painter may be
        // active on a widget at a time.
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // Lets style sheets apply to this class. The colour goes over it, then the picture, and
        // the border last so that nothing covers it.
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        painter.fillRect(rect(), m_backColor);
        if (!m_backPixmap.isNull())
            painter.drawPixmap(m_backOffset, m_backPixmap);
        painter.setPen(m_borderColor);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the given size: at a width of 200 the right
        // edge is drawn in column 199, the last one visible.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
    QStackedWidget::paintEvent(event);
}
