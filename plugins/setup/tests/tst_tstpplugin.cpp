// The setup plug-in: the classes it publishes to scripts, the install task
// it creates and the setup manager that task's script makes. The init
// scripts come from the test's own tree, one folder per case, chosen by the
// global parameter "platform".
#include "setuptestsupport.h"

#include "kivresource.h"
#include "tkivdynamicaction.h"
#include "tkivdynamicpage.h"
#include "tkivdynamicuimanager.h"
#include "tstplistpage.h"
#include "tstpplugin.h"

#include <QScriptEngine>
#include <QScriptValue>
#include <QtTest>

namespace {

// Asks the default UI manager on each call. The cases read and set script globals here after
// makePlugin() has run, because that is when they expect the published classes to be present.
QScriptEngine *engine()
{
    return TKivDynamicUiManager::defaultUiManager()->engine();
}

} // namespace

// Each case builds its own plug-in manager on the stack and hangs one plug-in on it through
// makePlugin(). The folder of the init script is the variable part: "registers" yields a setup
// manager, while "none", "throws" and "other" yield none.
class tst_TStpPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void setupManagerFromTheScript_data();
    void setupManagerFromTheScript();
    void forwarding();
    void publishedClasses_data();
    void publishedClasses();
    void scriptConstructors_data();
    void scriptConstructors();
    void constructorWithoutNew();

private:
    // A plug-in "Setup" on manager whose task runs the script of case.
    TStpPlugin *makePlugin(TKivPluginManager *manager, const QString &scriptCase)
    {
        // This has to come before the constructor, since the task's script is found and run while
        // the plug-in is being built. For the case "registers" the search path then reads
        // "#/stpplugin/registers/".
        TKivPluginBase::sGlobals->set(QStringLiteral("platform"), scriptCase);
        return new TStpPlugin(manager, "Setup");
    }
};

void tst_TStpPlugin::initTestCase()
{
    // The placeholder {platform} stays in the path, so one call serves every case and makePlugin()
    // chooses the folder later by setting the global.
    kivSetDefaultSearchPath({QStringLiteral("#/stpplugin/{platform}/")});
}

void tst_TStpPlugin::cleanup()
{
    // sGlobals is static and outlives the case, so the folder chosen by one data row would
    // otherwise still be set when the next one starts. QtTest calls this after each row.
    TKivPluginBase::sGlobals->remove(QStringLiteral("platform"));
}

// A case expects a manager just where the script registers an object of the right class. The row
// "other" does register something under the name, and the plug-in still has to report none.
void tst_TStpPlugin::setupManagerFromTheScript_data()
{
    QTest::addColumn<QString>("scriptCase");
    QTest::addColumn<bool>("hasManager");
    QTest::newRow("the script registers a setup manager") << QStringLiteral("registers") << true;
    QTest::newRow("the script registers nothing") << QStringLiteral("none") << false;
    QTest::newRow("the script fails first") << QStringLiteral("throws") << false;
    QTest::newRow("another class under the name") << QStringLiteral("other") << false;
}

void tst_TStpPlugin::setupManagerFromTheScript()
{
    QFETCH(QString, scriptCase);
    QFETCH(bool, hasManager);
    // Declared before the manager so that it is destroyed after it and still exists while the
    // manager is torn down.
    LogCapture log;
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = makePlugin(&manager, scriptCase);
    QCOMPARE(plugin->objectName(), QStringLiteral("Setup"));
    QCOMPARE(manager.findPlugin(QStringLiteral("Setup")), plugin);

    // The task is made, registered and has run its script.
    QCOMPARE(plugin->actions().size(), 1);
    TKivPluginAction *action = plugin->actions().first();
    QVERIFY(qobject_cast<TKivDynamicAction *>(action));
    QCOMPARE(action->objectName(), QStringLiteral("SetupInstallAction"));
    QCOMPARE(action->plugin(), plugin);
    // The script leaves its folder's name in "ran", which proves that the right script was run.
    // This holds for "throws" too, so that script must set the parameter before it fails.
    QCOMPARE(action->paramString(QStringLiteral("ran")), scriptCase);

    QCOMPARE(plugin->setupManager() != nullptr, hasManager);
    if (hasManager) {
        // The plug-in hands out the very object the script stored at the task under
        // "SetupManager", and that object is a child of the task.
        QCOMPARE(plugin->setupManager(), action->object(QStringLiteral("SetupManager")));
        QCOMPARE(plugin->setupManager()->parent(), action);
    }
}

