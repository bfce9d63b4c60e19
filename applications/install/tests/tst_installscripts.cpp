// The compiled-in scripts of the install task: the task's init script run
// by the setup plug-in, and the introduction, install location and
// completion pages, each on a task with a setup manager and a private
// application folder for "setup.xml".
#include "installtestsupport.h"

#include "kivresource.h"
#include "tkivdynamicaction.h"
#include "tkivdynamicpage.h"
#include "tkivdynamicuimanager.h"
#include "tkivfile.h"
#include "tkivframe.h"
#include "tkivlog.h"
#include "payload.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpmanager.h"
#include "tstpplugin.h"
#include "tstptembradocshandler.h"
#include "tpayload.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Puts body into a root element named "setup" exactly as given, without escaping. The caller
// passes well-formed markup and escapes texts itself, as completion() does for its address. An
// empty or null body still gives a valid file, with an empty root element, which is not the same
// case as having no file.
QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>%1</setup>\n").arg(body).toUtf8();
}

// A private application folder (for "setup.xml"), the debug log and the
// window the scripts know as "mainWindow".
class ScriptEnvironment
{
public:
    // Log and application folder are put in place before a plug-in or a Task exists, because both
    // read "setup.xml" and may log while they are being constructed. A test therefore declares its
    // environment first, which also makes it the last of these objects to be destroyed.
    ScriptEnvironment()
    {
        m_log = m_dir.filePath(QStringLiteral("log.txt"));
        TKivPluginBase::sGlobals->set(QStringLiteral("log"), m_log);
        TKivLog::defaultLog()->open(m_log);
        kivSetAppPath(m_dir.path());
        // Scripts get the address of a member, so "mainWindow" is good for as long as this
        // environment lives. The next environment replaces it under the same name.
        TKivDynamicUiManager::defaultUiManager()->setGlobalProperty(QStringLiteral("mainWindow"), &window);
    }
    // The body runs before the members are destroyed, so the log is pointed away from its file
    // while the temporary folder still exists. QTemporaryDir then removes the folder with
    // "log.txt" and "setup.xml" in it.
    ~ScriptEnvironment()
    {
        TKivPluginBase::sGlobals->remove(QStringLiteral("log"));
        TKivLog::defaultLog()->open(QString());
    }

    QString path() const { return m_dir.path(); }
    // Call this before making the plug-in or the Task, since the configuration is read during
    // their construction. The result is false when the file cannot be opened or takes fewer bytes
    // than given. The file object closes on return, so a reader that follows finds the whole text.
    bool writeSetup(const QByteArray &xml) const
    {
        QFile file(m_dir.filePath(QStringLiteral("setup.xml")));
        return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size();
    }
    QStringList log() const { return InstallerFolder::readLog(m_log); }
    // Compares whole entries of the log, case included: a part of a line is not found. That is why
    // taskSchedule() has to pass a text with its line break.
    bool logged(const QString &line) const { return log().contains(line); }

    QWidget window;

private:
    QTemporaryDir m_dir;
    QString m_log;
};

// An executable-like file carrying a payload of one file, in dir; its path,
// or an empty text when packaging failed.
QString payloadFile(const QString &dir)
{
    // The stub is 4096 equal bytes rather than a program. Nothing runs it; it only forms the part
    // of the package that comes before the payload.
    QFile stub(QDir(dir).filePath(QStringLiteral("stub")));
    if (!stub.open(QIODevice::WriteOnly) || stub.write(QByteArray(4096, '\x7f')) != 4096)
        return QString();
    // Closing writes the buffered bytes to disk, so that packaging, which opens the file by name,
    // sees all of them. The same holds for the second file below.
    stub.close();
    QFile readme(QDir(dir).filePath(QStringLiteral("readme.txt")));
    if (!readme.open(QIODevice::WriteOnly) || readme.write("read me") != 7)
        return QString();
    readme.close();
    TPayload payload(PAYLOAD_MARKER);
    payload.setStubFile(TStr(QStringLiteral("stub")));
    // Stub and content are named without a folder, and this search path is what ties both names to
    // dir. The output name is given with its folder.
    payload.setSearchPath(TStr(dir));
    const QString out = QDir(dir).filePath(QStringLiteral("installer"));
    if (!payload.addFile(TStr(QStringLiteral("readme")), TStr(QStringLiteral("readme.txt")), TStr(), 0)
        || !payload.package(TStr(out)))
        return QString();
    return out;
}

// A task with a setup manager on the configuration of the environment,
// as the install task script makes it.
struct Task
{
    // Builds from the outside in: plug-in, action, setup manager. The setup manager is put on the
    // action as "SetupManager" before any page is made, so page scripts can find it there. The
    // task's init script does not run here, so a test sets parameters such as "product" and
    // "install_path" itself.
    explicit Task(ScriptEnvironment &environment)
        : manager(nullptr, "host")
    {
        plugin = new TKivPlugin(&manager, nullptr, "Setup");
        action = new TKivPluginAction(plugin, QStringLiteral("SetupInstallAction"));
        plugin->registerAction(action);
        setup = new TStpManager(action);
        action->setObject(QStringLiteral("SetupManager"), setup);
        setup->loadConfig(action, {environment.path()});
    }

