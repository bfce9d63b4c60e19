/*
 * Runs the toolkit's script engine against throwaway scripts and checks how names, errors and
 * objects cross between C++ and scripts. A typical test writes a script into a temporary resource
 * folder, runs it on a fresh scope object through the shared manager, and then reads the scope's
 * properties, the texts scripts sent to the emitter, or the captured log. The folder, the log
 * capture and the recorded texts are renewed for every test function and data row, while the
 * manager, its engine, the emitter's connections and anything defined as a global carry on to
 * later tests. A test that publishes a stack object or connects a handler therefore has to undo
 * that before it returns.
 */
#include <QAbstractItemView>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QScriptEngine>
#include <QTranslator>
#include <QtTest>

#include "freshprocess.h"
#include "kivresource.h"
#include "kivscripttypes.h"
#include "tkivdynamicuimanager.h"
#include "tkiviconitemdelegate.h"
#include "uitestsupport.h"

// Published to scripts as "emitter": a signal for handlers to connect to
// and a slot that records what scripts report.
class Emitter : public QObject
{
    Q_OBJECT

public:
    void fire(int value) { emit fired(value); }
    QStringList records;
    // The scope runNested made last, or one a test has put here. Holding it in a member lets the
    // test look at the inner scope after the scripts are done, and lets runOnNested run on a scope
    // chosen in C++.
    QScriptValue nested;

signals:
    void fired(int value);

public slots:
    void record(QString text) { records.append(text); }
    // Runs a script on a new scope from inside a running script, as a
    // script-made dynamic action does in its constructor.
    void runNested(QString name)
    {
        // The new scope is stored before the script runs, so it can still be inspected when that
        // script throws. The manager is reentered here: an outer runScript call is on the stack
        // while this one starts.
        nested = TKivDynamicUiManager::defaultUiManager()->engine()->newObject();
        TKivDynamicUiManager::defaultUiManager()->runScript(name, nested);
    }
    // Runs a script on the scope that is running now.
    void runOnNested(QString name) { TKivDynamicUiManager::defaultUiManager()->runScript(name, nested); }
};

// Built by scripts from their context alone.
class ScriptMade : public QObject
{
    Q_OBJECT

public:
    enum Level { LevelLow = 100, LevelHigh = 50000 };
    // Q_ENUM puts the values into the meta-object, which is where an engine can find them by name;
    // scripts then read them from the class value, as in ScriptMade.LevelHigh giving 50000.
    Q_ENUM(Level)

    ScriptMade(QScriptContext *context, QScriptEngine *) { setObjectName(context->argument(0).toString()); }
};

// Built by scripts with argument 0 as its parent.
class ParentMade : public QObject
{
    Q_OBJECT

public:
    // The parent arrives already converted to a widget, or as null when argument 0 is no widget.
    // The context still carries the full argument list, so the name is argument 1 and not argument
    // 0.
    ParentMade(QWidget *parent, QScriptContext *context, QScriptEngine *)
        : QObject(parent)
    {
        // A missing argument reads as the undefined value, so "new ParentMade()" still builds an
        // object rather than failing here.
        setObjectName(context->argument(1).toString());
    }
};

// Built by scripts through its plain parent constructor.
class PlainChild : public QObject
{
    Q_OBJECT

public:
    // Takes no script context, which makes it the second constructor form registerClass has to
    // handle when a parent type is given.
    explicit PlainChild(QWidget *parent = nullptr)
        : QObject(parent)
    {
    }
};

// Scripts see its enumeration but cannot build it.
class NotMade : public QObject
{
    Q_OBJECT

public:
    // The class declares neither a context constructor nor a parent constructor, so its class
    // value can offer scripts this enumeration and nothing to build with.
    enum Kind { KindA = 7 };
    Q_ENUM(Kind)
};

// Qt Test calls the private slots in the order they are declared, with init and cleanup around
// each test function and data row. Since the engine outlives them all, scripts run on new scope
// objects to keep their names apart; names defined through eval or an empty scope stay in the
// globals.
class tst_TKivDynamicUiManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultInstance();
    void globals_data();
    void globals();
    void classValuesWithoutConstructor_data();
    void classValuesWithoutConstructor();
    void registerClassConstruction();
    void registerClassParent_data();
    void registerClassParent();
    void setGlobalPropertyReplaces();
    void publishedFormShowsNamedChildren();

    void scopesKeepTheirNames();
    void scopeOfConnectedHandler();
    void scopeThroughCallScriptFunction();
    void emptyScopeDefinesGlobals();
    void nestedScripts();
    void scriptErrors_data();
    void scriptErrors();
    void errorKeepsScopeAndNextRunWorks();
    void missingScript_data();
    void missingScript();
    void scriptCutAtZeroByte();
    void translationContextFromFileName_data();
    void translationContextFromFileName();
    void callScriptFunctionErrors();
    void handlerExceptionIsCleared();

    void utilPixmaps();
    void utilArgv();
    void utilListItemsAndDelegate();
    void utilWidgetAttribute_data();
    void utilWidgetAttribute();

