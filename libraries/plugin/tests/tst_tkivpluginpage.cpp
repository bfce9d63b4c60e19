/*
 * Qt Test program that checks how a wizard page (TKivPluginPage) and the frame that shows it
 * (TKivFrame) behave. Each test builds its own Wizard, which supplies a linked action, plug-in and
 * manager; pages are then made on the action, or with a null action to see what a page does alone.
 * Calls go in at the page and the results are read back from the page, the action's page choice or
 * the manager's signals. The page-id counter is static, so it is shared by the tests and makes
 * their order matter.
 */
#include <QScriptEngine>
#include <QSignalSpy>
#include <QtTest>

#include "plugintestsupport.h"
#include "tkivframe.h"

// A page with a work slot for the progress bracket and a focus counter.
class WorkPage : public TKivPluginPage
{
    Q_OBJECT

public:
    using TKivPluginPage::TKivPluginPage;
    int works = 0;
    int focus = 0;

public slots:
    // Has to be a slot, because progressBegin() receives it by name through SLOT(work()).
    void work() { ++works; }
    // Counts the call instead of moving the focus, so frame() can see which page a frame forwards
    // to.
    void setFocus() override { ++focus; }
};

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table whose rows the slot of the same name runs through.
class tst_TKivPluginPage : public QObject
{
    Q_OBJECT

private slots:
    // Stays first: it expects the static id counter still at 1, and a test that gave out page ids
    // earlier would break that.
    void pageIds();
    void nextPages_data();
    void nextPages();
    void compiledConstruction();
    void scriptConstruction_data();
    void scriptConstruction();
    void title_data();
    void title();
    void sideBarImageName();
    void paramName();
    void requestsGoToTheAction();
    void progressForwarding();
    void cancelShutsDown();
    void buildAttachesFrame();
    void frame();
    void properties();
    void metaObject();
};

// Ids are given out on first request, not by name or by position in the map. B asks first and gets
// 1, A gets 2, and asking B again returns 1 without using up a number.
void tst_TKivPluginPage::pageIds()
{
    QCOMPARE(TKivPluginPage::snNextPageId, 1);
    Wizard w;
    w.map({QStringLiteral("A"), QStringLiteral("B")});
    TKivPluginPage *a = w.page(QStringLiteral("A"));
    TKivPluginPage *b = w.page(QStringLiteral("B"));
    QCOMPARE(b->pageId(), 1); // in the order pages are first asked
    QCOMPARE(a->pageId(), 2);
    QCOMPARE(b->pageId(), 1);
    // Zero means no id yet, so the next read takes a fresh number, 3, rather than going back to 1.
    b->setPageId(0);
    QCOMPARE(b->pageId(), 3);
    a->setPageId(40);
    QCOMPARE(a->pageId(), 40);
}

void tst_TKivPluginPage::nextPages_data()
{
    QTest::addColumn<QByteArray>("text");
    // A separate flag is needed because constData() of a null QByteArray still points to an empty
    // string, so the text column alone could not pass a null pointer.
    QTest::addColumn<bool>("null");
    QTest::addColumn<QStringList>("list");

    QTest::newRow("empty parts dropped") << QByteArray("A;;B;") << false << QStringList{"A", "B"};
    QTest::newRow("one name") << QByteArray("StpRequirementsPage") << false
                              << QStringList{"StpRequirementsPage"};
    QTest::newRow("dotted names kept") << QByteArray("Setup.Install.X;Y") << false
                                       << QStringList{"Setup.Install.X", "Y"};
    QTest::newRow("empty text") << QByteArray("") << false << QStringList{};
    QTest::newRow("only separators") << QByteArray(";;") << false << QStringList{};
    QTest::newRow("no text") << QByteArray() << true << QStringList{};
}

void tst_TKivPluginPage::nextPages()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, null);
    QFETCH(QStringList, list);

    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"), QString(), null ? nullptr : text.constData());
    QCOMPARE(page.nextPageList(), list);
    // A page makes requests exactly when names are left after splitting: "A;;B;" leaves two and
    // gives true, ";;" leaves none and gives false.
    QCOMPARE(page.willMakeRequests(), !list.isEmpty());
}

