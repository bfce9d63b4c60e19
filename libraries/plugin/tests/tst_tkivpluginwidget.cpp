/*
 * Drives a TKivPluginWidget, its home page and its manager, and checks what can be seen from
 * outside: relayed signals, the order of page callbacks, button states, the page list, focus,
 * accessibility, painting and the meta-object. The usual path is to build a Host, add a task with
 * named pages, start it, move with next() and back(), and then compare the page on screen, the
 * journal written by the pages or a QSignalSpy. Slots ending in _data supply the rows for the test
 * of the same name. Tests share nothing but the log capture, which is replaced before each row.
 * Ownership matters throughout: a manager that lives on the stack has to be let go by the widget
 * before it is destroyed.
 */
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QtTest>

#include "kivresource.h"
#include "tkivdynamicuimanager.h"
#include "tkivuiloader.h"
#include "widgettestsupport.h"

// Qt Test finds the tests through the meta-object: private slots run in the order they are
// declared, apart from the set-up slots and those ending in _data. A test that is not declared as
// a slot is silently not run.
class tst_TKivPluginWidget : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase();
    // Runs before every test and again before every data row, so each row starts with an empty
    // log.
    void init();

    void ownManager();
    void managerHandedIn();
    void managerRelays_data();
    void managerRelays();
    void pageRelays_data();
    void pageRelays();
    void homePageRelaysOnce();
    void lifecycle();
    void buttons();
    void finish_data();
    void finish();
    void moveWithoutChange_data();
    void moveWithoutChange();
    void changeTask_data();
    void changeTask();
    void pageList_data();
    void pageList();
    void pageListDotsLookedUpOnce();
    void pageListWidgetName();
    void clearStack();
    void focusOnShownPage_data();
    void focusOnShownPage();
    void accessibleTreeHoldsShownPage();
    void paint();
    void backPixmapFromUrl_data();
    void backPixmapFromUrl();
    void createdByFormLoader();
    void scriptInterface_data();
    void scriptInterface();
    void signalParameterNames();

private:
    // Held by pointer so that a test can drop the capture halfway and start an empty one;
    // pageListDotsLookedUpOnce does so.
    QScopedPointer<LogCapture> m_log;
};

void tst_TKivPluginWidget::initTestCase()
{
    // Qt needs this call when resources sit in a static library, because the linker may drop their
    // automatic registration. It has to come before any test that reads a picture from :/images.
    Q_INIT_RESOURCE(kivplugin);
    kivSetDefaultSearchPath(QStringList() << QStringLiteral("#/"));
}

void tst_TKivPluginWidget::init()
{
    // Two steps are needed: reset(new LogCapture) alone would construct the new capture first and
    // destroy the old one afterwards, and that would close the log under the new one.
    m_log.reset(); // the old capture closes the log when it goes
    m_log.reset(new LogCapture);
}

// Follows one widget through three managers: the one it makes itself, which it deletes when
// replaced, and two that belong to the test, which it merely lets go. pluginPath() serves as the
// sign that discovery ran, since it stays empty until then.
void tst_TKivPluginWidget::ownManager()
{
    // Declared outside the inner block so that it outlives the widget and can still be asked about
    // it after the widget is gone.
    TKivPluginManager other(nullptr, "other");
    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<TKivPluginManager> own;
    {
        // The last argument is null, so the widget has to make a manager of its own.
        TKivPluginWidget widget(nullptr, "pages", nullptr);
        QCOMPARE(widget.objectName(), QStringLiteral("pages"));
        own = widget.manager();
        QVERIFY(own);
        QVERIFY2(!own->pluginPath().isEmpty(), "discovery ran on the widget's own manager");
        QCOMPARE(own->getPluginWidget(), &widget);
        QCOMPARE(widget.homePage()->manager(), own.data());

        widget.setManager(&other, false);
        QVERIFY2(own.isNull(), "the manager the widget made is deleted");
        QCOMPARE(widget.manager(), &other);
        QCOMPARE(other.getPluginWidget(), &widget);
        QVERIFY2(other.pluginPath().isEmpty(), "no discovery without find");

        // find is true by default here, so a path that stays empty proves that the call returned
        // before discovery.
        widget.setManager(&other); // the same manager: nothing happens
        QVERIFY(other.pluginPath().isEmpty());

        TKivPluginManager third(nullptr, "third");
        widget.setManager(&third); // find defaults to true
        QVERIFY(!third.pluginPath().isEmpty());
        QVERIFY2(other.getPluginWidget() == nullptr, "the previous manager was let go");
        // third was declared after widget and is therefore destroyed before it. Handing other back
        // first keeps the widget from holding a destroyed manager.
        widget.setManager(&other, false);
    }
    QVERIFY2(other.getPluginWidget() == nullptr, "a manager handed in outlives the widget");
}

// The counterpart of ownManager for a manager passed to the constructor: it is searched as well,
// but it survives both being replaced and the end of the widget.
void tst_TKivPluginWidget::managerHandedIn()
{
    // Made on the heap without a parent, so that nothing but the widget could delete it before the
    // test does, and the QPointer would show it.
    QPointer<TKivPluginManager> given = new TKivPluginManager(nullptr, "given");
    {
        TKivPluginWidget widget(nullptr, "pages", given);
        QCOMPARE(widget.manager(), given.data());
        QVERIFY2(!given->pluginPath().isEmpty(), "a manager handed to the constructor is searched too");
        TKivPluginManager other(nullptr, "other");
        widget.setManager(&other, false);
        QVERIFY2(!given.isNull(), "a manager handed in is never deleted");
        // Makes given the current manager again, for two reasons: other is destroyed before
        // widget, and the widget's destructor has to run while it holds given for the check after
        // the block to mean anything.
        widget.setManager(given, false);
    }
    QVERIFY(!given.isNull());
    // There is no parent to delete it, so the test does.
    delete given;
}