    // A page of the task made as the install task script makes it, once
    // its init script has run (each page script defines showing()).
    TKivDynamicPage *page(const QString &name)
    {
        // The engine belongs to the default user interface manager and is shared by all tasks, so
        // "testAction" is set anew on each call and must be set before the expression that names
        // it is evaluated. The page name is pasted between single quotes and must not contain one.
        QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
        engine->globalObject().setProperty(QStringLiteral("testAction"), engine->newQObject(action));
        const QScriptValue made =
            engine->evaluate(QStringLiteral("new TKivDynamicPage(testAction, '%1', 'Title')").arg(name));
        // If the expression throws or yields something other than a page, toQObject() or the cast
        // gives null, and the caller's QVERIFY(page) reports it.
        TKivDynamicPage *page = qobject_cast<TKivDynamicPage *>(made.toQObject());
        if (!page)
            return nullptr;
        action->addPage(page);
        // Waiting this way keeps the event loop running, which the page needs to get to its init
        // script. Calling prepare() or showing() earlier would find the script's functions
        // undefined. After kWizardPatienceMs without showing() the result is null.
        if (!QTest::qWaitFor([page] { return page->instance().property(QStringLiteral("showing")).isFunction(); },
                             kWizardPatienceMs))
            return nullptr;
        return page;
    }

    TKivFrame *build(TKivDynamicPage *page)
    {
        // The task owns the frame, so the returned pointer is valid until the task goes. A test
        // that looks at labels or fields calls this before showing(), because showing() fills in
        // widgets that must already exist.
        frames.emplace_back(new TKivFrame(nullptr, page));
        page->build(frames.back().get());
        return frames.back().get();
    }

    static QScriptValue call(TKivDynamicPage *page, const QString &function, const QScriptValueList &args = {})
    {
        return page->callScriptMethod(function, args);
    }

    // The order of the members matters when the task is destroyed: frames is declared last and
    // goes first, so the page widgets are gone before the manager is.
    TKivPluginManager manager;
    TKivPlugin *plugin;
    TKivPluginAction *action;
    TStpManager *setup;
    std::vector<std::unique_ptr<TKivFrame>> frames;
};

// Acts on the directory chooser as soon as it is open.
void whenChooserOpens(const std::function<void(QFileDialog *)> &act, int *opened)
{
    // Must be called before the click that opens the chooser. The click returns only after the
    // chooser has closed, so the action has to come from a timer that fires in the chooser's own
    // event loop. The timer re-arms itself until a chooser is found and has no time limit. The
    // opened counter is held by address and must outlive the wait.
    QTimer::singleShot(0, [act, opened] {
        QFileDialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The visibility test passes over a chooser that exists but is not on screen yet, or
            // no longer.
            if (widget->objectName() == QLatin1String("installDirectoryDialog") && widget->isVisible())
                dialog = qobject_cast<QFileDialog *>(widget);
        }
        if (!dialog) {
            whenChooserOpens(act, opened);
            return;
        }
        // Counted before act runs, because act closes the chooser and so lets the waiting click
        // continue.
        ++*opened;
        act(dialog);
    });
}

} // namespace

// Qt Test runs initTestCase() first and then the tests in the order declared, each once per row of
// the function with the same name and "_data". Every row builds its own environment with its own
// plug-in or Task. The script engine, the plug-in globals and the default log are shared by the
// whole process, so a test that sets a global takes it back. The "task" tests load the real
// plug-in; the page tests use Task and set the parameters by hand.
class tst_InstallScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void taskProductTexts_data();
    void taskProductTexts();
    void taskWithoutConfiguration_data();
    void taskWithoutConfiguration();
    void taskWithConfiguration();
    void taskSchedule_data();
    void taskSchedule();
    void taskPageOrder_data();
    void taskPageOrder();
    void taskPriority();

    void introduction_data();
    void introduction();
    void diskSpaceToString_data();
    void diskSpaceToString();
    void locationPrepare_data();
    void locationPrepare();
    void locationShowing_data();
    void locationShowing();
    void locationPathField();
    void locationRefused_data();
    void locationRefused();
    void locationBrowse_data();
    void locationBrowse();
    void completion_data();
    void completion();
};

void tst_InstallScripts::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves. Without these
    // calls the compiled-in scripts and page descriptions would not be found.
    Q_INIT_RESOURCE(stpsetup);
    Q_INIT_RESOURCE(install);
    Q_INIT_RESOURCE(kivplugin);
    Q_INIT_RESOURCE(kivui);
    // Handlers are registered before any configuration is loaded, because components refer to them
    // by name, such as "tbdocsinstaller" and "instexe" in the rows below.
    TStpHandler::enregister();
    TStpTembraDocsHandler::enregister();
    TStpInstExeHandler::enregister();
    TStpInstRpmHandler::enregister();
    // Gives scripts the constructor that Task::page() evaluates, with an action as its first
    // argument.
    TKivDynamicUiManager::defaultUiManager()->registerClass<TKivDynamicPage, TKivPluginAction>();
    // The window's search path; the application folder is each test's own.
    kivSetDefaultSearchPath(QStringLiteral("@/:#/appresources/{platform}/:#/appresources/common/:#/")
                                .split(QLatin1Char(':'), Qt::KeepEmptyParts));
    TKivFile::appPath();
}

void tst_InstallScripts::taskProductTexts_data()
{
    // A null config means that no file is written, and the test then expects hasConfig() to be
    // false. An empty element is a different case: the file is there, but the value is empty.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("installPath");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("all given") << "<product>Gadget</product><version>2.0</version><variant>Pro</variant>"
                                  "<install_path>/opt/gadget</install_path><help_string>gdg</help_string>"
                               << "Gadget" << "2.0" << "/opt/gadget" << "gdg" << "Pro" << "Install Gadget";
    // A missing and an empty install path both end as "/usr", while the other texts stay empty.
    // The default replaces an empty value, not just an absent element.
    QTest::newRow("no install path") << "<product>Gadget</product>" << "Gadget" << "" << "/usr" << "" << ""
                                     << "Install Gadget";
    QTest::newRow("empty install path") << "<install_path></install_path>" << "" << "" << "/usr" << "" << ""
                                        << "Install Software";
    QTest::newRow("no configuration") << QString() << "" << "" << "/usr" << "" << "" << "Install Software";
}

