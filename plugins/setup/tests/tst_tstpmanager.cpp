/*
 * Checks TStpManager through its whole life: finding and parsing a setup configuration, building
 * handlers from it, answering text and image lookups, running the handlers and writing the install
 * record. Handlers of the type "scripted" stand in for real installers; attributes in the XML
 * decide how they behave, and they note their calls in the shared list sCalls, which the tests
 * compare with the expected order. A test normally builds its own SetupFixture with a manager, an
 * action, a folder and a log capture. The type must be registered before a configuration names it,
 * so initTestCase() does that first, and init() resets the language and the call list before the
 * next row. Install records go to a temporary settings folder that outlives the single tests.
 */
#include <QBuffer>
#include <QDateTime>
#include <QPointer>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "kivresource.h"
#include "kivtranslation.h"
#include "setuptestsupport.h"
#include "testfiles.h"
#include "tkivfile.h"
#include "tkivdynamicuimanager.h"
#include "tkivxmlnode.h"

namespace {

// Calls in the order they happened, as "step:component", for instance "setup:a". It sits at
// namespace scope because the manager creates the handlers through a factory and the tests hold no
// list of them. init() empties it, so a row sees its own calls alone.
QStringList sCalls;

// A handler whose outcome the component element sets: attribute "outcome"
// ("fail" fails), "status" ("done", "failed") before the run, "immediate",
// "selected" ("no"), "message" (a message of that type while it runs).
class ScriptedHandler : public TStpHandler
{
    Q_OBJECT

public:
    // The status has to be in place when the constructor ends, because the manager judges a
    // handler by it before running: "done" counts as installed already and "failed" stops the run.
    // Any other text, or no attribute, gives a handler that is ready.
    ScriptedHandler(TKivXmlNode *config, TStpManager *manager)
        : TStpHandler(config, manager, "scripted")
    {
        const QString status = config->attribute(QStringLiteral("status"));
        if (status == QLatin1String("done"))
            setStatus(STP::StatusDone);
        else if (status == QLatin1String("failed"))
            setStatus(STP::StatusFailed);
        else
            setStatus(STP::StatusReady);
        // Exactly "yes" makes the handler immediate; a missing attribute reads as something else
        // and leaves it in the normal pass.
        setRunImmediately(config->attribute(QStringLiteral("immediate")) == QLatin1String("yes"));
        if (config->attribute(QStringLiteral("selected")) == QLatin1String("no"))
            setSelected(false);
    }

    // The factory signature takes the manager first, while the constructor takes the configuration
    // first, so the arguments change places here.
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config)
    {
        return new ScriptedHandler(config, manager);
    }

    // Plays a whole installation synchronously: one progress report, the installing state, an
    // optional message, then the final status. signalsRelayedWhileRunning() counts these signals,
    // so adding or dropping an emit here changes its expected numbers.
    bool setup() override
    {
        sCalls << QStringLiteral("setup:%1").arg(componentName());
        emit progressUpdate(1, 2);
        emit stateChange(STP::StatusInstalling, this);
        const QString message = config()->attribute(QStringLiteral("message"));
        // The attribute holds the number of the message type. The message changes neither the
        // return value nor the status below, so a handler can report an error and still answer
        // success; the rows "an error message" and "a fatal message" depend on that.
        if (!message.isEmpty())
            setError(STP::eMessageType(message.toInt()), QStringLiteral("said %1").arg(message));
        const bool ok = config()->attribute(QStringLiteral("outcome")) != QLatin1String("fail");
        // Status and return value are kept in agreement. Setting the status is also what produces
        // the third state change that signalsRelayedWhileRunning() expects.
        setStatus(ok ? STP::StatusDone : STP::StatusFailed);
        return ok;
    }
    // Noted separately from setup() because run() expects prepare and cleanUp for the handlers
    // that were not run as well.
    void prepare() override { sCalls << QStringLiteral("prepare:%1").arg(componentName()); }
    void cleanUp() override { sCalls << QStringLiteral("cleanUp:%1").arg(componentName()); }
    int estimatedProgressMax() override { return 10; }
};

// Exists to have an address different from TStpHandler::create, so that factories() can tell which
// of two registrations under one name is kept.
TStpHandler *otherFactory(TStpManager *manager, TKivXmlNode *config)
{
    return new TStpHandler(config, manager, "other");
}

// Builds the XML of one scripted component. For the name "a" the display name becomes "a-name":
// the manager's log lines carry the display name, while sCalls carries the plain name. The
// three-argument form of arg() fills the places in one pass, so a percent sign inside the
// attributes or children is not taken for another place.
QString scripted(const QString &name, const QString &attributes = QString(), const QString &children = QString())
{
    return QStringLiteral("<component name=\"%1\" %2><handler>scripted</handler><display_name>%1-name</display_name>"
                          "%3</component>")
        .arg(name, attributes, children);
}

// Keeps the calls that start with the prefix and cuts it off, in their original order. From
// "prepare:a", "setup:b", "setup:a" the prefix "setup:" gives "b", "a", so a comparison checks the
// order of the runs as well as their number.
QStringList only(const QStringList &calls, const QString &prefix)
{
    QStringList names;
    for (const QString &call : calls) {
        if (call.startsWith(prefix))
            names.append(call.mid(prefix.size()));
    }
    return names;
}

} // namespace

// Qt Test calls a slot once per row of the slot with the same name and the ending "_data", and
// init() before it. State that must not leak between rows therefore belongs in a local
// SetupFixture; the two members below are shared on purpose.
class tst_TStpManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void construction();
    void loadConfig_data();
    void loadConfig();
    void loadConfigOnce();
    void searchList();
    void defaultSearchList();
    void setConfigurationReplacesEverything();
    void factories();
    void featureMaps();
    void configurationErrors_data();
    void configurationErrors();
    void configurationProblem_data();
    void configurationProblem();
    void texts_data();
    void texts();
    void setParameters();
    void sidebarImage_data();
    void sidebarImage();
    void sidebarImageNotInWorkingDirectory_data();
    void sidebarImageNotInWorkingDirectory();
    void run_data();
    void run();
    void signalsRelayedWhileRunning();
    void installRecord_data();
    void installRecord();
    void installRecordRefused();
    void installRecordNotARegularFile_data();
    void installRecordNotARegularFile();
    void background();
    void flags();
    void scriptInterface();

private:
    // Root of the redirected system settings. Install records written by one test stay here for
    // the later ones, which is why run() needs a fresh product name per row and
    // installRecordRefused() has to cope with a folder that may exist already.
    QTemporaryDir m_system;
    // Number of the last product used by run(); the rows get "Product1", "Product2" and so on.
    int m_product = 0;
};

// Registration comes before the first load, since a component whose handler type is unknown gets
// no handler. The redirection keeps install records out of the machine's real settings.
void tst_TStpManager::initTestCase()
{
    registerHandlerFactories();
    TStpManager::registerHandlerFactory("scripted", &ScriptedHandler::create);
    redirectSystemSettings(m_system.path());
}

// texts() switches the language and does not switch it back, so the default is set again here for
// whatever row comes next.
void tst_TStpManager::init()
{
    kivSetLanguageCode(QStringLiteral("en_US"));
    sCalls.clear();
}