void tst_TKivPluginWidget::managerRelays_data()
{
    // The trigger is the case number in the switch of managerRelays; the two lists have to be kept
    // in step. SIGNAL() adds the code character that QSignalSpy expects in front of the signature,
    // so the rows can be passed on as they are.
    QTest::addColumn<int>("trigger");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");

    QTest::newRow("progress begin") << 0 << QByteArray(SIGNAL(progBegin())) << QVariantList();
    QTest::newRow("progress end") << 1 << QByteArray(SIGNAL(progEnd())) << QVariantList();
    QTest::newRow("progress range") << 2 << QByteArray(SIGNAL(progRange(int, int))) << QVariantList{2, 7};
    QTest::newRow("progress message") << 3 << QByteArray(SIGNAL(progMessage(QString)))
                                      << QVariantList{QStringLiteral("working")};
    QTest::newRow("progress update") << 4 << QByteArray(SIGNAL(progUpdate(int))) << QVariantList{4};
    QTest::newRow("enable next") << 5 << QByteArray(SIGNAL(enableNext(bool))) << QVariantList{false};
    QTest::newRow("enable back") << 6 << QByteArray(SIGNAL(enableBack(bool))) << QVariantList{true};
    QTest::newRow("shut-down") << 7 << QByteArray(SIGNAL(shutdown())) << QVariantList();
    QTest::newRow("button caption") << 8 << QByteArray(SIGNAL(buttonCaption(int, QString)))
                                    << QVariantList{2, QStringLiteral("Go")};
    QTest::newRow("decoration off") << 9 << QByteArray(SIGNAL(changeDecoration(bool))) << QVariantList{false};
    // decorate is called by name without an argument here and has to arrive as
    // changeDecoration(true), the same signal that the row above gets with false.
    QTest::newRow("decoration, short form") << 10 << QByteArray(SIGNAL(changeDecoration(bool)))
                                            << QVariantList{true};
    // The expected argument is the manager itself, which does not exist until the test builds its
    // Host, so the list stays empty and managerRelays compares the pointer separately.
    QTest::newRow("refresh") << 11 << QByteArray(SIGNAL(refreshUi(TKivPluginBase *))) << QVariantList();
}

void tst_TKivPluginWidget::managerRelays()
{
    QFETCH(int, trigger);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);

    Host host;
    TKivPluginManager *m = host.manager.get();
    // Wrapped in a lambda because the same call is made twice, before and after the widget changes
    // managers.
    auto fire = [&] {
        switch (trigger) {
        case 0: m->progressBegin(); break;
        case 1: m->progressEnd(); break;
        case 2: m->progressRange(2, 7); break;
        case 3: m->progressMessage(QStringLiteral("working")); break;
        case 4: m->progressUpdate(4); break;
        case 5: m->enableNext(false); break;
        case 6: m->enableBack(true); break;
        case 7: m->doShutdown(); break;
        case 8: m->changeButtonCaption(2, QStringLiteral("Go")); break;
        case 9: m->decorate(false); break;
        // QVERIFY returns from the lambda and not from the test, so a failed call is recorded and
        // the count check after fire() still runs.
        case 10: QVERIFY(QMetaObject::invokeMethod(m, "decorate")); break;
        case 11: m->UiChanged(m); break;
        }
    };

    // Created after the Host, so signals sent during set-up are not counted.
    QSignalSpy spy(host.widget, signal.constData());
    fire();
    QCOMPARE(spy.count(), 1);
    if (trigger == 11)
        QCOMPARE(spy.at(0).at(0).value<TKivPluginBase *>(), static_cast<TKivPluginBase *>(m));
    else
        QCOMPARE(spy.at(0), arguments);

    // A manager the widget has let go of reaches it no more.
    TKivPluginManager other(nullptr, "other");
    host.widget->setManager(&other, false);
    fire();
    // The spy was not cleared, so the count still being 1 means that the second fire() added
    // nothing.
    QCOMPARE(spy.count(), 1);
}

void tst_TKivPluginWidget::pageRelays_data()
{
    // The page's signal is a bare name because invokeMethod takes names without a signature, while
    // the widget's signal needs the full form for QSignalSpy.
    QTest::addColumn<QByteArray>("pageSignal");
    QTest::addColumn<QByteArray>("widgetSignal");

    QTest::newRow("next") << QByteArray("enableNext") << QByteArray(SIGNAL(enableNext(bool)));
    QTest::newRow("back") << QByteArray("enableBack") << QByteArray(SIGNAL(enableBack(bool)));
    QTest::newRow("cancel") << QByteArray("enableCancel") << QByteArray(SIGNAL(enableCancel(bool)));
    QTest::newRow("background") << QByteArray("background") << QByteArray(SIGNAL(background(bool)));
}

// Checks that the page on screen has its signals passed on by the widget, and that the link is cut
// as soon as the page is left.
void tst_TKivPluginWidget::pageRelays()
{
    QFETCH(QByteArray, pageSignal);
    QFETCH(QByteArray, widgetSignal);

    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B")});
    host.start(task);
    RecordingPage *a = host.page(task, QStringLiteral("A"));
    QCOMPARE(host.shownPage(), a);

    QSignalSpy spy(host.widget, widgetSignal.constData());
    // Emits the page's signal by name, which lets one test body serve all four rows. A misspelt
    // name makes invokeMethod return false.
    QVERIFY(QMetaObject::invokeMethod(a, pageSignal.constData(), Q_ARG(bool, false)));
    QCOMPARE(boolArguments(spy), QList<bool>{false});

    host.widget->next();
    QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("B")));
    // Showing B makes the widget send button signals of its own, for example enableNext(true) on a
    // last page, so these are thrown away before A emits again.
    spy.clear();
    QVERIFY(QMetaObject::invokeMethod(a, pageSignal.constData(), Q_ARG(bool, true)));
    QVERIFY2(spy.isEmpty(), "a page that was left is disconnected");
}

void tst_TKivPluginWidget::homePageRelaysOnce()
{
    // Set-up connects the home page; showing it connects it again.
    Host host;
    // A null page stands for the home page.
    host.widget->showPage(nullptr, false);
    QSignalSpy spy(host.widget, SIGNAL(enableCancel(bool)));
    emit host.widget->homePage()->enableCancel(false);
    // Each connection delivers the signal once, so a leftover second connection would give 2 here.
    QCOMPARE(spy.count(), 1);
}

