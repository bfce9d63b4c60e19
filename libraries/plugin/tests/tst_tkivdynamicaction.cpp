/*
 * Checks an action whose title and priority come from scripts found under its name. The tests
 * follow the action from its constructor, which runs the init script, to the task list, whose
 * search asks for the priority and lists the action or leaves it out. Script errors are observed
 * through a log capture renewed for each test, while the script engine is shared by the whole run.
 */
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "kivresource.h"
#include "tkivdynamicaction.h"
#include "tkivdynamicuimanager.h"
#include "widgettestsupport.h"

class tst_TKivDynamicAction : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests, and init() before each test and each data row, so
    // log checks see only messages of the current row.
    void initTestCase();
    void init();

    void priorityNames_data();
    void priorityNames();
    void initRunsInConstructor();
    void updatePriority_data();
    void updatePriority();
    void scriptInterface();

private:
    QScopedPointer<LogCapture> m_log;
};

void tst_TKivDynamicAction::initTestCase()
{
    kivSetDefaultSearchPath(QStringList() << QStringLiteral("#/"));
    // Registration comes before the tests because priorityNames() looks the class up by name
    // inside the script engine.
    TKivDynamicUiManager::defaultUiManager()->registerClass<TKivDynamicAction, TKivPlugin>();
}

void tst_TKivDynamicAction::init()
{
    m_log.reset(); // the old capture closes the log when it goes
    m_log.reset(new LogCapture);
}

void tst_TKivDynamicAction::priorityNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");

    QTest::newRow("hidden") << QStringLiteral("PriorityHidden") << 100;
    QTest::newRow("available") << QStringLiteral("PriorityAvailable") << 1000;
    QTest::newRow("recommended") << QStringLiteral("PriorityRecommended") << 5000;
    QTest::newRow("urgent") << QStringLiteral("PriorityUrgent") << 10000;
    QTest::newRow("imperative") << QStringLiteral("PriorityImperative") << 50000;
}

void tst_TKivDynamicAction::priorityNames()
{
    QFETCH(QString, name);
    QFETCH(int, value);

    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    // Reads the value as a script would, so a missing enum name shows up as a non-number and not
    // as a compile error.
    const QScriptValue answer = engine->evaluate(QStringLiteral("TKivDynamicAction.%1").arg(name));
    QVERIFY2(!engine->hasUncaughtException(), qPrintable(answer.toString()));
    QVERIFY(answer.isNumber());
    QCOMPARE(answer.toInt32(), value);
}

void tst_TKivDynamicAction::initRunsInConstructor()
{
    Host host;
    // No event loop runs between construction and the checks, so the title and the log line must
    // already be there when the constructor returns.
    TKivDynamicAction action(host.plugin, QStringLiteral("PlainAction"));
    QCOMPARE(action.objectName(), QStringLiteral("PlainAction"));
    QCOMPARE(action.scriptName(), QStringLiteral("PlainAction"));
    QCOMPARE(action.plugin(), host.plugin);
    QCOMPARE(action.title(), QStringLiteral("Plain"));
    QVERIFY(m_log->contains(QStringLiteral("Loading script ui/PlainAction/PlainAction_init")));
}

void tst_TKivDynamicAction::updatePriority_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("priority");
    QTest::addColumn<bool>("logsError");

    QTest::newRow("imperative") << QStringLiteral("ImperativeAction") << 50000 << false;
    QTest::newRow("returns nothing") << QStringLiteral("SilentAction") << 0 << false;
    // A text result is converted to a number, here to 7000, whereas a missing, throwing or silent
    // function leaves the priority at 0.
    QTest::newRow("returns a text") << QStringLiteral("TextAction") << 7000 << false;
    QTest::newRow("throws") << QStringLiteral("ThrowingAction") << 0 << true;
    QTest::newRow("no updatePriority") << QStringLiteral("PlainAction") << 0 << false;
}

void tst_TKivDynamicAction::updatePriority()
{
    QFETCH(QString, script);
    QFETCH(int, priority);
    QFETCH(bool, logsError);

    Host host;
    TKivDynamicAction *action = new TKivDynamicAction(host.plugin, script);
    host.plugin->registerAction(action);
    // Listed only above 99, which the task list's search decides.
    QSignalSpy ended(host.widget, SIGNAL(progEnd()));
    // The spy exists before the search starts, and wait() counts only emissions after it is
    // called, so the search has to end from the event loop within two seconds.
    host.widget->showPage(nullptr, false);
    QVERIFY(ended.wait(2000));
    QCOMPARE(int(action->priority()), priority);
    QTreeWidget *list = host.widget->homePage()->frame()->findChild<QTreeWidget *>(QStringLiteral("lbTasks"));
    // With the limit of 99, the rows with 50000 and 7000 expect one list entry and the rows with 0
    // expect none.
    QCOMPARE(list->findItems(action->title(), Qt::MatchExactly | Qt::MatchRecursive).size(), priority > 99 ? 1 : 0);
    QCOMPARE(!m_log->messages().filter(QStringLiteral("had uncaught exception")).isEmpty(), logsError);
    // The engine outlives this row, so an exception left in it would carry over into later ones.
    QVERIFY(!TKivDynamicUiManager::defaultUiManager()->engine()->hasUncaughtException());
}

void tst_TKivDynamicAction::scriptInterface()
{
    // The comparison is exact and ordered: adding, renaming or moving a slot or invokable method
    // changes what scripts can call and fails here.
    QCOMPARE(ownMethods(TKivDynamicAction::staticMetaObject), QStringList({"updatePriority()", "runInit()"}));
    const QMetaEnum priority = QMetaEnum::fromType<TKivDynamicAction::Priority>();
    QCOMPARE(QLatin1String(priority.name()), QLatin1String("Priority"));
    QCOMPARE(priority.keyCount(), 5);
}

QTEST_MAIN(tst_TKivDynamicAction)
#include "tst_tkivdynamicaction.moc"