private:
    QScriptValue eval(const QString &program);

    TKivDynamicUiManager *m_manager = nullptr;
    Emitter m_emitter;
    QTranslator m_translator;
    QScopedPointer<ResourceFolder> m_resources;
    QScopedPointer<LogCapture> m_log;
};

void tst_TKivDynamicUiManager::initTestCase()
{
    m_manager = TKivDynamicUiManager::defaultUiManager();
    // Published once for the whole run. The emitter is a member of the test object, so it is still
    // there for handlers connected in any test.
    m_manager->setGlobalProperty(QStringLiteral("emitter"), &m_emitter);
    // The translations are loaded from the build folder. They give "Hello" in the context ctx_init
    // a German text, which translationContextFromFileName relies on.
    QVERIFY(m_translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/scriptcontext_de.qm")));
    QCoreApplication::installTranslator(&m_translator);
}

void tst_TKivDynamicUiManager::init()
{
    // The folder has to exist before a test writes scripts into it. A new log capture per test
    // keeps counts such as "exactly one exception line" free of lines from earlier tests.
    m_resources.reset(new ResourceFolder);
    m_log.reset(new LogCapture);
    // The emitter is shared by all tests, and several compare the whole list, so leftovers from an
    // earlier test would make them fail.
    m_emitter.records.clear();
}

void tst_TKivDynamicUiManager::cleanup()
{
    // Taken down in the reverse order of init. This also runs after a failed check has made the
    // test function return early, so the next test starts with neither of them in place.
    m_log.reset();
    m_resources.reset();
    // An exception stays pending in the engine until it is cleared. Checking here ties a leftover
    // to the test that caused it.
    QVERIFY(!m_manager->engine()->hasUncaughtException());
}

// Evaluates directly on the engine, past runScript, so the program sees the real global object and
// a "var" in it becomes a global that later calls can read. A thrown error turns into a warning
// and is cleared, and the caller gets the value evaluate returned for it.
QScriptValue tst_TKivDynamicUiManager::eval(const QString &program)
{
    QScriptValue result = m_manager->engine()->evaluate(program);
    if (m_manager->engine()->hasUncaughtException()) {
        qWarning("%s", qPrintable(m_manager->engine()->uncaughtException().toString()));
        m_manager->engine()->clearExceptions();
    }
    return result;
}

void tst_TKivDynamicUiManager::defaultInstance()
{
    // A second call must hand out the instance initTestCase got, and the static member must point
    // to the same one.
    QCOMPARE(TKivDynamicUiManager::defaultUiManager(), m_manager);
    QCOMPARE(TKivDynamicUiManager::sDefaultUiManager, m_manager);
}

void tst_TKivDynamicUiManager::globals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("qsTr") << "qsTr" << "function";
    QTest::newRow("qsTranslate") << "qsTranslate" << "function";
    QTest::newRow("QT_TR_NOOP") << "QT_TR_NOOP" << "function";
    QTest::newRow("QT_TRANSLATE_NOOP") << "QT_TRANSLATE_NOOP" << "function";
    QTest::newRow("util") << "util" << "object";
    QTest::newRow("system") << "system" << "object";
    QTest::newRow("Payload") << "Payload" << "function";
    QTest::newRow("TKivDynamicUiUtil") << "TKivDynamicUiUtil" << "function";
    QTest::newRow("TKivIconItemDelegate") << "TKivIconItemDelegate" << "function";
    QTest::newRow("QItemDelegate") << "QItemDelegate" << "function";
    QTest::newRow("QAbstractItemView") << "QAbstractItemView" << "function";
    QTest::newRow("QListWidget") << "QListWidget" << "function";
    QTest::newRow("TKivScriptConfiguration") << "TKivScriptConfiguration" << "function";
}

void tst_TKivDynamicUiManager::globals()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // In script, typeof on an unknown name gives "undefined" instead of throwing, so a missing
    // global shows up as a plain mismatch of two words.
    QCOMPARE(eval(QStringLiteral("typeof %1").arg(name)).toString(), type);
}

void tst_TKivDynamicUiManager::classValuesWithoutConstructor_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("TKivDynamicUiUtil") << "TKivDynamicUiUtil";
    QTest::newRow("TKivIconItemDelegate") << "TKivIconItemDelegate";
    QTest::newRow("QItemDelegate") << "QItemDelegate";
    QTest::newRow("QAbstractItemView") << "QAbstractItemView";
    QTest::newRow("QListWidget") << "QListWidget";
    QTest::newRow("TKivScriptConfiguration") << "TKivScriptConfiguration";
}

void tst_TKivDynamicUiManager::classValuesWithoutConstructor()
{
    QFETCH(QString, name);
    // Calling the class value, with and without new, must neither crash the
    // engine nor build an object of the class.
    QCOMPARE(eval(QStringLiteral("typeof %1()").arg(name)).toString(), QStringLiteral("undefined"));
    // A function called with new yields the fresh plain object when it returns no object itself.
    // That is why the result is an object here and yet wraps no QObject.
    const QScriptValue made = eval(QStringLiteral("new %1()").arg(name));
    QVERIFY(made.isObject());
    QVERIFY(!made.isQObject());
    // A last simple sum shows that the engine still evaluates programs after the two calls.
    QCOMPARE(eval(QStringLiteral("1 + 1")).toInt32(), 2);
}