// Pins the state of a manager that has loaded nothing: it belongs to the action, knows its default
// file name and root path, and has no configuration.
void tst_TStpManager::construction()
{
    SetupFixture f;
    TStpManager *m = f.manager;
    QCOMPARE(m->objectName(), QStringLiteral("SetupManager"));
    QCOMPARE(m->paramName(), QStringLiteral("/StpManager"));
    QCOMPARE(m->parent(), static_cast<QObject *>(f.action));
    QCOMPARE(m->installAction(), f.action);
    QVERIFY(!m->manager());
    QVERIFY(!m->authenticator());
    QCOMPARE(m->configName(), QStringLiteral("setup.xml"));
    QCOMPARE(m->rootPath(), kivAppPath());
    QVERIFY(!m->hasConfig());
    QVERIFY(m->browsePath().isEmpty());
    // A pointer parameter that nobody has set reads as null.
    QVERIFY(!m->pointer(QStringLiteral("browsevalidator")));
    // Reads fall back to the action.
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    QCOMPARE(m->paramString(QStringLiteral("product")), QStringLiteral("Widget"));
    // With an empty handler list both a negative index and index 0 are out of range; the answer is
    // a null pointer, so callers may probe without checking the count first.
    QVERIFY(!m->handler(-1));
    QVERIFY(!m->handler(0));
}

// Rows differ in what setup.xml contains. An error line of 0 means that no line belongs to the
// error, or that there is no error.
void tst_TStpManager::loadConfig_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<bool>("hasConfig");
    QTest::addColumn<QStringList>("handlerTypes");
    QTest::addColumn<QString>("logLine"); // DIR: the folder
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("errorLine");

    QTest::newRow("no file") << QByteArray() << false << QStringList() << "" << "" << 0;
    // The handlers follow the document and are not sorted: "b" comes first. The second component
    // names no handler type and gets "default".
    QTest::newRow("two components in order")
        << setupXml("<component name=\"b\"><handler>instexe</handler></component><component name=\"a\"/>") << true
        << QStringList{"instexe", "default"} << "adding handler: a to fHandlerList" << "" << 0;
    QTest::newRow("syntax error")
        << QByteArray("<setup>\n<component name=\"a\">\n</setup>") << false << QStringList()
        << "Setup configuration DIR/setup.xml not used: it is not well-formed XML" << "mismatched tag" << 3;
    // Well-formed XML can still be refused. The parser has no complaint here, so the error is the
    // manager's own text and the line stays 0.
    QTest::newRow("other root element")
        << QByteArray("<install><component name=\"a\"/></install>") << false << QStringList()
        << "Setup configuration DIR/setup.xml not used: its root element is not \"setup\""
        << "its root element is \"install\", not \"setup\"" << 0;
    // An unknown type costs the component its handler but not the configuration: hasConfig is true
    // with an empty handler list. The log names the component by its display name.
    QTest::newRow("unknown handler type")
        << setupXml("<component name=\"a\"><handler>nosuch</handler><display_name>A</display_name></component>")
        << true << QStringList() << "instantiating handler: nosuch for A" << "" << 0;
    // An empty handler element is not the same as a missing one: missing means "default", empty is
    // an unknown type. The component has no display name, so the log line ends after "for " in
    // spite of the name "a".
    QTest::newRow("empty handler type")
        << setupXml("<component name=\"a\"><handler></handler></component>") << true << QStringList()
        << "instantiating handler:  for " << "" << 0;
    // Naming processor architectures does not keep the handler from being created when the
    // configuration is loaded.
    QTest::newRow("architectures of an unknown processor")
        << setupXml("<component name=\"a\"><cpu_architecture>ia32 amd64</cpu_architecture></component>") << true
        << QStringList{"default"} << "adding handler: a to fHandlerList" << "" << 0;
    // The features are given as "F, G" and logged as "(F,G)": comma and space together separate
    // two names and leave no empty one between them.
    QTest::newRow("features logged")
        << setupXml("<component name=\"a\"><provides>F, G</provides><requires>H</requires></component>") << true
        << QStringList{"default"} << "  a provides (F,G)" << "" << 0;
}

// Loads one file and checks the answers around it: state, handler types, log, path and error.
void tst_TStpManager::loadConfig()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, logLine);
    SetupFixture f;
    // Empty bytes mean that no file is written at all, not that an empty file is.
    if (!bytes.isEmpty())
        QVERIFY(writeFile(f.path(QStringLiteral("setup.xml")), bytes));
    // loadConfig() answers true in these rows even when the file is missing or refused, so its
    // result does not say whether there is a configuration; hasConfig() and configError() do.
    QVERIFY(f.manager->loadConfig(f.action, QStringList(f.dir.path())));
    QTEST(f.manager->hasConfig(), "hasConfig");
    QStringList types;
    // The object name of a handler is its type, as in the third constructor argument "scripted"
    // above, so this list shows which factory built what.
    for (int i = 0; i < f.manager->handlerCount(); ++i)
        types << f.manager->handler(i)->objectName();
    QTEST(types, "handlerTypes");
    if (!logLine.isEmpty()) {
        // The folder is a fresh temporary one, unknown when the table is built, hence the
        // placeholder DIR in the rows.
        logLine.replace(QLatin1String("DIR"), f.dir.path());
        QVERIFY2(f.log.contains(logLine), qPrintable(f.log.messages().join('\n')));
    }
    // The path is remembered for a file that was found but refused, too; messages to the user need
    // it.
    if (!bytes.isEmpty())
        QCOMPARE(f.manager->configPath(), f.dir.path());
    QTEST(f.manager->configError(), "error");
    QTEST(f.manager->configErrorLine(), "errorLine");
    // Every lookup still answers its default.
    QCOMPARE(f.manager->pageString(QStringLiteral("chooser"), QStringLiteral("heading"), QStringLiteral("d")),
             QStringLiteral("d"));
    // After a refused file nothing of its content may show through: the syntax error row contains
    // a component element, yet configHasChild() has to answer false.
    QCOMPARE(f.manager->configHasChild(QStringLiteral("component")),
             f.manager->hasConfig() && bytes.contains("<component"));
}

// A second loadConfig() is a success that does nothing. The file on disk is changed in between to
// two other components, so a reload would show in the root node, the handler count and the handler
// itself.
void tst_TStpManager::loadConfigOnce()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"a\"/>")));
    TKivXmlNode *first = f.manager->configuration();
    // A QPointer turns null when its object is deleted, so the check at the end proves that the
    // first handler survived the second call.
    QPointer<TStpHandler> handler = f.manager->handler(0);
    QVERIFY(writeFile(f.path(QStringLiteral("setup.xml")), setupXml("<component name=\"x\"/><component name=\"y\"/>")));
    QVERIFY(f.manager->loadConfig(f.action, QStringList(f.dir.path())));
    QCOMPARE(f.manager->configuration(), first);
    QCOMPARE(f.manager->handlerCount(), 1);
    QVERIFY(handler);
}

// The folders are tried in order: the first has no file and is passed over, the second supplies
// the configuration, and the third is not merged into it although it has one.
void tst_TStpManager::searchList()
{
    SetupFixture f;
    QTemporaryDir empty;
    QTemporaryDir second;
    QVERIFY(writeFile(second.filePath(QStringLiteral("setup.xml")), setupXml("<component name=\"a\"/>")));
    QVERIFY(writeFile(f.path(QStringLiteral("setup.xml")), setupXml("<component name=\"third\"/>")));
    QVERIFY(f.manager->loadConfig(f.action, QStringList{empty.path(), second.path(), f.dir.path()}));
    QCOMPARE(f.manager->configPath(), second.path());
    QCOMPARE(f.manager->handler(0)->componentName(), QStringLiteral("a"));
}