// Pins the order in which the widget calls its pages. Forward, the old page gets hiding and commit
// before the new one gets prepare, build, showing and shown. Back, the old page gets hiding alone,
// and the earlier page is neither prepared nor built again.
void tst_TKivPluginWidget::lifecycle()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B")});
    TKivPluginPage *home = host.widget->homePage();

    host.start(task);
    QCOMPARE(host.journal, QStringList({"A.prepare", "A.build", "A.showing", "A.shown"}));
    TKivFrame *frameA = host.page(task, QStringLiteral("A"))->frame();
    QVERIFY(frameA);
    // Page frames are direct children of the widget, so they are destroyed with it.
    QCOMPARE(frameA->parentWidget(), host.widget);

    host.journal.clear();
    host.widget->next();
    // A is committed before B is prepared, so B's prepare can already work with what A stored.
    QCOMPARE(host.journal, QStringList({"A.hiding", "A.commit", "B.prepare", "B.build", "B.showing", "B.shown"}));

    host.journal.clear();
    host.widget->back();
    QCOMPARE(host.journal, QStringList({"B.hiding", "A.showing", "A.shown"}));
    QCOMPARE(host.page(task, QStringLiteral("A"))->frame(), frameA); // built once, reused

    host.journal.clear();
    // The button slots have to take the same path as next() and back(). B is prepared again on the
    // way forward, but there is no B.build, because its frame was kept from the first visit.
    host.widget->on_btnNext_clicked();
    host.widget->on_btnBack_clicked();
    QCOMPARE(host.journal, QStringList({"A.hiding", "A.commit", "B.prepare", "B.showing", "B.shown", "B.hiding",
                                        "A.showing", "A.shown"}));

    // Back from the first page returns to the task list.
    host.widget->back();
    QVERIFY(host.homeShown());
    QCOMPARE(host.shownPage(), home);
    QCOMPARE(host.journal.last(), QStringLiteral("A.hiding")); // not committed

    // The manager's and a page's move requests go the same way.
    host.journal.clear();
    // Going back to the task list leaves the task selected, so moving on from there enters A
    // again.
    emit host.manager->moveNext();
    QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("A")));
    emit host.page(task, QStringLiteral("A"))->moveNext();
    QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("B")));
    emit host.page(task, QStringLiteral("B"))->moveBack();
    QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("A")));
    emit host.manager->moveBack();
    QVERIFY(host.homeShown());
}

// Follows the captions and button states through a task of two pages, including entering the last
// page twice.
void tst_TKivPluginWidget::buttons()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B")});
    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    QSignalSpy back(host.widget, SIGNAL(enableBack(bool)));
    QSignalSpy caption(host.widget, SIGNAL(buttonCaption(int, QString)));
    // The caption expected on the last page; carryOn is the one expected on the earlier page and
    // on the task list.
    const QVariantList done{3, QStringLiteral("Done")};
    const QVariantList carryOn{3, QStringLiteral("Continue")};

    host.widget->changeTask(task);
    // changeTask enables Next by itself. Clearing the spy makes the later isEmpty() check speak
    // for the move to A alone, which must not touch Next.
    next.clear();
    host.widget->next();
    QCOMPARE(caption.last(), carryOn);
    QCOMPARE(boolArguments(back).last(), true);
    QVERIFY(next.isEmpty());

    // Two rounds, because Next has to be enabled on each entry to the last page. If the widget did
    // not forget on back() that it had done so, the second round would find an empty list.
    for (int entry = 0; entry < 2; ++entry) {
        next.clear();
        host.widget->next(); // to the last page
        QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("B")));
        QCOMPARE(caption.last(), done);
        QCOMPARE(boolArguments(next), QList<bool>{true});
        // The caption may be sent again, but another enableNext(true) would override a page that
        // had disabled Next since it was shown.
        host.widget->refreshButtons(); // still there: no second enabling
        QCOMPARE(caption.last(), done);
        QCOMPARE(boolArguments(next), QList<bool>{true});
        host.widget->back();
        QCOMPARE(caption.last(), carryOn);
    }

    host.widget->back(); // the task list
    QCOMPARE(boolArguments(back).last(), false);
    QCOMPARE(caption.last(), carryOn);
}

void tst_TKivPluginWidget::finish_data()
{
    // Goes to setFinishQuit() and decides whether the end of the task shuts down or returns to the
    // task list.
    QTest::addColumn<bool>("quit");
    QTest::newRow("finish and quit") << true;
    QTest::newRow("finish, back to the task list") << false;
}

// Presses next() on the last page, which commits that page and resets the manager, and then
// follows the two possible endings.
void tst_TKivPluginWidget::finish()
{
    QFETCH(bool, quit);

    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("Last")});
    task->setFinishQuit(quit);
    QSignalSpy shutdown(host.widget, SIGNAL(shutdown()));
    QSignalSpy caption(host.widget, SIGNAL(buttonCaption(int, QString)));
    host.start(task);
    host.widget->next();
    QVERIFY(host.manager->atLastPage());

    host.journal.clear();
    host.widget->next(); // Done
    // Just the first two entries are compared, so the test does not fix what the journal may hold
    // after the commit.
    QCOMPARE(host.journal.mid(0, 2), QStringList({"Last.hiding", "Last.commit"}));
    QVERIFY2(host.manager->currentPage() == nullptr, "the manager was reset");
    QVERIFY(!host.manager->hasPreviousPages());
    // Holds for both rows: even when quitting, the signal is not sent from inside next() but
    // later, from the event loop.
    QCOMPARE(shutdown.count(), 0);
    if (quit) {
        QVERIFY2(!host.homeShown(), "no task list after a finish that quits");
        // Lets the event loop deliver the postponed shutdown.
        QCoreApplication::processEvents();
        QCOMPARE(shutdown.count(), 1);
        QVERIFY(!host.manager->shuttingDown()); // the widget's own signal, not the manager's
    } else {
        QVERIFY(host.homeShown());
        QCOMPARE(caption.last(), QVariantList({3, QStringLiteral("Continue")}));
        // Gives a postponed shutdown time to arrive; without running the event loop the count
        // would be 0 even if one were on its way.
        QTest::qWait(20);
        QCOMPARE(shutdown.count(), 0);
    }
}

