/*
 * Checks how plug-in libraries are looked for, configured and loaded, and which of them are
 * refused when the program runs as root. A test fills a temporary directory with copies of built
 * libraries and XML configurations, points the search at it, calls findPlugins(), and then looks
 * at the plug-ins, the keys of the library map and the log. The search is steered by process-wide
 * state: the environment variable, the command line list, a global parameter and stored settings,
 * which init() and cleanup() reset around each test. Some expectations depend on the effective
 * user, and the tests of root's rules are skipped for anyone else.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugintestsupport.h"
#include "testfiles.h"
#include "tkivcommandlineparser.h"
#include "tkivpluginlibrary.h"
#include "tkivxmlnode.h"

// The test plug-in libraries, built beside the test.
static QString builtLibrary(const char *name)
{
    // builtLibrary("vok_demo") gives plugins/libvok_demo.so below the test's build directory,
    // which the macro supplies as a string literal.
    return QStringLiteral(KIV_TEST_BINARY_DIR "/plugins/lib%1.so").arg(QLatin1String(name));
}

// A private plug-in directory holding copies of the test libraries and
// configuration files written into it.
class PluginDir
{
public:
    // Leaves rights for the owner alone, whatever the umask. refusedAsRoot() starts from this
    // state and spoils one thing at a time.
    PluginDir() { QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool copyLibrary(const char *name)
    {
        const QString target = file(QStringLiteral("lib%1.so").arg(QLatin1String(name)));
        // QFile::copy() does not overwrite: copying the same library twice into one directory
        // returns false.
        return QFile::copy(builtLibrary(name), target);
    }
    bool write(const QString &name, const QByteArray &text)
    {
        QFile f(file(name));
        // A short or failed write doesn't match the size and gives false. The file is closed when
        // f goes out of scope, so the text is on disk once the function returns.
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

private:
    // Removes the directory and its contents when destroyed. The tests declare their PluginDir
    // before the manager or library, so the files outlast whatever was loaded from them.
    QTemporaryDir m_dir;
};

static bool isRoot()
{
    // The effective user is asked for, not the real one, because that is the user whose rights the
    // process has.
    return ::geteuid() == 0;
}

// The tests share one process, so what one leaves in the environment, the argument list or the
// settings would steer the next. init() and cleanup() take care of these; library paths and the
// working directory are put back by the tests that change them.
class tst_TKivPluginLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildPluginPath();
    void buildPluginListFromArguments();
    void buildPluginListFromDirectories();
    void findThroughEnvironment();
    void findThroughArgument();
    void findThroughSettings();
    void discoveryLeavesPendingSettings();
    void discoveryRunsOncePerKey();
    void takenNameIsNotKept();
    void configurationWithDriver();
    void configurationWithoutPluginElement();
    void driverMustBeAPlainName();
    void libraryWithoutEntryPoint();
    void libraryBasics();
    void refusedAsRoot_data();
    void refusedAsRoot();
    void relativeEntriesIgnoredAsRoot();
    void driverNames_data();
    void driverNames();
    void dottedDriverLoads();
    void trustedUpToTheRoot_data();
    void trustedUpToTheRoot();
    void loadedThroughCheckedDescriptor_data();
    void loadedThroughCheckedDescriptor();
};

// QtTest runs this before each test function and each of its data rows. cleanup() reuses it, and
// buildPluginPath() calls it halfway through to get back to a state with no variable and no
// parameter.
void tst_TKivPluginLibrary::init()
{
    TKivCommandLineParser::sslPluginArgs.clear();
    qunsetenv("VOK_PLUGINPATH");
    TKivPluginBase::sGlobals->remove(QStringLiteral("PluginPaths"));
}

void tst_TKivPluginLibrary::cleanup()
{
    init();
    // Removing a group removes everything below it, including the "mine/path" entries. QSettings
    // drops a leading slash, so the keys written as "/zvok/plugins/..." are covered.
    QSettings().remove(QStringLiteral("zvok/plugins"));
}

void tst_TKivPluginLibrary::buildPluginPath()
{
    // Toolkit library paths of its own, whatever other tests left there.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({QStringLiteral("/opt/qt/plugins")});
    // A failing QCOMPARE returns from the function at once; the destructor puts the library paths
    // back in that case too.
    struct Restore {
        QStringList paths;
        ~Restore() { QCoreApplication::setLibraryPaths(paths); }
    } restore{libraryPaths};
    LogCapture log;
    // Four entries: "/opt/a", an empty one, "rel/dir" and "/opt/b".
    qputenv("VOK_PLUGINPATH", "/opt/a::rel/dir:/opt/b");
    // "!{58}" stands for a colon inside an entry. It must be replaced only after the list is split
    // at the colons, so that "/opt/!{58}d" becomes the single entry "/opt/:d".
    TKivPluginBase::sGlobals->set(QStringLiteral("PluginPaths"), QStringLiteral("/opt/c:/opt/!{58}d"));
    TKivPluginManager manager;
    const int n = manager.buildPluginPath();
    const QStringList path = manager.pluginPath();
    QCOMPARE(n, path.size());

    QStringList expected;
    // For root the entries that depend on the working directory drop out: the empty one, "rel/dir"
    // and the built-in ".", "lib" and "../lib".
    if (isRoot())
        expected = QStringList{"/opt/a", "/opt/b", "/opt/c", "/opt/:d"};
    else
        expected = QStringList{"/opt/a", "", "rel/dir", "/opt/b", "/opt/c", "/opt/:d", ".", "lib", "../lib"};
    expected += QCoreApplication::libraryPaths();
    // The front part is compared by itself, since what follows depends on where the test program
    // lies.
    QCOMPARE(path.mid(0, expected.size()), expected);
    const QString app = manager.appPath();
    QStringList tail = {app, QStringLiteral("%1/../lib").arg(app), QStringLiteral("%1/lib").arg(app)};
    // appPath() may itself be relative, and then root's rule applies to these three entries as
    // well.
    if (isRoot())
        tail.erase(std::remove_if(tail.begin(), tail.end(), [](const QString &e) { return QFileInfo(e).isRelative(); }),
                   tail.end());
    QCOMPARE(path.mid(expected.size()), tail);

    if (isRoot()) {
        QVERIFY(log.contains(QStringLiteral("Ignoring plugin path entry 'rel/dir': relative to the working directory")));
        for (const QString &entry : path)
            QVERIFY2(!QFileInfo(entry).isRelative(), qPrintable(entry));
    }

    // Without the variable and the parameter.
    init();
    manager.buildPluginPath();
    // With neither source set, root's list begins with the toolkit path chosen above, because the
    // relative entries ahead of it are left out.
    QCOMPARE(manager.pluginPath().value(0), isRoot() ? QStringLiteral("/opt/qt/plugins") : QString());
}

void tst_TKivPluginLibrary::buildPluginListFromArguments()
{
    LogCapture log;
    TKivCommandLineParser::sslPluginArgs = QStringList{"a", "a", "b"};
    TKivPluginManager manager;
    manager.buildPluginPath();
    // Filled beforehand to show that names from the command line replace the content of the list
    // and are not added to it.
    QStringList list{QStringLiteral("kept?")};
    // The repeated "a" counts once, so three arguments give two entries.
    QCOMPARE(manager.buildPluginList(list), 2);
    QCOMPARE(list, (QStringList{"a", "b"}));
    // Names given on the command line keep the directories from being searched at all.
    QVERIFY(log.messages().filter(QStringLiteral("buildPluginList: Looking for plugins")).isEmpty());

    // Without arguments a list given filled is left alone.
    TKivCommandLineParser::sslPluginArgs.clear();
    QCOMPARE(manager.buildPluginList(list), 2);
    QCOMPARE(list, (QStringList{"a", "b"}));
}

void tst_TKivPluginLibrary::buildPluginListFromDirectories()
{
    LogCapture log;
    PluginDir first;
    PluginDir second;
    QVERIFY(first.copyLibrary("vok_demo"));
    // Library and configuration both stand for the name "demo" and must give one entry between
    // them.
    QVERIFY(first.write(QStringLiteral("vok_demo.xml"), "<plugin/>"));
    QVERIFY(first.write(QStringLiteral("vok_other.xml"), "<plugin/>"));
    // Has the right beginning but the wrong suffix, so it is not a candidate.
    QVERIFY(first.write(QStringLiteral("libvok_note.txt"), "not a plug-in"));
    // A link in the search directory is passed over; otherwise "link" would show up as another
    // name for the same library.
    QVERIFY(QFile::link(first.file(QStringLiteral("libvok_demo.so")), first.file(QStringLiteral("libvok_link.so"))));
    // The same name as in the first directory, to show which of the two is used.
    QVERIFY(second.write(QStringLiteral("vok_other.xml"), "<plugin/>"));
    QVERIFY(second.write(QStringLiteral("vok_third.xml"), "<plugin/>"));
    // The environment holds bytes, so the paths are converted to the file system's encoding.
    qputenv("VOK_PLUGINPATH", QFile::encodeName(first.path() + QLatin1Char(':') + second.path()));

    TKivPluginManager manager;
    manager.buildPluginPath();
    QStringList list;
    // The list alternates between name and path: demo, other and third make 3 pairs, 6 strings.
    QCOMPARE(manager.buildPluginList(list), 6);
    QCOMPARE(list.size(), 6);
    const QStringList names = {list.at(0), list.at(2), list.at(4)};
    const int demo = list.indexOf(QStringLiteral("demo"));
    const int other = list.indexOf(QStringLiteral("other"));
    const int third = list.indexOf(QStringLiteral("third"));
    // A missing name has index -1, and the checks below would then compare entry 0 with the wrong
    // path.
    QVERIFY(demo >= 0 && other >= 0 && third >= 0);
    // Which of the two files is met first depends on the order in which the directory is read, so
    // either is accepted.
    QVERIFY(list.at(demo + 1) == first.file(QStringLiteral("libvok_demo.so"))
            || list.at(demo + 1) == first.file(QStringLiteral("vok_demo.xml")));
    QCOMPARE(list.at(other + 1), first.file(QStringLiteral("vok_other.xml"))); // the first directory wins
    QCOMPARE(list.at(third + 1), second.file(QStringLiteral("vok_third.xml")));
    // The first directory supplies two names, at indexes 0 to 3, so the name from the second
    // starts at 4.
    QCOMPARE(third, 4); // directories in path order
    QVERIFY(log.contains(QStringLiteral("buildPluginList: Looking for plugins in %1").arg(first.path())));
    QVERIFY(log.contains(QStringLiteral("buildPluginList: directory is not empty")));
    QVERIFY(log.contains(QStringLiteral("buildPluginList: considering %1").arg(first.file(QStringLiteral("vok_other.xml")))));
    QVERIFY(!list.contains(QStringLiteral("link")));
    QVERIFY(!list.contains(QStringLiteral("note")));
}

// Loading "demo" by its bare name fails; the library is found by its path.
static void expectBareNameFailure(const QString &name)
{
    // QtTest fails a test when a message announced here does not arrive, so this both silences the
    // warning and demands it. Call it before the load is tried, once for each warning. The name is
    // escaped because dots in it would otherwise match any character.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Failed to load %1 from ").arg(QRegularExpression::escape(name))));
}

void tst_TKivPluginLibrary::findThroughEnvironment()
{
    LogCapture log;
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    qputenv("VOK_PLUGINPATH", QFile::encodeName(dir.path()));
    // Taken before the search to show that findPlugins() leaves the toolkit's own library paths as
    // they were.
    const QStringList before = QCoreApplication::libraryPaths();

    TKivPluginManager manager;
    expectBareNameFailure(QStringLiteral("demo"));
    // The result is 0 although a plug-in is found, so it must not be read as a count;
    // pluginCount() gives that.
    QCOMPARE(manager.findPlugins(), 0);
    TKivPlugin *plugin = manager.findPlugin(QStringLiteral("Demo"));
    QVERIFY(plugin);
    QCOMPARE(plugin->manager(), &manager);
    QVERIFY(plugin->configuration() == nullptr);
    // The demo library leaves its traces in the parameters demoGreeting and demoCalls. They are
    // how these tests see what its entry point was given and how often it ran.
    QCOMPARE(manager.paramString(QStringLiteral("demoGreeting")), QStringLiteral("no configuration"));
    // A key consists of the configuration's file name, "::" and the library. Without a
    // configuration the first part is empty, so the key begins with the colons.
    const QString key = QStringLiteral("::%1").arg(dir.file(QStringLiteral("libvok_demo.so")));
    QCOMPARE(manager.libraryMap().keys(), QStringList{key});
    QVERIFY(manager.libraryMap().value(key)->isLoaded());
    QCOMPARE(manager.libraryMap().value(key)->translations(), QStringList{QStringLiteral("libvok_demo")});
    QCOMPARE(QCoreApplication::libraryPaths(), before);

    QVERIFY(log.contains(QStringLiteral("PluginPaths: %1").arg(manager.pluginPath().join(QLatin1Char(':')))));
    QVERIFY(log.contains(QStringLiteral("Plugins:     demo %1").arg(dir.file(QStringLiteral("libvok_demo.so")))));
    QVERIFY(log.contains(QStringLiteral("-------------------------- Library: demo")));
    QVERIFY(log.contains(QStringLiteral("New Library: demo")));
    QVERIFY(log.contains(QStringLiteral("setting config name vok_demo.xml")));
    // The "%1" is meant literally here: the logged line shows the pattern before a name is put
    // into it.
    QVERIFY(log.contains(QStringLiteral(" reformating: demo with %1")));
    QVERIFY(log.contains(QStringLiteral(" to get: demo")));
    QVERIFY(log.contains(QStringLiteral("loading lib:demo")));
    QVERIFY(log.contains(QStringLiteral("registering: %1").arg(key)));
}

void tst_TKivPluginLibrary::findThroughArgument()
{
    LogCapture log;
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    // A complete path goes straight to the file, so no warning about a bare name is expected here.
    TKivCommandLineParser::sslPluginArgs = QStringList{dir.file(QStringLiteral("libvok_demo.so"))};
    TKivPluginManager manager;
    manager.findPlugins();
    QVERIFY(manager.findPlugin(QStringLiteral("Demo")));
    QCOMPARE(manager.libraryMap().size(), 1);
    QVERIFY(log.messages().filter(QStringLiteral("buildPluginList: Looking for plugins")).isEmpty());
}

void tst_TKivPluginLibrary::findThroughSettings()
{
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    // The name "mine" is looked up in the settings, under plugins/mine/path, and the path stored
    // there is what gets loaded.
    QSettings().setValue(QStringLiteral("/zvok/plugins/mine/path"), dir.file(QStringLiteral("libvok_demo.so")));
    TKivCommandLineParser::sslPluginArgs = QStringList{QStringLiteral("mine")};
    TKivPluginManager manager;
    manager.findPlugins();
    QVERIFY(manager.findPlugin(QStringLiteral("Demo")));
    // The key carries the path from the settings; the name "mine" does not appear in it.
    QCOMPARE(manager.libraryMap().keys(), QStringList{QStringLiteral("::%1").arg(dir.file(QStringLiteral("libvok_demo.so")))});
}

void tst_TKivPluginLibrary::discoveryLeavesPendingSettings()
{
    // Discovery runs while the main window is built. What the run has
    // persisted by then is written at the next page change: reading the
    // stored library path must not write (and sync) it already.
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    QString file;
    {
        // The block ends before discovery starts, since QSettings writes its changes when
        // destroyed. The library path is then on disk, and anything written later stands out in
        // the file.
        QSettings settings;
        settings.setValue(QStringLiteral("/zvok/plugins/mine/path"), dir.file(QStringLiteral("libvok_demo.so")));
        file = settings.fileName();
    }
    // The cast picks the constructor that takes a QObject parent; a bare nullptr would not say
    // which one is meant.
    TKivPluginBase parameters(static_cast<QObject *>(nullptr), nullptr);
    parameters.setParamGlobal(QStringLiteral("pendingAtDiscovery"), QStringLiteral("yes"), true);
    TKivCommandLineParser::sslPluginArgs = QStringList{QStringLiteral("mine")};
    TKivPluginManager manager;
    manager.findPlugins();
    QVERIFY(manager.findPlugin(QStringLiteral("Demo")));
    // Reads the file itself. A QSettings object would also show values that are set but not yet
    // written.
    QVERIFY2(!readText(file).contains(QLatin1String("pendingAtDiscovery")), qPrintable(readText(file)));
    // Now the waiting value is written, which shows that it was held back during discovery and not
    // lost.
    TKivPluginBase::syncSettings();
    QVERIFY2(readText(file).contains(QLatin1String("pendingAtDiscovery=yes")), qPrintable(readText(file)));
}

void tst_TKivPluginLibrary::discoveryRunsOncePerKey()
{
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    TKivCommandLineParser::sslPluginArgs = QStringList{dir.file(QStringLiteral("libvok_demo.so"))};
    TKivPluginManager manager;
    manager.findPlugins();
    // The second search meets a key already in the map and must not run the entry point again, so
    // demoCalls stays at 1.
    manager.findPlugins();
    QCOMPARE(manager.paramString(QStringLiteral("demoCalls")), QStringLiteral("1"));
    QCOMPARE(manager.pluginCount(), 1);
    QCOMPARE(manager.libraryMap().size(), 1);
}

void tst_TKivPluginLibrary::takenNameIsNotKept()
{
    LogCapture log;
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    TKivCommandLineParser::sslPluginArgs = QStringList{dir.file(QStringLiteral("libvok_demo.so"))};
    TKivPluginManager manager;
    // Takes the name "Demo" first, so the plug-in made by the library comes second under that
    // name.
    new TKivPlugin(&manager, nullptr, "Demo");
    manager.findPlugins();
    QCOMPARE(manager.paramString(QStringLiteral("demoCalls")), QStringLiteral("1")); // it ran
    // The one plug-in counted is the one made above. As the library contributed none that was
    // kept, it is left out of the map as well.
    QCOMPARE(manager.pluginCount(), 1);
    QVERIFY(manager.libraryMap().isEmpty());
}

void tst_TKivPluginLibrary::configurationWithDriver()
{
    LogCapture log;
    PluginDir dir;
    // The driver names the library without its "vok_" prefix, name is what the plug-in will be
    // called, and greeting is an extra attribute that the demo library reads back.
    QVERIFY(dir.write(QStringLiteral("vok_cfg.xml"),
                      "<plugin driver=\"demo\" name=\"Configured\" greeting=\"hello\"><item/></plugin>"));
    qputenv("VOK_PLUGINPATH", QFile::encodeName(dir.path()));
    TKivPluginManager manager;
    manager.findPlugins();

    TKivPlugin *plugin = manager.findPlugin(QStringLiteral("Configured"));
    QVERIFY2(plugin, qPrintable(log.messages().join(QLatin1Char('\n'))));
    QCOMPARE(manager.paramString(QStringLiteral("demoGreeting")), QStringLiteral("hello"));
    QVERIFY(plugin->configuration());
    // The configuration is the plugin element itself, so its children are reached without another
    // step down.
    QCOMPARE(plugin->configuration()->name(), QStringLiteral("plugin"));
    QCOMPARE(plugin->configuration()->childCount(QStringLiteral("item")), 1);
    // Found by name in the plug-in path; the second try, by path, makes a
    // plug-in whose name is taken and is not kept.
    QCOMPARE(manager.libraryMap().keys(), QStringList{QStringLiteral("vok_cfg.xml::vok_demo")});
    TKivPluginLibrary *library = manager.libraryMap().first();
    QCOMPARE(library->configuration(), plugin->configuration());
    QCOMPARE(library->configName(), QStringLiteral("vok_cfg"));
    // Catalogues are listed for the configuration first and then for the library.
    QCOMPARE(library->translations(), (QStringList{"vok_cfg", "vok_demo"}));
    // Counts both tries, including the one whose plug-in was not kept.
    QCOMPARE(manager.paramString(QStringLiteral("demoCalls")), QStringLiteral("2"));
    QVERIFY(log.contains(QStringLiteral("setting config name vok_cfg.xml")));
    QVERIFY(log.contains(QStringLiteral("  Found a configuration at: %1").arg(dir.file(QStringLiteral("vok_cfg.xml")))));
    QVERIFY(log.contains(QStringLiteral("Looking for : vok_demo")));
    QVERIFY(log.contains(QStringLiteral("  There is a configuration at: %1").arg(dir.file(QStringLiteral("vok_cfg.xml")))));
}

void tst_TKivPluginLibrary::configurationWithoutPluginElement()
{
    LogCapture log;
    PluginDir dir;
    // The search puts "vok_" before the name asked for, even when it already starts so: "vok_demo"
    // looks for vok_vok_demo.xml.
    QVERIFY(dir.write(QStringLiteral("vok_vok_demo.xml"), "<other driver=\"nothing\"/>"));
    qputenv("VOK_PLUGINPATH", QFile::encodeName(dir.path()));
    TKivCommandLineParser::sslPluginArgs = QStringList{QStringLiteral("vok_demo")};
    TKivPluginManager manager;
    manager.findPlugins();
    TKivPlugin *plugin = manager.findPlugin(QStringLiteral("Demo"));
    QVERIFY2(plugin, qPrintable(log.messages().join(QLatin1Char('\n'))));
    // The root element is not "plugin", so its driver attribute goes unused and the library name
    // remains the argument. The file name still becomes the first part of the key.
    QVERIFY(plugin->configuration() == nullptr);
    QCOMPARE(manager.paramString(QStringLiteral("demoGreeting")), QStringLiteral("no configuration"));
    QCOMPARE(manager.libraryMap().keys(), QStringList{QStringLiteral("vok_vok_demo.xml::vok_demo")});
}

void tst_TKivPluginLibrary::driverMustBeAPlainName()
{
    LogCapture log;
    PluginDir dir;
    const QByteArray escape = QFile::encodeName(QStringLiteral(KIV_TEST_BINARY_DIR "/plugins/libvok_demo.so"));
    // The path leads to a library that exists, so refusing it can't be put down to a missing file.
    QVERIFY(dir.write(QStringLiteral("vok_bad.xml"), "<plugin driver=\"../../" + escape + "\"/>"));
    QVERIFY(dir.write(QStringLiteral("vok_good.xml"), "<plugin driver=\"my-tool_2\"/>"));
    // A library object used without a manager looks for its configuration along the toolkit's
    // library paths.
    QCoreApplication::setLibraryPaths({dir.path()});
    TKivPluginLibrary bad(QStringLiteral("bad"));
    QVERIFY(!bad.checkForConfiguration());
    QVERIFY(bad.configuration() == nullptr);
    // With the driver refused, the second part of the key falls back to the name the object was
    // made with.
    QCOMPARE(bad.registration(), QStringLiteral("vok_bad.xml::bad"));
    QVERIFY(log.messages().filter(QStringLiteral("it is not a plain name")).size() == 1);

    TKivPluginLibrary good(QStringLiteral("good"));
    // The answer is about the driver's library, not the configuration: it is false here although
    // the next line finds the configuration read.
    QVERIFY(!good.checkForConfiguration()); // no file "vok_my-tool_2" here
    QVERIFY(good.configuration());
    QCOMPARE(good.registration(), QStringLiteral("vok_good.xml::vok_my-tool_2"));
    QCOMPARE(good.translations(), (QStringList{"vok_good", "vok_my-tool_2"}));
    QCoreApplication::setLibraryPaths(QStringList());
}

void tst_TKivPluginLibrary::libraryWithoutEntryPoint()
{
    LogCapture log;
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_noentry"));
    TKivPluginLibrary library(dir.file(QStringLiteral("libvok_noentry.so")));
    QVERIFY(!library.initialize(nullptr)); // not loaded yet
    QVERIFY(library.load());
    QVERIFY(library.isLoaded());
    // Another symbol resolves, so the library is really loaded and the failure below comes from
    // the missing entry point alone.
    QVERIFY(library.resolve("vok_noentry_marker"));
    TKivPluginManager manager;
    QVERIFY(!library.initialize(&manager));
    QVERIFY(log.contains(QStringLiteral("Library %1 has no entry point kiv_plugin_init").arg(library.library())));

    TKivCommandLineParser::sslPluginArgs = QStringList{dir.file(QStringLiteral("libvok_noentry.so"))};
    manager.findPlugins();
    // A library that loads but can't be initialized is not kept in the map.
    QVERIFY(manager.libraryMap().isEmpty());
    QCOMPARE(manager.pluginCount(), 0);
}

void tst_TKivPluginLibrary::libraryBasics()
{
    TKivPluginLibrary fresh(QStringLiteral("/nowhere/libvok_gone.so"));
    // No file name is known until a load is tried. After the failed load() below it holds the name
    // that was tried.
    QVERIFY(fresh.library().isNull());
    QVERIFY(!fresh.isLoaded());
    QVERIFY(!fresh.unload());
    // Resolving does not load the library on its own; before load() it gives null.
    QVERIFY(fresh.resolve("kiv_plugin_init") == nullptr);
    QVERIFY(fresh.autoUnload());
    QCOMPARE(fresh.translations(), QStringList{QStringLiteral("libvok_gone")});
    QVERIFY(!fresh.checkForConfiguration()); // a library path has no configuration
    QCOMPARE(fresh.registration(), QStringLiteral("::/nowhere/libvok_gone.so"));
    QVERIFY(!fresh.load());
    QCOMPARE(fresh.library(), QStringLiteral("/nowhere/libvok_gone.so"));

    TKivPluginLibrary xml(QStringLiteral("/nowhere/vok_x.xml"));
    QVERIFY(!xml.checkForConfiguration());
    // The name is derived from the path alone, so it is there even though the file does not exist.
    QCOMPARE(xml.configName(), QStringLiteral("vok_x"));
}

void tst_TKivPluginLibrary::refusedAsRoot_data()
{
    QTest::addColumn<QString>("setup"); // what is wrong with the plug-in's directory or file
    QTest::addColumn<bool>("byArgument");

    QTest::newRow("world-writable directory") << "dir 0777" << false;
    // The same directory is tried through the argument list too, because that way skips the
    // directory search and its checks.
    QTest::newRow("world-writable directory, named on the command line") << "dir 0777" << true;
    QTest::newRow("group-writable directory") << "dir 0770" << false;
    QTest::newRow("world-writable library") << "file 0666" << false;
    QTest::newRow("library not owned by root") << "owner" << true;
    QTest::newRow("directory not owned by root") << "dir owner" << false;
    // The link itself lies in a directory that only its owner can write; what counts is the
    // directory holding the file it points to.
    QTest::newRow("link into a writable directory") << "link" << true;
}

void tst_TKivPluginLibrary::refusedAsRoot()
{
    QFETCH(QString, setup);
    QFETCH(bool, byArgument);
    // Root's rules don't apply to another user, who couldn't give files away with chown() either.
    if (!isRoot())
        QSKIP("the checks apply to the super-user");

    LogCapture log;
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    QString library = dir.file(QStringLiteral("libvok_demo.so"));
    // A second directory for the "link" row, as the first one has to keep its strict rights.
    QTemporaryDir open;
    if (setup == QLatin1String("dir 0777"))
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    else if (setup == QLatin1String("dir 0770"))
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0770) == 0);
    else if (setup == QLatin1String("file 0666"))
        QVERIFY(::chmod(QFile::encodeName(library).constData(), 0666) == 0);
    else if (setup == QLatin1String("owner"))
        QVERIFY(::chown(QFile::encodeName(library).constData(), 65534, 65534) == 0);
    else if (setup == QLatin1String("dir owner"))
        QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
    else if (setup == QLatin1String("link")) {
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        const QString target = QDir(open.path()).filePath(QStringLiteral("libvok_demo.so"));
        // The library moves to the open directory and a link takes its old place, so the variable
        // library now names the link.
        QVERIFY(QFile::rename(library, target));
        QVERIFY(QFile::link(target, library));
    }

    if (byArgument) {
        TKivCommandLineParser::sslPluginArgs = QStringList{library};
        // A refused path is still tried as a bare name and fails with a warning. Candidates
        // refused in a directory search never get that far, so the other branch expects none.
        expectBareNameFailure(library);
    } else {
        qputenv("VOK_PLUGINPATH", QFile::encodeName(dir.path()));
    }
    TKivPluginManager manager;
    manager.findPlugins();
    QCOMPARE(manager.pluginCount(), 0);
    QVERIFY(manager.libraryMap().isEmpty());
    // The refusal may come from the directory search or from loading, which word it differently;
    // either will do, but one must be there.
    QVERIFY2(!log.messages().filter(QRegularExpression(QStringLiteral("^(buildPluginList: refusing|Refusing)"))).isEmpty(),
             qPrintable(log.messages().join(QLatin1Char('\n'))));
}

void tst_TKivPluginLibrary::relativeEntriesIgnoredAsRoot()
{
    if (!isRoot())
        QSKIP("the checks apply to the super-user");
    LogCapture log;
    // A working directory, not the program's, holding a plug-in directory
    // and a configuration.
    PluginDir work;
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("plugins")));
    QVERIFY(QFile::copy(builtLibrary("vok_demo"), work.file(QStringLiteral("plugins/libvok_demo.so"))));
    // Lies directly in the working directory, where the name "planted" would find it if "." were
    // searched.
    QVERIFY(work.write(QStringLiteral("vok_planted.xml"), "<plugin driver=\"demo\" name=\"Planted\"/>"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    qputenv("VOK_PLUGINPATH", "plugins:.");
    // One argument is a relative path to a library, the other a name whose configuration could be
    // found only through ".". Neither may lead to a plug-in.
    TKivCommandLineParser::sslPluginArgs = QStringList{QStringLiteral("plugins/libvok_demo.so"), QStringLiteral("planted")};
    expectBareNameFailure(QStringLiteral("plugins/libvok_demo.so"));
    expectBareNameFailure(QStringLiteral("planted"));
    TKivPluginManager manager;
    manager.findPlugins();
    // Put back before the checks, as a failing one returns at once and would leave the later tests
    // in a directory that is about to be removed.
    QDir::setCurrent(previous);
    QCOMPARE(manager.pluginCount(), 0);
    QVERIFY(!manager.pluginPath().contains(QStringLiteral("plugins")));
    QVERIFY(!manager.pluginPath().contains(QStringLiteral(".")));
    QVERIFY(log.contains(QStringLiteral("Refusing library plugins/libvok_demo.so: the name is relative to the working directory")));
    // Shows that the configuration was not even found, beyond the fact that no plug-in came of it.
    QVERIFY(log.messages().filter(QStringLiteral("There is a configuration")).isEmpty());
}

void tst_TKivPluginLibrary::driverNames_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("letters, digits, - and _") << "my-tool_2" << true;
    QTest::newRow("a dot inside") << "tool.v2" << true;
    // Dots are refused only when the whole name is "." or ".."; inside or at the end they are part
    // of the name.
    QTest::newRow("a dot at the end") << "tool." << true;
    QTest::newRow("a slash") << "sub/tool" << false;
    QTest::newRow("only a slash") << "/" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
}

void tst_TKivPluginLibrary::driverNames()
{
    QFETCH(QString, driver);
    QFETCH(bool, accepted);
    LogCapture log;
    PluginDir dir;
    // The driver goes into the XML unescaped, which works as long as no row uses a character
    // special to XML.
    QVERIFY(dir.write(QStringLiteral("vok_cfg.xml"), "<plugin driver=\"" + driver.toUtf8() + "\"/>"));
    QCoreApplication::setLibraryPaths({dir.path()});
    TKivPluginLibrary library(QStringLiteral("cfg"));
    library.checkForConfiguration();
    // The paths are emptied before the checks, so a failing row does not hand its directory to the
    // next one.
    QCoreApplication::setLibraryPaths(QStringList());
    QCOMPARE(library.configuration() != nullptr, accepted);
    // An accepted name logs no refusal, and a refused one logs exactly one.
    QCOMPARE(log.messages().filter(QStringLiteral("it is not a plain name")).size(), accepted ? 0 : 1);
    // "tool.v2" gives "vok_cfg.xml::vok_tool.v2", while ".." is refused and gives
    // "vok_cfg.xml::cfg".
    QCOMPARE(library.registration(),
             QStringLiteral("vok_cfg.xml::%1").arg(accepted ? QStringLiteral("vok_") + driver : QStringLiteral("cfg")));
}

void tst_TKivPluginLibrary::dottedDriverLoads()
{
    LogCapture log;
    PluginDir dir;
    // What follows the dot in "demo.v2" must not be taken for a file suffix. Cutting it off would
    // lead to vok_demo, another library, and to another key.
    QVERIFY(dir.write(QStringLiteral("vok_dotted.xml"), "<plugin driver=\"demo.v2\" name=\"Dotted\"/>"));
    qputenv("VOK_PLUGINPATH", QFile::encodeName(dir.path()));
    TKivPluginManager manager;
    manager.findPlugins();
    QVERIFY2(manager.findPlugin(QStringLiteral("Dotted")), qPrintable(log.messages().join(QLatin1Char('\n'))));
    QVERIFY(manager.libraryMap().contains(QStringLiteral("vok_dotted.xml::vok_demo.v2")));
    QCOMPARE(manager.libraryMap().value(QStringLiteral("vok_dotted.xml::vok_demo.v2"))->translations(),
             (QStringList{"vok_dotted", "vok_demo.v2"}));
}

void tst_TKivPluginLibrary::trustedUpToTheRoot_data()
{
    // A plug-in in <temp>/outer/inner; inner and the files are root's.
    QTest::addColumn<QString>("outer");     // what is special about outer
    QTest::addColumn<bool>("plantedLink");  // inner is a link owned by another user
    QTest::addColumn<QString>("how");       // argument, path or configuration
    QTest::addColumn<bool>("loads");

    QTest::newRow("outer of another user, named on the command line") << "owner" << false << "argument" << false;
    QTest::newRow("outer of another user, found in the plug-in path") << "owner" << false << "path" << false;
    QTest::newRow("outer of another user, configuration read") << "owner" << false << "configuration" << false;
    QTest::newRow("outer writable by others") << "0777" << false << "argument" << false;
    QTest::newRow("outer writable by the group") << "0775" << false << "path" << false;
    // In a sticky directory anyone may add entries, but ordinary users can rename or remove only
    // their own. A link owned by another user can therefore be pointed elsewhere at any time,
    // while root's entry in the next row stays put.
    QTest::newRow("link of another user in a sticky outer") << "1777" << true << "argument" << false;
    QTest::newRow("root's entry in a sticky outer") << "1777" << false << "argument" << true;
    QTest::newRow("root's entry in a sticky outer, configuration read") << "1777" << false << "configuration" << true;
    QTest::newRow("root's folders") << "0755" << false << "path" << true;
    QTest::newRow("root's folders, through a link") << "0755" << true << "argument" << true;
}

void tst_TKivPluginLibrary::trustedUpToTheRoot()
{
    QFETCH(QString, outer);
    QFETCH(bool, plantedLink);
    QFETCH(QString, how);
    QFETCH(bool, loads);
    if (!isRoot())
        QSKIP("the checks apply to the super-user");

    LogCapture log;
    QTemporaryDir base;
    const QString outerPath = QDir(base.path()).filePath(QStringLiteral("outer"));
    const QString real = QDir(base.path()).filePath(QStringLiteral("real"));
    const QString inner = QDir(outerPath).filePath(QStringLiteral("inner"));
    QVERIFY(QDir().mkpath(outerPath));
    QVERIFY(QDir().mkpath(real));
    if (plantedLink) {
        // lchown() below changes the owner of the link and not of the folder behind it. Only the
        // refused row gives the link away; in the row that loads it stays root's.
        QVERIFY(QFile::link(real, inner));
        if (!loads)
            QVERIFY(::lchown(QFile::encodeName(inner).constData(), 65534, 65534) == 0);
    } else {
        QVERIFY(QDir().mkpath(inner));
    }
    // The files are put into the real folder; with a link, the path used for loading reaches them
    // through inner.
    const QString folder = plantedLink ? real : inner;
    QVERIFY(QFile::copy(builtLibrary("vok_demo"), QDir(folder).filePath(QStringLiteral("libvok_demo.so"))));
    if (how == QLatin1String("configuration")) {
        QFile config(QDir(folder).filePath(QStringLiteral("vok_cfg.xml")));
        QVERIFY(config.open(QIODevice::WriteOnly) && config.write("<plugin driver=\"demo\" name=\"Configured\"/>") > 0);
    }
    const QByteArray encoded = QFile::encodeName(outerPath);
    // Any value but "owner" is an octal mode: "1777" read with base 8 sets the sticky bit and full
    // rights for everyone. Set with chmod(), it is not cut down by the umask.
    if (outer == QLatin1String("owner"))
        QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
    else
        QVERIFY(::chmod(encoded.constData(), mode_t(outer.toUInt(nullptr, 8))) == 0);

    // Named through inner, so the check has to follow the whole path, outer and a possible link
    // included.
    const QString library = QDir(inner).filePath(QStringLiteral("libvok_demo.so"));
    if (how == QLatin1String("argument"))
        TKivCommandLineParser::sslPluginArgs = QStringList{library};
    else if (how == QLatin1String("path"))
        qputenv("VOK_PLUGINPATH", QFile::encodeName(inner));
    else
        TKivCommandLineParser::sslPluginArgs = QStringList{QDir(inner).filePath(QStringLiteral("vok_cfg.xml"))};
    // A refused candidate does not load; a directory search also tries the
    // bare name.
    if (!loads && how != QLatin1String("path"))
        expectBareNameFailure(TKivCommandLineParser::sslPluginArgs.first());
    else if (loads && how == QLatin1String("path"))
        expectBareNameFailure(QStringLiteral("demo"));
    TKivPluginManager manager;
    manager.findPlugins();
    const QString name = how == QLatin1String("configuration") ? QStringLiteral("Configured") : QStringLiteral("Demo");
    QCOMPARE(manager.findPlugin(name) != nullptr, loads);
    // Guards against a plug-in that was kept under some other name.
    QCOMPARE(manager.pluginCount(), loads ? 1 : 0);
    const QStringList refusals =
        log.messages().filter(QRegularExpression(QStringLiteral("^(buildPluginList: refusing|Refusing)")));
    // Works both ways: a refusal must be logged when nothing loads, and none may be logged when
    // the plug-in does.
    QVERIFY2(refusals.isEmpty() == loads, qPrintable(log.messages().join(QLatin1Char('\n'))));
    if (loads && how == QLatin1String("argument")) {
        // Loaded from the file checked, named by its path without links.
        const QString checked = QDir(folder).filePath(QStringLiteral("libvok_demo.so"));
        // The key keeps the path as it was given, through the link, while library() holds the path
        // with the links resolved.
        QCOMPARE(manager.libraryMap().value(QStringLiteral("::%1").arg(library))->library(), checked);
    }
}

void tst_TKivPluginLibrary::loadedThroughCheckedDescriptor_data()
{
    QTest::addColumn<QString>("name"); // as the library is named, in the plug-in folder
    QTest::addColumn<QString>("link"); // a link of root's to the file, when not empty
    QTest::newRow("by its file name") << "libvok_demo.so" << QString();
    // The suffix is left for the loader to add; the checked file must still end up being
    // libvok_demo.so.
    QTest::newRow("without the suffix") << "libvok_demo" << QString();
    QTest::newRow("through a link") << "libvok_link.so" << "libvok_demo.so";
}

void tst_TKivPluginLibrary::loadedThroughCheckedDescriptor()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    if (!isRoot())
        QSKIP("the checked descriptor is loaded for the super-user");
    PluginDir dir;
    QVERIFY(dir.copyLibrary("vok_demo"));
    // Only the last row has a link; there name is the link and the column link holds the file it
    // points to.
    if (!link.isEmpty())
        QVERIFY(QFile::link(dir.file(link), dir.file(name)));
    // Device and inode identify the file itself, whatever name it is reached by, and are compared
    // at the end.
    struct stat checked;
    QCOMPARE(::stat(QFile::encodeName(dir.file(QStringLiteral("libvok_demo.so"))).constData(), &checked), 0);

    TKivPluginLibrary library(dir.file(name));
    QVERIFY(library.load());
    // All three rows end at the same path: links are resolved and the missing suffix is filled in.
    QCOMPARE(library.library(), dir.file(QStringLiteral("libvok_demo.so")));
    // Any address inside the library would do for dladdr() below; the entry point is one that the
    // demo library is sure to have.
    const QFunctionPointer entry = library.resolve("kiv_plugin_init");
    QVERIFY(entry);
    // The loader took the file by the descriptor of the file checked, not
    // by a name that could have been swapped meanwhile.
    Dl_info info;
    // dladdr() returns 0 on failure. Otherwise dli_fname is the name the library was loaded under,
    // which may differ from library().
    QVERIFY(::dladdr(reinterpret_cast<void *>(entry), &info) != 0 && info.dli_fname);
    const QString loadedFrom = QFile::decodeName(info.dli_fname);
    QVERIFY2(QRegularExpression(QStringLiteral("^/proc/self/fd/\\d+$")).match(loadedFrom).hasMatch(),
             qPrintable(loadedFrom));
    struct stat loaded;
    // Following the /proc path gives the file behind the descriptor, so this also needs the
    // descriptor to be still open while the library is loaded.
    QCOMPARE(::stat(info.dli_fname, &loaded), 0);
    QCOMPARE(loaded.st_dev, checked.st_dev);
    QCOMPARE(loaded.st_ino, checked.st_ino);
}

// Provides main() with the application object that the library paths need. The .moc file comes
// after it because the test class is defined in this source file.
QTEST_MAIN(tst_TKivPluginLibrary)
#include "tst_tkivpluginlibrary.moc"