void tst_TKivDynamicUiManager::registerClassConstruction()
{
    m_manager->registerClass<ScriptMade>();
    // The name given here takes the place of the class name, so scripts find Unbuildable while
    // NotMade stays unknown to them.
    m_manager->registerClass<NotMade>(QStringLiteral("Unbuildable"));

    QCOMPARE(eval("ScriptMade.LevelHigh").toInt32(), 50000);
    QCOMPARE(eval("ScriptMade.LevelLow").toInt32(), 100);
    QCOMPARE(eval("Unbuildable.KindA").toInt32(), 7);
    QCOMPARE(eval("typeof NotMade").toString(), QStringLiteral("undefined"));

    const QScriptValue withNew = eval("new ScriptMade('made with new')");
    QVERIFY(qobject_cast<ScriptMade *>(withNew.toQObject()));
    QCOMPARE(withNew.toQObject()->objectName(), QStringLiteral("made with new"));

    // A "var" statement has no value of its own, so the trailing "called" makes the object the
    // result of the program. The variable stays global, which the prototype check below needs.
    const QScriptValue called = eval("var called = ScriptMade('made by a call'); called");
    QVERIFY(qobject_cast<ScriptMade *>(called.toQObject()));
    QCOMPARE(called.toQObject()->objectName(), QStringLiteral("made by a call"));
    // Without new there is no fresh object with the right prototype, so the call has to set it
    // itself for methods added to ScriptMade.prototype to be found.
    QVERIFY(eval("Object.getPrototypeOf(called) === ScriptMade.prototype").toBool());

    QCOMPARE(eval("typeof Unbuildable()").toString(), QStringLiteral("undefined"));
    QVERIFY(!eval("new Unbuildable()").isQObject());

    // The pointer type is known, so slots can hand it over.
    QVERIFY(QMetaType::type("ScriptMade*") != QMetaType::UnknownType);
}

void tst_TKivDynamicUiManager::registerClassParent_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("parented");
    QTest::newRow("context constructor, widget parent") << "new ParentMade(holder, 'p')" << true;
    QTest::newRow("context constructor, called") << "ParentMade(holder, 'p')" << true;
    QTest::newRow("context constructor, no argument") << "new ParentMade()" << false;
    QTest::newRow("context constructor, a number") << "new ParentMade(3, 'p')" << false;
    // The emitter is a QObject but no QWidget. The object is still built, with no parent, just as
    // it is for a number or a missing argument.
    QTest::newRow("context constructor, not a widget") << "new ParentMade(emitter, 'p')" << false;
    QTest::newRow("plain constructor, widget parent") << "new PlainChild(holder)" << true;
    QTest::newRow("plain constructor, not a widget") << "new PlainChild(emitter)" << false;
}

void tst_TKivDynamicUiManager::registerClassParent()
{
    QFETCH(QString, program);
    QFETCH(bool, parented);
    // This function runs for each of the seven rows, so both classes are registered over and over
    // on the same engine, and doing so again must leave them usable.
    m_manager->registerClass<ParentMade, QWidget>();
    m_manager->registerClass<PlainChild, QWidget>();
    QWidget holder;
    m_manager->engine()->globalObject().setProperty(QStringLiteral("holder"), m_manager->engine()->newQObject(&holder));

    QObject *made = eval(program).toQObject();
    QVERIFY(made);
    QCOMPARE(made->parent(), parented ? &holder : nullptr);
    // An object with a parent is destroyed together with the holder at the end of the function.
    // One without a parent has nobody else to destroy it, so the test does; deleting both kinds by
    // hand would hide the difference.
    if (!parented)
        delete made;
    // Setting an invalid value removes the property. The holder lives on the stack, so the global
    // must be gone before the function returns and the widget with it.
    m_manager->engine()->globalObject().setProperty(QStringLiteral("holder"), QScriptValue());
}

void tst_TKivDynamicUiManager::setGlobalPropertyReplaces()
{
    QObject first;
    first.setObjectName(QStringLiteral("first"));
    QObject second;
    second.setObjectName(QStringLiteral("second"));
    m_manager->setGlobalProperty(QStringLiteral("published"), &first);
    QCOMPARE(eval("published.objectName").toString(), QStringLiteral("first"));
    m_manager->setGlobalProperty(QStringLiteral("published"), &second);
    QCOMPARE(eval("published.objectName").toString(), QStringLiteral("second"));
    // Compares the wrapped pointer as well, because two objects could carry the same name.
    QCOMPARE(m_manager->engine()->globalObject().property("published").toQObject(), &second);

    // Published while a script runs on a scope: still a real global.
    QVERIFY(m_resources->write("ui/publisher/publisher_init.js", "emitter.record(typeof published);\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/publisher/publisher_init"), scope);
    QCOMPARE(m_emitter.records, QStringList() << "object");

    // The toolkit owns the object: the engine never deletes it.
    m_manager->setGlobalProperty(QStringLiteral("published"), nullptr);
    // With the property set to null, the global no longer refers to the second object, so a
    // collection would destroy it if the engine owned it. Reading its name afterwards shows that
    // it is still alive.
    m_manager->engine()->collectGarbage();
    QCOMPARE(second.objectName(), QStringLiteral("second"));
}