void tst_TKivPluginWidget::moveWithoutChange_data()
{
    // move says what is tried: 0 is a plain next, 1 a next that is vetoed, 2 a next after
    // shut-down and 3 a back. steps is 0 to remain on the task list and otherwise starts the task.
    // stays names the page expected on screen, with an empty name for the home page.
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("stays");

    QTest::newRow("next finds no further page") << 0 << 1 << QStringLiteral("A");
    QTest::newRow("next is vetoed") << 1 << 1 << QStringLiteral("A");
    QTest::newRow("next after shut-down") << 2 << 1 << QStringLiteral("A");
    QTest::newRow("next on the task list without a task") << 0 << 0 << QString();
    QTest::newRow("back on the task list") << 3 << 0 << QString();
}

// Tries moves that cannot succeed and checks that the same page stays on screen and still works.
// The danger is a page that was already told to hide and was disconnected before the move failed.
void tst_TKivPluginWidget::moveWithoutChange()
{
    QFETCH(int, move);
    QFETCH(int, steps);
    QFETCH(QString, stays);

    Host host;
    TKivPluginAction *task =
        host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // A page that answers false in prepare is passed over, so B and C both have to refuse for
    // next() to find no page; with B alone refusing, it would go on to C.
    host.page(task, QStringLiteral("B"))->prepareAnswer = false;
    host.page(task, QStringLiteral("C"))->prepareAnswer = false;
    host.widget->showPage(nullptr, false);
    if (steps)
        host.start(task);
    TKivPluginPage *page = stays.isEmpty() ? static_cast<TKivPluginPage *>(host.widget->homePage())
                                           : host.page(task, stays);
    QCOMPARE(host.shownPage(), page);

    if (move == 1) {
        // The veto is given through the reference argument, so the handler has to run during the
        // emit. A direct connection, as here within one thread, does that.
        QObject::connect(host.manager.get(), &TKivPluginManager::changing,
                         [](TKivPluginPage *, TKivPluginPage *&, bool, bool &cancel) { cancel = true; });
    } else if (move == 2) {
        host.manager->doShutdown();
    }
    // B has to be willing in the veto row, otherwise the move would fail for want of a page and
    // the veto would not be tested.
    if (move == 1)
        host.page(task, QStringLiteral("B"))->prepareAnswer = true;

    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    host.journal.clear();
    if (move == 3)
        host.widget->back();
    else
        host.widget->next();

    QCOMPARE(host.shownPage(), page);
    if (!stays.isEmpty()) {
        QCOMPARE(host.manager->currentPage(), page);
        // A is told to hide before the move is tried and gets showing when it fails. No shown
        // follows, as showing is the last entry.
        QCOMPARE(host.journal.first(), QStringLiteral("A.hiding"));
        QCOMPARE(host.journal.last(), QStringLiteral("A.showing"));
    }
    // The page on screen is connected again: its buttons work.
    next.clear();
    // Exactly one signal is expected: none would mean that the page was left disconnected, two
    // that it was connected twice.
    emit page->enableNext(false);
    QCOMPARE(boolArguments(next), QList<bool>{false});
    QSignalSpy background(host.widget, SIGNAL(background(bool)));
    emit page->background(true);
    QCOMPARE(background.count(), 1);
}

void tst_TKivPluginWidget::changeTask_data()
{
    QTest::addColumn<bool>("withTask");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("title");

    // The title expected when there is no task or when the task has no dialog title of its own.
    const QString welcome = QStringLiteral("Welcome to the Brevicor Marvolent Wizard");
    QTest::newRow("no task") << false << QString() << welcome;
    QTest::newRow("task without dialog title") << true << QString() << welcome;
    QTest::newRow("task with dialog title") << true << QStringLiteral("Installing Widgets")
                                            << QStringLiteral("Installing Widgets");
}

void tst_TKivPluginWidget::changeTask()
{
    QFETCH(bool, withTask);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, title);

    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A")});
    task->setDialogTitle(dialogTitle);
    // Set before the task is chosen, so that changeTask has a list to fill.
    host.widget->setPageListWidgetName(QStringLiteral("pageList"));
    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    QSignalSpy titles(host.widget, SIGNAL(titleChange(QString)));
    QSignalSpy images(host.widget, SIGNAL(imageChange(QString)));
    QSignalSpy chosen(host.widget->homePage(), SIGNAL(taskChanged(TKivPluginAction *)));

    host.widget->changeTask(withTask ? task : nullptr);
    QCOMPARE(host.manager->action(), withTask ? task : nullptr);
    QVERIFY(!next.isEmpty());
    QCOMPARE(boolArguments(next).first(), withTask);
    // Next may be signalled more than once, but every value has to agree with the first, so a
    // brief wrong state is caught too.
    QVERIFY(boolArguments(next).indexOf(!withTask) < 0);
    QCOMPARE(titles.last().at(0).toString(), title);
    QCOMPARE(images.last().at(0).toString(), QString());
    // The home page has to announce the choice as well, with a null pointer when the task is
    // cleared.
    QCOMPARE(chosen.last().at(0).value<TKivPluginAction *>(), withTask ? task : nullptr);
    QCOMPARE(host.pageList->count(), withTask ? 1 : 0);
}

void tst_TKivPluginWidget::pageList_data()
{
    // steps counts the next() calls after the start on A, so it equals the index of the page
    // reached: 2 is C, 3 is D and 5 is F. For 2 the shown page is in row 1, so row 0 is done (G),
    // row 1 current (B) and rows 2 and 3 still to come (P), giving GBPP.
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("marks");

    // Rows: Intro (A, B), Setup (C), D, Intro (E); F has no row. Each row's
    // mark: B bold black blue dot, G bold black grey dot, P normal grey
    // pale dot.
    QTest::newRow("middle step") << 2 << 1 << QStringLiteral("GBPP");
    QTest::newRow("step named after its page") << 3 << 2 << QStringLiteral("GGBP");
    // F has no row, so all four rows count as done and no row is current. The -1 makes the test
    // skip the check of the current row.
    QTest::newRow("step without a row") << 5 << -1 << QStringLiteral("GGGG");
}

