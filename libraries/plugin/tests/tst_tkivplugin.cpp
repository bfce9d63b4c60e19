/*
 * Checks how a plug-in works with its manager, its tasks and their pages, from registration and
 * lookup to page changes and deletion. Many tests start from a Wizard, which supplies a manager, a
 * plug-in and one registered task, while those about construction, destruction, steering and the
 * meta-object build their own objects. Creating a task below a plug-in doesn't register it: only
 * registerAction() makes it part of actions(), and several tests rest on that difference. QPointer
 * is used where a test must see that an object is gone.
 */
#include <QSignalSpy>
#include <QtTest>

#include "plugintestsupport.h"
#include "tkivxmlelement.h"

class tst_TKivPlugin : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void registerAction();
    void resolveAction_data();
    void resolveAction();
    void pageImages();
    void clearActionsDeletesRegisteredOnly();
    void destructionUnregisters();
    void jump();
    void pageChangesReachTheManager();
    void metaObject();
};

void tst_TKivPlugin::construction()
{
    TKivPluginManager manager;
    TKivXmlElement config(nullptr, QStringLiteral("plugin"));
    // The manager and the configuration are declared first, so they outlive the plug-in, which
    // holds pointers to both.
    TKivPlugin plugin(&manager, &config, "Setup");
    QCOMPARE(plugin.paramName(), QStringLiteral("/tyrvok/Setup"));
    QCOMPARE(plugin.manager(), &manager);
    QCOMPARE(plugin.getPluginManager(), &manager);
    QCOMPARE(plugin.configuration(), static_cast<TKivXmlNode *>(&config));
    // The qualified call asks for the parent in the dictionary chain, which is the manager.
    QCOMPARE(plugin.TKivDictionary::parent(), static_cast<TKivDictionary *>(&manager));
    QCOMPARE(manager.findPlugin(QStringLiteral("Setup")), &plugin);
    QVERIFY(plugin.reasonText().isNull());
    QVERIFY(plugin.actions().isEmpty());

    manager.setParam(QStringLiteral("vendor"), QStringLiteral("Brevicor"), false);
    // The plug-in has no "vendor" of its own and gets the value from its parent dictionary, the
    // manager.
    QCOMPARE(plugin.paramString(QStringLiteral("vendor")), QStringLiteral("Brevicor"));

    TKivPlugin loose(nullptr, nullptr, "Loose"); // no manager: nothing to register with
    QVERIFY(loose.manager() == nullptr);
    QVERIFY(loose.findPage(QStringLiteral("A")) == nullptr);
}

void tst_TKivPlugin::registerAction()
{
    Wizard w;
    QCOMPARE(w.plugin->actions().size(), 1);
    // Registering the same task twice, or a null one, leaves the list unchanged.
    w.plugin->registerAction(w.action);
    QCOMPARE(w.plugin->actions().size(), 1);
    w.plugin->registerAction(nullptr);
    QCOMPARE(w.plugin->actions().size(), 1);
    TKivPluginAction *second = new TKivPluginAction(w.plugin, QStringLiteral("Second"));
    w.plugin->registerAction(second);
    QCOMPARE(w.plugin->actions(), (QList<TKivPluginAction *>{w.action, second}));
    QCOMPARE(w.plugin->findAction(QStringLiteral("Second")), second);
    QVERIFY(w.plugin->findAction(QStringLiteral("Nope")) == nullptr);
    // Removing a task from the list doesn't delete it, so the pointer can be registered again
    // below.
    w.plugin->unregisterAction(w.action);
    QCOMPARE(w.plugin->actions(), QList<TKivPluginAction *>{second});
    w.plugin->registerAction(w.action);
}

void tst_TKivPlugin::resolveAction_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("rest");

    // The address is split at dots: the first part names the task and the remainder is handed back
    // for the page lookup.
    QTest::newRow("task and page") << "SetupInstallAction.StpListPage" << "SetupInstallAction" << "StpListPage";
    QTest::newRow("task only") << "SetupInstallAction" << "SetupInstallAction" << "";
    // Empty parts are dropped before the split is used, which leaves SetupInstallAction, A and B.
    // The first is the task and the other two are joined again as "A.B".
    QTest::newRow("empty parts dropped") << ".SetupInstallAction..A.B" << "SetupInstallAction" << "A.B";
    // Without a matching task the address comes back whole, so a caller can still try it
    // elsewhere.
    QTest::newRow("unknown task") << "Nope.X" << "" << "Nope.X";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_TKivPlugin::resolveAction()
{
    QFETCH(QString, path);
    QFETCH(QString, action);
    QFETCH(QString, rest);

    Wizard w(QStringLiteral("Setup"), QStringLiteral("SetupInstallAction"));
    // resolveAction() rewrites its argument to the part it didn't use, so it needs a variable that
    // can be changed.
    QString address = path;
    TKivPluginAction *found = w.plugin->resolveAction(address);
    QCOMPARE(found ? found->objectName() : QString(), action);
    QCOMPARE(address, rest);
}