void tst_TKivDynamicUiManager::publishedFormShowsNamedChildren()
{
    // A form's widgets in its layouts are its children, reachable by name.
    QWidget form;
    // The engine shows a child object as a property named after its objectName, so the name set on
    // the next line is what scripts have to write after "rootWidget.".
    QPushButton *browse = new QPushButton(QStringLiteral("Browse..."), &form);
    browse->setObjectName(QStringLiteral("btnPathBrowse"));
    m_manager->setGlobalProperty(QStringLiteral("rootWidget"), &form);
    QCOMPARE(eval("rootWidget.btnPathBrowse.text").toString(), QStringLiteral("Browse..."));
    eval("rootWidget.btnPathBrowse.clicked.connect(function () { emitter.record('browse'); })");
    // A click on the same thread calls the connected script function before it returns, so the
    // record can be compared at once.
    browse->click();
    QCOMPARE(m_emitter.records, QStringList() << "browse");
    // The handler is cut off and the global set to null while the form still exists, since both
    // lead to a widget that dies with this function.
    QObject::disconnect(browse, nullptr, nullptr, nullptr);
    m_manager->setGlobalProperty(QStringLiteral("rootWidget"), nullptr);
}

void tst_TKivDynamicUiManager::scopesKeepTheirNames()
{
    // The last line assigns without "var", which in script creates the name on the global object.
    // It lands on the scope because the scope is the engine's global object while the script runs.
    QVERIFY(m_resources->write("ui/first/first_init.js",
                               "var secret = 'first';\n"
                               "function helper(v) { return secret + ':' + v; }\n"
                               "assigned = 'on the scope';\n"));
    QVERIFY(m_resources->write("ui/second/second_init.js",
                               "emitter.record([typeof helper, typeof secret, typeof assigned, typeof util].join());\n"
                               "var secret = 'second';\n"));
    QScriptValue first = m_manager->engine()->newObject();
    QScriptValue second = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/first/first_init"), first);
    m_manager->runScript(QStringLiteral("ui/second/second_init"), second);

    // The four words answer for helper, secret, assigned and util in that order. Names of the
    // first script are unknown to the second, while util is found through the prototype, the real
    // global object.
    QCOMPARE(m_emitter.records, QStringList() << "undefined,undefined,undefined,object");
    QCOMPARE(first.property("secret").toString(), QStringLiteral("first"));
    QCOMPARE(first.property("assigned").toString(), QStringLiteral("on the scope"));
    QVERIFY(first.property("helper").isFunction());
    QCOMPARE(second.property("secret").toString(), QStringLiteral("second"));
    // A new script object starts out with another prototype, so runScript must have put the global
    // object behind the scope.
    QVERIFY(first.prototype().strictlyEquals(m_manager->engine()->globalObject()));
    // Nothing leaked into the globals, and the global object is back.
    const QScriptValue global = m_manager->engine()->globalObject();
    QVERIFY(!global.property("secret").isValid());
    QVERIFY(!global.property("helper").isValid());
    QVERIFY(!global.property("assigned").isValid());
    QCOMPARE(m_log->matching("Loading script").count(), 2);
    QVERIFY(m_log->contains("Loading script ui/first/first_init"));
}

void tst_TKivDynamicUiManager::scopeOfConnectedHandler()
{
    QVERIFY(m_resources->write("ui/page/page_init.js",
                               "var page = 'the page';\n"
                               "function helper(v) { return page + ':' + v; }\n"
                               "emitter.fired.connect(function (v) {\n"
                               "    emitter.record(helper(v) + ':' + typeof util);\n"
                               "});\n"));
    QVERIFY(m_resources->write("ui/other/other_init.js",
                               "var page = 'the other page';\n"
                               "function onFired(v) { emitter.record(page + ' heard ' + v); }\n"
                               "emitter.fired.connect(onFired);\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    QScriptValue other = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/page/page_init"), scope);
    m_manager->runScript(QStringLiteral("ui/other/other_init"), other);
    // Running the scripts just connects the handlers; nothing is recorded until the signal is
    // emitted.
    QVERIFY(m_emitter.records.isEmpty());

    // Long after runScript returned, each handler still sees its own scope.
    m_emitter.fire(5);
    // Handlers answer in the order they were connected. For the value 5, the first one has helper
    // build "the page:5" and adds ":object", the type of util, so it reaches its own scope and the
    // globals behind it.
    QCOMPARE(m_emitter.records, QStringList() << "the page:5:object"
                                              << "the other page heard 5");
    // The handler reads the name from the scope object on each call, so a change made from C++
    // afterwards shows up in the next emission.
    scope.setProperty("page", QScriptValue("renamed"));
    m_emitter.records.clear();
    m_emitter.fire(6);
    QCOMPARE(m_emitter.records.value(0), QStringLiteral("renamed:6:object"));
    // The emitter outlives this test, and its handlers would go on answering when later tests emit
    // the signal.
    QObject::disconnect(&m_emitter, &Emitter::fired, nullptr, nullptr);
}