void tst_TKivPluginPage::compiledConstruction()
{
    Wizard w;
    // Placed on the action only, so that the lookup further down shows whether a compiled page
    // reaches its action's dictionary.
    w.action->setParam(QStringLiteral("shared"), QStringLiteral("on the action"), false);
    TKivPluginPage probe(w.action, QStringLiteral("Footer"));
    // Stores a footer under the object name the next page will share, so that its constructor has
    // something to empty.
    probe.setParam(QStringLiteral("pageFooter"), QStringLiteral("old footer"), true);

    TKivPluginPage page(w.action, QStringLiteral("Footer"), QStringLiteral("T"));
    // A page has two parents, one in the QObject tree and one in the dictionary chain, so each
    // call names the base it means. Here the first is the action and the second is null.
    QCOMPARE(page.QObject::parent(), static_cast<QObject *>(w.action));
    QCOMPARE(page.action(), w.action);
    QCOMPARE(page.plugin(), w.plugin);
    QCOMPARE(page.manager(), w.manager);
    QCOMPARE(page.TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));
    QVERIFY(page.paramString(QStringLiteral("shared")).isNull()); // sees only its own
    QVERIFY(page.pixmapName().isEmpty());
    QVERIFY(page.helpString().isEmpty());
    QVERIFY(page.listName().isEmpty());
    QVERIFY(page.frame() == nullptr);
    QVERIFY(!page.lastPage());
    QVERIFY(!page.implicit());
    QCOMPARE(int(page.willShow()), 2);
    // The persisted footer is emptied by every compiled page made.
    const QString footer = page.retrieve(QStringLiteral("pageFooter"));
    // The two checks together tell a value that is present but empty from a null string.
    QVERIFY(!footer.isNull());
    QVERIFY(footer.isEmpty());

    TKivPluginPage home(nullptr); // the home page: no action, no name
    QVERIFY(home.action() == nullptr);
    QVERIFY(home.plugin() == nullptr);
    QVERIFY(home.manager() == nullptr);
    QVERIFY(home.sideBarImageName().isEmpty());
    home.requestPage({QStringLiteral("X")}); // ignored without an action
    // These calls have no result to compare; the test passes if they return with a null action
    // behind them.
    home.makePageRequests();
    home.revokePageRequests();
    home.cancel();
    home.progressBegin();
}

// Native function behind the script's make(). It reads only the action from the arguments and
// hands the whole context to the page constructor, which takes name, title and next pages from it.
static QScriptValue makePage(QScriptContext *context, QScriptEngine *engine)
{
    TKivPluginAction *action = qobject_cast<TKivPluginAction *>(context->argument(0).toQObject());
    TKivPluginPage *page = new TKivPluginPage(action, context, engine);
    // With QtOwnership the script engine never deletes the page. Its QObject parent, the action,
    // does, so garbage collection must not do it as well.
    return engine->newQObject(page, QScriptEngine::QtOwnership);
}

void tst_TKivPluginPage::scriptConstruction_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("next");

    // The rows add one argument at a time; what the script leaves out is expected to be empty on
    // the page.
    QTest::newRow("action only") << "make(action)" << "" << "" << QStringList{};
    QTest::newRow("name") << "make(action, 'stpIntroPage')" << "stpIntroPage" << "" << QStringList{};
    QTest::newRow("title") << "make(action, 'stpIntroPage', 'Introduction')" << "stpIntroPage"
                           << "Introduction" << QStringList{};
    QTest::newRow("next pages") << "make(action, 'stpIntroPage', 'Introduction', 'StpRequirementsPage;;X')"
                                << "stpIntroPage" << "Introduction"
                                << QStringList{"StpRequirementsPage", "X"};
}