void tst_InstallScripts::taskProductTexts()
{
    QFETCH(QString, config);
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, installPath);
    QFETCH(QString, help);
    QFETCH(QString, variant);
    QFETCH(QString, windowTitle);
    ScriptEnvironment environment;
    if (!config.isNull())
        QVERIFY(environment.writeSetup(setupXml(config)));
    // Constructing the plug-in loads the configuration and runs the task's init script, so
    // everything checked below is in place without the event loop having run.
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = new TStpPlugin(&manager, "Setup");
    // value(0) gives null for an empty list, so a plug-in without actions fails the check below
    // instead of crashing the test.
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);
    QVERIFY(plugin->setupManager());
    QCOMPARE(plugin->setupManager()->hasConfig(), !config.isNull());
    QCOMPARE(action->paramString(QStringLiteral("product")), product);
    QCOMPARE(action->paramString(QStringLiteral("version")), version);
    QCOMPARE(action->paramString(QStringLiteral("install_path")), installPath);
    QCOMPARE(action->paramString(QStringLiteral("help_string")), help);
    QCOMPARE(action->paramString(QStringLiteral("variant")), variant);
    // Filled at once: compiled pages, which may come first, hold no product.
    QCOMPARE(environment.window.windowTitle(), windowTitle);
    // The title of the action stays general even when a product is given; only the window title
    // names the product.
    QCOMPARE(action->title(), QStringLiteral("Install Software"));
    QCOMPARE(action->icon().size(), QSize(48, 48));
    QVERIFY(environment.logged(QStringLiteral("Global payload redirect:")));
}

void tst_InstallScripts::taskWithoutConfiguration_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("footer");   // DIR: the application folder
    QTest::addColumn<QString>("logLine");
    QTest::newRow("no file") << QByteArray()
                             << "The setup configuration \"setup.xml\" could not be found. Nothing can be installed."
                             << "stpinstall no configuration: setup.xml was found neither in DIR nor in DIR/resources";
    QTest::newRow("not well-formed")
        << QByteArray("<setup>\n  <product>Gadget\n</setup>\n")
        << "The setup configuration \"DIR/setup.xml\" was found but could not be read: mismatched tag at line 3. "
           "Nothing can be installed."
        << "stpinstall no configuration: DIR/setup.xml could not be read: mismatched tag at line 3";
    // This text is well-formed, so parsing succeeds and it is the name of the root that is
    // refused. The message names the element it found.
    QTest::newRow("another root element")
        << QByteArray("<install><product>Gadget</product></install>")
        << "The setup configuration \"DIR/setup.xml\" was found but could not be read: its root element is "
           "\"install\", not \"setup\". Nothing can be installed."
        << "stpinstall no configuration: DIR/setup.xml could not be read: its root element is \"install\", not "
           "\"setup\"";
}

void tst_InstallScripts::taskWithoutConfiguration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, footer);
    QFETCH(QString, logLine);
    ScriptEnvironment environment;
    // Null bytes leave the folder empty. A byte array that is empty but not null would write an
    // empty file, which is another error.
    if (!bytes.isNull())
        QVERIFY(environment.writeSetup(bytes));
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = new TStpPlugin(&manager, "Setup");
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);
    QVERIFY(!plugin->setupManager()->hasConfig());
    // The introduction page is there, tells what is wrong and keeps Next
    // disabled.
    QCOMPARE(action->pageNames().value(0), QStringLiteral("stpIntroPage"));
    TKivDynamicPage *intro = qobject_cast<TKivDynamicPage *>(action->pageForName(QStringLiteral("stpIntroPage")));
    QVERIFY(intro);
    // The temporary folder has a new name on every run, so the rows say DIR and the real path is
    // put in here. In the first row DIR comes twice in the log line, and both are replaced.
    footer.replace(QLatin1String("DIR"), environment.path());
    QCOMPARE(intro->paramString(QStringLiteral("pageFooter")), QStringLiteral("<font color=red>%1</font>").arg(footer));
    logLine.replace(QLatin1String("DIR"), environment.path());
    QVERIFY2(environment.logged(logLine), qPrintable(environment.log().join('\n')));
    // This page was made by the task's script and not by Task::page(), so the wait for its script
    // functions has to be repeated here.
    QVERIFY(QTest::qWaitFor([intro] { return intro->instance().property(QStringLiteral("showing")).isFunction(); },
                            kWizardPatienceMs));
    // The spy is set up after the wait and right before showing(), so the one signal counted below
    // comes from showing() itself.
    QSignalSpy next(intro, &TKivPluginPage::enableNext);
    QVERIFY(intro->showing());
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.first().first().toBool(), false);
}

void tst_InstallScripts::taskWithConfiguration()
{
    // With a configuration the footer stays empty and Next is left alone.
    ScriptEnvironment configured;
    QVERIFY(configured.writeSetup(setupXml(QStringLiteral("<product>Gadget</product>"))));
    TKivPluginManager other(nullptr, "other");
    TStpPlugin *found = new TStpPlugin(&other, "Setup");
    TKivDynamicPage *page =
        qobject_cast<TKivDynamicPage *>(found->actions().value(0)->pageForName(QStringLiteral("stpIntroPage")));
    QVERIFY(page);
    QCOMPARE(page->paramString(QStringLiteral("pageFooter")), QString());
    QVERIFY(QTest::qWaitFor([page] { return page->instance().property(QStringLiteral("showing")).isFunction(); },
                            kWizardPatienceMs));
    // No signal at all is expected, not one carrying true: the page must not override a state of
    // the button that was set elsewhere.
    QSignalSpy next(page, &TKivPluginPage::enableNext);
    QVERIFY(page->showing());
    QCOMPARE(next.count(), 0);
}