// Without a list of folders the working directory is searched, and configPath() reports it as
// "./", not as an absolute path.
void tst_TStpManager::defaultSearchList()
{
    SetupFixture f;
    QVERIFY(writeFile(f.path(QStringLiteral("setup.xml")), setupXml("<component name=\"here\"/>")));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.dir.path()));
    const bool loaded = f.manager->loadConfig(f.action);
    // The working directory goes back before the result is checked. A failing QVERIFY returns from
    // the function at once and would leave the later tests in a folder that is removed with the
    // fixture.
    QDir::setCurrent(before);
    QVERIFY(loaded);
    QCOMPARE(f.manager->configPath(), QStringLiteral("./"));
    QCOMPARE(f.manager->handlerCount(), 1);
    QCOMPARE(f.manager->handler(0)->componentName(), QStringLiteral("here"));
}

// Handlers, feature maps and the optional count are derived from the configuration, so setting
// another one has to rebuild them together.
void tst_TStpManager::setConfigurationReplacesEverything()
{
    // Declared before the fixture, so the document the replacement comes from is destroyed after
    // the manager.
    TKivXmlNode document(nullptr);
    QBuffer buffer;
    buffer.setData(setupXml("<component name=\"n\"><provides>N</provides></component>"));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(document.read(buffer));
    // Takes the root element out of the document, giving a node that can be handed to the manager
    // by itself.
    TKivXmlNode *replacement = document.detach(QStringLiteral("setup"), TKivDomFilter::null());
    QVERIFY(!replacement->isNull());

    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"a\"><provides>F</provides><group>g</group></component>"
                            "<component name=\"b\"><requires>F</requires></component>")));
    // One of the two components has a group, and the count of optional ones is 1.
    QCOMPARE(f.manager->optionalCount(), 1);
    QPointer<TStpHandler> a = f.manager->handler(0);
    QPointer<TStpHandler> b = f.manager->handler(1);
    // The spies count exact deletions. No event loop runs in this test, so a count of 1 right
    // after the call means that the handlers were deleted inside setConfiguration() and not later.
    QSignalSpy destroyedA(a.data(), &QObject::destroyed);
    QSignalSpy destroyedB(b.data(), &QObject::destroyed);

    f.manager->setConfiguration(replacement);
    QCOMPARE(destroyedA.count(), 1);
    QCOMPARE(destroyedB.count(), 1);
    QVERIFY(!a && !b);
    QCOMPARE(f.manager->configuration(), replacement);
    QCOMPARE(f.manager->optionalCount(), 0);
    // The feature maps hold plain handler pointers. If "F" were still listed after the old
    // handlers are gone, callers would get pointers to deleted objects.
    QVERIFY(f.manager->listProvidersForFeature(QStringLiteral("F")).isEmpty());
    QVERIFY(f.manager->listRequirersForFeature(QStringLiteral("F")).isEmpty());
    QCOMPARE(f.manager->handlerCount(), 1);
    // The new component is entered in the maps as well, not merely created.
    QCOMPARE(f.manager->listProvidersForFeature(QStringLiteral("N")),
             TStpHandlerList{f.manager->handler(0)});
    // Destroys the manager while it still holds a configuration that was set from outside; the
    // pointer is cleared so that the fixture does not use a deleted object.
    delete f.manager;
    f.manager = nullptr;
}

// Registering a name twice is allowed and the later factory wins. The map is static, so the name
// "twice" stays registered for the rest of the program.
void tst_TStpManager::factories()
{
    LogCapture log;
    TStpManager::registerHandlerFactory("twice", &TStpHandler::create);
    TStpManager::registerHandlerFactory("twice", &otherFactory);
    QVERIFY(TStpManager::handlerFactoryMap()->value(QStringLiteral("twice")) == &otherFactory);
    // The log writes the factory's address as a decimal number, so the expected text is built the
    // same way.
    const QString address = QString::number(qulonglong(reinterpret_cast<quintptr>(&otherFactory)));
    QVERIFY(log.contains(QStringLiteral("TStpManager registered handler factory: twice, %1").arg(address)));
    for (const char *type : {"default", "instrpm", "instexe", "tbdocsinstaller"})
        QVERIFY2(TStpManager::handlerFactoryMap()->contains(QString::fromLatin1(type)), type);
    QVERIFY(TStpHandler::handlerFactory() == &TStpHandler::create);
}

// Both maps list handlers in document order: "a" and "c" provide "F", with "b" standing between
// them.
void tst_TStpManager::featureMaps()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"a\"><provides>F</provides></component>"
                            "<component name=\"b\"><requires>F F</requires></component>"
                            "<component name=\"c\"><provides>F</provides></component>")));
    TStpHandler *a = f.handlerNamed("a");
    TStpHandler *b = f.handlerNamed("b");
    TStpHandler *c = f.handlerNamed("c");
    QCOMPARE(f.manager->listProvidersForFeature(QStringLiteral("F")), (TStpHandlerList{a, c}));
    // A feature named twice is listed twice.
    QCOMPARE(f.manager->listRequirersForFeature(QStringLiteral("F")), (TStpHandlerList{b, b}));
    // A feature nobody mentions gives an empty list, so callers can loop over the result without a
    // check.
    QVERIFY(f.manager->listProvidersForFeature(QStringLiteral("nobody")).isEmpty());
    QVERIFY(f.manager->listRequirersForFeature(QStringLiteral("nobody")).isEmpty());
    // The count itself is one past the last valid index and answers null, like the indexes in
    // construction().
    QVERIFY(!f.manager->handler(f.manager->handlerCount()));
}

// The rows pair components with the handlers that remain and with the exact error texts, in order.
void tst_TStpManager::configurationErrors_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QStringList>("handlers");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("none")
        << "<component name=\"a\"><provides>F</provides></component>"
           "<component name=\"b\"><handler>instrpm</handler><requires>F</requires></component>"
        << QStringList{"a", "b"} << QStringList();
    QTest::newRow("misspelt handler type")
        << "<component name=\"a\"><handler>instrmp</handler></component><component name=\"b\"/>"
        << QStringList{"b"}
        << QStringList{"The component \"a\" names the handler type \"instrmp\", which does not exist."};
    // A component without a name is called by its display name in the error. The self-closed
    // handler element counts as an empty type.
    QTest::newRow("empty handler type")
        << "<component><display_name>Shown</display_name><handler/></component>" << QStringList()
        << QStringList{"The component \"Shown\" names the handler type \"\", which does not exist."};
    // With neither a name nor a display name the position is used. It counts components from 1,
    // not handlers, so the second one is "number 2".
    QTest::newRow("nameless component by position")
        << "<component name=\"a\"/><component><handler>nothing</handler></component>" << QStringList{"a"}
        << QStringList{"The component \"number 2\" names the handler type \"nothing\", which does not exist."};
    QTest::newRow("requirement nobody provides")
        << "<component name=\"a\"><requires>lantern-missing</requires></component>" << QStringList{"a"}
        << QStringList{"The component \"a\" requires the feature \"lantern-missing\", which no component provides."};
    // A component that gets no handler is not entered as a provider, so its mistake causes the
    // second error as well. "F" is required twice by "b" but reported once, although featureMaps()
    // shows that the requirer list holds both entries.
    QTest::newRow("provider of an unknown type provides nothing")
        << "<component name=\"a\"><handler>instrmp</handler><provides>F</provides></component>"
           "<component name=\"b\"><requires>F F</requires></component>"
        << QStringList{"b"}
        << QStringList{"The component \"a\" names the handler type \"instrmp\", which does not exist.",
                       "The component \"b\" requires the feature \"F\", which no component provides."};
    // Type errors come first, then requirements, both in document order. Component "a" needs "x"
    // and "y"; "y" is provided by "d" further down and gives no error, so requirements are judged
    // after the whole document has been read.
    QTest::newRow("every error, in order")
        << "<component name=\"a\"><requires>x y</requires></component>"
           "<component name=\"b\"><handler>one</handler></component>"
           "<component name=\"c\"><handler>two</handler></component>"
           "<component name=\"d\"><requires>z</requires><provides>y</provides></component>"
        << QStringList{"a", "d"}
        << QStringList{"The component \"b\" names the handler type \"one\", which does not exist.",
                       "The component \"c\" names the handler type \"two\", which does not exist.",
                       "The component \"a\" requires the feature \"x\", which no component provides.",
                       "The component \"d\" requires the feature \"z\", which no component provides."};
}