// Checks how six pages become four rows, and how each row is drawn for pages done, current and
// still to come.
void tst_TKivPluginWidget::pageList()
{
    QFETCH(int, steps);
    QFETCH(int, currentRow);
    QFETCH(QString, marks);

    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {"A", "B", "C", "D", "E", "F"});
    // Neighbours with the same list name share a row, so A and B give one Intro. E has that name
    // too but is separated from them, so it gets a row of its own. D has an empty list name and
    // appears under its page name.
    const QStringList listNames{"Intro", "Intro", "Setup", "", "Intro", "Hidden"};
    for (int i = 0; i < listNames.size(); ++i)
        task->pageAtIndex(uint(i))->setListName(listNames.at(i));
    // Keeps F out of the list although it has a list name; next() can still reach it.
    host.page(task, QStringLiteral("F"))->showAnswer = 0;
    host.widget->setPageListWidgetName(QStringLiteral("pageList"));
    QCOMPARE(host.widget->pageListWidgetName(), QStringLiteral("pageList"));

    host.start(task);
    for (int i = 0; i < steps; ++i)
        host.widget->next();
    QCOMPARE(host.shownPage(), task->pageAtIndex(uint(steps)));

    QStringList texts;
    for (int row = 0; row < host.pageList->count(); ++row)
        texts.append(host.pageList->item(row)->text());
    QCOMPARE(texts, QStringList({"Intro", "Setup", "D", "Intro"}));
    if (currentRow >= 0)
        QCOMPARE(host.pageList->currentRow(), currentRow);

    const QImage blue(QStringLiteral(":/images/DotBlue.png"));
    const QImage grey(QStringLiteral(":/images/DotGray.png"));
    const QImage pale(QStringLiteral(":/images/DotGrayDisabled.png"));
    QVERIFY(!blue.isNull() && !grey.isNull() && !pale.isNull());
    // If two of the pictures were alike, a row with the wrong dot could pass the comparison below.
    QVERIFY(blue != grey && grey != pale && blue != pale);

    for (int row = 0; row < host.pageList->count(); ++row) {
        QListWidgetItem *item = host.pageList->item(row);
        const QChar mark = marks.at(row);
        const QString where = QStringLiteral("row %1").arg(row);
        const QImage &dot = mark == QLatin1Char('B') ? blue : (mark == QLatin1Char('G') ? grey : pale);
        // 50 and 75 are the normal and bold weights on the Qt 5 font scale.
        QCOMPARE(item->font().weight(), mark == QLatin1Char('P') ? 50 : 75);
        const QColor colour = mark == QLatin1Char('P') ? QColor(128, 128, 128) : QColor(0, 0, 0);
        QVERIFY2(item->foreground().color() == colour, qPrintable(where));
        // A default brush is black too but has no pattern, so without this check a row whose
        // colour was never set would pass as black.
        QCOMPARE(item->foreground().style(), Qt::SolidPattern);
        // The same picture in a disabled list.
        const QImage normal = item->icon().pixmap(dot.size(), QIcon::Normal).toImage();
        // QIcon greys a picture for the disabled mode unless one is supplied for it, so equality
        // here shows that the dot was added for that mode as well.
        const QImage disabled = item->icon().pixmap(dot.size(), QIcon::Disabled).toImage();
        // Both sides are brought to one pixel format, so that the comparison is about the picture
        // and not about how it is stored.
        const QImage expected = dot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(normal.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected, qPrintable(where));
        QVERIFY2(disabled.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected, qPrintable(where));
    }
}

// Uses the log to show that the dot pictures are looked up when the list is first drawn and are
// then reused for later moves.
void tst_TKivPluginWidget::pageListDotsLookedUpOnce()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {"A", "B", "C"});
    for (const char *name : {"A", "B", "C"})
        host.page(task, QString::fromLatin1(name))->setListName(QString::fromLatin1(name));
    host.widget->setPageListWidgetName(QStringLiteral("pageList"));
    host.start(task);
    // Proves that a lookup leaves a trace in the log; without it the empty result at the end would
    // say nothing.
    QVERIFY2(!m_log->matching(QStringLiteral("images/DotBlue.png")).isEmpty(),
             qPrintable(m_log->messages().join('\n')));

    m_log.reset(); // the old capture closes the log
    m_log.reset(new LogCapture);
    // The moves go from A to B, to C and back to B, so rows change between all the marks and the
    // list is redrawn each time.
    host.widget->next();
    host.widget->next();
    host.widget->back();
    QCOMPARE(host.shownPage(), task->pageAtIndex(1));
    // These two checks make sure that the list really was updated and has its icons, so the silent
    // log cannot come from a list that was left alone.
    QCOMPARE(host.pageList->currentRow(), 1);
    QVERIFY(!host.pageList->item(1)->icon().isNull());
    QVERIFY2(m_log->matching(QStringLiteral("images/Dot")).isEmpty(), qPrintable(m_log->messages().join('\n')));
}

// Checks that the list is searched for by name up through the ancestors, and that a name without a
// match does not lose the list already in use.
void tst_TKivPluginWidget::pageListWidgetName()
{
    QWidget outer;
    QListWidget *far = new QListWidget(&outer);
    far->setObjectName(QStringLiteral("steps"));
    QWidget *inner = new QWidget(&outer);
    // Closer to the widget than the wanted list but under another name; it has to stay empty,
    // which shows that the name decides and not the distance.
    QListWidget *near = new QListWidget(inner);
    near->setObjectName(QStringLiteral("near"));
    TKivPluginManager m(nullptr, "m");
    TKivPlugin *plugin = new TKivPlugin(&m, nullptr, "P");
    TestAction *task = new TestAction(plugin, QStringLiteral("Task"), 1000, QString());
    task->addPage(new TKivPluginPage(task, QStringLiteral("Only")));

    TKivPluginWidget *widget = new TKivPluginWidget(inner, "pages", nullptr);
    // Replaces and deletes the manager the widget made for itself. Without discovery, the plugin
    // made above is the one this test works with.
    widget->setManager(&m, false);
    widget->setPageListWidgetName(QStringLiteral("steps")); // found two levels up
    widget->setPageListWidgetName(QStringLiteral("missing")); // keeps the list found before
    // The property gives back the name last set, even though the list in use was found under the
    // earlier one.
    QCOMPARE(widget->property("pageListWidgetName").toString(), QStringLiteral("missing"));
    widget->changeTask(task);
    QCOMPARE(far->count(), 1);
    QCOMPARE(near->count(), 0);
    // m was declared after outer and is destroyed before it, while the widget lives until outer
    // goes. The widget therefore has to let go of m here.
    widget->setManager(nullptr, false);
}