void tst_InstallScripts::taskSchedule_data()
{
    QTest::addColumn<bool>("payload");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("requirementsNext"); // the next-page list, joined by ","
    const QString docs = QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler></component>");
    const QStringList withPayload{"stpIntroPage",     "StpRequirementsPage",    "StpAgreementPage",
                                  "StpUnpackPage",    "stpInstallLocationPage", "StpComponentPage",
                                  "StpBrowsePage",    "StpListPage",            "StpRebootPage",
                                  "stpCompletePage"};
    // The expected lists are derived from one full list, so a page added to the schedule is
    // entered once. Without a payload there is nothing to unpack and the list is shorter by that
    // page alone.
    QStringList withoutPayload = withPayload;
    withoutPayload.removeAll(QStringLiteral("StpUnpackPage"));
    QStringList docsWithPayload = withPayload;
    // Index 6 is the place of "StpBrowsePage", counted from 0 with "StpUnpackPage" still in the
    // list. The first insertion moves it to 7 and the second to 8, so both documentation pages
    // stand between "StpComponentPage" and "StpBrowsePage".
    docsWithPayload.insert(6, QStringLiteral("StpTembraDocsIntroPage"));
    docsWithPayload.insert(7, QStringLiteral("StpGetDestinationPage"));
    QStringList docsWithoutPayload = docsWithPayload;
    // Removed only after the insertions; if the unpack page went first, index 6 would be one place
    // too far.
    docsWithoutPayload.removeAll(QStringLiteral("StpUnpackPage"));

    // With a payload the requirements page names no next page. Without one it names
    // "StpAgreementPage" itself. The docs component has no bearing on this.
    QTest::newRow("with a payload") << true << QString() << withPayload << "";
    QTest::newRow("without a payload") << false << QString() << withoutPayload << "StpAgreementPage";
    QTest::newRow("documentation, with a payload") << true << docs << docsWithPayload << "";
    QTest::newRow("documentation, without a payload") << false << docs << docsWithoutPayload << "StpAgreementPage";
}

void tst_InstallScripts::taskSchedule()
{
    QFETCH(bool, payload);
    QFETCH(QString, config);
    QFETCH(QStringList, pages);
    QFETCH(QString, requirementsNext);
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(config)));
    // The package is in a folder of its own, so its files do not mix with the "setup.xml" of the
    // environment. The folder lives to the end of the test, past the construction of the plug-in
    // that reads the package.
    QTemporaryDir archive;
    const QString payloadPath = payload ? payloadFile(archive.path()) : QString();
    QVERIFY(!payload || !payloadPath.isEmpty());
    // The test program itself carries no payload.
    TKivPluginBase::sGlobals->set(QStringLiteral("payload"), payloadPath);
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = new TStpPlugin(&manager, "Setup");
    // The global is wanted only while the plug-in is constructed. It is removed before the first
    // check can leave the function, so a failing row does not hand its payload to the next.
    TKivPluginBase::sGlobals->remove(QStringLiteral("payload"));
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);

    QCOMPARE(action->pageNames(), pages);
    // A name in the schedule does not prove that a page object was made for it, so each one is
    // looked up too.
    for (const QString &name : pages)
        QVERIFY2(action->pageForName(name), qPrintable(name));
    // The script's message ends in a line break of its own.
    QVERIFY(environment.logged(payload ? QStringLiteral("stpinstall payload loaded\n")
                                       : QStringLiteral("stpinstall payload not loaded\n")));
    QCOMPARE(action->pageForName(QStringLiteral("StpRequirementsPage"))->nextPageList().join(QLatin1Char(',')),
             requirementsNext);
    QCOMPARE(action->pageForName(QStringLiteral("stpIntroPage"))->nextPageList(),
             QStringList{QStringLiteral("StpRequirementsPage")});
}

void tst_InstallScripts::taskPageOrder_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QStringList>("pages");
    const QString gadget = QStringLiteral("<component name=\"gadget\"><group>Gadget</group></component>");
    const QString docs = QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>%1</component>");
    // With the gadget and docs components both in groups there is something to choose, and
    // "StpComponentPage" appears. The last row fills the placeholder with nothing, so no component
    // has a group, and the component page is passed over.
    const QString grouped = gadget + docs.arg(QStringLiteral("<group>Documentation</group>"));
    QTest::newRow("documentation chosen")
        << grouped << true
        << QStringList{"stpIntroPage", "StpComponentPage", "StpTembraDocsIntroPage", "StpGetDestinationPage",
                       "StpListPage", "stpCompletePage"};
    // Leaving docs unselected removes exactly its two pages from the walk; the component page
    // stays, since the choice is made there.
    QTest::newRow("documentation not chosen")
        << grouped << false << QStringList{"stpIntroPage", "StpComponentPage", "StpListPage", "stpCompletePage"};
    QTest::newRow("documentation always installed")
        << docs.arg(QString()) << true
        << QStringList{"stpIntroPage", "StpTembraDocsIntroPage", "StpGetDestinationPage", "StpListPage",
                       "stpCompletePage"};
}