void tst_TStpManager::configurationErrors()
{
    QFETCH(QString, components);
    QFETCH(QStringList, handlers);
    QFETCH(QStringList, errors);
    SetupFixture f;
    // Errors in the components do not make the load fail, and hasConfig() below stays true;
    // callers have to ask configurationErrors() for them.
    QVERIFY(f.load(setupXml(components)));
    QStringList names;
    for (int i = 0; i < f.manager->handlerCount(); ++i)
        names << f.manager->handler(i)->componentName();
    QCOMPARE(names, handlers);
    QCOMPARE(f.manager->configurationErrors(), errors);
    QVERIFY(f.manager->hasConfig());
    // The log names each one.
    QStringList logged;
    for (const QString &error : qAsConst(errors))
        logged << QStringLiteral("Setup configuration error: %1").arg(error);
    // The whole filtered list is compared, so an error logged twice or in another order fails
    // here.
    QCOMPARE(f.log.startingWith(QStringLiteral("Setup configuration error: ")), logged);

    // A new configuration starts afresh.
    TKivXmlNode root(nullptr);
    // An empty node has no components and therefore no errors; what is checked is that the old
    // list is dropped and not appended to.
    f.manager->setConfiguration(&root);
    QVERIFY(f.manager->configurationErrors().isEmpty());
}

// Covers what can stand at the file's name. The user's text and the log line differ in wording but
// must give the same reason.
void tst_TStpManager::configurationProblem_data()
{
    QTest::addColumn<QString>("file");     // what "setup.xml" is: text, or MISSING, PIPE, EIO, DIRECTORY
    QTest::addColumn<QString>("problem");  // DIR: the folder
    QTest::addColumn<QString>("logLine");
    QTest::newRow("usable") << "<setup><component name=\"a\"/></setup>" << "" << "";
    QTest::newRow("missing") << "MISSING"
                             << "The setup configuration \"setup.xml\" could not be found. Nothing can be installed."
                             << "stpinstall no configuration: setup.xml was found neither in DIR nor in DIR/resources";
    // Opening a named pipe for reading would wait for a writer, so it has to be recognised by its
    // type and reported instead of read.
    QTest::newRow("named pipe")
        << "PIPE" << "The setup configuration \"setup.xml\" was found but could not be read: Not a regular file. "
                     "Nothing can be installed."
        << "stpinstall no configuration: setup.xml could not be read: Not a regular file";
    QTest::newRow("read error")
        << "EIO" << "The setup configuration \"setup.xml\" was found but could not be read: Input/output error. "
                    "Nothing can be installed."
        << "stpinstall no configuration: setup.xml could not be read: Input/output error";
    QTest::newRow("a folder")
        << "DIRECTORY" << "The setup configuration \"setup.xml\" was found but could not be read: Is a directory. "
                          "Nothing can be installed."
        << "stpinstall no configuration: setup.xml could not be read: Is a directory";
    QTest::newRow("not well-formed")
        << "<setup>\n<b>&amp;</c>\n</setup>"
        << "The setup configuration \"DIR/setup.xml\" was found but could not be read: mismatched tag at line 2. "
           "Nothing can be installed."
        << "stpinstall no configuration: DIR/setup.xml could not be read: mismatched tag at line 2";
    // The text is shown as rich text: the name is decoded from the XML and then escaped again for
    // display, so the ampersand appears in its escaped form. There is no log line to expect, since
    // the run does have a configuration.
    QTest::newRow("configuration errors, shown as rich text")
        << "<setup><component name=\"x&amp;y\"><handler>nosuch</handler></component>"
           "<component name=\"b\"><requires>F</requires></component></setup>"
        << "The setup configuration \"DIR/setup.xml\" has errors:<br>The component \"x&amp;y\" names the handler type "
           "\"nosuch\", which does not exist.<br>The component \"b\" requires the feature \"F\", which no component "
           "provides.<br>Nothing can be installed."
        << "";
}

// The one text that says why nothing can be installed, as the first page
// shows it, and the log line of a run without a configuration.
void tst_TStpManager::configurationProblem()
{
    QFETCH(QString, file);
    QFETCH(QString, problem);
    QFETCH(QString, logLine);
    SetupFixture f;
    const QString path = f.path(QStringLiteral("setup.xml"));
    // The keyword decides what is created at the file's name. The read error comes from a link to
    // the process's own memory file on Linux: it opens, but reading at address 0, where nothing is
    // mapped, fails with an input/output error. MISSING creates nothing, and text that is no
    // keyword becomes the file's content.
    if (file == QLatin1String("PIPE"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (file == QLatin1String("EIO"))
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    else if (file == QLatin1String("DIRECTORY"))
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("setup.xml")));
    else if (file != QLatin1String("MISSING"))
        QVERIFY(writeFile(path, file.toUtf8()));
    // The second folder is not created. It is needed for the row "missing", whose log line names
    // both searched folders.
    QVERIFY(f.manager->loadConfig(f.action, {f.dir.path(), f.path(QStringLiteral("resources"))}));
    // The replacement is case-sensitive, so "Is a directory" in the reason is left as it is.
    problem.replace(QLatin1String("DIR"), f.dir.path());
    QCOMPARE(f.manager->configurationProblem(), problem);
    if (!logLine.isEmpty()) {
        logLine.replace(QLatin1String("DIR"), f.dir.path());
        QVERIFY2(f.log.contains(logLine), qPrintable(f.log.messages().join('\n')));
    }
}

// The lookup column picks the method: "page" takes a page name and respects the language,
// "localized" respects the language on a given node, and "configuration" ignores it.
void tst_TStpManager::texts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lookup"); // page, localized, configuration
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");

    // The root element has a product "Gadget", but the placeholder is filled with "Widget" from
    // the action: the root's own text is not what a page's placeholder takes.
    QTest::newRow("page text, placeholder from the action") << "en_US" << "page" << "chooser" << "heading"
                                                             << "Choose Widget";
    QTest::newRow("locale overrides") << "de_DE" << "page" << "chooser" << "heading" << "Wählen";
    // A missing key in the locale element falls back to the page's plain text, not to the caller's
    // default.
    QTest::newRow("locale lacks the key") << "de_DE" << "page" << "chooser" << "note" << "Night build";
    // The value for the placeholder can also come from a sibling element of the page, here the
    // flavour "Night".
    QTest::newRow("placeholder from the element") << "en_US" << "page" << "chooser" << "note" << "Night build";
    // An element that is present but empty is a deliberate answer; the default is for keys that do
    // not exist.
    QTest::newRow("empty element is empty, not the default") << "en_US" << "page" << "chooser" << "footer" << "";
    QTest::newRow("missing key") << "en_US" << "page" << "chooser" << "missing" << "DEFAULT";
    QTest::newRow("missing page") << "en_US" << "page" << "browser" << "heading" << "DEFAULT";
    QTest::newRow("configuration string ignores the locale")
        << "de_DE" << "configuration" << "chooser" << "heading" << "Choose Widget";
    QTest::newRow("configuration string of the root") << "en_US" << "configuration" << "" << "product" << "Gadget";
    QTest::newRow("configuration string, missing") << "en_US" << "configuration" << "" << "variant" << "DEFAULT";
    QTest::newRow("localized string of the root") << "en_US" << "localized" << "" << "product" << "Gadget";
}