void tst_TKivDynamicUiManager::scopeThroughCallScriptFunction()
{
    // At the top level of a script "this" is the global object, so "me" keeps the scope for
    // comparison with the "this" seen inside the function.
    QVERIFY(m_resources->write("ui/caller/caller_init.js",
                               "var me = this;\n"
                               "var name = 'caller';\n"
                               "function prepare(v) { return [this === me, name, typeof util, v].join(); }\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/caller/caller_init"), scope);

    // No "this" given: the function sees the scope, the global object of
    // the call, as "this".
    const QScriptValue result = m_manager->callScriptFunction(scope.property("prepare"), scope, QScriptValue(),
                                                              QList<QScriptValue>() << QScriptValue(9));
    // The four parts are the comparison with the scope, the scope's own name, a global found
    // behind the scope, and the argument passed in.
    QCOMPARE(result.toString(), QStringLiteral("true,caller,object,9"));
    // The scope was the global object just for the length of the call, and the real one must be
    // back afterwards.
    QVERIFY(!m_manager->engine()->globalObject().strictlyEquals(scope));
    QVERIFY(!m_manager->engine()->globalObject().property("name").isValid());
}

void tst_TKivDynamicUiManager::emptyScopeDefinesGlobals()
{
    QVERIFY(m_resources->write("ui/main/main_init.js",
                               "var mainDefined = 'yes';\n"
                               "function mainFunction() { return 'main'; }\n"));
    QScriptValue none;
    m_manager->runScript(QStringLiteral("ui/main/main_init"), none);
    // The caller's invalid value must stay invalid: runScript may not swap in a scope of its own.
    // The names go to the real globals instead, where eval finds them, and remain there for later
    // tests.
    QVERIFY(!none.isValid());
    QCOMPARE(eval("mainDefined").toString(), QStringLiteral("yes"));
    QCOMPARE(eval("mainFunction()").toString(), QStringLiteral("main"));
}

void tst_TKivDynamicUiManager::nestedScripts()
{
    QVERIFY(m_resources->write("ui/outer/outer_init.js",
                               "var outerName = 'outer';\n"
                               "emitter.runNested('ui/inner/inner_init');\n"
                               "emitter.record([typeof innerName, typeof outerName].join());\n"));
    QVERIFY(m_resources->write("ui/inner/inner_init.js",
                               "var innerName = 'inner';\n"
                               "emitter.record([outerName, typeof util].join());\n"
                               "throw new Error('inner failed');\n"));
    QScriptValue outer = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/outer/outer_init"), outer);

    // The inner scope stands on the global object of its moment, the outer
    // scope; its failure stays its own and the outer script runs on.
    QCOMPARE(m_emitter.records, QStringList() << "outer,object"
                                              << "undefined,string");
    QVERIFY(m_emitter.nested.prototype().strictlyEquals(outer));
    QCOMPARE(m_emitter.nested.property("innerName").toString(), QStringLiteral("inner"));
    QCOMPARE(m_log->matching("had uncaught exception").count(), 1);
    // The line number counts within the inner file, where the throw is the third line, and not
    // within the outer file that led to it.
    QVERIFY(m_log->contains("script ui/inner/inner_init.js had uncaught exception: Error: inner failed at line 3"));
    QVERIFY(!m_manager->engine()->globalObject().property("outerName").isValid());

    // A scope run again while it is the global object keeps its prototype
    // rather than becoming its own.
    QVERIFY(m_resources->write("ui/again/again_init.js", "emitter.runOnNested('ui/self/self_init');\n"));
    QVERIFY(m_resources->write("ui/self/self_init.js", "var selfName = 'self';\n"));
    // The outer scope is reused so that the second script runs on the object that is already the
    // global object at that moment.
    m_emitter.nested = outer;
    m_manager->runScript(QStringLiteral("ui/again/again_init"), outer);
    // If the current global object were taken as the prototype without a check, the scope would be
    // linked to itself here and lookups of unknown names could not end.
    QVERIFY(outer.prototype().strictlyEquals(m_manager->engine()->globalObject()));
    QCOMPARE(outer.property("selfName").toString(), QStringLiteral("self"));
}

void tst_TKivDynamicUiManager::scriptErrors_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("exception");
    QTest::addColumn<int>("line");
    QTest::newRow("throw on line 3") << QByteArray("var a = 1;\nvar b = 2;\nthrow new Error('on purpose');\n")
                                     << "Error: on purpose" << 3;
    QTest::newRow("syntax error on line 2") << QByteArray("var a = 1;\nvar b = ;\n") << "SyntaxError" << 2;
    QTest::newRow("unknown name on line 1") << QByteArray("nothingHere();\n") << "ReferenceError" << 1;
    QTest::newRow("error in a called function")
        << QByteArray("function f() {\n  return null.x;\n}\n\nf();\n") << "TypeError" << 2;
}

