/*
 * Checks pages whose behaviour comes from scripts named after them: when the init script runs, how
 * the answer of prepare() decides whether a page is shown, which names a script sees, and how a
 * form is loaded and filled. The usual path is addPage(), which schedules a page and lets its init
 * script run, then host.start(), which moves to the first page that accepts. The tests share the
 * default UI manager and its script engine, so state left there by one test reaches the next.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "kivresource.h"
#include "tkivdynamicaction.h"
#include "tkivdynamicpage.h"
#include "tkivdynamicuimanager.h"
#include "widgettestsupport.h"

class tst_TKivDynamicPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void initIsDeferred();
    void emptyNameRunsDefaultScript();
    void throwingInitScript();
    void prepare_data();
    void prepare();
    void scope();
    void scopesStayApart();
    void buttonsFromScript();
    void formAndBuildScript();
    void missingForm();
    void madeByScript();
    void scriptInterface();

private:
    // A scheduled dynamic page, initialised.
    static TKivDynamicPage *addPage(TKivPluginAction *task, const QString &name);

    // Replaced before each test, so message counts such as the single error expected in
    // throwingInitScript() cover one test only.
    QScopedPointer<LogCapture> m_log;
};

void tst_TKivDynamicPage::initTestCase()
{
    kivSetDefaultSearchPath(QStringList() << QStringLiteral("#/"));
    TKivDynamicUiManager *ui = TKivDynamicUiManager::defaultUiManager();
    // Both classes are needed by name in madeByScript(), where a script constructs a page and an
    // action itself; the second template argument is the parent type.
    ui->registerClass<TKivDynamicPage, TKivPluginAction>();
    ui->registerClass<TKivDynamicAction, TKivPlugin>();
}

void tst_TKivDynamicPage::init()
{
    m_log.reset(); // the old capture closes the log when it goes
    m_log.reset(new LogCapture);
}

// The page is handed to the task and returned only for inspection. Parameters set by the caller
// afterwards are too late for the init script, but in time for the form, which is built once the
// task starts.
TKivDynamicPage *tst_TKivDynamicPage::addPage(TKivPluginAction *task, const QString &name)
{
    TKivDynamicPage *page = new TKivDynamicPage(task, name, QStringLiteral("Title of %1").arg(name), nullptr);
    task->addPage(page, -1);
    // Without this turn of the event loop the init script would not have run, and listName() would
    // still be empty on return.
    QCoreApplication::processEvents(); // the 0 ms set-up
    return page;
}

void tst_TKivDynamicPage::initIsDeferred()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    // Declared after host, the page is destroyed first and leaves its parent task before that task
    // goes away, so it is not deleted twice.
    TKivDynamicPage page(task, QStringLiteral("NoPrepare"), QStringLiteral("T"), "A;B");
    QCOMPARE(page.objectName(), QStringLiteral("NoPrepare"));
    QCOMPARE(page.scriptName(), QStringLiteral("NoPrepare"));
    QCOMPARE(page.nextPageList(), QStringList({"A", "B"}));
    QCOMPARE(page.QObject::parent(), static_cast<QObject *>(task));
    QVERIFY2(page.listName().isEmpty(), "the init script waits for the event loop");
    // The same property is read before and after this call, which pins the init script to the
    // event loop and not to the constructor.
    QCoreApplication::processEvents();
    QCOMPARE(page.listName(), QStringLiteral("ready"));
    QVERIFY(m_log->contains(QStringLiteral("Loading script ui/NoPrepare/NoPrepare_init")));
}

void tst_TKivDynamicPage::emptyNameRunsDefaultScript()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    // An empty name falls back to the class name, which then serves both as object name and as the
    // name the scripts are looked up by.
    TKivDynamicPage *page = addPage(task, QString());
    QCOMPARE(page->objectName(), QStringLiteral("TKivDynamicPage"));
    QCOMPARE(page->scriptName(), QStringLiteral("TKivDynamicPage"));
    QCOMPARE(page->listName(), QStringLiteral("default script"));
}

void tst_TKivDynamicPage::throwingInitScript()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *page = addPage(task, QStringLiteral("Throwing"));
    task->addPage(new RecordingPage(task, QStringLiteral("After"), &host.journal), -1);

    QVERIFY(m_log->contains(QStringLiteral("init of the throwing page")));
    const QStringList errors = m_log->messages().filter(QStringLiteral("had uncaught exception"));
    // Exactly one report is expected, carrying the thrown text and the script line, so that a
    // script author can find the place.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("stopped here")), qPrintable(errors.first()));
    QVERIFY2(errors.first().endsWith(QStringLiteral("at line 3")), qPrintable(errors.first()));
    // What the script did before it threw stays in effect; nothing is rolled back.
    QCOMPARE(page->listName(), QStringLiteral("before the throw"));
    QVERIFY(!TKivDynamicUiManager::defaultUiManager()->engine()->hasUncaughtException());

    // The page still works: its declared prepare() answers, it shows and
    // Next leaves it.
    QVERIFY(page->prepare());
    host.start(task);
    QCOMPARE(host.shownPage(), page);
    host.widget->next();
    QCOMPARE(host.shownPage(), host.page(task, QStringLiteral("After")));
}

void tst_TKivDynamicPage::prepare_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("logsError");

    QTest::newRow("prepare returns nothing") << QStringLiteral("PrepareNothing") << false << false;
    QTest::newRow("prepare returns false") << QStringLiteral("PrepareFalse") << false << false;
    QTest::newRow("prepare returns true") << QStringLiteral("PrepareTrue") << true << false;
    // A prepare() that throws counts as acceptance, as does a missing one, while one that returns
    // nothing counts as a refusal. A faulty script therefore shows its page and does not silently
    // skip it.
    QTest::newRow("prepare throws") << QStringLiteral("PrepareThrows") << true << true;
    QTest::newRow("no prepare") << QStringLiteral("NoPrepare") << true << false;
    QTest::newRow("no scripts at all") << QStringLiteral("Unscripted") << true << false;
}

void tst_TKivDynamicPage::prepare()
{
    QFETCH(QString, script);
    QFETCH(bool, shown);
    QFETCH(bool, logsError);

    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *page = addPage(task, script);
    // The recording page gives the task somewhere to go when the first page refuses: for
    // PrepareFalse the shown page is After, for PrepareTrue it is the scripted page.
    task->addPage(new RecordingPage(task, QStringLiteral("After"), &host.journal), -1);
    if (script != QLatin1String("Unscripted"))
        QCOMPARE(page->listName(), QStringLiteral("ready"));
    else
        QVERIFY(m_log->contains(QStringLiteral("Could not open script file ui/Unscripted/Unscripted_init.js for reading")));

    host.start(task);
    QCOMPARE(host.shownPage(), shown ? static_cast<TKivPluginPage *>(page) : host.page(task, QStringLiteral("After")));
    QCOMPARE(!m_log->messages().filter(QStringLiteral("had uncaught exception")).isEmpty(), logsError);
    // An error is cleared: the next call works.
    QVERIFY(!TKivDynamicUiManager::defaultUiManager()->engine()->hasUncaughtException());
    // Asking again directly must give the same answer as during the start, also for the throwing
    // script.
    QCOMPARE(page->prepare(), shown);
}

void tst_TKivDynamicPage::scope()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *page = addPage(task, QStringLiteral("Scope"));
    // Calls a function of the page's script that joins what it can see into one comma-separated
    // text, so each comparison checks five names at once.
    auto describe = [page] { return page->callScriptMethod(QStringLiteral("describe"), {}).toString(); };
    // The last field is 0 because no form exists before the task starts; after the start the same
    // call reports ScopeForm.
    QCOMPARE(describe(), QStringLiteral("function,Task,Test,host,0"));
    QVERIFY(!page->callScriptMethod(QStringLiteral("missing"), {}).isValid());
    // A name that exists but is not callable gives the same invalid result as a missing name.
    QVERIFY2(!page->callScriptMethod(QStringLiteral("util"), {}).isValid(), "a value that is no function");

    host.start(task);
    QCOMPARE(host.shownPage(), page);
    QCOMPARE(describe(), QStringLiteral("function,Task,Test,host,ScopeForm"));
}

void tst_TKivDynamicPage::scopesStayApart()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *a = addPage(task, QStringLiteral("ApartA"));
    TKivDynamicPage *b = addPage(task, QStringLiteral("ApartB"));

    QVERIFY(a->prepare());
    // Page A is asked first, so its function already exists when B is asked; B's refusal then
    // shows that the two scopes are separate.
    QVERIFY2(!b->prepare(), "B does not see A's function");
    QCOMPARE(a->callScriptMethod(QStringLiteral("mine"), {}).toString(), QStringLiteral("A"));
    QVERIFY(!b->callScriptMethod(QStringLiteral("mine"), {}).isValid());
    QVERIFY2(a->instance().property(QStringLiteral("sawUtil")).toBool(), "globals are shared");
    QVERIFY(b->instance().property(QStringLiteral("sawUtil")).toBool());
    // The function must not have leaked into the global object either, where each later script
    // could find it.
    QVERIFY(!TKivDynamicUiManager::defaultUiManager()->engine()->globalObject().property(QStringLiteral("mine")).isValid());
}

void tst_TKivDynamicPage::buttonsFromScript()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    addPage(task, QStringLiteral("Buttons"));
    // The spies are connected before the start because the button signals are sent while the page
    // is being shown.
    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    QSignalSpy back(host.widget, SIGNAL(enableBack(bool)));
    QSignalSpy cancel(host.widget, SIGNAL(enableCancel(bool)));
    host.start(task);
    QVERIFY(!next.isEmpty() && !back.isEmpty() && !cancel.isEmpty());
    // Only the last value counts: the wizard may enable a button on the way, but the script's
    // setting has to be the final one.
    QCOMPARE(boolArguments(next).last(), false);
    QCOMPARE(boolArguments(back).last(), false);
    QCOMPARE(boolArguments(cancel).last(), false);
}

void tst_TKivDynamicPage::formAndBuildScript()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *page = addPage(task, QStringLiteral("PathPage"));
    // The parameters are set before the start because the form's placeholders are filled from them
    // when the page is built.
    page->setParam(QStringLiteral("product"), QStringLiteral("Widgets"), false);
    page->setParam(QStringLiteral("chosen"), QStringLiteral("/opt/widgets"), false);
    page->setParam(QStringLiteral("destination"), QStringLiteral("/opt"), false);
    host.widget->setPageListWidgetName(QStringLiteral("pageList"));

    host.start(task);
    QCOMPARE(host.shownPage(), page);
    TKivFrame *frame = page->frame();
    QWidget *form = frame->findChild<QWidget *>(QStringLiteral("PathForm"));
    QVERIFY(form);
    QVBoxLayout *layout = qobject_cast<QVBoxLayout *>(frame->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    // Index 0 means that the form was placed in the frame's own layout; indexOf() would give -1
    // for a widget that is merely a child.
    QCOMPARE(layout->indexOf(form), 0);
    QCOMPARE(host.pageList->item(0)->text(), QStringLiteral("Location"));

    // Filled from the page's parameters.
    QPushButton *button = form->findChild<QPushButton *>(QStringLiteral("btnPathEdit"));
    QLabel *note = form->findChild<QLabel *>(QStringLiteral("note"));
    QCOMPARE(button->text(), QStringLiteral("Browse Widgets"));
    QCOMPARE(note->text(), QStringLiteral("Widgets goes to /opt"));

    // The handler the build script connected runs later and still sees the
    // page's names.
    QLineEdit *edit = form->findChild<QLineEdit *>(QStringLiteral("editPath"));
    // The build script has long returned at this point, so the handler can only find the chosen
    // path if its scope was kept alive with the connection.
    button->click();
    QCOMPARE(edit->text(), QStringLiteral("/opt/widgets"));

    // Filling again starts from the placeholders.
    page->setParam(QStringLiteral("product"), QStringLiteral("Gadgets"), false);
    // The button already reads "Browse Widgets", with no placeholder left in it. Getting "Browse
    // Gadgets" therefore requires the original text to have been kept.
    QVERIFY(QMetaObject::invokeMethod(page, "interpolate"));
    QCOMPARE(button->text(), QStringLiteral("Browse Gadgets"));
}

void tst_TKivDynamicPage::missingForm()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicPage *page = addPage(task, QStringLiteral("NoForm"));
    host.start(task);
    QCOMPARE(host.shownPage(), page);
    QCOMPARE(page->listName(), QStringLiteral("no form"));
    QVERIFY(m_log->contains(QStringLiteral("Could not load resource ui/NoForm/NoForm_form.ui.")));
    // A missing form is logged but not fatal: the page is shown with a layout that exists and
    // holds no items.
    QVERIFY(page->frame()->layout());
    QCOMPARE(page->frame()->layout()->count(), 0);
}

void tst_TKivDynamicPage::madeByScript()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Task"), {});
    TKivDynamicUiManager *ui = TKivDynamicUiManager::defaultUiManager();
    QScriptEngine *engine = ui->engine();
    QScriptValue scope = engine->newObject();
    // QtOwnership keeps the script engine's garbage collector from deleting the task and the
    // plug-in, which belong to the host.
    scope.setProperty(QStringLiteral("task"), engine->newQObject(task, QScriptEngine::QtOwnership));
    scope.setProperty(QStringLiteral("plugin"), engine->newQObject(host.plugin, QScriptEngine::QtOwnership));
    // The scope object works in both directions: the script reads task and plugin from it and
    // leaves added and madeAction there for the checks below.
    ui->runScript(QStringLiteral("ui/Maker/Maker"), scope);
    QVERIFY2(m_log->messages().filter(QStringLiteral("uncaught")).isEmpty(), qPrintable(m_log->messages().join('\n')));
    QVERIFY(scope.property(QStringLiteral("added")).toBool());

    TKivDynamicPage *page = qobject_cast<TKivDynamicPage *>(task->pageForName(QStringLiteral("ScriptedPage")));
    QVERIFY(page);
    QCOMPARE(page->scriptName(), QStringLiteral("ScriptedPage"));
    QCOMPARE(page->title(), QStringLiteral("Scripted title"));
    QCOMPARE(page->nextPageList(), QStringList({"A", "B"}));
    QCOMPARE(page->QObject::parent(), static_cast<QObject *>(task));
    // A page made by a script follows the same timing as one made in C++: its own init script
    // waits for the event loop.
    QVERIFY(page->listName().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(page->listName(), QStringLiteral("scripted"));

    // The task's init script ran inside the constructor.
    TKivDynamicAction *action = qobject_cast<TKivDynamicAction *>(
        scope.property(QStringLiteral("madeAction")).toQObject());
    QVERIFY(action);
    QCOMPARE(action->objectName(), QStringLiteral("ScriptedAction"));
    QCOMPARE(action->scriptName(), QStringLiteral("ScriptedAction"));
    QCOMPARE(action->plugin(), host.plugin);
    QCOMPARE(action->title(), QStringLiteral("made by a script"));
}

void tst_TKivDynamicPage::scriptInterface()
{
    // The order is that of the declarations in the class, so moving a method fails this check just
    // as adding or removing one does.
    QCOMPARE(ownMethods(TKivDynamicPage::staticMetaObject),
             QStringList({"initInstance()", "build(TKivFrame*)", "prepare()", "showing()", "interpolate()",
                          "enableNextButton(bool)", "enableBackButton(bool)", "enableCancelButton(bool)"}));
}

QTEST_MAIN(tst_TKivDynamicPage)
#include "tst_tkivdynamicpage.moc"