void tst_TStpManager::texts()
{
    QFETCH(QString, language);
    QFETCH(QString, lookup);
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(QString, answer);

    kivSetLanguageCode(language);
    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    // The two escapes are the UTF-8 bytes of the umlaut in the German heading. The second escape
    // ends before the letter h, which is not a hexadecimal digit.
    QVERIFY(f.load(setupXml("<product>Gadget</product>"
                            "<chooser><heading>Choose {product}</heading><footer></footer>"
                            "<locale name=\"de_DE\"><heading>W\xc3\xa4hlen</heading></locale>"
                            "<note>{flavour} build</note><flavour>Night</flavour></chooser>")));
    const QString def = QStringLiteral("DEFAULT");
    TKivXmlNode *node = f.manager->configuration();
    // pageString() finds the page by its name, while the other two methods want the node itself.
    // An empty page name leaves the root node.
    if (!page.isEmpty() && lookup != QLatin1String("page"))
        node = node->child(page, TKivDomFilter::null(), 0);
    QString result;
    if (lookup == QLatin1String("page"))
        result = f.manager->pageString(page, name, def);
    else if (lookup == QLatin1String("localized"))
        result = f.manager->localizedString(node, name, def);
    else
        result = f.manager->configurationString(node, name, def);
    QCOMPARE(result, answer);
    // QCOMPARE treats a null string and an empty one as equal, so this separate check is what
    // requires the empty footer to be empty and not null.
    QVERIFY(!result.isNull());
}

// Copies settings from the configuration into the manager's parameters, where getString() finds
// them.
void tst_TStpManager::setParameters()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<product>Gadget</product><version>3</version><display_status>always</display_status>")));
    f.manager->setParameters();
    QCOMPARE(f.manager->getString(QStringLiteral("product")), QStringLiteral("Gadget"));
    QCOMPARE(f.manager->getString(QStringLiteral("version")), QStringLiteral("3"));
    QCOMPARE(f.manager->getString(QStringLiteral("display_status")), QStringLiteral("always"));
    // An element that is missing still creates its parameter, with an empty value, so exists()
    // does not tell whether the configuration had it.
    QVERIFY(f.manager->exists(QStringLiteral("variant")));
    QVERIFY(f.manager->getString(QStringLiteral("variant")).isEmpty());
    // The second argument is a fallback: the configuration has no title, so "Fallback" is stored.
    f.manager->setParameter(QStringLiteral("title"), QStringLiteral("Fallback"));
    QCOMPARE(f.manager->getString(QStringLiteral("title")), QStringLiteral("Fallback"));
}

// The sidebar can be image data inside the configuration or a file name in a parameter.
void tst_TStpManager::sidebarImage_data()
{
    QTest::addColumn<QString>("element"); // the configuration's "sidebar"
    QTest::addColumn<QString>("parameter"); // the manager's "sidebar"
    QTest::addColumn<QString>("answer"); // ROOT: the root path

    // Image data in the element wins over the parameter, and it is returned unchanged with its
    // prefix.
    QTest::newRow("inline image") << "PNG: 89 50 4e 47" << "other.png" << "PNG: 89 50 4e 47";
    // The file side.png does exist in the root path, yet a bare name in the element is not looked
    // up; without a parameter the answer is null.
    QTest::newRow("element without the prefix is not used") << "side.png" << "" << "";
    QTest::newRow("parameter in the root path") << "" << "side.png" << "ROOT/side.png";
    // A name that is not found comes back as it was given, not as an empty answer.
    QTest::newRow("parameter found nowhere") << "" << "missing.png" << "missing.png";
}

void tst_TStpManager::sidebarImage()
{
    QFETCH(QString, element);
    QFETCH(QString, parameter);
    QFETCH(QString, answer);
    SetupFixture f;
    QVERIFY(writeFile(f.path(QStringLiteral("side.png")), "png"));
    f.manager->setRootPath(f.dir.path());
    if (!parameter.isEmpty())
        f.manager->setParam(QStringLiteral("sidebar"), parameter, false);
    // An empty column leaves the sidebar element out altogether rather than writing an empty one.
    QVERIFY(f.load(setupXml(element.isEmpty() ? QString() : QStringLiteral("<sidebar>%1</sidebar>").arg(element))));
    const QString image = f.manager->sidebarImage();
    // replace() changes the column's string in place and returns it, so the check after this line
    // sees the same answer.
    QCOMPARE(image, answer.replace(QLatin1String("ROOT"), f.dir.path()));
    if (answer.isEmpty())
        QVERIFY(image.isNull());
}

// The working directory must have no say in which file a relative name means. The planted files
// are decoys there, and the answers show that they are not picked up.
void tst_TStpManager::sidebarImageNotInWorkingDirectory_data()
{
    QTest::addColumn<QString>("parameter"); // the manager's "sidebar"
    QTest::addColumn<QString>("root");      // the manager's "root"; APPREL: the root path from the application directory
    QTest::addColumn<QStringList>("planted"); // files in the working directory
    QTest::addColumn<QString>("answer");      // ROOT: the root path; CWD: the working directory

    QTest::newRow("a name in the working directory and the root path")
        << "side.png" << "" << QStringList{"side.png"} << "ROOT/side.png";
    // Not found in the root path, so the bare name comes back without a folder, although the
    // working directory has such a file.
    QTest::newRow("a name only in the working directory") << "cwd.png" << "" << QStringList{"cwd.png"}
                                                          << "cwd.png";
    // The "root" parameter takes precedence over setRootPath(): the file in the root path is not
    // used, and "rel" is not looked up from the working directory either, so the bare name comes
    // back.
    QTest::newRow("a relative root only in the working directory")
        << "side.png" << "rel" << QStringList{"rel/side.png"} << "side.png";
    // A relative root is resolved from the application directory. The working directory holds a
    // file of the same name, so the answer shows which base was used.
    QTest::newRow("a relative root in the application directory")
        << "side.png" << "APPREL" << QStringList{"side.png"} << "ROOT/side.png";
    QTest::newRow("an absolute name") << "CWD/side.png" << "" << QStringList{"side.png"} << "CWD/side.png";
}

void tst_TStpManager::sidebarImageNotInWorkingDirectory()
{
    QFETCH(QString, parameter);
    QFETCH(QString, root);
    QFETCH(QStringList, planted);
    QFETCH(QString, answer);
    SetupFixture f;
    QTemporaryDir cwd;
    QVERIFY(writeFile(f.path(QStringLiteral("side.png")), "png"));
    for (const QString &name : planted) {
        // Makes the folder a decoy needs: "rel" for "rel/side.png", and the folder itself for a
        // plain name.
        QVERIFY(QDir(cwd.path()).mkpath(QFileInfo(name).path()));
        QVERIFY(writeFile(QDir(cwd.path()).filePath(name), "planted"));
    }
    f.manager->setRootPath(f.dir.path());
    // Both folders are known at run time alone, so the relative path between them is worked out
    // here.
    if (root == QLatin1String("APPREL"))
        root = QDir(TKivFile::appPath()).relativeFilePath(f.dir.path());
    // Guards the table: an absolute root would not test what these rows are about. An empty string
    // counts as relative and passes.
    QVERIFY(QDir::isRelativePath(root));
    if (!root.isEmpty())
        f.manager->setParam(QStringLiteral("root"), root, false);
    f.manager->setParam(QStringLiteral("sidebar"), parameter.replace(QLatin1String("CWD"), cwd.path()), false);
    QVERIFY(f.load(setupXml(QString())));
    const QString previous = QDir::currentPath();
    // The directory is changed for the lookup alone and restored before the comparison, because a
    // failing check leaves the function at once.
    QVERIFY(QDir::setCurrent(cwd.path()));
    const QString image = f.manager->sidebarImage();
    QDir::setCurrent(previous);
    answer.replace(QLatin1String("ROOT"), f.dir.path()).replace(QLatin1String("CWD"), cwd.path());
    // A relative root leaves ".." parts in the answer, so both sides are cleaned before they are
    // compared as text.
    QCOMPARE(QDir::cleanPath(image), QDir::cleanPath(answer));
}