void tst_InstallScripts::taskPageOrder()
{
    QFETCH(QString, config);
    QFETCH(bool, chosen);
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(config)));
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = new TStpPlugin(&manager, "Setup");
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);
    TStpManager *setup = plugin->setupManager();
    // Only the docs handler is changed; a gadget handler keeps the state it got from the
    // configuration. The new selection is then passed on by updateHandlerStates(), before any page
    // is asked whether it wants to be shown.
    for (int i = 0; i < setup->handlerCount(); ++i) {
        if (setup->handler(i)->componentName() == QLatin1String("docs"))
            setup->handler(i)->setSelected(chosen);
    }
    setup->updateHandlerStates();
    // The script pages define their prepare functions once their init
    // scripts ran: each is a call queued when the page was made.
    QCoreApplication::sendPostedEvents();

    // Next, page by page, as the wizard asks; a page that comes twice is a
    // loop.
    QVERIFY(manager.selectAction(action));
    QStringList pages;
    // The limit ends the walk if the pages form a loop: the longest expected path has six pages,
    // so a list of 20 shows the loop in the comparison instead of hanging the test.
    while (pages.size() < 20) {
        TKivPluginPage *before = manager.currentPage();
        QVERIFY(manager.nextPage(nullptr));
        TKivPluginPage *page = manager.currentPage();
        // The walk ends when no page is current or when nextPage() left the current one in place,
        // as it does on the last page. The first call moves onto the introduction, so that page is
        // recorded as well.
        if (!page || page == before)
            break;
        pages << page->objectName();
    }
    QTEST(pages, "pages");
}

void tst_InstallScripts::taskPriority()
{
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(QStringLiteral("<product>Gadget</product>"))));
    TKivPluginManager manager(nullptr, "host");
    TStpPlugin *plugin = new TStpPlugin(&manager, "Setup");
    TKivPluginAction *action = plugin->actions().value(0);
    // The priority is worked out on request, so it has to be updated before it is read. The cast
    // below is needed because QCOMPARE takes two values of the same type and priority() gives a
    // long.
    action->updatePriority();
    QCOMPARE(action->priority(), long(TKivDynamicAction::PriorityImperative));
}

void tst_InstallScripts::introduction_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("pageTitle");
    // The parameter keeps "{product}" as a placeholder, so the expected title contains the braces
    // and not "Gadget". Without a product another text is used, which avoids a gap in the
    // sentence.
    QTest::newRow("a product") << "Gadget" << "Welcome to the {product} Installer";
    QTest::newRow("no product") << "" << "Welcome to the Installer";
}

void tst_InstallScripts::introduction()
{
    QFETCH(QString, product);
    QFETCH(QString, pageTitle);
    ScriptEnvironment environment;
    Task task(environment);
    // Set before the page is made, because the title is already chosen when prepare() is called.
    task.action->setParam(QStringLiteral("product"), product, false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpIntroPage"));
    QVERIFY(page);
    QCOMPARE(page->listName(), QStringLiteral("Introduction"));
    QCOMPARE(page->paramString(QStringLiteral("pageTitle")), pageTitle);
    QVERIFY(page->prepare());
    TKivFrame *frame = task.build(page);
    QLabel *label = frame->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("You will be guided through the steps necessary to install this software"));
    // A user can come back to this page, so both buttons must be set on every showing. The spies
    // are made anew for each visit, and each visit must send its own signals.
    for (int visit = 0; visit < 2; ++visit) {
        QSignalSpy cancel(page, &TKivPluginPage::enableCancel);
        QSignalSpy back(page, &TKivPluginPage::enableBack);
        QVERIFY(page->showing());
        QCOMPARE(cancel.count(), 1);
        QCOMPARE(cancel.first().first().toBool(), true);
        QCOMPARE(back.count(), 1);
        QCOMPARE(back.first().first().toBool(), false);
    }
}

void tst_InstallScripts::diskSpaceToString_data()
{
    // A number, or a text where the variant holds one.
    QTest::addColumn<QVariant>("bytes");
    QTest::addColumn<QString>("text");
    // A unit changes only above 1000, so 1000 itself stays in bytes. Values are rounded to whole
    // numbers: 1500 is 1.5 thousand and becomes 2 KB, and 2500000 is 2.5 million and becomes 3 MB.
    // 1000001 is 1000.001 thousand, which rounds to 1000 and so still reads as KB.
    QTest::newRow("999") << QVariant(999.0) << QStringLiteral("999 bytes");
    QTest::newRow("one thousand") << QVariant(1000.0) << QStringLiteral("1000 bytes");
    QTest::newRow("one and a half thousand") << QVariant(1500.0) << QStringLiteral("2 KB");
    QTest::newRow("just above a million") << QVariant(1000001.0) << QStringLiteral("1000 KB");
    QTest::newRow("two and a half million") << QVariant(2500000.0) << QStringLiteral("3 MB");
    QTest::newRow("five thousand million") << QVariant(5e9) << QStringLiteral("5 GB");
    QTest::newRow("a text") << QVariant(QStringLiteral("1500")) << QStringLiteral("2 KB");
    // An empty text is not turned into 0; the unit follows nothing, which leaves the leading
    // blank. This is where the double blank in the messages of locationShowing_data() comes from.
    QTest::newRow("an empty text") << QVariant(QStringLiteral("")) << QStringLiteral(" bytes");
}