void tst_TKivDynamicUiManager::scriptErrors()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, exception);
    QFETCH(int, line);
    QVERIFY(m_resources->write("ui/err/err_init.js", program));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/err/err_init"), scope);

    const QStringList lines = m_log->matching("had uncaught exception");
    QCOMPARE(lines.count(), 1);
    // The rows give just the start of the exception text, because the words after "SyntaxError" or
    // "ReferenceError" come from the engine. The line number is checked separately at the end.
    QVERIFY2(lines.first().startsWith("script ui/err/err_init.js had uncaught exception: " + exception),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(QStringLiteral(" at line %1").arg(line)), qPrintable(lines.first()));
    QVERIFY(!m_manager->engine()->hasUncaughtException());
}

void tst_TKivDynamicUiManager::errorKeepsScopeAndNextRunWorks()
{
    // The throw sits in the middle on purpose: the lines before it must have taken effect, the
    // assignment after it must not, and the function after it must still exist, because
    // declarations are set up before the first line runs.
    QVERIFY(m_resources->write("ui/thrower/thrower_init.js",
                               "util.debugMessage('before the throw');\n"
                               "var kept = 'kept';\n"
                               "throw new Error('thrown on purpose');\n"
                               "var after = 'after';\n"
                               "function declared() { return 'declared'; }\n"));
    QVERIFY(m_resources->write("ui/next/next_init.js", "var fine = 'fine';\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/thrower/thrower_init"), scope);

    QVERIFY(m_log->contains("before the throw"));
    QVERIFY(m_log->contains("script ui/thrower/thrower_init.js had uncaught exception: Error: thrown on purpose "
                            "at line 3"));
    QCOMPARE(scope.property("kept").toString(), QStringLiteral("kept"));
    QVERIFY(scope.property("after").isUndefined());
    QVERIFY(scope.property("declared").isFunction());
    QCOMPARE(m_manager->callScriptFunction(scope.property("declared"), scope, QScriptValue(), {}).toString(),
             QStringLiteral("declared"));

    QScriptValue next = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/next/next_init"), next);
    QCOMPARE(next.property("fine").toString(), QStringLiteral("fine"));
    // The count is still one, so the second run neither failed nor reported the first error again.
    QCOMPARE(m_log->matching("had uncaught exception").count(), 1);
}

void tst_TKivDynamicUiManager::missingScript_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("empty name") << QString() << QByteArray()
                                << (QStringList() << "empty script could not be loaded");
    QTest::newRow("no such resource") << "ui/absent/absent_init" << QByteArray()
                                      << (QStringList() << "Loading script ui/absent/absent_init"
                                                        << "Could not open script file ui/absent/absent_init.js "
                                                           "for reading");
    // The length is passed because a byte array built from a plain literal would end at the zero
    // byte: one zero and ten characters make 11. With nothing before the zero, the script counts
    // as one that could not be read.
    QTest::newRow("starts with a zero byte") << "ui/zero/zero_init" << QByteArray("\0var a = 1;", 11)
                                             << (QStringList() << "Loading script ui/zero/zero_init"
                                                               << "Could not open script file ui/zero/zero_init.js "
                                                                  "for reading");
}

void tst_TKivDynamicUiManager::missingScript()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, logged);
    // Empty content means that no file is written at all, which is what the first two rows are
    // about.
    if (!content.isEmpty())
        QVERIFY(m_resources->write(name + ".js", content));
    QScriptValue scope = m_manager->engine()->newObject();
    scope.setProperty("held", QScriptValue(1));
    m_manager->runScript(name, scope);
    for (const QString &line : qAsConst(logged))
        QVERIFY2(m_log->contains(line), qPrintable(m_log->messages().join('\n')));
    // A script that could not be loaded must leave the scope as it was, so a property set
    // beforehand is still there.
    QCOMPARE(scope.property("held").toInt32(), 1);
    QVERIFY(!scope.property("a").isValid());
}

void tst_TKivDynamicUiManager::scriptCutAtZeroByte()
{
    // The explicit length carries the bytes past the zero into the file. Just the first 16 bytes,
    // the line that sets "before", may run; if the rest ran too, the throw would leave a line in
    // the log.
    QVERIFY(m_resources->write("ui/cut/cut_init.js",
                               QByteArray("var before = 1;\n\0var after = 2; throw new Error('past the zero');\n", 67)));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/cut/cut_init"), scope);
    QCOMPARE(scope.property("before").toInt32(), 1);
    QVERIFY(!scope.property("after").isValid());
    QVERIFY(m_log->matching("had uncaught exception").isEmpty());
}

void tst_TKivDynamicUiManager::translationContextFromFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // qsTr takes its context from the base name of the running file, here ctx_init, where a
    // translation exists. In the second row the context is other_build, which has none, so the
    // source text comes back.
    QTest::newRow("context of the file's base name") << "ui/ctx/ctx_init" << "Hallo";
    QTest::newRow("another file, another context") << "ui/other/other_build" << "Hello";
}