// "result" is what start() returns, "runResult" is the manager's fuller outcome. They can differ:
// a handler that reports an error message but succeeds gives 1 and RunFailed.
void tst_TStpManager::run_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("setups");
    QTest::addColumn<bool>("record");
    QTest::addColumn<int>("runResult"); // the manager's outcome of the run
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");
    const int succeeded = TStpManager::RunSucceeded;
    const int failed = TStpManager::RunFailed;

    QTest::newRow("two products") << scripted("a") + scripted("b") << 1 << QStringList{"a", "b"} << true << succeeded
                                  << QStringList{"@@@@ Setup succeeded for handler a-name",
                                                 "@@@@ Setup succeeded for handler b-name",
                                                 "Setup Manager: start: returning 1"}
                                  << QStringList();
    // The component's fail element with "short" ends the run at once: "b" is not set up, and no
    // record is written.
    QTest::newRow("short failure stops the run")
        << scripted("a", "outcome=\"fail\"", "<fail>short</fail>") + scripted("b") << 0 << QStringList{"a"} << false
        << failed
        << QStringList{"@@@@ Setup failed for handler a-name", "Setup Manager: start: Setup failed for handler a-name",
                       "Setup Manager: start: short circuit handler", "Setup Manager: start: returning 0"}
        << QStringList();
    // Without "short" the run goes on to "b", but one failure is enough for the answer 0 and for
    // leaving out the record.
    QTest::newRow("failure without short") << scripted("a", "outcome=\"fail\"") + scripted("b") << 0
                                           << QStringList{"a", "b"} << false << failed
                                           << QStringList{"Setup Manager: start: Setup failed for handler a-name"}
                                           << QStringList{"Setup Manager: start: short circuit handler"};
    // The product is installed: the record says so, though nothing ran.
    QTest::newRow("every product installed already")
        << scripted("a", "status=\"done\"") + scripted("b", "status=\"done\"") << 1 << QStringList() << true
        << succeeded << QStringList{"Setup Manager: start: returning 1"}
        << QStringList{"Setup Manager: start: nothing was installed; no install record written"};
    // The support component is ready and still not set up, since no product component needs
    // installing.
    QTest::newRow("every product installed already, a support component not")
        << scripted("a", "status=\"done\"") + scripted("s", "", "<role>support</role>") << 1 << QStringList()
        << true << succeeded << QStringList() << QStringList();
    // Component "b" is not set up because of its "pure" attribute, and that must neither turn the
    // answer to 0 nor log a failure.
    QTest::newRow("an unscheduled component is no failure")
        << scripted("a") + scripted("b", "pure=\"True\"") << 1 << QStringList{"a"} << true << succeeded
        << QStringList() << QStringList{"Setup Manager: start: Setup failed for handler b-name"};
    QTest::newRow("an installed component is no failure")
        << scripted("a", "status=\"done\"") + scripted("b") << 1 << QStringList{"b"} << true << succeeded
        << QStringList() << QStringList{"Setup Manager: start: Setup failed for handler a-name"};
    // A handler that is failed at the start counts as a failure of this run, and "b" is not tried.
    QTest::newRow("a component failed before the run")
        << scripted("a", "status=\"failed\"") + scripted("b") << 0 << QStringList() << false << failed
        << QStringList{"Setup Manager: start: handler a-name had failed before the run"} << QStringList();
    // A support component is not run by itself: nothing is installed, so there is no record, yet
    // the run counts as a success.
    QTest::newRow("no product component") << scripted("a", "", "<role>support</role>") << 1 << QStringList() << false
                                          << succeeded << QStringList() << QStringList();
    QTest::newRow("no component") << QString() << 1 << QStringList() << false << succeeded
                                  << QStringList{"Setup Manager: start: nothing was installed; no install record written"}
                                  << QStringList();
    // In contrast to the row before last, an immediate handler runs whatever its role is, and its
    // success is enough for the record.
    QTest::newRow("only an immediate handler installs")
        << scripted("a", "immediate=\"yes\"", "<role>support</role>") << 1 << QStringList{"a"} << true << succeeded
        << QStringList() << QStringList();
    // The component written second is set up first, because immediate handlers have a pass of
    // their own ahead of the others.
    QTest::newRow("immediate handler runs in the first pass")
        << scripted("a") + scripted("b", "immediate=\"yes\"") << 1 << QStringList{"b", "a"} << true << succeeded
        << QStringList() << QStringList();
    // The same rule in the immediate pass, which has its own log texts; a short failure there
    // keeps the normal pass from starting, so "b" is not set up.
    QTest::newRow("short failure of an immediate handler")
        << scripted("a", "immediate=\"yes\" outcome=\"fail\"", "<fail>short</fail>") + scripted("b") << 0
        << QStringList{"a"} << false << failed
        << QStringList{"Setup Manager: start: Setup failed for immediate handler a-name",
                       "Setup Manager start: short circuit immediate handler"}
        << QStringList();
    // Once "a" has failed, the handler that was not selected is logged as failed too, though its
    // setup() was not called.
    QTest::newRow("an unselected handler after a failure")
        << scripted("a", "outcome=\"fail\"") + scripted("b", "selected=\"no\"") << 0 << QStringList{"a"} << false
        << failed << QStringList{"Setup Manager: start: Setup failed for handler b-name"} << QStringList();
    // A handler that tells of an error fails the run, though it answered
    // success: the start's answer and the record stay as they were.
    QTest::newRow("an error message")
        << scripted("a", "message=\"2\"") + scripted("b") << 1 << QStringList{"a", "b"} << true << failed
        << QStringList{"Setup Manager: start: returning 1"} << QStringList();
    QTest::newRow("a fatal message") << scripted("a", "message=\"3\"") << 1 << QStringList{"a"} << true << failed
                                     << QStringList() << QStringList();
    // An information message does not count against the run, unlike the types 2 and 3 above.
    QTest::newRow("an information message") << scripted("a", "message=\"1\"") << 1 << QStringList{"a"} << true
                                            << succeeded << QStringList() << QStringList();
}