void tst_InstallScripts::diskSpaceToString()
{
    QFETCH(QVariant, bytes);
    QFETCH(QString, text);
    // The script must get a text as a text and a number as a number. Converting both to double
    // would turn the text "1500" into the number and make that row test nothing new.
    const QScriptValue argument =
        bytes.type() == QVariant::String ? QScriptValue(bytes.toString()) : QScriptValue(bytes.toDouble());
    ScriptEnvironment environment;
    Task task(environment);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    QCOMPARE(Task::call(page, QStringLiteral("diskSpaceToString"), {argument}).toString(), text);
}

void tst_InstallScripts::locationPrepare_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no configuration") << QString() << false;
    QTest::newRow("no locationPage") << "<product>Gadget</product>" << false;
    // Only the exact spelling "True" hides the page; "true" in the next row leaves it shown. An
    // absent locationPage element hides it as well, so the page has to be asked for in the
    // configuration.
    QTest::newRow("hidden") << "<locationPage hide=\"True\"/>" << false;
    QTest::newRow("hide in lower case") << "<locationPage hide=\"true\"/>" << true;
    QTest::newRow("plain locationPage") << "<locationPage/>" << true;
}

void tst_InstallScripts::locationPrepare()
{
    QFETCH(QString, config);
    QFETCH(bool, shown);
    ScriptEnvironment environment;
    if (!config.isNull())
        QVERIFY(environment.writeSetup(setupXml(config)));
    Task task(environment);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    QCOMPARE(page->listName(), QStringLiteral("Configuration"));
    QCOMPARE(page->prepare(), shown);
    // The log line is tied to the decision both ways: it must be there when the page is skipped
    // and must be missing when it is shown.
    QCOMPARE(environment.logged(QStringLiteral("PREPARE NOT SHOWING")), !shown);
}

void tst_InstallScripts::locationShowing_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::newRow("defaults")
        << "<product>Gadget</product><locationPage/><requirements><space>2500000</space></requirements>"
        << "Select the volume where you want to install the Gadget software."
        << "Installing this software requires 3 MB of space.";
    // Without a product the sentence closes up with a single blank, but without a space
    // requirement the number is simply missing, so two blanks stand before "bytes".
    QTest::newRow("no product") << "<locationPage/>"
                                << "Select the volume where you want to install the software."
                                << "Installing this software requires  bytes of space.";
    // Texts from the configuration replace the built-in ones, and their placeholders are filled in
    // the same way: {product} from the task's parameter, {space_required} from the formatted size.
    QTest::newRow("texts of the configuration")
        << "<product>Gadget</product><locationPage><description>Pick a place for {product}.</description>"
           "<message>About {space_required}.</message></locationPage>"
        << "Pick a place for Gadget." << "About  bytes.";
}

void tst_InstallScripts::locationShowing()
{
    QFETCH(QString, config);
    QFETCH(QString, description);
    QFETCH(QString, message);
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(config)));
    Task task(environment);
    // As the install task's script leaves it: empty without one.
    task.action->setParam(QStringLiteral("product"),
                          config.contains(QLatin1String("<product>")) ? QStringLiteral("Gadget") : QStringLiteral(""),
                          false);
    task.action->setParam(QStringLiteral("install_path"), QStringLiteral("/opt/gadget"), false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    TKivFrame *frame = task.build(page);
    // Runs after the parameters are set and the frame is built: showing() is what brings the path
    // and the finished sentences into the widgets.
    QVERIFY(page->showing());
    QCOMPARE(page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Select a Destination."));
    QCOMPARE(frame->findChild<QLineEdit *>(QStringLiteral("btnPathEdit"))->text(), QStringLiteral("/opt/gadget"));
    QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("labelInstruction"))->text(), description);
    QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("labelRequirement"))->text(), message);
    QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Install Path:"));
}

void tst_InstallScripts::locationPathField()
{
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(QStringLiteral("<locationPage/>"))));
    Task task(environment);
    task.action->setParam(QStringLiteral("install_path"), QStringLiteral("/usr"), false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    TKivFrame *frame = task.build(page);
    QVERIFY(page->showing());
    QLineEdit *field = frame->findChild<QLineEdit *>(QStringLiteral("btnPathEdit"));
    // Key clicks insert at the cursor, so the old "/usr" is cleared first. Real key events are
    // used instead of setText() because they cause the same edit signals as a user's typing.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("/srv/app"));
    QCOMPARE(task.action->paramString(QStringLiteral("install_path")), QStringLiteral("/srv/app"));
}

void tst_InstallScripts::locationRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString missing = QStringLiteral("Enter the folder to install the software into.");
    const QString relative = QStringLiteral("The install location must be a full path, beginning with \"/\".");
    QTest::newRow("full path") << "/srv/elsewhere" << "";
    QTest::newRow("full path with a blank") << "/srv/else where" << "";
    // An empty field and one of blanks only get the same message. Blanks are not cut off from
    // other input, though: " /srv" begins with a blank and so counts as relative.
    QTest::newRow("empty") << "" << missing;
    QTest::newRow("blanks only") << "   " << missing;
    QTest::newRow("relative") << "srv/elsewhere" << relative;
    QTest::newRow("blank before a full path") << " /srv" << relative;
    // The tilde is a shell notation and is not expanded here, so this path does not begin with "/"
    // and is refused.
    QTest::newRow("home shorthand") << "~/gadget" << relative;
}

