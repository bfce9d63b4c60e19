/*
 * Checks that script code can construct the six setup pages and that the result is a real C++ page
 * tied to its action. initTestCase() registers the classes with the default UI manager; the tests
 * then publish a fixture's action as a script global and run short programs through evaluate().
 * They share that manager's engine, so each test removes its globals before it ends.
 */
#include <QScriptEngine>
#include <QtTest>

#include "setuptestsupport.h"
#include "tkivdynamicuimanager.h"
#include "tstpagreementpage.h"
#include "tstpbrowsepage.h"
#include "tstpcomponentpage.h"
#include "tstprebootpage.h"
#include "tstprequirementspage.h"
#include "tstpunpackpage.h"

// The install task's script builds the pages with new TStpXxxPage(action).
class tst_TStpInstallPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void constructedByScript_data();
    void constructedByScript();
    void componentPageForScripts();

private:
    QScriptValue evaluate(const QString &program);
};

void tst_TStpInstallPages::initTestCase()
{
    registerHandlerFactories();
    TKivDynamicUiManager *ui = TKivDynamicUiManager::defaultUiManager();
    ui->registerClass<TStpUnpackPage, TKivPluginAction>();
    ui->registerClass<TStpBrowsePage, TKivPluginAction>();
    ui->registerClass<TStpComponentPage, TKivPluginAction>();
    ui->registerClass<TStpRequirementsPage, TKivPluginAction>();
    ui->registerClass<TStpRebootPage, TKivPluginAction>();
    ui->registerClass<TStpAgreementPage, TKivPluginAction>();
}

// A script error becomes a warning and an invalid value, whose toQObject() is null, so a caller's
// check on the page fails. Clearing the exception leaves the shared engine ready for the next
// program.
QScriptValue tst_TStpInstallPages::evaluate(const QString &program)
{
    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    const QScriptValue result = engine->evaluate(program);
    if (engine->hasUncaughtException()) {
        qWarning("%s", qPrintable(engine->uncaughtException().toString()));
        engine->clearExceptions();
        return QScriptValue();
    }
    return result;
}

void tst_TStpInstallPages::constructedByScript_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<bool>("shows"); // prepare() on an empty configuration
    // With nothing configured, only the unpack page agrees to be shown. The object name is the
    // class name without its leading T.
    QTest::newRow("unpack") << "TStpUnpackPage" << "StpUnpackPage" << true;
    QTest::newRow("browse") << "TStpBrowsePage" << "StpBrowsePage" << false;
    QTest::newRow("components") << "TStpComponentPage" << "StpComponentPage" << false;
    QTest::newRow("requirements") << "TStpRequirementsPage" << "StpRequirementsPage" << false;
    QTest::newRow("reboot") << "TStpRebootPage" << "StpRebootPage" << false;
    QTest::newRow("agreement") << "TStpAgreementPage" << "StpAgreementPage" << false;
}

void tst_TStpInstallPages::constructedByScript()
{
    QFETCH(QString, className);
    QFETCH(QString, pageName);
    QFETCH(bool, shows);
    SetupFixture f;
    QVERIFY(f.load(setupXml(QString())));
    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    // QtOwnership keeps the script engine from deleting the action, which the fixture still uses.
    engine->globalObject().setProperty(QStringLiteral("action"),
                                       engine->newQObject(f.action, QScriptEngine::QtOwnership));

    const QScriptValue made = evaluate(QStringLiteral("new %1(action)").arg(className));
    TKivPluginPage *page = qobject_cast<TKivPluginPage *>(made.toQObject());
    QVERIFY(page);
    // QCOMPARE compares the text of C strings, not their addresses. The meta-object names the
    // class actually built, which the cast to the base does not tell.
    QCOMPARE(page->metaObject()->className(), className.toLatin1().constData());
    QCOMPARE(page->objectName(), pageName);
    QCOMPARE(page->parent(), static_cast<QObject *>(f.action));
    QCOMPARE(page->action(), f.action);
    // The compiled constructor: the page's dictionary ends at the page.
    QCOMPARE(page->TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));
    // The page is added first because the script below looks it up in the action by name.
    QVERIFY(f.action->addPage(page));
    QCOMPARE(evaluate(QStringLiteral("action.pageForName('%1').prepare()").arg(pageName)).toBool(), shows);

    // Called as a function, and with something that is no action: a page
    // without a task, which answers without one.
    const QScriptValue plain = evaluate(QStringLiteral("%1(action)").arg(className));
    QVERIFY(qobject_cast<TKivPluginPage *>(plain.toQObject()));
    // Without new, the object must still carry the class's own prototype, so both ways of calling
    // give the same script type.
    QVERIFY(plain.prototype().strictlyEquals(
        engine->globalObject().property(className).property(QStringLiteral("prototype"))));
    // An exception in prepare() would make evaluate() return an invalid value and leave lone null,
    // so this also checks that prepare() runs without an action.
    const QScriptValue orphan = evaluate(QStringLiteral("var p = new %1(42); p.prepare(); p").arg(className));
    TKivPluginPage *lone = qobject_cast<TKivPluginPage *>(orphan.toQObject());
    QVERIFY(lone);
    QCOMPARE(lone->action(), nullptr);
    QCOMPARE(lone->parent(), nullptr);

    // Setting an invalid value removes the global property. The engine outlives this row, so it
    // must not keep references to the row's objects.
    engine->globalObject().setProperty(QStringLiteral("action"), QScriptValue());
    engine->globalObject().setProperty(QStringLiteral("p"), QScriptValue());
    engine->collectGarbage();
}

void tst_TStpInstallPages::componentPageForScripts()
{
    // A script calls the page's slots; whether its rows are still coming
    // is the page's own business.
    SetupFixture f;
    QVERIFY(f.load(setupXml(QString())));
    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    engine->globalObject().setProperty(QStringLiteral("action"),
                                       engine->newQObject(f.action, QScriptEngine::QtOwnership));
    // typeof gives "undefined" for a member the script can't see and raises no error, so one
    // joined string checks that both slots are callable and isFilling is hidden.
    QCOMPARE(evaluate(QStringLiteral("var c = new TStpComponentPage(action); "
                                     "[typeof c.reload, typeof c.updateDependencies, typeof c.isFilling].join(' ')"))
                 .toString(),
             QStringLiteral("function function undefined"));
    engine->globalObject().setProperty(QStringLiteral("action"), QScriptValue());
    engine->globalObject().setProperty(QStringLiteral("c"), QScriptValue());
    engine->collectGarbage();
}

QTEST_MAIN(tst_TStpInstallPages)
#include "tst_tstpinstallpages.moc"