void tst_TKivPluginPage::scriptConstruction()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QStringList, next);

    Wizard w;
    // Registered on the action, not on the page, so that finding it through the page later proves
    // the dictionary chain works.
    w.action->setObject(QStringLiteral("SetupManager"), w.manager);
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("make"), engine.newFunction(makePage));
    engine.globalObject().setProperty(QStringLiteral("action"), engine.newQObject(w.action));
    TKivPluginPage *page = qobject_cast<TKivPluginPage *>(engine.evaluate(call).toQObject());
    // Must come before the page is used: if the script throws, evaluate() returns an error object,
    // the cast gives null and the test stops here.
    QVERIFY(page);
    QCOMPARE(page->objectName(), name);
    QCOMPARE(page->title(), title);
    QCOMPARE(page->nextPageList(), next);
    QCOMPARE(page->QObject::parent(), static_cast<QObject *>(w.action));
    // The task's dictionary is the page's parent: shared objects are found.
    QCOMPARE(page->TKivDictionary::parent(), static_cast<TKivDictionary *>(w.action));
    QCOMPARE(page->object(QStringLiteral("SetupManager")), static_cast<QObject *>(w.manager));
    // A compiled page empties its footer on construction; for a page made by a script no footer
    // entry is to be found.
    QVERIFY(!page->TKivDictionary::contains(QStringLiteral("pageFooter")));
}

void tst_TKivPluginPage::title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("onManager"); // product set on the manager instead of the plug-in
    QTest::addColumn<QString>("shown");

    QTest::newRow("placeholder from the plug-in") << "Install {product}" << false << "Install Demo";
    QTest::newRow("placeholder from the manager") << "Install {product}" << true << "Install Demo";
    // Runs of blanks, tabs and newlines shrink to one space and the ends are trimmed, while
    // {product} becomes Demo.
    QTest::newRow("white space simplified") << "  Install \n\t {product}  now " << false
                                            << "Install Demo now";
    QTest::newRow("unknown placeholder stays") << "Install {nothing}" << false << "Install {nothing}";
    QTest::newRow("plain") << "Welcome" << false << "Welcome";
}

void tst_TKivPluginPage::title()
{
    QFETCH(QString, title);
    QFETCH(bool, onManager);
    QFETCH(QString, shown);

    Wizard w;
    // The casts give both branches of the conditional the same type, which it needs.
    TKivPluginBase *holder = onManager ? static_cast<TKivPluginBase *>(w.manager)
                                       : static_cast<TKivPluginBase *>(w.plugin);
    holder->setParam(QStringLiteral("product"), QStringLiteral("Demo"), false);
    TKivPluginPage page(w.action, QStringLiteral("P"), title);
    QCOMPARE(page.title(), shown);
    // With no list name set, the section name is the shown title too, placeholder already filled
    // in.
    QCOMPARE(page.sectionName(), shown);
    QCOMPARE(page.property("title").toString(), shown);
}

// The pixmap name serves as a key into the plug-in's page images. Until the plug-in maps "intro"
// the result is empty; afterwards it is the mapped path.
void tst_TKivPluginPage::sideBarImageName()
{
    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"));
    page.setPixmapName(QStringLiteral("intro"));
    QVERIFY(page.sideBarImageName().isEmpty()); // not the pixmap name
    w.plugin->setPageImage(QStringLiteral("intro"), QStringLiteral("images/intro.png"));
    QCOMPARE(page.sideBarImageName(), QStringLiteral("images/intro.png"));

    // Without an action there is no plug-in to ask, so the pixmap name itself is returned.
    TKivPluginPage loose(nullptr, QStringLiteral("Loose"));
    loose.setPixmapName(QStringLiteral("intro"));
    QCOMPARE(loose.sideBarImageName(), QStringLiteral("intro"));
}

// The parameter path joins a fixed prefix with the names of plug-in, action and page. A page
// without an action uses Generic in place of all that comes before its own name.
void tst_TKivPluginPage::paramName()
{
    Wizard w(QStringLiteral("Setup"), QStringLiteral("SetupInstallAction"));
    TKivPluginPage list(w.action, QStringLiteral("StpListPage"));
    QCOMPARE(list.paramName(), QStringLiteral("/tyrvok/Setup/SetupInstallAction/StpListPage"));
    TKivPluginPage intro(nullptr, QStringLiteral("Intro"));
    QCOMPARE(intro.paramName(), QStringLiteral("Generic/Intro"));
}