void tst_InstallScripts::locationRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(QStringLiteral("<locationPage/>"))));
    Task task(environment);
    task.action->setParam(QStringLiteral("install_path"), QStringLiteral("/opt/gadget"), false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    TKivFrame *frame = task.build(page);
    // The frame is really shown because isVisible() is true only when all parents are visible too.
    // In a hidden frame the error label would seem hidden in every row.
    frame->show();
    QSignalSpy next(page, &TKivPluginPage::enableNext);
    QVERIFY(page->showing());
    QLabel *error = frame->findChild<QLabel *>(QStringLiteral("labelPathError"));
    QVERIFY(error);
    // The configured location is taken as it is shown.
    QVERIFY(!next.isEmpty() && next.last().first().toBool());
    QVERIFY(!error->isVisible());
    // Two parameters differ only in the case of the first letter. "install_path" follows the field
    // as typed, good or bad; "Install_path" holds the path only while it is accepted and is empty
    // otherwise.
    QCOMPARE(task.action->paramString(QStringLiteral("Install_path")), QStringLiteral("/opt/gadget"));

    QLineEdit *field = frame->findChild<QLineEdit *>(QStringLiteral("btnPathEdit"));
    // In the "empty" row no key is clicked at all, so clearing the field is the only change, and
    // the verdict has to follow from that alone.
    field->clear();
    QTest::keyClicks(field, typed);
    QCOMPARE(task.action->paramString(QStringLiteral("install_path")), typed);
    // Each keystroke may bring a new verdict, so the last signal is the one that counts. For
    // "/srv/elsewhere" the cleared field is refused before the first "/" is typed.
    QCOMPARE(next.last().first().toBool(), message.isEmpty());
    QCOMPARE(error->isVisible(), !message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(error->text(), QStringLiteral("<font color=red>%1</font>").arg(message));
    // Only a full path is a relocation target.
    QCOMPARE(task.action->paramString(QStringLiteral("Install_path")), message.isEmpty() ? typed : QString());

    // Shown again with what was typed: the same verdict.
    next.clear();
    QVERIFY(page->showing());
    QCOMPARE(next.last().first().toBool(), message.isEmpty());
}

void tst_InstallScripts::locationBrowse_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("path");
    // "chosen" stands for a folder whose path is known only at run time; the test puts the full
    // path in its place. The other row uses its path as it is.
    QTest::newRow("a directory chosen") << true << "chosen";
    QTest::newRow("chooser cancelled: the path stays") << false << "/opt/kept";
}