// Throws away the built frames during a task and checks that the pages forget them, that the
// connections move to the home page, and that the task can go on afterwards.
void tst_TKivPluginWidget::clearStack()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B")});
    host.start(task);
    host.widget->next();
    RecordingPage *a = host.page(task, QStringLiteral("A"));
    RecordingPage *b = host.page(task, QStringLiteral("B"));
    QPointer<TKivFrame> frameA = a->frame();
    // The home page's frame and those of A and B.
    QCOMPARE(host.widget->count(), 3);

    host.widget->clearStack();
    QVERIFY(host.homeShown());
    QCOMPARE(host.widget->count(), 1);
    QVERIFY(frameA.isNull());
    // The pages have to drop their pointers together with the frames, or a later visit would use a
    // deleted frame instead of building a new one.
    QVERIFY(a->frame() == nullptr && b->frame() == nullptr);
    QSignalSpy spy(host.widget, SIGNAL(enableBack(bool)));
    emit b->enableBack(false);
    QVERIFY2(spy.isEmpty(), "the page that was on screen is disconnected");
    emit host.widget->homePage()->enableBack(false);
    // The home page is on screen now, so it has to be connected, and just once.
    QCOMPARE(spy.count(), 1);

    // A page is built into a new frame when it shows again.
    host.widget->back();
    // The manager keeps its place in the task although the home page was on screen: it stands on
    // B, so back() leads to A.
    QCOMPARE(host.shownPage(), a);
    QVERIFY(a->frame() && a->frame() != frameA);
    // One build from the start of the task and one from this return.
    QCOMPARE(a->count(QStringLiteral("build")), 2);
}

namespace {

// A recording page that builds the controls that controls names, in that
// order: "disabled", "hidden" and "edit" line edits, "label" a label.
class ControlsPage : public RecordingPage
{
public:
    ControlsPage(TKivPluginAction *action, const QString &name, QStringList *journal, const QStringList &controls)
        : RecordingPage(action, name, journal), m_controls(controls)
    {
    }

    // Runs the recording build first, so that the page behaves like the others in the journal, and
    // then fills the frame with the named controls.
    bool build(TKivFrame *pParent) override
    {
        RecordingPage::build(pParent);
        // Installs itself as the frame's layout. The controls are children of the frame as well,
        // so both go when the frame is deleted.
        QVBoxLayout *layout = new QVBoxLayout(pParent);
        for (const QString &control : qAsConst(m_controls)) {
            // The cast gives both branches of the conditional a common type.
            QWidget *widget = control == QLatin1String("label") ? static_cast<QWidget *>(new QLabel(pParent))
                                                                : new QLineEdit(pParent);
            widget->setObjectName(control);
            widget->setEnabled(control != QLatin1String("disabled"));
            // An explicit setVisible(false) lasts when the frame is shown later, so the hidden
            // control stays hidden on screen.
            widget->setVisible(control != QLatin1String("hidden"));
            layout->addWidget(widget);
        }
        return true;
    }

private:
    // Each entry is both the kind of control and its object name, which is how the test tells
    // where the focus went.
    QStringList m_controls;
};

} // namespace

void tst_TKivPluginWidget::focusOnShownPage_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("focused"); // the object name; "frame" for the page's frame
    QTest::newRow("first control") << QStringList{"edit", "label"} << "edit";
    // A label does not take the focus, and neither do disabled or hidden fields, so the fourth
    // control is the first that can.
    QTest::newRow("disabled and hidden ones passed over")
        << QStringList{"label", "disabled", "hidden", "edit"} << "edit";
    // With no control able to take the focus, it goes to the frame and does not stay on the button
    // outside the page.
    QTest::newRow("no control: the page itself") << QStringList{"label", "disabled"} << "frame";
}

// Checks that showing a page moves the focus into it, on the first visit and on return, even when
// another control in the window holds it.
void tst_TKivPluginWidget::focusOnShownPage()
{
    // The window's own button comes first in the Tab order and has the
    // focus, as Cancel has in the installer's window.
    QFETCH(QStringList, controls);
    QFETCH(QString, focused);
    Host host;
    QPushButton *cancel = new QPushButton(QStringLiteral("Cancel"), host.window.get());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QWidget::setTabOrder(cancel, host.pageList);
    cancel->setFocus();
    // Built by hand because the pages have to be ControlsPage objects.
    TestAction *task = new TestAction(host.plugin, QStringLiteral("Task"), 1000, QStringLiteral("Tasks"));
    task->addPage(new ControlsPage(task, QStringLiteral("A"), &host.journal, controls), -1);
    task->addPage(new ControlsPage(task, QStringLiteral("B"), &host.journal, {QStringLiteral("edit")}), -1);

    host.start(task);
    // The window is asked, and not the application, because a window remembers its focus widget
    // even while it is not active, as may be the case in a test run.
    QWidget *focus = host.window->focusWidget();
    TKivFrame *frame = host.page(task, QStringLiteral("A"))->frame();
    QVERIFY(focus);
    QCOMPARE(focus == frame ? QStringLiteral("frame") : focus->objectName(), focused);
    QVERIFY(focus == frame || frame->isAncestorOf(focus));

    // Each page shown, Back included.
    host.widget->next();
    // The focused control has to be a child of B's frame; being called "edit" would not be enough,
    // as A can have a control of that name.
    QCOMPARE(host.window->focusWidget()->parentWidget(), host.page(task, QStringLiteral("B"))->frame());
    host.widget->back();
    focus = host.window->focusWidget();
    QCOMPARE(focus == frame ? QStringLiteral("frame") : focus->objectName(), focused);
}