// The plug-in's setters are checked by reading the values back from the setup manager. The second
// half repeats the calls on a plug-in that has no manager.
void tst_TStpPlugin::forwarding()
{
    LogCapture log;
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = makePlugin(&manager, QStringLiteral("registers"));
    TStpManager *setup = plugin->setupManager();
    QVERIFY(setup);
    plugin->setRootPath(QStringLiteral("/opt/unpacked"));
    QCOMPARE(setup->rootPath(), QStringLiteral("/opt/unpacked"));
    plugin->setTranslationList({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(setup->translationList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // The configuration path must not leak into the root path, so the earlier "/opt/unpacked" has
    // to survive this call.
    plugin->setConfigPath(QStringLiteral("/elsewhere"));
    QCOMPARE(setup->rootPath(), QStringLiteral("/opt/unpacked"));
    plugin->rebuildHandlerList();
    // This case loads no configuration, so rebuilding the list finds no handlers.
    QCOMPARE(setup->handlerCount(), 0);

    // Without a manager the operations do nothing.
    TKivPluginManager other(nullptr, "other");
    // makePlugin() changes the global platform to "none" here, which affects only the script of
    // this second plug-in. The first one has already run its own.
    TStpPlugin *bare = makePlugin(&other, QStringLiteral("none"));
    bare->setRootPath(QStringLiteral("/x"));
    bare->setTranslationList(QStringList());
    bare->rebuildHandlerList();
    QVERIFY(!bare->setupManager());
}

void tst_TStpPlugin::publishedClasses_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QString>("className");
    // The install task's script constructs every compiled page of the task.
    const char *const names[] = {"TKivPluginManager",    "TKivPlugin",        "TKivPluginAction",
                                 "TKivPluginPage",       "TKivPluginBase",    "TKivDynamicPage",
                                 "TKivDynamicAction",    "TStpUnpackPage",    "TStpListPage",
                                 "TStpBrowsePage",       "TStpComponentPage", "TStpRequirementsPage",
                                 "TStpRebootPage",       "TStpAgreementPage", "TStpManager"};
    for (const char *name : names)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(name);
}

void tst_TStpPlugin::publishedClasses()
{
    QFETCH(QString, global);
    QFETCH(QString, className);
    LogCapture log;
    TKivPluginManager manager(nullptr, "host");
    makePlugin(&manager, QStringLiteral("none"));
    const QScriptValue value = engine()->globalObject().property(global);
    // A value that wraps no meta-object would give a null pointer in toQMetaObject(), so this
    // check guards the className() call below.
    QVERIFY(value.isQMetaObject());
    QCOMPARE(QString::fromLatin1(value.toQMetaObject()->className()), className);
}

void tst_TStpPlugin::scriptConstructors_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    // "parent" names the expected toolkit parent: a global of the test, or
    // empty for none.
    QTest::newRow("setup manager of the task") << QStringLiteral("new TStpManager(testAction)")
                                               << QStringLiteral("TStpManager") << QStringLiteral("testAction");
    // An argument of the wrong class is not an error: the object is still made, but without a
    // parent. The next row expects the same when the argument is left out.
    QTest::newRow("setup manager, parent of another class")
        << QStringLiteral("new TStpManager(testManager)") << QStringLiteral("TStpManager") << QString();
    QTest::newRow("setup manager without argument")
        << QStringLiteral("new TStpManager()") << QStringLiteral("TStpManager") << QString();
    QTest::newRow("list page") << QStringLiteral("new TStpListPage(testAction)") << QStringLiteral("TStpListPage")
                               << QStringLiteral("testAction");
    QTest::newRow("dynamic page") << QStringLiteral("new TKivDynamicPage(testAction, 'scriptPage', 'Title', '')")
                                  << QStringLiteral("TKivDynamicPage") << QStringLiteral("testAction");
    QTest::newRow("plug-in") << QStringLiteral("new TKivPlugin(testManager)") << QStringLiteral("TKivPlugin")
                             << QStringLiteral("testManager");
    QTest::newRow("task") << QStringLiteral("new TKivPluginAction(testPlugin, 'task')")
                          << QStringLiteral("TKivPluginAction") << QStringLiteral("testPlugin");
    QTest::newRow("plug-in manager") << QStringLiteral("new TKivPluginManager(testAction)")
                                     << QStringLiteral("TKivPluginManager") << QStringLiteral("testAction");
    // An empty class name means that the script must yield no QObject. The test returns before it
    // looks at the parent, so that column has no effect in these rows.
    QTest::newRow("page base builds nothing") << QStringLiteral("new TKivPluginPage(testAction)") << QString()
                                              << QString();
    QTest::newRow("page base as a function") << QStringLiteral("TKivPluginPage(testAction)") << QString()
                                             << QString();
    QTest::newRow("parameter base builds nothing") << QStringLiteral("new TKivPluginBase(testAction, 'x')")
                                                   << QString() << QString();
}

// Evaluates one constructor call against three globals and checks the class and the parent of what
// comes back.
void tst_TStpPlugin::scriptConstructors()
{
    QFETCH(QString, script);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    LogCapture log;
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = makePlugin(&manager, QStringLiteral("none"));
    TKivPluginAction *action = plugin->actions().first();
    QScriptValue global = engine()->globalObject();
    // newQObject() is used with its default ownership, so the engine does not delete the wrapped
    // objects. The globals may outlast this manager, therefore each row sets them again before
    // evaluating.
    global.setProperty(QStringLiteral("testAction"), engine()->newQObject(action));
    global.setProperty(QStringLiteral("testPlugin"), engine()->newQObject(plugin));
    global.setProperty(QStringLiteral("testManager"), engine()->newQObject(&manager));

    const QScriptValue made = engine()->evaluate(script);
    // Checked before the object, because a script that threw would not return a QObject either and
    // would look like a row that builds nothing.
    QVERIFY2(!engine()->hasUncaughtException(), qPrintable(made.toString()));
    QObject *object = made.toQObject();
    if (className.isEmpty()) {
        QVERIFY(!object);
        return;
    }
    QVERIFY(object);
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    // The column holds the name of a global, such as "testAction", which is resolved here to the
    // C++ object behind the wrapper. An empty name stands for a null parent.
    QObject *expected = parent.isEmpty() ? nullptr : global.property(parent).toQObject();
    QCOMPARE(object->parent(), expected);
}

// Called as a plain function, the constructor gets no fresh object as "this" and must return one
// itself, complete with parent and prototype.
void tst_TStpPlugin::constructorWithoutNew()
{
    LogCapture log;
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = makePlugin(&manager, QStringLiteral("none"));
    TKivPluginAction *action = plugin->actions().first();
    engine()->globalObject().setProperty(QStringLiteral("testAction"), engine()->newQObject(action));

    const QScriptValue made = engine()->evaluate(QStringLiteral("TStpManager(testAction)"));
    QVERIFY(!engine()->hasUncaughtException());
    TStpManager *setup = qobject_cast<TStpManager *>(made.toQObject());
    QVERIFY(setup);
    QCOMPARE(setup->parent(), action);
    // The result must carry the prototype of the published constructor, or methods that scripts
    // add to TStpManager.prototype would be missing on objects made without "new".
    QVERIFY(made.prototype().strictlyEquals(
        engine()->globalObject().property(QStringLiteral("TStpManager")).property(QStringLiteral("prototype"))));
    // Enum values are reachable as properties of the published class, so scripts can use the name
    // instead of the number.
    QCOMPARE(engine()->evaluate(QStringLiteral("TKivDynamicAction.PriorityImperative")).toInt32(), 50000);
}

QTEST_MAIN(tst_TStpPlugin)
#include "tst_tstpplugin.moc"
