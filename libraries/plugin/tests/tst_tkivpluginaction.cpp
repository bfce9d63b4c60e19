/*
 * Exercises a plug-in action as a wizard task: the schedule of its pages, the page requests that
 * come before that schedule, jumps, and the category table its actions share. A test builds a
 * fresh Wizard, fills it with schedule() and map(), then drives nextPage(), setPage() or jump()
 * and compares the page it lands on. The queue of requests is judged from the "page list: " lines
 * that LogCapture collects, so the wording of the log is part of what is checked. The category
 * table is static and counted by living actions, so its tests depend on when the Wizard is created
 * and destroyed.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include "kivutils.h"
#include "plugintestsupport.h"
#include "tkivframe.h"

// Records the override cursor it sees while asked prepare().
class CursorPage : public TKivPluginPage
{
    Q_OBJECT

public:
    using TKivPluginPage::TKivPluginPage;
    // Stays -1 when prepare() was not called or saw no override cursor. Qt's cursor shapes start
    // at 0, so the value can't be mistaken for a shape.
    int shape = -1;

public slots:
    bool prepare() override
    {
        // Null when no override cursor is set, so it has to be tested before shape() is read.
        const QCursor *cursor = QGuiApplication::overrideCursor();
        shape = cursor ? int(cursor->shape()) : -1;
        // Answering true makes the search stop at this page, so nextPage() returns it in
        // searchRestoresCursor().
        return true;
    }
};

// QtTest calls the private slots in the order declared here, and a slot ending in _data fills the
// table for the slot named without that ending. There is no init() or cleanup(), so a test that
// changes something global, such as the installed translators, has to undo it itself.
class tst_TKivPluginAction : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void scriptConstruction();
    void schedulePage_data();
    void schedulePage();
    void pageMap();
    void scriptAddPage();
    void unrequestPage();
    void revokePageRequests();
    void restorePageRequests();
    void atLastPage();
    void emptyPageName();
    void searchRestoresCursor();
    void relaxAndInitialize();
    void setPageIgnoresOtherTasks();
    void buildPage();
    void sectionNames_data();
    void sectionNames();
    void sideBarImage();
    void jump();
    void refusedJump_data();
    void refusedJump();
    void categoryRecords();
    void categoryLocalizedEveryLevel_data();
    void categoryLocalizedEveryLevel();
    void categoryTableLifetime();
    void metaObject();
};

// The log's "page list" lines, in order.
static QStringList pageLists(const LogCapture &log)
{
    QStringList lists;
    for (const QString &line : log.messages()) {
        // The prefix is 11 characters long, so mid(11) leaves the names alone: "page list: X:Q1"
        // becomes "X:Q1".
        if (line.startsWith(QLatin1String("page list: ")))
            lists.append(line.mid(11));
    }
    return lists;
}

void tst_TKivPluginAction::construction()
{
    // The two names come back as the last parts of paramName() below: the plug-in's first, then
    // the action's.
    Wizard w(QStringLiteral("Setup"), QStringLiteral("SetupInstallAction"));
    QCOMPARE(w.action->paramName(), QStringLiteral("/tyrvok/Setup/SetupInstallAction"));
    QCOMPARE(w.action->plugin(), w.plugin);
    QCOMPARE(w.action->manager(), w.manager);
    // The action has a parent() from QObject and another from TKivDictionary. The qualified call
    // says which is meant; scriptConstruction() looks at the other one.
    QCOMPARE(w.action->QObject::parent(), static_cast<QObject *>(w.plugin));
    QCOMPARE(w.action->categoryPath(), QStringLiteral("Administrative Tasks"));
    QCOMPARE(w.action->priority(), 0L);
    QVERIFY(w.action->icon().isNull());
    QVERIFY(!w.action->finishQuit());
    QVERIFY(w.action->currentPage() == nullptr);
    QVERIFY(w.action->willMakeRequests()); // nothing current yet

    // Parameters and named objects fall back to the plug-in and the manager.
    w.manager->setParam(QStringLiteral("product"), QStringLiteral("Demo"), false);
    w.manager->setObject(QStringLiteral("Shared"), w.manager);
    QCOMPARE(w.action->paramString(QStringLiteral("product")), QStringLiteral("Demo"));
    QCOMPARE(w.action->object(QStringLiteral("Shared")), static_cast<QObject *>(w.manager));

    w.action->setFinishQuit(true);
    QVERIFY(w.action->finish());
    // The title is set in C++ and read as a Qt property, the dialog title the other way round, so
    // that both directions between property and accessor are covered.
    w.action->setTitle(QStringLiteral("Install Software"));
    QCOMPARE(w.action->property("title").toString(), QStringLiteral("Install Software"));
    QVERIFY(w.action->setProperty("dialogTitle", QStringLiteral("Setup")));
    QCOMPARE(w.action->dialogTitle(), QStringLiteral("Setup"));
}

// Native function behind the script's make(). It takes only argument 0, the plug-in, itself and
// hands the context on, so the constructor reads the name ('Scripted' in the test) from the script
// call.
static QScriptValue makeAction(QScriptContext *context, QScriptEngine *engine)
{
    TKivPlugin *plugin = qobject_cast<TKivPlugin *>(context->argument(0).toQObject());
    TKivPluginAction *action = new TKivPluginAction(plugin, context, engine);
    // With QtOwnership the engine's garbage collector leaves the action alone; its lifetime stays
    // with the C++ side.
    return engine->newQObject(action, QScriptEngine::QtOwnership);
}

void tst_TKivPluginAction::scriptConstruction()
{
    // Declared before the engine and so destroyed after it: the script wrappers go first, while
    // the objects they point to still exist.
    Wizard w;
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("make"), engine.newFunction(makeAction));
    engine.globalObject().setProperty(QStringLiteral("plugin"), engine.newQObject(w.plugin));
    QScriptValue made = engine.evaluate(QStringLiteral("make(plugin, 'Scripted')"));
    TKivPluginAction *action = qobject_cast<TKivPluginAction *>(made.toQObject());
    // QVERIFY leaves the test function when it fails, so the lines below never use a null action.
    QVERIFY(action);
    QCOMPARE(action->objectName(), QStringLiteral("Scripted"));
    QCOMPARE(action->plugin(), w.plugin);
    QCOMPARE(action->TKivDictionary::parent(), static_cast<TKivDictionary *>(w.plugin));
    QCOMPARE(action->categoryPath(), QStringLiteral("Administrative Tasks"));
}

void tst_TKivPluginAction::schedulePage_data()
{
    QTest::addColumn<QString>("op"); // "+name@pos" schedules, "-name" unschedules
    QTest::addColumn<QString>("schedule");

    QTest::newRow("to the front") << "+B@0" << "B,A,C";
    QTest::newRow("append") << "+D@-1" << "A,B,C,D";
    QTest::newRow("into the middle") << "+D@1" << "A,D,B,C";
    QTest::newRow("move to the end") << "+A@-1" << "B,C,A";
    // The position counts in the list without the page being moved. Taking B out of A,B,C leaves
    // A,C with length 2, so position 2 is the end and the result is A,C,B.
    QTest::newRow("at the length after removal") << "+B@2" << "A,C,B";
    QTest::newRow("beyond the end appends") << "+D@9" << "A,B,C,D";
    // Any negative position appends, not just the customary -1.
    QTest::newRow("negative position appends") << "+D@-7" << "A,B,C,D";
    QTest::newRow("unschedule") << "-B" << "A,C";
    QTest::newRow("unschedule unknown") << "-X" << "A,B,C";
}

// Each row starts from the schedule A,B,C and applies one operation, so the rows don't depend on
// one another.
void tst_TKivPluginAction::schedulePage()
{
    QFETCH(QString, op);
    QFETCH(QString, schedule);

    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    if (op.startsWith(QLatin1Char('+'))) {
        // "+D@-1" loses its sign character and splits into "D" and "-1"; toInt() then gives the
        // position -1.
        const QStringList parts = op.mid(1).split(QLatin1Char('@'));
        w.action->schedulePage(parts.at(0), parts.at(1).toInt());
    } else {
        w.action->unschedulePage(op.mid(1));
    }
    QCOMPARE(w.action->pageNames().join(QLatin1Char(',')), schedule);
    // n names are joined by n - 1 commas: "A,B,C,D" has three, so four steps are expected. This
    // count fits because no row ends with an empty schedule.
    QCOMPARE(w.action->stepCount(), schedule.count(QLatin1Char(',')) + 1);
    QCOMPARE(w.action->pageCount(), uint(w.action->stepCount()));
}

void tst_TKivPluginAction::pageMap()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action); // plain names are looked up in the current task
    TestPage *a = w.page(QStringLiteral("A"));
    QCOMPARE(w.action->pageAtIndex(0), static_cast<TKivPluginPage *>(a));
    // Index 2 is one past the end of A,B and must give null instead of reading beyond the list.
    QCOMPARE(w.action->pageAtIndex(2), static_cast<TKivPluginPage *>(nullptr));
    QCOMPARE(w.action->scheduleIndexOfPage(w.page(QStringLiteral("B"))), 1);
    QCOMPARE(w.action->scheduleIndexOfPage(nullptr), -1);

    // A second page of the same name replaces the first in the map.
    TestPage *other = new TestPage(w.action, QStringLiteral("A"));
    // The schedule holds names, not pages, so swapping the page behind "A" leaves the schedule as
    // it was.
    w.action->mapPage(other);
    QCOMPARE(w.action->pageForName(QStringLiteral("A")), static_cast<TKivPluginPage *>(other));

    // A name can be scheduled before a page exists for it. It takes up index 2, yet looking up the
    // page there gives null.
    w.action->schedulePage(QStringLiteral("Ghost"), -1);
    QCOMPARE(w.action->pageAtIndex(2), static_cast<TKivPluginPage *>(nullptr));

    // Leaves the request [A, B] pending, so that removePage() has three places to take A from: the
    // map, the schedule and this request.
    w.action->requestPage({QStringLiteral("A"), QStringLiteral("B")}, nullptr);
    w.action->removePage(other);
    QCOMPARE(w.action->pageNames(), (QStringList{QStringLiteral("B"), QStringLiteral("Ghost")}));
    QCOMPARE(w.action->pageForName(QStringLiteral("A")), static_cast<TKivPluginPage *>(nullptr));
    LogCapture log;
    w.action->setPage(w.page(QStringLiteral("B")));
    // The request is served before the schedule. With A gone from it, the list logged is just "B".
    w.action->nextPage();
    QCOMPARE(pageLists(log), QStringList{QStringLiteral("B")}); // A left the request too

    // A destroyed page is no longer found.
    TestPage *b = w.page(QStringLiteral("B"));
    delete b;
    QCOMPARE(w.action->pageForName(QStringLiteral("B")), static_cast<TKivPluginPage *>(nullptr));
}

void tst_TKivPluginAction::scriptAddPage()
{
    Wizard w;
    TestPage *page = new TestPage(w.action, QStringLiteral("P"));
    // A QObject that is not a page, used to see how a wrong object is answered.
    QObject stranger;
    QScriptEngine engine;
    QScriptValue answer = w.action->addPage(engine.newQObject(page));
    QVERIFY(answer.isBool());
    QVERIFY(answer.toBool());
    QCOMPARE(w.action->pageNames(), QStringList{QStringLiteral("P")});
    // An argument that is no page is answered with an invalid script value, not with false. That
    // is why the good call above is checked with isBool() first.
    QVERIFY(!w.action->addPage(engine.newQObject(&stranger)).isValid());
    QVERIFY(!w.action->addPage(QScriptValue(3)).isValid());

    // Through the meta-object, as scripts call it.
    engine.globalObject().setProperty(QStringLiteral("action"), engine.newQObject(w.action));
    engine.globalObject().setProperty(QStringLiteral("page"), engine.newQObject(page));
    // P is already scheduled, so this also shows that adding a page a second time is answered with
    // true.
    QScriptValue result = engine.evaluate(QStringLiteral("action.addPage(page, 0)"));
    // If the call throws, evaluate() returns the error object, whose text then appears in the
    // failure message.
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(result.toString()));
    QCOMPARE(result.toBool(), true);
}

void tst_TKivPluginAction::unrequestPage()
{
    LogCapture log;
    Wizard w;
    w.map({QStringLiteral("X"), QStringLiteral("Y")});
    w.manager->selectAction(w.action); // plain names are looked up in the current task
    // Pages that refuse to be prepared keep the search going, so one nextPage() works through all
    // pending requests and logs the list of each.
    w.page(QStringLiteral("X"))->prepareAnswer = false;
    w.page(QStringLiteral("Y"))->prepareAnswer = false;
    w.action->requestPage({QStringLiteral("Y"), QStringLiteral("X")}, nullptr);
    w.action->requestPage({QStringLiteral("X")}, nullptr);
    w.action->requestPage({QStringLiteral("X"), QStringLiteral("Y")}, nullptr);
    // Taking X out turns [Y, X], [X] and [X, Y] into [Y], nothing and [Y]. The request left empty
    // must not log a list, which is why two lines are expected and not three.
    w.action->unrequestPage(QStringLiteral("X"));
    QCOMPARE(w.action->nextPage(), static_cast<TKivPluginPage *>(nullptr));
    QCOMPARE(pageLists(log), (QStringList{QStringLiteral("Y"), QStringLiteral("Y")}));
}

void tst_TKivPluginAction::revokePageRequests()
{
    LogCapture log;
    Wizard w;
    w.map({QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("X")});
    w.manager->selectAction(w.action); // plain names are looked up in the current task
    TestPage *p = w.page(QStringLiteral("P"));
    TestPage *q = w.page(QStringLiteral("Q"));
    w.page(QStringLiteral("X"))->prepareAnswer = false;
    // The last argument is the page that asks. P makes the first and third requests and Q the
    // second, so revoking P's has to remove entries on both sides of one that stays.
    w.action->requestPage({QStringLiteral("X"), QStringLiteral("P1")}, p);
    w.action->requestPage({QStringLiteral("X"), QStringLiteral("Q1")}, q);
    w.action->requestPage({QStringLiteral("X"), QStringLiteral("P2")}, p);
    p->revokePageRequests();
    QVERIFY(w.action->willMakeRequests());
    w.action->nextPage();
    // The names in one list are joined by colons. X:P1 and X:P2 must be missing; only what Q asked
    // for is still served.
    QCOMPARE(pageLists(log), QStringList{QStringLiteral("X:Q1")});
    QVERIFY(log.contains(QStringLiteral("Page X will not show")));
}

void tst_TKivPluginAction::restorePageRequests()
{
    LogCapture log;
    Wizard w;
    w.map({QStringLiteral("Y"), QStringLiteral("Z")});
    w.manager->selectAction(w.action); // plain names are looked up in the current task
    QVERIFY(!w.action->restorePageRequests(nullptr)); // nothing satisfied yet

    w.action->requestPage({QStringLiteral("Y")}, nullptr);
    // Serving the request moves it from pending to satisfied, which is the state
    // restorePageRequests() works on.
    TKivPluginPage *y = w.action->nextPage();
    QCOMPARE(y, w.action->pageForName(QStringLiteral("Y")));

    // The argument is the page a request led to, not the page that asked: the requests here have
    // no asking page, yet passing y further down brings one back.
    QVERIFY(w.action->restorePageRequests(w.page(QStringLiteral("Z")))); // looked, none by Z
    // Z matched nothing, so the satisfied request for Y was not put back. With no schedule either,
    // the search has nowhere to go.
    QCOMPARE(w.action->nextPage(), static_cast<TKivPluginPage *>(nullptr));
    QVERIFY(log.contains(QStringLiteral("Could not find a new page")));

    w.action->requestPage({QStringLiteral("Y")}, nullptr);
    QCOMPARE(w.action->nextPage(), y);
    QVERIFY(w.action->restorePageRequests(y)); // back to pending
    QCOMPARE(w.action->nextPage(), y);
    // One line for each time a request was served: the first, the second, and the second again
    // after it was restored.
    QCOMPARE(pageLists(log), (QStringList{QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("Y")}));
}

void tst_TKivPluginAction::atLastPage()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    // X can be looked up but has no place in the schedule, which the checks below need.
    w.map({QStringLiteral("X")});
    QVERIFY(!w.action->atLastPage()); // no current page
    w.action->setPage(w.page(QStringLiteral("B")));
    QVERIFY(w.action->atLastPage());
    w.action->requestPage({QStringLiteral("X")}, nullptr);
    QVERIFY(!w.action->atLastPage()); // a request is pending
    // Drops the pending request. Otherwise the next check would be false because of the request
    // and say nothing about X being outside the schedule.
    w.action->initialize();
    w.action->setPage(w.page(QStringLiteral("X")));
    QVERIFY(!w.action->atLastPage()); // outside the schedule

    // The edge case of an empty schedule: an index of -1 for "not found" equals the length minus
    // one, 0 - 1, so comparing only those two would call X the last page.
    Wizard empty;
    empty.map({QStringLiteral("X")});
    empty.action->setPage(empty.page(QStringLiteral("X")));
    QVERIFY(!empty.action->atLastPage());
}

void tst_TKivPluginAction::emptyPageName()
{
    LogCapture log;
    Wizard w;
    w.manager->selectAction(w.action); // plain names are looked up in the current task
    TestPage *unnamed = new TestPage(w.action, QString());
    // A page without a name is accepted and takes a slot in the schedule, but it can't be looked
    // up by that name.
    QVERIFY(w.action->addPage(unnamed, -1));
    w.schedule({QStringLiteral("B")});
    QCOMPARE(w.action->pageNames(), (QStringList{QString(), QStringLiteral("B")}));
    QCOMPARE(w.action->pageForName(QString()), static_cast<TKivPluginPage *>(nullptr));
    // The search steps over the unnamed slot to B without asking the unnamed page to prepare.
    QCOMPARE(w.action->nextPage(), w.action->pageForName(QStringLiteral("B")));
    QCOMPARE(unnamed->prepareCount, 0);
}

void tst_TKivPluginAction::searchRestoresCursor()
{
    Wizard w;
    CursorPage *a = new CursorPage(w.action, QStringLiteral("A"));
    w.action->addPage(a, -1);
    QCOMPARE(w.action->nextPage(), static_cast<TKivPluginPage *>(a));
    // The wait cursor has to be up while the page prepares and gone again once nextPage() returns.
    // Override cursors form a stack for the whole application, so one left behind would affect
    // every window.
    QCOMPARE(a->shape, int(Qt::WaitCursor));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    // Also when a lookup fails on the way.
    w.action->pageChanged(a);
    // Nothing can be found under this dotted name, so the search ends early. That way out has to
    // take the wait cursor down too.
    a->setNextPageList({QStringLiteral("Nope.Install.X")});
    QCOMPARE(w.action->nextPage(), static_cast<TKivPluginPage *>(nullptr));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void tst_TKivPluginAction::relaxAndInitialize()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.map({QStringLiteral("X")});
    w.action->setPage(w.page(QStringLiteral("B")));
    w.action->requestPage({QStringLiteral("X")}, nullptr);
    // relax() reaches the pages by way of the schedule, so A is relaxed although B was current,
    // and X, which is only mapped, is not.
    QVERIFY(w.action->relax());
    QCOMPARE(w.page(QStringLiteral("A"))->relaxCount, 1);
    QCOMPARE(w.page(QStringLiteral("B"))->relaxCount, 1);
    QCOMPARE(w.page(QStringLiteral("X"))->relaxCount, 0); // not scheduled
    QVERIFY(w.action->currentPage() == nullptr);
    // The search starts over at A. Had the request for X survived relax(), X would come first.
    QCOMPARE(w.action->nextPage(), w.action->pageForName(QStringLiteral("A")));

    w.action->setPage(w.page(QStringLiteral("A")));
    w.action->requestPage({QStringLiteral("X")}, nullptr);
    QVERIFY(w.action->initialize());
    QVERIFY(w.action->currentPage() == nullptr);
    QCOMPARE(w.action->nextPage(), w.action->pageForName(QStringLiteral("A"))); // request dropped
}

void tst_TKivPluginAction::setPageIgnoresOtherTasks()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    // A second task of the same plug-in; its page F does not belong to w.action.
    TKivPluginAction *other = new TKivPluginAction(w.plugin, QStringLiteral("Other"));
    TestPage *foreign = new TestPage(other, QStringLiteral("F"));
    QSignalSpy changed(w.manager, &TKivPluginManager::changed);
    // The answer is true even though the page is ignored, so the return value doesn't tell whether
    // the page changed. The current page and the count of changed signals do.
    QVERIFY(w.action->setPage(foreign));
    QVERIFY(w.action->currentPage() == nullptr);
    QCOMPARE(changed.count(), 0);
    QVERIFY(w.action->setPage(w.page(QStringLiteral("A"))));
    QCOMPARE(w.action->currentPage(), w.action->pageForName(QStringLiteral("A")));
    QCOMPARE(changed.count(), 1);
}

void tst_TKivPluginAction::buildPage()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    // Declared before the frames so that it is destroyed after them. In the other order the host
    // would try to delete its child frames, which live on the stack.
    QWidget host;
    TKivFrame frame(&host, w.page(QStringLiteral("A")));
    QVERIFY(w.action->buildPage(&frame));
    QCOMPARE(w.page(QStringLiteral("A"))->frame(), &frame);
    // A frame without a page, and further down no frame at all, are both answered with false.
    TKivFrame empty(&host, nullptr);
    QVERIFY(!w.action->buildPage(&empty));
    QVERIFY(!w.action->buildPage(nullptr));
}

void tst_TKivPluginAction::sectionNames_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("sections");

    // Only neighbouring pages with the same title merge into one section. The next row shows that
    // a title coming back later starts a section of its own.
    QTest::newRow("neighbours share a section") << QStringList{"One", "One", "Two"}
                                                << QStringList{"One", "Two"};
    QTest::newRow("apart they do not") << QStringList{"One", "Two", "One"}
                                       << QStringList{"One", "Two", "One"};
    QTest::newRow("no pages") << QStringList{} << QStringList{};
}

void tst_TKivPluginAction::sectionNames()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, sections);

    Wizard w;
    for (int i = 0; i < titles.size(); ++i) {
        TestPage *page = new TestPage(w.action, QString::number(i));
        page->setTitle(titles.at(i));
        w.action->addPage(page, -1);
    }
    // A scheduled name without a page. In the first row it falls between the two pages titled
    // "One" and must not split their section; in the empty row it is the whole schedule and must
    // add no section.
    w.action->schedulePage(QStringLiteral("Ghost"), 1);
    QCOMPARE(w.action->sectionNameList(), sections);
    // No page is current yet, so there is no section to name.
    QVERIFY(w.action->currentSection().isEmpty());
    if (!titles.isEmpty()) {
        w.action->setPage(w.action->pageForName(QStringLiteral("0")));
        QCOMPARE(w.action->currentSection(), titles.first());
    }
}

void tst_TKivPluginAction::sideBarImage()
{
    LogCapture log;
    Wizard w;
    w.schedule({QStringLiteral("A")});
    // With no current page the name is empty, and the search for it is still logged.
    QVERIFY(w.action->sideBarImageName().isEmpty());
    QVERIFY(log.contains(QStringLiteral("action sideBarImageName")));
    QVERIFY(log.contains(QStringLiteral("... returning action image: ")));
    // The image is found in two steps: the page names a pixmap, "intro", and the plug-in maps that
    // name to a file.
    w.page(QStringLiteral("A"))->setPixmapName(QStringLiteral("intro"));
    w.plugin->setPageImage(QStringLiteral("intro"), QStringLiteral("images/side.png"));
    w.action->setPage(w.page(QStringLiteral("A")));
    QCOMPARE(w.action->sideBarImageName(), QStringLiteral("images/side.png"));
}

void tst_TKivPluginAction::jump()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.map({QStringLiteral("Y"), QStringLiteral("Z")});
    w.manager->selectAction(w.action);
    // A real move through the manager, so that A is the current page when the jumps begin.
    w.manager->nextPage();

    // An empty path, a path of nothing but separators and an unknown name are each refused.
    QVERIFY(!w.action->jump(QString()));
    QVERIFY(!w.action->jump(QStringLiteral("..")));
    QVERIFY(!w.action->jump(QStringLiteral("Nope")));

    // A refused vote: no move, false.
    struct Refuse : QObject
    {
        // cancel is a reference into the vote under way; setting it to true refuses the change.
        void vote(TKivPluginPage *, TKivPluginPage *&, bool, bool &cancel) { cancel = true; }
    } refuse;
    // The pointer-to-member form of connect() works although the local struct has no Q_OBJECT. The
    // connection is kept so that it can be cut before the jump that should succeed.
    QMetaObject::Connection c = connect(w.manager, &TKivPluginManager::changing, &refuse, &Refuse::vote);
    QVERIFY(!w.action->jump(QStringLiteral("Y")));
    QCOMPARE(w.current(), QStringLiteral("A"));
    disconnect(c);
    // Drops any request made in A's name, so that what is served below stems from the jump to Y.Z
    // alone.
    w.action->revokePageRequests(w.page(QStringLiteral("A")));

    // The jump goes to the first part; its request goes on with the rest.
    LogCapture log;
    QVERIFY(w.action->jump(QStringLiteral("Y.Z")));
    QCOMPARE(w.current(), QStringLiteral("Y"));
    w.manager->nextPage(); // serves what is left of the request, [Z]
    QCOMPARE(w.current(), QStringLiteral("Z"));
    QVERIFY(log.contains(QStringLiteral("page list: Z")));
    // Y is reached by the jump itself and not by serving a list, so no list starting with Y may be
    // logged.
    QVERIFY(log.messages().filter(QStringLiteral("page list: Y")).isEmpty());
}

void tst_TKivPluginAction::refusedJump_data()
{
    // A jump puts the change to the vote, and the manager's move once more.
    QTest::addColumn<int>("refusedVote"); // counted from 1
    QTest::newRow("the jump's own vote refused") << 1;
    QTest::newRow("the move's vote refused") << 2;
}

void tst_TKivPluginAction::refusedJump()
{
    QFETCH(int, refusedVote);
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.map({QStringLiteral("Y"), QStringLiteral("Z")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();

    int votes = 0;
    // The lambda holds votes by reference, and the manager lives longer than votes does, so the
    // connection has to be cut before the function ends.
    QMetaObject::Connection c = connect(w.manager, &TKivPluginManager::changing,
                                        [&votes, refusedVote](TKivPluginPage *, TKivPluginPage *&, bool, bool &cancel) {
                                            // Counts every vote and refuses only the one wanted:
                                            // with refusedVote 2 the first vote passes and the
                                            // second is cancelled.
                                            cancel = ++votes == refusedVote;
                                        });
    QVERIFY(!w.action->jump(QStringLiteral("Y.Z")));
    disconnect(c);
    // An equal count shows that nothing is put to the vote again after the refusal.
    QCOMPARE(votes, refusedVote);
    QCOMPARE(w.current(), QStringLiteral("A"));
    QVERIFY(w.action->atLastPage() == false);

    // The refused jump left no request: Next follows the schedule.
    LogCapture log;
    // The log is captured only from here on, so the one list expected below belongs to this move.
    w.manager->nextPage();
    QCOMPARE(w.current(), QStringLiteral("B"));
    // True needs both: B is the last of the schedule and no request is pending. A leftover [Z]
    // would make it false.
    QVERIFY(w.action->atLastPage());
    QCOMPARE(pageLists(log), QStringList{QStringLiteral("B")});
}

void tst_TKivPluginAction::categoryRecords()
{
    Wizard w;
    // The table exists because the Wizard's action is alive; categoryTableLifetime() shows it
    // going away with the last action.
    QVERIFY(TKivPluginAction::fpCategoryInfo);
    QVERIFY(!TKivPluginAction::fpCategoryInfo->contains(QStringLiteral("Tools")));
    // Reading creates the record: the table lacks "Tools" just before this call and has it just
    // after, with priority 0, not expanded and no localized name.
    QCOMPARE(TKivPluginAction::categoryPathPriority(QStringLiteral("Tools")), 0);
    QVERIFY(TKivPluginAction::fpCategoryInfo->contains(QStringLiteral("Tools")));
    QVERIFY(!TKivPluginAction::categoryPathExpand(QStringLiteral("Tools")));
    QVERIFY(TKivPluginAction::categoryPathLocalized(QStringLiteral("Tools")).isEmpty());

    TKivPluginAction::setCategoryPathPriority(QStringLiteral("Tools"), 7);
    TKivPluginAction::setCategoryPathExpand(QStringLiteral("Tools"), true);
    TKivPluginAction::setCategoryPathLocalized(QStringLiteral("Tools"), QStringLiteral("Werkzeuge"));
    QCOMPARE(TKivPluginAction::categoryPathPriority(QStringLiteral("Tools")), 7);
    QVERIFY(TKivPluginAction::categoryPathExpand(QStringLiteral("Tools")));
    QCOMPARE(TKivPluginAction::categoryPathLocalized(QStringLiteral("Tools")), QStringLiteral("Werkzeuge"));
    // Records are kept by full path, so "Tools/Disk" starts from the defaults and doesn't inherit
    // the 7 given to "Tools".
    QCOMPARE(TKivPluginAction::categoryPathPriority(QStringLiteral("Tools/Disk")), 0); // own record

    // Taken after the lookups above, since each of them may add a record and would change the
    // count.
    const int before = TKivPluginAction::fpCategoryInfo->size();
    w.action->setCategoryPath(QString());
    // Splitting "//" yields only empty parts, so no record is made, though the path itself is kept
    // as it was given.
    w.action->setCategoryPath(QStringLiteral("//"));
    QCOMPARE(TKivPluginAction::fpCategoryInfo->size(), before); // nothing to name
    QCOMPARE(w.action->categoryPath(), QStringLiteral("//"));
}

void tst_TKivPluginAction::categoryLocalizedEveryLevel_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("levels");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("one level") << false << "Tools" << QStringList{"Tools"} << QStringList{"Tools"};
    // Setting a path records each level under the path leading to it, but with only its last part
    // as the name: "Tools/Disk Tools" is shown as "Disk Tools".
    QTest::newRow("two levels") << false << "Tools/Disk Tools" << QStringList{"Tools", "Tools/Disk Tools"}
                                << QStringList{"Tools", "Disk Tools"};
    QTest::newRow("two levels translated") << true << "Tools/Disk Tools"
                                           << QStringList{"Tools", "Tools/Disk Tools"}
                                           << QStringList{"Werkzeuge", "Plattenwerkzeuge"};
    QTest::newRow("three levels translated") << true << "Maintenance/Disk/Clean-up"
                                             << QStringList{"Maintenance", "Maintenance/Disk",
                                                            "Maintenance/Disk/Clean-up"}
                                             << QStringList{"Wartung", "Platte", "Aufräumen"};
    // The placeholder stays unexpanded in the keys and is filled in only in the name shown, from
    // the parameter that the test sets on the plug-in.
    QTest::newRow("placeholders from the plug-in") << false << "{product}/Repair"
                                                   << QStringList{"{product}", "{product}/Repair"}
                                                   << QStringList{"Demo", "Repair"};
}

void tst_TKivPluginAction::categoryLocalizedEveryLevel()
{
    QFETCH(bool, translated);
    QFETCH(QString, path);
    QFETCH(QStringList, levels);
    QFETCH(QStringList, names);

    QTranslator translator;
    // Installed before the Wizard is built and the path is set, so the translations are there
    // whenever the names are worked out.
    if (translated) {
        QVERIFY(translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/categorypaths_de.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    Wizard w;
    // Has to come before setCategoryPath(), so that "{product}" can turn into "Demo".
    w.plugin->setParam(QStringLiteral("product"), QStringLiteral("Demo"), false);
    w.action->setCategoryPath(path);
    QStringList seen;
    // qAsConst() keeps the range loop from detaching, and so copying, the shared list.
    for (const QString &level : qAsConst(levels))
        seen.append(TKivPluginAction::categoryPathLocalized(level));
    QCOMPARE(seen, names);
    if (translated)
        QCoreApplication::removeTranslator(&translator);
}

void tst_TKivPluginAction::categoryTableLifetime()
{
    {
        // The inner block ends the life of the last action, so that the checks after it see the
        // table without a user.
        Wizard w;
        TKivPluginAction::setCategoryPathPriority(QStringLiteral("Lifetime"), 3);
        // Expects exactly one living action, so it also relies on the earlier tests having
        // destroyed theirs.
        QCOMPARE(TKivPluginAction::sCatInfoRefCount, 1);
        TKivPluginAction *second = new TKivPluginAction(w.plugin, QStringLiteral("Second"));
        QCOMPARE(TKivPluginAction::sCatInfoRefCount, 2);
        delete second;
        // Deleting one of two actions lowers the count to 1 and must leave the records alone; the
        // 3 is still there.
        QCOMPARE(TKivPluginAction::categoryPathPriority(QStringLiteral("Lifetime")), 3);
    }
    QCOMPARE(TKivPluginAction::sCatInfoRefCount, 0);
    // The pointer has to be null again once the table is gone, as the lookup below runs with no
    // action alive.
    QVERIFY(TKivPluginAction::fpCategoryInfo == nullptr);
    // Without a table the default is returned; getting 3 here would mean that the record had
    // outlived the actions.
    QCOMPARE(TKivPluginAction::categoryPathPriority(QStringLiteral("Lifetime")), 0);
}

void tst_TKivPluginAction::metaObject()
{
    // Signatures in the order in which the class declares them, the way scripts see them. Adding,
    // renaming or reordering a signal or slot means changing this list. addPage stands twice
    // because moc adds a shorter signature for a method with a default argument.
    const QStringList expected = {
        "completed()", "failed()", "changeCurrentPage(TKivPluginPage*)",
        "icon()", "setIcon(QPixmap)", "title()", "setTitle(QString)", "dialogTitle()",
        "setDialogTitle(QString)", "description()", "setDescription(QString)", "stepCount()",
        "nextPage()", "sideBarImageName()", "currentPage()", "addPage(QScriptValue,int)",
        "addPage(QScriptValue)", "removePage(TKivPluginPage*)", "priority()", "plugin()", "paramName()",
        "manager()", "scheduleIndexOfPage(TKivPluginPage*)", "mapPage(TKivPluginPage*)",
        "unmapPage(TKivPluginPage*)", "schedulePage(QString,int)", "unschedulePage(QString)",
        "pageForName(QString)", "pageAtIndex(uint)", "pageNames()", "pageCount()",
        "requestPage(QStringList,TKivPluginPage*)", "unrequestPage(QString)",
        "revokePageRequests(TKivPluginPage*)", "willMakeRequests()", "atLastPage()",
        "restorePageRequests(TKivPluginPage*)", "finishQuit()", "setFinishQuit(bool)", "findPage(QString)",
        "categoryPath()", "setCategoryPath(QString)", "setCategoryPathPriority(QString,int)",
        "setCategoryPathExpand(QString,bool)", "categoryPathExpand(QString)",
        "categoryPathPriority(QString)", "setCategoryPathLocalized(QString,QString)",
        "categoryPathLocalized(QString)", "initialize()",
        "pageChanging(TKivPluginPage*,TKivPluginPage*&,bool)", "buildPage(TKivFrame*)",
        "pageChanged(TKivPluginPage*)", "cancel()", "relax()", "updatePriority()", "enableNext(bool)",
        "enableBack(bool)", "finish()", "jump(QString)", "setPage(TKivPluginPage*)", "sectionNameList()",
        "currentSection()"};
    QCOMPARE(ownMethods(TKivPluginAction::staticMetaObject), expected);
    const QMetaObject &mo = TKivPluginAction::staticMetaObject;
    // propertyOffset() skips the properties inherited from the base classes, so the indexes count
    // the action's own.
    QCOMPARE(mo.property(mo.propertyOffset()).name(), "title");
    QCOMPARE(mo.property(mo.propertyOffset() + 1).name(), "dialogTitle");
    QCOMPARE(mo.property(mo.propertyOffset() + 2).name(), "icon");
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 3);
}

QTEST_MAIN(tst_TKivPluginAction)
#include "tst_tkivpluginaction.moc"