void tst_TKivPlugin::pageImages()
{
    Wizard w;
    QVERIFY(w.plugin->pageImage(QStringLiteral("never")).isNull());
    w.plugin->setPageImage(QStringLiteral("intro"), QStringLiteral("a.png"));
    // Setting a picture for the same name replaces the earlier one.
    w.plugin->setPageImage(QStringLiteral("intro"), QStringLiteral("b.png"));
    QCOMPARE(w.plugin->pageImage(QStringLiteral("intro")), QStringLiteral("b.png"));
}

void tst_TKivPlugin::clearActionsDeletesRegisteredOnly()
{
    Wizard w;
    QPointer<TKivPluginAction> registered = w.action;
    QPointer<TKivPluginPage> page = new TestPage(w.action, QStringLiteral("A"));
    // This task has the plug-in as parent but is never registered, so clearActions() must leave it
    // alone.
    QPointer<TKivPluginAction> loose = new TKivPluginAction(w.plugin, QStringLiteral("Loose"));
    w.plugin->clearActions();
    QVERIFY(registered.isNull());
    QVERIFY(page.isNull()); // pages go with their task
    QVERIFY(!loose.isNull());
    QVERIFY(w.plugin->actions().isEmpty());
    delete w.plugin; // the object tree takes the unregistered task
    QVERIFY(loose.isNull());
}

void tst_TKivPlugin::destructionUnregisters()
{
    TKivPluginManager manager;
    TKivPlugin *plugin = new TKivPlugin(&manager, nullptr, "Gone");
    QPointer<TKivPluginAction> action = new TKivPluginAction(plugin, QStringLiteral("T"));
    plugin->registerAction(action);
    // Deleting the plug-in has to remove its entry from the manager as well as its tasks, or
    // findPlugin() would return a dangling pointer.
    delete plugin;
    QCOMPARE(manager.pluginCount(), 0);
    QVERIFY(manager.findPlugin(QStringLiteral("Gone")) == nullptr);
    QVERIFY(action.isNull());
    // The name is free again.
    TKivPlugin *again = new TKivPlugin(&manager, nullptr, "Gone");
    QCOMPARE(manager.findPlugin(QStringLiteral("Gone")), again);
}

void tst_TKivPlugin::jump()
{
    Wizard w(QStringLiteral("Setup"), QStringLiteral("Install"));
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action);
    QVERIFY(!w.plugin->jump(QString()));
    QVERIFY(!w.plugin->jump(QStringLiteral("Nope.B")));
    // A task alone isn't enough for a jump, because the address must also name a page.
    QVERIFY(!w.plugin->jump(QStringLiteral("Install")));
    QVERIFY(w.plugin->jump(QStringLiteral("Install.B")));
    QCOMPARE(w.current(), QStringLiteral("B"));
}

// A plug-in that steers page changes of its tasks.
class SteeringPlugin : public TKivPlugin
{
public:
    using TKivPlugin::TKivPlugin;
    // Null means that page changes pass through unchanged.
    TKivPluginPage *detour = nullptr;
    // The target is a reference to a pointer, so assigning to it sends the manager to another
    // page.
    bool pageChanging(TKivPluginPage *from, TKivPluginPage *&to, bool next) override
    {
        if (detour && next)
            to = detour;
        // The base class decides whether the change is allowed, and it already sees the replaced
        // target.
        return TKivPlugin::pageChanging(from, to, next);
    }
};

void tst_TKivPlugin::pageChangesReachTheManager()
{
    TKivPluginManager manager;
    SteeringPlugin *plugin = new SteeringPlugin(&manager, nullptr, "Steer");
    TKivPluginAction *action = new TKivPluginAction(plugin, QStringLiteral("T"));
    plugin->registerAction(action);
    TestPage *a = new TestPage(action, QStringLiteral("A"));
    TestPage *b = new TestPage(action, QStringLiteral("B"));
    action->addPage(a, -1);
    action->addPage(b, -1);
    manager.selectAction(action);
    // Set after selectAction(), so the detour affects only the nextPage() call below.
    plugin->detour = b;
    QSignalSpy changed(&manager, &TKivPluginManager::changed);
    QVERIFY(manager.nextPage());
    // The redirected move must be reported once, with the final page and not the one first
    // intended.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<TKivPluginPage *>(), static_cast<TKivPluginPage *>(b));
    QCOMPARE(manager.currentPage(), static_cast<TKivPluginPage *>(b));
}

void tst_TKivPlugin::metaObject()
{
    // The signatures must match the normalised form that Qt stores, without spaces after commas.
    QCOMPARE(ownMethods(TKivPlugin::staticMetaObject),
             (QStringList{"jump(QString)", "pageChanged(TKivPluginPage*)",
                          "pageChanging(TKivPluginPage*,TKivPluginPage*&,bool)"}));
    const QMetaObject &mo = TKivPlugin::staticMetaObject;
    // The offset counts inherited properties, so equal values mean that the class adds none.
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    TKivPluginManager manager;
    TKivPlugin plugin(&manager, nullptr, "P");
    // qt_metacast() goes by class name and finds the class itself as well as its base.
    QVERIFY(plugin.qt_metacast("TKivPlugin"));
    QVERIFY(plugin.qt_metacast("TKivDictionary"));
}

QTEST_MAIN(tst_TKivPlugin)
#include "tst_tkivplugin.moc"