void tst_TKivPluginWidget::accessibleTreeHoldsShownPage()
{
    // Three frames in the stack (the task list, A, B): assistive tools
    // find the one on the screen alone.
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("A"), QStringLiteral("B")});
    host.start(task);
    host.widget->next();
    QCOMPARE(host.widget->count(), 3);
    // Creates the interface without any assistive tool running. Qt keeps it in its own cache, so
    // the test does not delete it.
    QAccessibleInterface *pages = QAccessible::queryAccessibleInterface(host.widget);
    QVERIFY(pages);
    QCOMPARE(pages->childCount(), 1);
    QAccessibleInterface *shown = pages->child(0);
    QVERIFY(shown);
    QCOMPARE(shown->object(), static_cast<QObject *>(host.page(task, QStringLiteral("B"))->frame()));
    QCOMPARE(pages->indexOfChild(shown), 0);
    // Indexes have to agree with childCount(): with one child, index 1 gives null even though the
    // stack holds more frames.
    QVERIFY(!pages->child(1));

    host.widget->back();
    // The same interface is asked again, so its answer has to follow the page now on screen and
    // not the one found at first.
    QCOMPARE(pages->childCount(), 1);
    QCOMPARE(pages->child(0)->object(), static_cast<QObject *>(host.page(task, QStringLiteral("A"))->frame()));
}

// Paints the widget into an image and samples single pixels to fix the border width, the back
// colour and the place of the back picture.
void tst_TKivPluginWidget::paint()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {QStringLiteral("Empty")});
    host.start(task); // a page without widgets: the background shows through
    host.window->resize(240, 200);
    // Applies the new size to the widget at once, without waiting for the event loop.
    host.window->layout()->activate();
    TKivPluginWidget *widget = host.widget;
    QVERIFY(widget->width() > 40 && widget->height() > 40);

    QCOMPARE(widget->backColor(), QColor(0, 0, 0, 0));
    QCOMPARE(widget->borderColor(), QColor(0, 0, 0, 0));
    QVERIFY(widget->backPixmap().isNull());
    QCOMPARE(widget->backOffset(), QPoint(0, 0));

    QPixmap picture(6, 4);
    picture.fill(QColor(0, 255, 0));
    // Set by property name, as a form would do it. setProperty() returns true just for a declared
    // property that accepts the value.
    QVERIFY(widget->setProperty("backColor", QColor(0, 0, 255)));
    QVERIFY(widget->setProperty("borderColor", QColor(255, 0, 0)));
    QVERIFY(widget->setProperty("backPixmap", picture));
    QVERIFY(widget->setProperty("backOffset", QPoint(10, 20)));

    const QImage image = widget->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // Red at the corners and in the middle of two edges, with blue one pixel further in, means a
    // border exactly one pixel wide.
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(255, 0, 0));
    QCOMPARE(QColor(image.pixel(w - 1, h - 1)), QColor(255, 0, 0));
    QCOMPARE(QColor(image.pixel(w / 2, 0)), QColor(255, 0, 0));
    QCOMPARE(QColor(image.pixel(0, h / 2)), QColor(255, 0, 0));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(0, 0, 255));
    QCOMPARE(QColor(image.pixel(w - 2, h - 2)), QColor(0, 0, 255));
    // The picture of 6 by 4 pixels at (10, 20) covers x from 10 to 15 and y from 20 to 23. So (15,
    // 23) is its last pixel, while (16, 23) and (15, 24) already show the back colour, which also
    // rules out tiling.
    QCOMPARE(QColor(image.pixel(10, 20)), QColor(0, 255, 0));
    QCOMPARE(QColor(image.pixel(15, 23)), QColor(0, 255, 0));
    QCOMPARE(QColor(image.pixel(16, 23)), QColor(0, 0, 255));
    QCOMPARE(QColor(image.pixel(15, 24)), QColor(0, 0, 255));
}

void tst_TKivPluginWidget::backPixmapFromUrl_data()
{
    QTest::addColumn<QString>("url");
    // A default QSize is invalid and marks the row whose picture cannot be loaded.
    QTest::addColumn<QSize>("size");

    QTest::newRow("compiled-in picture") << QStringLiteral(":/images/DotGray.png") << QSize(12, 12);
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/back.png") << QSize();
}

void tst_TKivPluginWidget::backPixmapFromUrl()
{
    QFETCH(QString, url);
    QFETCH(QSize, size);

    TKivPluginManager m(nullptr, "m");
    TKivPluginWidget widget(nullptr, "pages", &m);
    QPixmap old(3, 3);
    old.fill(Qt::red);
    // Set beforehand so that a failed load can be seen to clear the picture; otherwise a null
    // result might just mean that none was ever set.
    widget.setBackPixmap(old);
    QVERIFY(QMetaObject::invokeMethod(&widget, "setBackPixmapFromUrl", Q_ARG(QString, url)));
    QCOMPARE(widget.backPixmap().isNull(), !size.isValid());
    if (size.isValid())
        QCOMPARE(widget.backPixmap().size(), size);
}

// Loads a form that contains the widget and checks that the properties set there arrive, that the
// widget gets a manager of its own, and that it finds its page list in the form.
void tst_TKivPluginWidget::createdByFormLoader()
{
    // Has to come before loadUi(), which makes the widget through this creator.
    TKivUILoader::registerCreator(QStringLiteral("TKivPluginWidget"), &TKivPluginWidget::create);
    QWidget parent;
    QWidget *form = TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/pagewidget_form"),
                                                                     &parent);
    // Taken back before the first check, because a failed QVERIFY leaves the function and the
    // creator would stay registered for later tests.
    TKivUILoader::unregisterCreator(QStringLiteral("TKivPluginWidget"));
    QVERIFY(form);

    TKivPluginWidget *widget = form->findChild<TKivPluginWidget *>(QStringLiteral("pages"));
    QVERIFY2(widget, "the form made the system's own class");
    QCOMPARE(widget->pageListWidgetName(), QStringLiteral("steps"));
    QCOMPARE(widget->backColor(), QColor(10, 20, 30));
    QVERIFY(widget->manager());
    QVERIFY2(!widget->manager()->pluginPath().isEmpty(), "its own manager, searched");

    // The list made before it in the form is its page list.
    TKivPlugin *plugin = new TKivPlugin(widget->manager(), nullptr, "Formed");
    TestAction *task = new TestAction(plugin, QStringLiteral("Task"), 1000, QString());
    task->addPage(new TKivPluginPage(task, QStringLiteral("First")));
    widget->changeTask(task);
    QListWidget *steps = form->findChild<QListWidget *>(QStringLiteral("steps"));
    QVERIFY(steps);
    QCOMPARE(steps->count(), 1);
    // The page has no list name, so its own name is shown.
    QCOMPARE(steps->item(0)->text(), QStringLiteral("First"));
}