void tst_TStpManager::run()
{
    QFETCH(QString, components);
    QFETCH(QStringList, setups);
    QFETCH(bool, record);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);

    SetupFixture f;
    // The record file is named after the product and stays in m_system. A name used before would
    // make the check for the file true even if this run wrote nothing.
    const QString product = QStringLiteral("Product%1").arg(++m_product);
    f.action->setParam(QStringLiteral("product"), product, false);
    f.action->setParam(QStringLiteral("version"), QStringLiteral("2.5"), false);
    QVERIFY(f.load(setupXml(components)));
    QSignalSpy progress(f.manager, &TStpManager::progressUpdate);
    // A manager that has not run reports a cancelled run, so closing the program before the start
    // needs no extra case.
    QCOMPARE(f.manager->runResult(), TStpManager::RunCancelled);

    QTEST(int(f.manager->start()), "result");
    QTEST(int(f.manager->runResult()), "runResult");

    QCOMPARE(only(sCalls, "setup:"), setups);
    QStringList all;
    for (int i = 0; i < f.manager->handlerCount(); ++i)
        all << f.manager->handler(i)->componentName();
    // Preparing and cleaning up cover the whole handler list in document order, also after a short
    // failure and for handlers that were not set up.
    QCOMPARE(only(sCalls, "prepare:"), all);
    QCOMPARE(only(sCalls, "cleanUp:"), all);
    QVERIFY(!progress.isEmpty());

    const QString file = QStringLiteral("%1/Brevicor/%2.conf").arg(m_system.path(), product);
    QCOMPARE(QFile::exists(file), record);
    for (const QString &line : logged)
        QVERIFY2(f.log.contains(line), qPrintable(line + "\n---\n" + f.log.messages().join('\n')));
    for (const QString &line : notLogged)
        QVERIFY2(!f.log.contains(line), qPrintable(line));
}

// The manager passes on a handler's signals while that handler runs and at no other time.
// runHandler() is called directly here, without start().
void tst_TStpManager::signalsRelayedWhileRunning()
{
    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Relayed"), false);
    QVERIFY(f.load(setupXml(scripted("a"))));
    TStpHandler *a = f.handlerNamed("a");
    QSignalSpy progress(f.manager, &TStpManager::progressUpdate);
    QSignalSpy states(f.manager, &TStpManager::stateChange);
    QSignalSpy cancel(f.manager, &TStpManager::enableCancel);

    QCOMPARE(f.manager->runHandler(a), TStpManager::InstallSucceeded);
    // The handler reports progress once, as step 1 of 2, and exactly that one report arrives.
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 1);
    // installing (runHandler), installing and done (the handler).
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.at(0).at(0).value<STP::eStatus>(), STP::StatusInstalling);
    QCOMPARE(states.at(2).at(0).value<STP::eStatus>(), STP::StatusDone);
    QCOMPARE(states.at(2).at(1).value<TStpHandler *>(), a);
    // The single signal carries false: cancelling is disabled for the run of this handler.
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(cancel.at(0).at(0).toBool(), false);

    // Outside its run nothing of the handler is passed on; done is not run
    // again.
    emit a->progressUpdate(5, 6);
    QCOMPARE(progress.count(), 1);
    // A handler that is done is refused with InstallNotRun, and a null handler gets the same
    // answer instead of a crash.
    QCOMPARE(f.manager->runHandler(a), TStpManager::InstallNotRun);
    QCOMPARE(f.manager->runHandler(nullptr), TStpManager::InstallNotRun);
    QCOMPARE(only(sCalls, "setup:"), QStringList{"a"});

    // A second run relays each message once.
    QSignalSpy messages(f.manager, &TStpManager::exceptionMessage);
    f.manager->start();
    f.manager->start();
    // Sent after two starts, while no handler runs. A connection left over from a run would show
    // up as a count above 0.
    a->setError(STP::MessageInfo, QStringLiteral("late"));
    QCOMPARE(messages.count(), 0);
}

// The file is named after the product; the version is the first part of the key inside it.
void tst_TStpManager::installRecord_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");

    QTest::newRow("product and version") << "Gizmo" << "7.1" << "Gizmo.conf" << "7.1/Setup/LastInstalled";
    // An empty version drops out of the key entirely and leaves no empty first part.
    QTest::newRow("empty version") << "Gizmo2" << "" << "Gizmo2.conf" << "Setup/LastInstalled";
    // Slashes in the product become underscores, so "../../gizmo" turns into one file name and
    // cannot lead out of the folder.
    QTest::newRow("a product naming other folders") << "../../gizmo" << "1" << ".._.._gizmo.conf"
                                                    << "1/Setup/LastInstalled";
}

void tst_TStpManager::installRecord()
{
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, file);
    QFETCH(QString, key);

    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), product, false);
    f.action->setParam(QStringLiteral("version"), version, false);
    // The clock is read before and after the write, because the second may change in between; the
    // stored time has to lie within both.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    f.manager->writeInstallToken();
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QString path = QStringLiteral("%1/Brevicor/%2").arg(m_system.path(), file);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSettings settings(path, QSettings::IniFormat);
    const QString value = settings.value(key).toString();
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    QVERIFY2(ok, qPrintable(value));
    QVERIFY(seconds >= before && seconds <= after);
    // The log shows the key with a leading slash and the version as given, so an empty version
    // leaves two slashes there, unlike the stored key.
    QVERIFY(f.log.contains(QStringLiteral("Writing LastInstalled token: %1 to /%2/Setup/LastInstalled")
                               .arg(value, version)));
    // Nothing outside the organisation's folder.
    QVERIFY(!QFile::exists(QDir(m_system.path()).absoluteFilePath(QStringLiteral("../gizmo.conf"))));
    // Together with the check above this covers the two places a raw "../../gizmo" could reach:
    // beside the temporary folder and directly inside it.
    QVERIFY(!QFile::exists(QDir(m_system.path()).absoluteFilePath(QStringLiteral("gizmo.conf"))));
}