void tst_TKivDynamicUiManager::translationContextFromFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVERIFY(m_resources->write(name + ".js",
                               "emitter.record(qsTr('Hello'));\n"
                               "emitter.record(qsTranslate('ctx_init', 'Hello'));\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(name, scope);
    // The second record names its context outright, so it is translated in both rows and shows
    // that the translator works even where the first record stays English.
    QCOMPARE(m_emitter.records, QStringList() << expected << "Hallo");
}

void tst_TKivDynamicUiManager::callScriptFunctionErrors()
{
    const QScriptValue thrower = eval("(function () {\n  throw new Error('from a function');\n})");
    QVERIFY(thrower.isFunction());
    const QScriptValue result = m_manager->callScriptFunction(thrower, QScriptValue(), QScriptValue(), {});
    // The invalid result tells a caller that the function threw, as opposed to one that returned
    // undefined, which is a valid value.
    QVERIFY(!result.isValid());
    QVERIFY(!m_manager->engine()->hasUncaughtException());
    // The line names the function by its text, which spans lines.
    const QString text = m_log->text();
    QVERIFY2(text.contains("script function () {\n  throw new Error('from a function');\n} had uncaught "
                           "exception: Error: from a function at line 2\n"),
             qPrintable(text));

    // Text of the function that looks like arguments stays as written.
    const QScriptValue percent = eval("(function () { var t = '%1 %2'; throw 'x'; })");
    m_manager->callScriptFunction(percent, QScriptValue(), QScriptValue(), {});
    QVERIFY(m_log->matching("var t = '%1 %2'; throw 'x'; } had uncaught exception: x at line 1").count() == 1);

    const QScriptValue adder = eval("(function (a, b) { return a + b; })");
    QCOMPARE(m_manager->callScriptFunction(adder, QScriptValue(), QScriptValue(), {QScriptValue(2), QScriptValue(3)})
                 .toInt32(),
             5);
}

void tst_TKivDynamicUiManager::handlerExceptionIsCleared()
{
    QVERIFY(m_resources->write("ui/bad/bad_init.js",
                               "emitter.fired.connect(function (v) {\n"
                               "    throw new Error('handler failed');\n"
                               "});\n"));
    QScriptValue scope = m_manager->engine()->newObject();
    m_manager->runScript(QStringLiteral("ui/bad/bad_init"), scope);
    // The handler is started by the signal, long after runScript has returned and with no
    // callScriptFunction around it, so the exception has to be logged and cleared by another path
    // than in the tests above.
    m_emitter.fire(1);
    QVERIFY(!m_manager->engine()->hasUncaughtException());
    const QStringList lines = m_log->matching("had uncaught exception");
    QCOMPARE(lines.count(), 1);
    QVERIFY2(lines.first().contains("Error: handler failed at line 2"), qPrintable(lines.first()));
    QObject::disconnect(&m_emitter, &Emitter::fired, nullptr, nullptr);

    // An unrelated call must work normally afterwards: 4 goes in and 8 comes out, with no trace of
    // the handler's error.
    const QScriptValue adder = eval("(function (a) { return a * 2; })");
    QCOMPARE(m_manager->callScriptFunction(adder, QScriptValue(), QScriptValue(), {QScriptValue(4)}).toInt32(), 8);
}

void tst_TKivDynamicUiManager::utilPixmaps()
{
    // Unequal sides make a size of 7 by 5 recognizable, so a different or empty pixmap cannot pass
    // for this one.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Saving an image does not create missing folders, so the folder is made first.
    QVERIFY(QDir().mkpath(m_resources->path("images")));
    QVERIFY(image.save(m_resources->path("images/red.png")));

    const QPixmap found = qvariant_cast<QPixmap>(eval("util.loadPixmapResource('images/red.png')").toVariant());
    QCOMPARE(found.size(), QSize(7, 5));
    QVERIFY(m_log->contains("looking for pixmap resource:images/red.png"));

    const QPixmap missing = qvariant_cast<QPixmap>(eval("util.loadPixmapResource('images/none.png')").toVariant());
    QVERIFY(missing.isNull());
    QVERIFY(m_log->contains("looking for pixmap resource:images/none.png"));

    // The file is found but cannot be decoded, which must give the same null pixmap as a file that
    // does not exist.
    QVERIFY(m_resources->write("images/text.png", "not a picture"));
    QVERIFY(qvariant_cast<QPixmap>(eval("util.loadPixmapResource('images/text.png')").toVariant()).isNull());

    // An explicit search list replaces the default path.
    QTemporaryDir elsewhere;
    QVERIFY(image.save(elsewhere.filePath("blue.png")));
    // The folder is passed with its trailing slash. It lies outside the resource folder, so the
    // picture can be found through the list alone.
    const QString program = QStringLiteral("util.loadPixmapResource('blue.png', ['%1/'])").arg(elsewhere.path());
    QCOMPARE(qvariant_cast<QPixmap>(eval(program).toVariant()).size(), QSize(7, 5));
}

void tst_TKivDynamicUiManager::utilArgv()
{
    // Argument 0 is the name the program was started by, which need not be
    // its file: the test program runs again under a name of the test's own,
    // with this function's name as its one argument.
    const QString startedAs = QString::fromUtf8("setup-prüfung");
    // The first process starts the second, judges it by its result and returns; the comparisons
    // below run in the second one. For "bash -c", the first word after the command becomes $0 and
    // the rest "$@", so exec starts the program with startedAs as its argument 0. The umlaut in it
    // checks that the bytes are decoded properly.
    if (!isFreshTestProcess()) {
        QString output;
        QVERIFY2(runTestInFreshProcess(QStringLiteral("utilArgv"), &output,
                                       {"bash", "-c", "exec -a \"$0\" \"$@\"", startedAs}),
                 qPrintable(output));
        return;
    }
    QCOMPARE(eval("util.argv(0)").toString(), startedAs);
    QCOMPARE(eval("util.argv(1)").toString(), QStringLiteral("utilArgv"));
    // The process has arguments 0 and 1. An index past the end or below zero must give an empty
    // text and not read outside the list.
    QCOMPARE(eval("util.argv(2)").toString(), QString());
    QCOMPARE(eval("util.argv(-1)").toString(), QString());
}

void tst_TKivDynamicUiManager::utilListItemsAndDelegate()
{
    QListWidget list;
    list.addItem(QStringLiteral("first"));
    m_manager->engine()->globalObject().setProperty(QStringLiteral("list"), m_manager->engine()->newQObject(&list));
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    m_manager->engine()->globalObject().setProperty(QStringLiteral("icon"),
                                                    m_manager->engine()->newVariant(QIcon(pixmap)));

    const QScriptValue item = eval("util.addItemToListWidget(list, 'Volume <b>A</b>', icon)");
    QCOMPARE(list.count(), 2);
    // Row 0 is the item added in C++ above, so the one the script added is row 1, and the returned
    // value must wrap that very item.
    QListWidgetItem *added = list.item(1);
    QCOMPARE(qscriptvalue_cast<QListWidgetItem *>(item), added);
    // The markup is stored as it was passed in; the item itself does not interpret or strip it.
    QCOMPARE(added->text(), QStringLiteral("Volume <b>A</b>"));
    QCOMPARE(added->data(Qt::TextAlignmentRole).toInt(), 1);
    QVERIFY(!qvariant_cast<QIcon>(added->data(Qt::DecorationRole)).isNull());
    // Without a list there is nothing to add to, and the script gets null rather than an
    // exception.
    QVERIFY(eval("util.addItemToListWidget(null, 'x', icon)").isNull());

    eval("util.useIconItemDelegateForView(list)");
    QAbstractItemDelegate *delegate = list.itemDelegate();
    QVERIFY(qobject_cast<TKivIconItemDelegate *>(delegate));
    // A view does not take ownership of its delegate, and this one has no parent either, so it
    // must be deleted here.
    QVERIFY(!delegate->parent());
    delete delegate;
    m_manager->engine()->globalObject().setProperty(QStringLiteral("list"), QScriptValue());
}

void tst_TKivDynamicUiManager::utilWidgetAttribute_data()
{
    QTest::addColumn<int>("attribute");
    QTest::addColumn<bool>("applied");
    QTest::newRow("a known attribute") << int(Qt::WA_TransparentForMouseEvents) << true;
    // The rows around the valid range: a number beyond the last attribute and one below zero must
    // be refused with a log line before they reach the widget.
    QTest::newRow("past the last attribute") << int(Qt::WA_AttributeCount) + 40 << false;
    QTest::newRow("negative") << -1 << false;
}

void tst_TKivDynamicUiManager::utilWidgetAttribute()
{
    QFETCH(int, attribute);
    QFETCH(bool, applied);
    QWidget widget;
    m_manager->engine()->globalObject().setProperty(QStringLiteral("widget"), m_manager->engine()->newQObject(&widget));
    // The attribute is switched on with the number 1 and off again with false, so both kinds of
    // value must be understood as a switch.
    eval(QStringLiteral("util.setWidgetAttribute(widget, %1, 1)").arg(attribute));
    if (applied) {
        QVERIFY(widget.testAttribute(Qt::WidgetAttribute(attribute)));
        eval(QStringLiteral("util.setWidgetAttribute(widget, %1, false)").arg(attribute));
        QVERIFY(!widget.testAttribute(Qt::WidgetAttribute(attribute)));
    } else {
        QVERIFY(m_log->contains(QStringLiteral("Ignoring widget attribute %1").arg(attribute)));
    }
    m_manager->engine()->globalObject().setProperty(QStringLiteral("widget"), QScriptValue());
}

// Creates the application object that widgets and pixmaps need, then runs the tests. The include
// after it is required because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(tst_TKivDynamicUiManager)
#include "tst_tkivdynamicuimanager.moc"