void tst_TKivPluginWidget::scriptInterface_data()
{
    QTest::addColumn<QString>("className");
    // The full signatures in the order the meta-object lists them. A method with a default
    // argument appears twice, first in full and then without that argument, as with setManager and
    // decorate. Adding, renaming or moving a signal or slot means changing this list too.
    QTest::addColumn<QStringList>("methods");

    QTest::newRow("page widget")
        << QStringLiteral("TKivPluginWidget")
        << QStringList{"progressBegin(int,int,QString)",
                       "progressUpdate(int,QString)",
                       "progressResize(int,int)",
                       "progressEnd()",
                       "enableNext(bool)",
                       "enableBack(bool)",
                       "enableCancel(bool)",
                       "titleChange(QString)",
                       "imageChange(QString)",
                       "background(bool)",
                       "progBegin()",
                       "progEnd()",
                       "progMessage(QString)",
                       "progRange(int,int)",
                       "progUpdate(int)",
                       "shutdown()",
                       "buttonCaption(int,QString)",
                       "changeDecoration(bool)",
                       "changeDecoration()",
                       "setSectionList(QStringList)",
                       "setSection(QString)",
                       "refreshUi(TKivPluginBase*)",
                       "cancel()",
                       "next()",
                       "back()",
                       "closing()",
                       "setManager(TKivPluginManager*,bool)",
                       "setManager(TKivPluginManager*)",
                       "changeTask(TKivPluginAction*)",
                       "showPage(TKivPluginPage*,bool)",
                       "refreshButtons()",
                       "findTasks()",
                       "pageChanging(TKivPluginPage*,TKivPluginPage*&,bool,bool&)",
                       "pageChanged(TKivPluginPage*)",
                       "showHomePage()",
                       "clearStack()",
                       "displayTaskInfo(TKivPluginAction*)",
                       "setPageListWidgetName(QString)",
                       "pageListWidgetName()",
                       "decorate(bool)",
                       "decorate()",
                       "on_btnNext_clicked()",
                       "on_btnBack_clicked()",
                       "on_btnCancel_clicked()",
                       "refreshPageList()",
                       "setPageIndex(int)",
                       "changePage(TKivPluginPage*)",
                       "setBackPixmapFromUrl(QString)"};
    QTest::newRow("home page") << QStringLiteral("TKivHomePage")
                               << QStringList{"taskChanged(TKivPluginAction*)",
                                              "prepare()",
                                              "build(TKivFrame*)",
                                              "showing()",
                                              "shown()",
                                              "hiding()",
                                              "findTasks()",
                                              "doFindTasks()",
                                              "setTask(TKivPluginAction*)",
                                              "selectTask(QTreeWidgetItem*)",
                                              "makeConnections(bool)",
                                              "listDoubleClicked(QTreeWidgetItem*,QPoint,int)"};
}

// Compares names, signatures, order and property flags, so a change to anything reachable by name
// shows up here even when all C++ callers still compile.
void tst_TKivPluginWidget::scriptInterface()
{
    QFETCH(QString, className);
    QFETCH(QStringList, methods);

    const QMetaObject &mo = className == QLatin1String("TKivHomePage") ? TKivHomePage::staticMetaObject
                                                                       : TKivPluginWidget::staticMetaObject;
    QCOMPARE(ownMethods(mo), methods);
    if (className == QLatin1String("TKivPluginWidget")) {
        QStringList properties;
        // Starts at the offset to leave out the properties inherited from the base classes.
        for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
            const QMetaProperty property = mo.property(i);
            QVERIFY(property.isReadable() && property.isWritable() && property.isDesignable()
                    && property.isScriptable() && property.isStored());
            properties.append(QStringLiteral("%1 %2").arg(QLatin1String(property.typeName()),
                                                          QLatin1String(property.name())));
        }
        QCOMPARE(properties, QStringList({"QString pageListWidgetName", "QPixmap backPixmap", "QPoint backOffset",
                                          "QColor backColor", "QColor borderColor"}));
    }
}

// Parameter names are part of the meta-object: moc records them from the declaration, so renaming
// one in the header changes what callers can read there.
void tst_TKivPluginWidget::signalParameterNames()
{
    const QMetaObject &mo = TKivPluginWidget::staticMetaObject;
    QStringList names;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        // Slots are skipped; just the names of signal parameters are fixed by this test.
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        QStringList parameters;
        for (const QByteArray &name : method.parameterNames())
            parameters.append(QString::fromLatin1(name));
        names.append(QStringLiteral("%1(%2)").arg(QLatin1String(method.name()), parameters.join(QLatin1Char(','))));
    }
    // The short form changeDecoration() is a separate entry without parameters, so it appears here
    // as well.
    QCOMPARE(names, QStringList({"progressBegin(min,max,message)",
                                 "progressUpdate(position,message)",
                                 "progressResize(min,max)",
                                 "progressEnd()",
                                 "enableNext(enable)",
                                 "enableBack(enable)",
                                 "enableCancel(enable)",
                                 "titleChange(title)",
                                 "imageChange(image)",
                                 "background(enable)",
                                 "progBegin()",
                                 "progEnd()",
                                 "progMessage(s)",
                                 "progRange(min,max)",
                                 "progUpdate(position)",
                                 "shutdown()",
                                 "buttonCaption(button,caption)",
                                 "changeDecoration(enable)",
                                 "changeDecoration()",
                                 "setSectionList(sectionList)",
                                 "setSection(section)",
                                 "refreshUi(page)"}));
}

// Supplies main() with an application object, which widgets need before they can be made. The moc
// include has to follow because the class with Q_OBJECT is declared in this source file and not in
// a header.
QTEST_MAIN(tst_TKivPluginWidget)
#include "tst_tkivpluginwidget.moc"