void tst_TKivPluginPage::requestsGoToTheAction()
{
    LogCapture log;
    Wizard w;
    w.map({QStringLiteral("X"), QStringLiteral("Y")});
    w.manager->selectAction(w.action);
    TestPage *x = w.page(QStringLiteral("X"));
    // X will refuse to prepare, so the action passes over it, and prepareCount records that it was
    // tried.
    x->prepareAnswer = false;
    TKivPluginPage *page = new TKivPluginPage(w.action, QStringLiteral("P"), QString(), "Y");
    // The null requester keeps this entry apart from the page's own, so revoking the page's
    // requests must leave it alone.
    w.action->requestPage({QStringLiteral("X")}, nullptr); // someone else's
    page->makePageRequests(); // the next-page list [Y], now the newest
    // The newest request is served first: Y is chosen and X is not even asked to prepare.
    QCOMPARE(w.action->nextPage(), w.action->pageForName(QStringLiteral("Y")));
    QCOMPARE(x->prepareCount, 0);
    page->requestPage({QStringLiteral("X")});
    page->revokePageRequests();
    w.action->nextPage(); // only the other request [X] is left
    // Exactly one attempt: had the page's own request for X survived the revoke, X could have been
    // tried again.
    QCOMPARE(x->prepareCount, 1);
    QVERIFY(log.contains(QStringLiteral("Page X will not show")));
}

void tst_TKivPluginPage::progressForwarding()
{
    Wizard w;
    WorkPage *page = new WorkPage(w.action, QStringLiteral("P"));
    // The spies watch the manager, since the page only passes its progress calls on. They must
    // exist before the first call, as a spy misses earlier signals.
    QSignalSpy begin(w.manager, &TKivPluginManager::progBegin);
    QSignalSpy end(w.manager, &TKivPluginManager::progEnd);
    QSignalSpy message(w.manager, &TKivPluginManager::progMessage);
    QSignalSpy range(w.manager, &TKivPluginManager::progRange);
    QSignalSpy update(w.manager, &TKivPluginManager::progUpdate);

    page->progressBegin();
    QCOMPARE(begin.count(), 1);
    // Runs the event loop for a moment so that a wrongly queued call would get its chance; without
    // it the next check would prove nothing.
    QTest::qWait(10);
    QCOMPARE(page->works, 0); // no slot named: nothing runs later

    page->progressBegin(nullptr, SLOT(work())); // the page itself is the target
    QCOMPARE(begin.count(), 2);
    // Still zero right after the call, which shows that the slot is deferred; QTRY_COMPARE then
    // runs the event loop until it has been called.
    QCOMPARE(page->works, 0);
    QTRY_COMPARE(page->works, 1);

    page->progressEnd();
    page->progressMessage(QStringLiteral("Unpacking"));
    page->progressRange(0, 4);
    page->progressUpdate(3);
    QCOMPARE(end.count(), 1);
    QCOMPARE(message.takeFirst().at(0).toString(), QStringLiteral("Unpacking"));
    // The extra parentheses stop the macro from splitting the list at its comma.
    QCOMPARE(range.takeFirst(), (QList<QVariant>{0, 4}));
    QCOMPARE(update.takeFirst().at(0).toInt(), 3);
}

void tst_TKivPluginPage::cancelShutsDown()
{
    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"));
    QSignalSpy shutdown(w.manager, &TKivPluginManager::shutdown);
    page.cancel();
    QCOMPARE(shutdown.count(), 1);
    QVERIFY(w.manager->shuttingDown());
}

// build() links both ways: the page knows its frame and the frame its page. Deleting the frame
// must clear the page's pointer, or the page would keep a dangling one.
void tst_TKivPluginPage::buildAttachesFrame()
{
    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"));
    QWidget host;
    TKivFrame *frame = new TKivFrame(&host, nullptr);
    QVERIFY(page.build(frame));
    QCOMPARE(page.frame(), frame);
    QCOMPARE(frame->page(), &page);
    delete frame; // the page widget owns frames
    QVERIFY(page.frame() == nullptr);
}