void tst_InstallScripts::locationBrowse()
{
    QFETCH(bool, choose);
    QFETCH(QString, path);
    ScriptEnvironment environment;
    QVERIFY(environment.writeSetup(setupXml(QStringLiteral("<locationPage/>"))));
    const QString chosen = QDir(environment.path()).filePath(QStringLiteral("chosen"));
    // The folder has to exist, since a directory chooser does not accept one that is missing.
    QVERIFY(QDir().mkpath(chosen));
    if (path == QLatin1String("chosen"))
        path = chosen;
    Task task(environment);
    task.action->setParam(QStringLiteral("install_path"), QStringLiteral("/opt/kept"), false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(page);
    TKivFrame *frame = task.build(page);
    // Shown twice: one click still opens one chooser.
    QVERIFY(page->showing());
    QVERIFY(page->showing());

    int opened = 0;
    // Armed before the click, which does not return until the chooser has been closed by one of
    // the two branches.
    whenChooserOpens(
        [choose, chosen](QFileDialog *dialog) {
            if (!choose) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(chosen);
            dialog->selectFile(chosen);
            // QFileDialog declares accept() protected, so it is called by name through the meta
            // object. It is the same step that pressing the dialog's button takes.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        &opened);
    QTest::mouseClick(frame->findChild<QPushButton *>(QStringLiteral("btnPathBrowse")), Qt::LeftButton);
    // One chooser, although the page was shown twice. A second connection of the button would open
    // another one after the first was closed.
    QCOMPARE(opened, 1);
    QCOMPARE(task.action->paramString(QStringLiteral("install_path")), path);
    QCOMPARE(frame->findChild<QLineEdit *>(QStringLiteral("btnPathEdit"))->text(), path);
    // An exception in a script does not fail the click by itself; it leaves a line in the log, so
    // the log is searched for one.
    QVERIFY(!environment.log().join(QLatin1Char('\n')).contains(QLatin1String("uncaught exception")));
}

void tst_InstallScripts::completion_data()
{
    QTest::addColumn<QString>("outcome"); // "installed", "failed", "not recorded" or "no run"
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("site"); // the configuration's help_url; null: none
    QTest::addColumn<QString>("pageTitle");
    QTest::addColumn<QString>("message"); // REASON: why the record was not written
    const QString succeeded = QStringLiteral("Installation completed successfully");
    const QString installed = QStringLiteral("The software was successfully installed.");
    const QString failed = QStringLiteral("The software could not be installed. The messages of the installation "
                                          "page tell what went wrong.");
    const QString online = QStringLiteral(
        "The Help for your installed product is internet-based. It will be accessed automatically provided you have "
        "an internet connection. If you require a local copy to be installed, you can obtain it from: ");
    // Both places marked %1 get the same address, so the target and the visible text of the link
    // are the same.
    auto link = [](const QString &address) { return QStringLiteral("<a href=\"%1\">%1</a>").arg(address); };
    QTest::newRow("success") << "installed" << "" << QString() << succeeded << installed;
    QTest::newRow("success with online help")
        << "installed" << "gadget" << "https://help.example.org" << succeeded
        << online + link(QStringLiteral("https://help.example.org/gadget-helpdownload-enu"));
    QTest::newRow("help site with a closing slash and a path")
        << "installed" << "gadget" << "http://example.org/help/" << succeeded
        << online + link(QStringLiteral("http://example.org/help/gadget-helpdownload-enu"));
    // The two parts are treated differently. The help name is percent-encoded, so blank, quote and
    // angle brackets become %20, %22, %3C and %3E. The site stays an address, and only its
    // ampersand is written as an entity for the label's markup.
    QTest::newRow("help name and site are markup-safe")
        << "installed" << "a b\"<i>" << "https://example.org/?x=1&y=2" << succeeded
        << online + link(QStringLiteral("https://example.org/?x=1&amp;y=2/a%20b%22%3Ci%3E-helpdownload-enu"));
    // A null site leaves the help_url element out, while the empty site of the next row writes an
    // empty element. Both give the plain success message.
    QTest::newRow("help name without a site: no link") << "installed" << "gadget" << QString() << succeeded << installed;
    QTest::newRow("empty site: no link") << "installed" << "gadget" << "" << succeeded << installed;
    QTest::newRow("site that is no web address: no link")
        << "installed" << "gadget" << "javascript:alert(1)" << succeeded << installed;
    QTest::newRow("site with markup: no link")
        << "installed" << "gadget" << "https://example.org/\"><b>x</b>" << succeeded << installed;
    // Help name and site are both given here, yet the message is the failure text: the link
    // belongs to a recorded success only, as the next row shows too.
    QTest::newRow("failed run") << "failed" << "gadget" << "https://help.example.org" << "Installation failed" << failed;
    QTest::newRow("installed, not recorded")
        << "not recorded" << "gadget" << "https://help.example.org" << "Installation not recorded"
        << "The software was installed, but its install record could not be written: REASON";
    QTest::newRow("no run") << "no run" << "" << QString() << "Installation failed" << failed;
}

// The completion page tells the outcome that the setup manager kept of a
// real run: a component whose installer program succeeds or fails, and a
// system settings folder that cannot take the install record.
void tst_InstallScripts::completion()
{
    QFETCH(QString, outcome);
    QFETCH(QString, help);
    QFETCH(QString, site);
    QFETCH(QString, pageTitle);
    QFETCH(QString, message);
    ScriptEnvironment environment;
    QString config;
    // The site is escaped because it goes into XML, where a bare ampersand or angle bracket would
    // make the configuration unreadable. The page gets the original text back after parsing.
    if (!site.isNull())
        config += QStringLiteral("<help_url>%1</help_url>").arg(site.toHtmlEscaped());
    // The run is decided by a real program: /bin/true exits with 0 and /bin/false with 1. The "no
    // run" row has no component, and its setup manager is never started.
    if (outcome != QLatin1String("no run"))
        config += QStringLiteral("<component name=\"tool\"><handler>instexe</handler><ui_style>quiet</ui_style>"
                                 "<installer>%1</installer></component>")
                      .arg(outcome == QLatin1String("failed") ? QStringLiteral("/bin/false") : QStringLiteral("/bin/true"));
    QVERIFY(environment.writeSetup(setupXml(config)));
    Task task(environment);
    task.action->setParam(QStringLiteral("help_string"), help, false);
    // The product texts that the install task's script copies onto the task.
    const QString product = outcome == QLatin1String("not recorded") ? QStringLiteral("Blocked") : QStringLiteral("Gadget");
    task.action->setParam(QStringLiteral("product"), product, false);
    task.action->setParam(QStringLiteral("version"), QStringLiteral("1"), false);
    TKivDynamicPage *page = task.page(QStringLiteral("stpCompletePage"));
    QVERIFY(page);
    // The page is prepared and built before the run starts, so the result can reach it only
    // through showing() further down.
    QVERIFY(page->prepare());
    TKivFrame *frame = task.build(page);
    if (outcome != QLatin1String("no run")) {
        // A folder where the product's file of the system store goes.
        const QString blocker = QDir(qEnvironmentVariable("XDG_CONFIG_DIRS").section(QLatin1Char(':'), 0, 0))
                                    .filePath(QStringLiteral("Brevicor/%1.conf").arg(product));
        if (outcome == QLatin1String("not recorded"))
            QVERIFY(QDir().mkpath(blocker));
        task.setup->start();
        // Cleans up for later rows. rmdir() removes only an empty folder, so in the other rows,
        // where a file or nothing is at that path, it has no effect.
        QDir().rmdir(blocker);
        // The reason depends on the system, so it is read from the setup manager after the run.
        // Rows without REASON are left unchanged by this.
        message.replace(QLatin1String("REASON"), task.setup->installRecordError());
    }
    QSignalSpy back(page, &TKivPluginPage::enableBack);
    page->showing();
    const QString log = environment.log().join(QLatin1Char('\n'));
    // Checked before the page texts, because an exception in the script would also make those
    // wrong. The end of the log then names the cause.
    QVERIFY2(!log.contains(QLatin1String("uncaught exception")), qPrintable(log.right(600)));
    QCOMPARE(back.count(), 1);
    QCOMPARE(back.first().first().toBool(), false);
    QCOMPARE(page->paramString(QStringLiteral("pageTitle")), pageTitle);
    QCOMPARE(page->paramString(QStringLiteral("pageFooter")), QString());
    QCOMPARE(page->paramString(QStringLiteral("message")), message);
    QLabel *label = frame->findChild<QLabel *>(QStringLiteral("label"));
    QCOMPARE(label->text(), message);
    // A QLabel opens a clicked link itself only with this property set; otherwise it just sends
    // linkActivated().
    QVERIFY(label->openExternalLinks());
}

// A QApplication is needed, not a plain core application, as the tests create widgets; QTEST_MAIN
// makes one when Qt Widgets is in use. The moc output is included below because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_InstallScripts)
#include "tst_installscripts.moc"