void tst_TStpManager::installRecordRefused()
{
    // A file where the organisation's folder goes: no record can be written.
    const QString blocker = QDir(m_system.path()).filePath(QStringLiteral("Brevicor.blocked"));
    // This is the folder the records go to. Putting a plain file at its name makes creating a
    // record inside it impossible, whatever rights the test runs with.
    const QString folder = QDir(m_system.path()).filePath(QStringLiteral("Brevicor"));
    QVERIFY(!QFileInfo::exists(blocker));
    // Earlier tests may have created the folder, or this test may run alone; an existing one is
    // moved aside and not deleted.
    const bool hadFolder = QFileInfo(folder).isDir();
    if (hadFolder)
        QVERIFY(QDir().rename(folder, blocker));
    {
        // The inner block closes the file before the manager tries to write below its name.
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Gizmo"), false);
    f.action->setParam(QStringLiteral("version"), QStringLiteral("3"), false);
    QVERIFY(f.load(setupXml(scripted("a"))));
    // Installed, but not recorded: the run's answer is unchanged.
    const int answer = f.manager->start();
    // A direct second attempt, so that the return value of the write itself can be checked too.
    const bool written = f.manager->writeInstallToken();
    // The folder is put back before the first comparison. A failing one returns from the function
    // and would leave the blocking file in place for the tests that follow.
    QFile::remove(folder);
    if (hadFolder)
        QVERIFY(QDir().rename(blocker, folder));

    QCOMPARE(answer, int(TStpManager::InstallSucceeded));
    // The two outcomes part here: start() reports the installation, which succeeded, while
    // runResult() also tells that it was not recorded.
    QCOMPARE(f.manager->runResult(), TStpManager::RunNotRecorded);
    QVERIFY(!written);
    const QString reason = f.manager->installRecordError();
    QVERIFY(!reason.isEmpty());
    QVERIFY2(f.log.contains(QStringLiteral("Could not write the install record %1/Gizmo.conf: %2").arg(folder, reason)),
             qPrintable(f.log.messages().join(QLatin1Char('\n'))));
    // Written once the folder can take it: no reason is left.
    QVERIFY(f.manager->writeInstallToken());
    QVERIFY(f.manager->installRecordError().isEmpty());
}

// The rows come from the shared test support and fill the column "there" with the kind of object
// to create.
void tst_TStpManager::installRecordNotARegularFile_data()
{
    addNotRegularFileRows();
}

// The record's file is replaced by a new one: what stands at its name and
// is not a regular file is neither read (a pipe would block the run) nor
// replaced nor written through; the record is not written, and the
// reason names the file.
void tst_TStpManager::installRecordNotARegularFile()
{
    QFETCH(QString, there);
    // A settings folder of its own, so that the odd file is not left in the shared one.
    QTemporaryDir system;
    QVERIFY(system.isValid());
    redirectSystemSettings(system.path());
    const QString folder = system.filePath(QStringLiteral("Brevicor"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("Gizmo.conf"));
    const QByteArray name = QFile::encodeName(file);
    // A file outside the record's name that a write through the created object could reach. It has
    // one known key, so that a change would show.
    const QString victim = system.filePath(QStringLiteral("victim"));
    QVERIFY(writeFile(victim, "[General]\nown=1\n"));
    if (there == QLatin1String("device") && ::geteuid() != 0)
        QSKIP("making a device node needs the super-user");
    // Answers an empty text on success, otherwise the reason, which the next line prints.
    const QString made = makeNotRegularFile(there, file, victim);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    struct stat before;
    // lstat() looks at the object itself, where stat() would follow a symbolic link and describe
    // its target.
    QCOMPARE(::lstat(name.constData(), &before), 0);

    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Gizmo"), false);
    f.action->setParam(QStringLiteral("version"), QStringLiteral("3"), false);
    const bool written = f.manager->writeInstallToken();
    // Points the settings back at the shared folder before the checks, since a failing check
    // leaves the function and the later tests rely on m_system.
    redirectSystemSettings(m_system.path());

    QVERIFY(!written);
    const QString reason = QStringLiteral("%1 is not a regular file").arg(file);
    QCOMPARE(f.manager->installRecordError(), reason);
    QVERIFY2(f.log.contains(QStringLiteral("Could not write the install record %1: %2").arg(file, reason)),
             qPrintable(f.log.messages().join(QLatin1Char('\n'))));
    struct stat after;
    QCOMPARE(::lstat(name.constData(), &after), 0);
    // The same inode means that the object was not replaced by a new file; mode and device number
    // show that its type, permissions and device are unchanged.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    // A record written through to the other file would have added a key next to "own".
    QCOMPARE(QSettings(victim, QSettings::IniFormat).childKeys(), QStringList{"own"});
}

// The signal reports changes, not calls: the second true is silent, so the count is 1, and false
// raises it to 2.
void tst_TStpManager::background()
{
    SetupFixture f;
    QSignalSpy spy(f.manager, &TStpManager::sigBackground);
    f.manager->background(true);
    f.manager->background(true);
    QCOMPARE(spy.count(), 1);
    f.manager->background(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

// Both flags start out false and are switched on without a configuration or a run.
void tst_TStpManager::flags()
{
    SetupFixture f;
    QVERIFY(!f.manager->cancelling());
    f.manager->cancel();
    QVERIFY(f.manager->cancelling());
    QVERIFY(!f.manager->needReboot());
    f.manager->setNeedReboot();
    QVERIFY(f.manager->needReboot());
    f.manager->setTranslationList(QStringList{"one"});
    QCOMPARE(f.manager->translationList(), QStringList{"one"});
}

// Drives the manager from a script as a plug-in would: constructing it, connecting to a signal,
// calling methods and reading enumerators.
void tst_TStpManager::scriptInterface()
{
    SetupFixture f;
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Scripted"), false);
    // The file is written but not loaded into the fixture's manager; the script creates a second
    // manager and loads it there.
    QVERIFY(writeFile(f.path(QStringLiteral("setup.xml")),
                      setupXml(scripted("a", "", "<provides>F</provides><ui>quiet</ui>") + scripted("b"))));
    TKivDynamicUiManager *ui = TKivDynamicUiManager::defaultUiManager();
    // Makes the class known to the script engine, with the action as the constructor's argument.
    ui->registerClass<TStpManager, TKivPluginAction>();
    QScriptEngine *engine = ui->engine();
    // With Qt ownership the engine's garbage collector does not delete the action, which the
    // fixture still uses.
    engine->globalObject().setProperty(QStringLiteral("action"),
                                       engine->newQObject(f.action, QScriptEngine::QtOwnership));
    engine->globalObject().setProperty(QStringLiteral("dir"), f.dir.path());

    // The array is filled from left to right, so the position matters: status() is read before
    // start(), the states are joined after it, and runHandler() comes last, when the handler is
    // done.
    const QScriptValue answer = engine->evaluate(QStringLiteral(
        "var m = new TStpManager(action);"
        "var states = [];"
        "m.stateChange.connect(function(state, handler) { states.push(state + ':' + handler.componentName()); });"
        "var loaded = m.loadConfig(action, [dir]);"
        "var h = m.handler(0);"
        "[loaded, m.hasConfig, m.configName, m.handlerCount(), h.status(), h.uiStyle(), h.role(),"
        " m.listProvidersForFeature('F').length, m.listProvidersForFeature('F')[0].componentName(),"
        " m.start(), states.join(','), TStpManager.InstallNotRun, m.runHandler(h)]"));
    QVERIFY2(!engine->hasUncaughtException(), qPrintable(answer.toString()));
    const QVariantList values = answer.toVariant().toList();
    QCOMPARE(values.size(), 13);
    QCOMPARE(values.at(0).toBool(), true);
    QCOMPARE(values.at(1).toBool(), true);
    QCOMPARE(values.at(2).toString(), QStringLiteral("setup.xml"));
    QCOMPARE(values.at(3).toInt(), 2);
    // Still ready, because this entry was read before the start.
    QCOMPARE(values.at(4).toInt(), int(STP::StatusReady));
    QCOMPARE(values.at(5).toInt(), int(TStpHandler::UiStyleQuiet));
    QCOMPARE(values.at(6).toInt(), int(TStpHandler::RoleProduct));
    QCOMPARE(values.at(7).toInt(), 1);
    QCOMPARE(values.at(8).toString(), QStringLiteral("a"));
    QCOMPARE(values.at(9).toInt(), int(TStpManager::InstallSucceeded));
    // Entries pair a state with a component name. Both components get their first state before "a"
    // gets its second; only this beginning is checked, and the later entries are left open.
    QVERIFY2(values.at(10).toString().startsWith(QStringLiteral("1:a,1:b,2:a")), qPrintable(values.at(10).toString()));
    QCOMPARE(values.at(11).toInt(), int(TStpManager::InstallNotRun));
    // The handler has been installed by start(), so running it again answers InstallNotRun, the
    // same value the script reads from the class.
    QCOMPARE(values.at(12).toInt(), int(TStpManager::InstallNotRun));

    // The script's manager belongs to the action.
    int managers = 0;
    for (QObject *child : f.action->children()) {
        if (qobject_cast<TStpManager *>(child))
            ++managers;
    }
    // One is the fixture's own manager, the other was made by the script and became a child of the
    // action through its constructor.
    QCOMPARE(managers, 2);
    // Assigning an invalid value removes the property. The engine belongs to the default UI
    // manager and outlives this test, so the reference to the action is dropped while the action
    // still exists.
    engine->globalObject().setProperty(QStringLiteral("action"), QScriptValue());
    engine->collectGarbage();
}

// Both classes with Q_OBJECT are defined in this source file, so the generated moc code has to be
// included after them; without it the program would not link.
QTEST_MAIN(tst_TStpManager)
#include "tst_tstpmanager.moc"