void tst_TKivPluginPage::frame()
{
    QWidget host;
    // Declared after its parent widget, so it is destroyed first and detaches itself. In the
    // reverse order the host would delete an object that lives on the stack.
    TKivFrame empty(&host, nullptr, "pageFrame");
    QCOMPARE(empty.objectName(), QStringLiteral("pageFrame"));
    QCOMPARE(empty.parentWidget(), &host);
    QCOMPARE(empty.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(empty.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    empty.setFocus(); // no page: nothing

    Wizard w;
    WorkPage *page = new WorkPage(w.action, QStringLiteral("P"));
    TKivFrame frame(&host, page);
    frame.setFocus();
    QCOMPARE(page->focus, 1);
    // QWidget has a setFocus() slot of its own; the count reaching 2 shows that a call by name
    // lands in the frame's version.
    QMetaObject::invokeMethod(&frame, "setFocus");
    QCOMPARE(page->focus, 2);
    WorkPage *other = new WorkPage(w.action, QStringLiteral("Q"));
    frame.setPage(other);
    frame.setFocus();
    QCOMPARE(other->focus, 1);
    // The frame must notice the deletion and drop its pointer, so that the last setFocus() does
    // nothing instead of calling a dead page.
    delete other;
    QVERIFY(frame.page() == nullptr);
    frame.setFocus();
}

void tst_TKivPluginPage::properties()
{
    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"));
    // setProperty() returns true only for a property declared in the class; an undeclared name
    // would be stored dynamically and return false.
    QVERIFY(page.setProperty("listName", QStringLiteral("Welcome")));
    QCOMPARE(page.listName(), QStringLiteral("Welcome"));
    w.plugin->setParam(QStringLiteral("product"), QStringLiteral("Demo"), false);
    // The raw text goes in and the filled-in text comes out, so the property reads through the
    // same substitution as title().
    QVERIFY(page.setProperty("title", QStringLiteral("About {product}")));
    QCOMPARE(page.property("title").toString(), QStringLiteral("About Demo"));
}

void tst_TKivPluginPage::metaObject()
{
    // The comparison is ordered, so adding, renaming or moving an invokable method means changing
    // this list. A method with default arguments appears once for each way to call it, hence three
    // forms of progressBegin and progressEnd.
    const QStringList expected = {
        "enableNext(bool)", "enableBack(bool)", "enableCancel(bool)", "background(bool)", "moveNext()",
        "moveBack()", "setPixmapName(QString)", "setTitle(QString)", "setHelpString(QString)",
        "setPageId(int)", "pageId()", "pixmapName()", "title()", "helpString()", "listName()",
        "setListName(QString)", "action()", "plugin()", "frame()", "sectionName()",
        "requestPage(QStringList)", "revokePageRequests()", "makePageRequests()", "paramName()", "manager()",
        "nextPageList()", "setNextPageList(QStringList)", "willMakeRequests()", "lastPage()", "implicit()",
        "sideBarImageName()", "prepare()", "build(TKivFrame*)", "showing()", "shown()", "visible()",
        "hiding()", "relax()", "commit()", "setLastPage(bool)", "setFocus()", "setImplicit(bool)",
        "cancel()", "progressBegin(QObject*,const char*)", "progressBegin(QObject*)", "progressBegin()",
        "progressEnd(QObject*,const char*)", "progressEnd(QObject*)", "progressEnd()",
        "progressMessage(QString)", "progressRange(int,int)", "progressUpdate(int)", "willShow()"};
    QCOMPARE(ownMethods(TKivPluginPage::staticMetaObject), expected);
    const QMetaObject &mo = TKivPluginPage::staticMetaObject;
    // Subtracting the offset leaves out the properties inherited from base classes.
    QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 2);
    QCOMPARE(mo.property(mo.propertyOffset()).name(), "listName");
    QCOMPARE(mo.property(mo.propertyOffset() + 1).name(), "title");

    QCOMPARE(ownMethods(TKivFrame::staticMetaObject), (QStringList{"setPage(TKivPluginPage*)", "setFocus()"}));

    // willShow() is callable through the meta-object, as scripts call it.
    Wizard w;
    TKivPluginPage page(w.action, QStringLiteral("P"));
    // Starts at a value that differs from the expected 2, so a call that writes no result is
    // noticed.
    int shown = -1;
    QVERIFY(QMetaObject::invokeMethod(&page, "willShow", Q_RETURN_ARG(TKivPluginPage::showState, shown)));
    QCOMPARE(shown, 2);
}

// The generated main() creates the application object that the widgets need. The .moc include
// after it supplies the meta-object code for the Q_OBJECT classes declared in this .cpp.
QTEST_MAIN(tst_TKivPluginPage)
#include "tst_tkivpluginpage.moc"
