/*
 * Checks the instrpm handler, mostly against a fake rpm that plays a list of instructions and
 * records how it was called, and at the end against the real rpm. With the fake, useFakeTool()
 * writes the instructions and puts the tool first on PATH, a configuration is loaded and setup()
 * runs, and recorded() reads back the arguments, environment and working directory. The real tests
 * install two packages, built once in initTestCase(), into a temporary root with a database of its
 * own. The fake's folder and PATH are shared by all tests, so init() clears the one and cleanup()
 * restores the other.
 */
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

#include "setuptestsupport.h"
#include "tkivfile.h"

namespace {

// The fake tool's folder in the build tree: its "behaviour" file holds the instructions, and its
// "call-*" files are the records of the calls.
const QString kFakeDir = QStringLiteral(KIV_TEST_BINARY_DIR "/fakebin");

// One recorded call of the fake tool in dir: entries separated by NUL
// bytes.
QStringList recorded(int call, const char *kind, const QString &dir = kFakeDir)
{
    // Calls count from 0, so the arguments of the first one are in "call-0.argv" and the
    // environment of the second in "call-1.env".
    QFile file(QStringLiteral("%1/call-%2.%3").arg(dir).arg(call).arg(QLatin1String(kind)));
    // A missing record gives an entry that no expectation contains. An empty list would not do,
    // since that is the right answer for a call with an empty environment.
    if (!file.open(QIODevice::ReadOnly))
        return QStringList(QStringLiteral("<no call %1>").arg(call));
    QStringList entries;
    const QList<QByteArray> parts = file.readAll().split('\0');
    // Every entry ends with a NUL, so the split leaves one empty part at the end, which the loop
    // skips: "-Uvh", NUL, "x.rpm", NUL gives three parts and two entries. An empty file gives one
    // part and no entry.
    for (int i = 0; i + 1 < parts.size(); ++i)
        entries.append(QString::fromLocal8Bit(parts.at(i)));
    return entries;
}

// Counts the argument records, of which each call leaves one.
int recordedCalls(const QString &dir = kFakeDir)
{
    return QDir(dir).entryList(QStringList(QStringLiteral("call-*.argv")), QDir::Files).size();
}

// The installer is the bare name "rpm", so PATH decides whether the fake or the real tool runs.
// The display name, "c package" for a component c, is what the failure messages begin with. Only
// the command line is escaped; the name and the children go into the XML as they are.
QString rpmComponent(const QString &name, const QString &commandLine, const QString &children = QString())
{
    return QStringLiteral("<component name=\"%1\"><handler>instrpm</handler><display_name>%1 package</display_name>"
                          "<installer>rpm</installer><command_line>%2</command_line>%3</component>")
        .arg(name, commandLine.toHtmlEscaped(), children);
}

// What the fake tool's "errlines count" writes.
QString errorLines(int count)
{
    QString text;
    text.reserve(count * 128);
    for (int i = 0; i < count; ++i) {
        // The filling brings each line to 127 characters, and the line end makes it 128. That way
        // 512 lines are exactly 64 KiB, which the rows of largeErrorOutput_data() count on.
        QString line = QStringLiteral("line %1 ").arg(i);
        line.append(QString(127 - line.size(), QLatin1Char('x')));
        text += line + QLatin1Char('\n');
    }
    return text;
}

// arg() replaces only a percent sign followed by a digit, so rpm's own %description and
// %{buildroot} stay as they are. The package holds one text file and, with AutoReqProv off, gets
// no generated dependencies, which an empty root could not satisfy.
QString specText(const QString &name)
{
    return QStringLiteral("Name: %1\nVersion: 1.0\nRelease: 1\nSummary: test package\nLicense: MIT\n"
                          "BuildArch: noarch\nAutoReqProv: no\n%description\ntest package\n"
                          "%install\nmkdir -p %{buildroot}/opt/kivtest\n"
                          "echo %1 > %{buildroot}/opt/kivtest/%1.txt\n"
                          "%files\n/opt/kivtest/%1.txt\n")
        .arg(name);
}

// What the handler logged of the tool's error output, record by record.
QStringList errorRecords(const LogCapture &log)
{
    QStringList records = log.startingWith(QStringLiteral("Install Error: "));
    // The prefix is 15 characters long. What stays keeps its line end, so that joined records can
    // be compared with the tool's output character by character.
    for (QString &record : records)
        record.remove(0, 15);
    return records;
}

} // namespace

class tst_TStpInstRpmHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void environment();
    void locatedTool_data();
    void locatedTool();
    void secondRunStartsTheSameTool();
    void outcome_data();
    void outcome();
    void failureReason_data();
    void failureReason();
    void hashProgress_data();
    void hashProgress();
    void errorOutput_data();
    void errorOutput();
    void errorOutputAcrossChunks_data();
    void errorOutputAcrossChunks();
    void errorOutputByLines_data();
    void errorOutputByLines();
    void manyLinesInOneRead();
    void largeErrorOutput_data();
    void largeErrorOutput();
    void toolNotFound();
    void installerNotLocated();
    void superUser();
    void realInstall();
    void realTransactionIsWhole();
    void realShortFailure_data();
    void realShortFailure();

private:
    // Runs setup() of the one handler of the configuration.
    bool runFake(const QString &components, TStpHandler **handler, SetupFixture &f);
    // Takes one instruction of the fake tool per entry.
    void useFakeTool(const QStringList &behaviour);
    bool rpmQuery(const QString &root, const QString &package);
    // The command line for the real rpm, aimed at a root folder of the test's own.
    QString installCommand(const QString &root, const QStringList &packages) const;

    QByteArray m_path;
    // Stands in for the system's settings folder, so that the records of installed products land
    // here.
    QTemporaryDir m_system;
    QTemporaryDir m_packages;
    QString m_packageA;
    QString m_packageB;
    // Counted up for each product name of the real tests, so that none finds the settings record
    // of another.
    int m_product = 0;
};

void tst_TStpInstRpmHandler::initTestCase()
{
    registerHandlerFactories();
    // Has to come before a real setup, whose record would otherwise go to the machine's own
    // settings.
    redirectSystemSettings(m_system.path());
    m_path = qgetenv("PATH");

    // Two tiny packages, built by the real tool.
    const QString top = m_packages.path();
    QStringList specs;
    for (const char *name : {"kivtesta", "kivtestb"}) {
        const QString spec = QStringLiteral("%1/%2.spec").arg(top, QLatin1String(name));
        // QVERIFY returns from the slot when it fails, and a failed initTestCase() keeps the tests
        // from running without their packages.
        QVERIFY(writeFile(spec, specText(QLatin1String(name)).toUtf8()));
        specs << spec;
    }
    // Both specs are built in one rpmbuild run. Merged channels let the failure text below show
    // everything the tool wrote.
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    // The build's own rpm database, not rpmbuild's default in the home.
    build.start(QStringLiteral("rpmbuild"),
                QStringList{"--quiet", "--define", "_topdir " + top, "--define", "_dbpath " + top + "/rpmdb", "--define",
                            "__os_install_post %{nil}", "--define", "_build_id_links none", "-bb"}
                    + specs);
    QVERIFY2(build.waitForFinished(60000), "rpmbuild did not finish");
    QVERIFY2(build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0, build.readAll().constData());
    QVERIFY2(!QFileInfo::exists(QDir::home().filePath(QStringLiteral(".rpmdb"))),
             "rpmbuild wrote an rpm database in the home folder");
    // The file name follows from specText(): name, version 1.0, release 1 and the architecture
    // noarch, which is also the name of the folder.
    m_packageA = top + QStringLiteral("/RPMS/noarch/kivtesta-1.0-1.noarch.rpm");
    m_packageB = top + QStringLiteral("/RPMS/noarch/kivtestb-1.0-1.noarch.rpm");
    QVERIFY(QFile::exists(m_packageA));
    QVERIFY(QFile::exists(m_packageB));
}

// Runs before every row. Records left by an earlier row would be counted by recordedCalls() and
// read as calls of this one.
void tst_TStpInstRpmHandler::init()
{
    const QStringList old = QDir(kFakeDir).entryList(QStringList{"call-*", "behaviour"}, QDir::Files);
    for (const QString &name : old)
        QFile::remove(QDir(kFakeDir).filePath(name));
}

void tst_TStpInstRpmHandler::cleanup()
{
    qputenv("PATH", m_path);
}

// PATH is built from the saved value and not from the current one, so repeated calls do not pile
// up copies of the folder. The function returns nothing because QVERIFY leaves it with a plain
// return.
void tst_TStpInstRpmHandler::useFakeTool(const QStringList &behaviour)
{
    QVERIFY(writeFile(kFakeDir + QStringLiteral("/behaviour"), behaviour.join(QLatin1Char('\n')).toUtf8() + "\n"));
    qputenv("PATH", QFile::encodeName(kFakeDir) + ':' + m_path);
}

// Answers false for a configuration that does not load or does not give exactly one handler, and
// then leaves the caller's pointer alone. The fixture belongs to the caller because the handler is
// part of its manager and is still examined after the run.
bool tst_TStpInstRpmHandler::runFake(const QString &components, TStpHandler **handler, SetupFixture &f)
{
    if (!f.load(setupXml(components)) || f.manager->handlerCount() != 1)
        return false;
    *handler = f.manager->handler(0);
    return (*handler)->setup();
}

// "rpm -q" ends with 0 only when the package is installed. The root and the database path must be
// those of installCommand(), or the query would look into another database. A query that does not
// finish within 30 seconds counts as not installed.
bool tst_TStpInstRpmHandler::rpmQuery(const QString &root, const QString &package)
{
    QProcess query;
    query.start(QStringLiteral("rpm"), QStringList{"-q", "--root", root, "--dbpath", "/var/lib/rpm", package});
    return query.waitForFinished(30000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

// --force-debian is needed where rpm is Debian's, which otherwise declines to install packages.
// The paths are joined by blanks without quotes, so neither the root nor a package path may
// contain a blank: the handler splits the command line into words.
QString tst_TStpInstRpmHandler::installCommand(const QString &root, const QStringList &packages) const
{
    return QStringLiteral("-ivh --force-debian --root %1 --dbpath /var/lib/rpm %2").arg(root, packages.join(' '));
}

void tst_TStpInstRpmHandler::arguments_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("children");
    QTest::addColumn<QString>("installPath"); // the action's "Install_path"; "-": unset
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("quoted file name") << "-Uvh \"my file.rpm\"" << "" << "-" << QStringList{"-Uvh", "my file.rpm"};
    // The relocation is made of two halves, the old path from the component and the new one from
    // the action. It is appended after the configured words; the next two rows show that either
    // half alone adds nothing.
    QTest::newRow("relocation after the words")
        << "-Uvh x.rpm" << "<install_path>/opt/kiv</install_path>" << "/srv/kiv"
        << QStringList{"-Uvh", "x.rpm", "--relocate=/opt/kiv=/srv/kiv"};
    QTest::newRow("only the component's path") << "-Uvh x.rpm" << "<install_path>/opt/kiv</install_path>" << "-"
                                               << QStringList{"-Uvh", "x.rpm"};
    QTest::newRow("only the action's path") << "-Uvh x.rpm" << "" << "/srv/kiv" << QStringList{"-Uvh", "x.rpm"};
    // The command line is split into words before the values are put in. The blanks and quotes of
    // a value therefore stay in one argument, and the "--nodeps" in the package's value does not
    // become an option.
    QTest::newRow("a value stays inside its argument")
        << "-Uvh --define={macro} {package}" << "" << "-"
        << QStringList{"-Uvh", "--define=a b \"c\"", "my pkg.rpm --nodeps"};
}

void tst_TStpInstRpmHandler::arguments()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, children);
    QFETCH(QString, installPath);
    QFETCH(QStringList, arguments);

    useFakeTool(QStringList{"exit 0"});
    SetupFixture f;
    // "-" marks the rows in which the action has no path at all, which is different from having an
    // empty one.
    if (installPath != QLatin1String("-"))
        f.action->setParam(QStringLiteral("Install_path"), installPath, false);
    // Set for all rows, although only the last one names the two parameters.
    f.action->setParam(QStringLiteral("macro"), QStringLiteral("a b \"c\""), false);
    f.action->setParam(QStringLiteral("package"), QStringLiteral("my pkg.rpm --nodeps"), false);
    TStpHandler *h = nullptr;
    QVERIFY(runFake(rpmComponent("c", commandLine, children), &h, f));
    QCOMPARE(recordedCalls(), 1);
    QCOMPARE(recorded(0, "argv"), arguments);
    QVERIFY(f.log.contains(QStringLiteral("instrpm: running >>>%1<<<")
                               .arg((QStringList("rpm") + arguments).join(QStringLiteral("---")))));
    QCOMPARE(h->status(), STP::StatusDone);
    // Every run logs what it starts the tool with, the launch-failure text
    // included.
    const QStringList log = f.log.messages();
    // The start is logged as three records in a row: "args: " with the words joined by blanks,
    // "envl: " with the library path, and "msg: " with the text for a launch failure. The index of
    // the first therefore gives the places of the other two.
    const int launch = log.indexOf(QStringLiteral("args: %1").arg((QStringList("rpm") + arguments).join(' ')));
    QVERIFY2(launch >= 0, qPrintable(log.join('\n')));
    QVERIFY2(log.value(launch + 1).startsWith(QStringLiteral("envl: ")), qPrintable(log.value(launch + 1)));
    QVERIFY2(log.value(launch + 2).startsWith(QStringLiteral("msg: Could not launch rpm executable (")),
             qPrintable(log.value(launch + 2)));
    QCOMPARE(f.log.startingWith(QStringLiteral("msg: ")).size(), 1);
    // A launch that worked names no launch failure.
    QVERIFY(f.log.matching(QStringLiteral("could not be started")).isEmpty());
}

void tst_TStpInstRpmHandler::environment()
{
    useFakeTool(QStringList{"exit 0"});
    // qgetenv() answers an empty value both for an unset variable and for an empty one, so whether
    // it was set is kept separately for putting it back.
    const QByteArray library = qgetenv("LD_LIBRARY_PATH");
    const bool hadLibrary = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
    // Present during both runs and missing from both expected environments below, so passing it on
    // would show.
    qputenv("KIV_INSTALLER_SECRET", "do not pass on");
    qputenv("LD_LIBRARY_PATH", "/kiv/lib");
    {
        // Each run has a fixture of its own, so that the log of the second does not contain the
        // records of the first.
        SetupFixture f;
        TStpHandler *h = nullptr;
        QVERIFY(runFake(rpmComponent("c", "-Uvh x.rpm"), &h, f));
        QVERIFY(f.log.contains(QStringLiteral("envl: LD_LIBRARY_PATH=/kiv/lib")));
    }
    // The second run starts without the variable and has to pass nothing in its place, not an
    // empty value.
    qunsetenv("LD_LIBRARY_PATH");
    {
        SetupFixture f;
        TStpHandler *h = nullptr;
        QVERIFY(runFake(rpmComponent("c", "-Uvh x.rpm"), &h, f));
        QVERIFY(f.log.contains(QStringLiteral("envl: ")));
    }
    qunsetenv("KIV_INSTALLER_SECRET");
    if (hadLibrary)
        qputenv("LD_LIBRARY_PATH", library);

    // The lists are compared whole: LD_LIBRARY_PATH is the only variable the tool gets, and PATH
    // and HOME are not passed either. This differs from the instexe handler, whose program
    // inherits everything.
    QCOMPARE(recorded(0, "env"), QStringList{"LD_LIBRARY_PATH=/kiv/lib"});
    QCOMPARE(recorded(1, "env"), QStringList());
}

void tst_TStpInstRpmHandler::locatedTool_data()
{
    // OWN: a folder holding another copy of the fake tool; the one first on
    // PATH is the usual one.
    QTest::addColumn<QString>("installer");
    QTest::addColumn<bool>("beside"); // the root path is OWN
    QTest::addColumn<bool>("ownRuns");

    // The rows pair the ways of naming the tool with the place it has to come from: a given path
    // wins over PATH, so does a tool beside the configuration, and PATH is used when neither
    // applies.
    QTest::newRow("absolute path, another tool first on PATH") << "OWN/rpm" << false << true;
    QTest::newRow("bare name beside the configuration") << "rpm" << true << true;
    QTest::newRow("bare name found only along PATH") << "rpm" << false << false;
}

void tst_TStpInstRpmHandler::locatedTool()
{
    QFETCH(QString, installer);
    QFETCH(bool, beside);
    QFETCH(bool, ownRuns);

    useFakeTool(QStringList{"exit 0"});
    SetupFixture f;
    const QString own = f.path(QStringLiteral("own"));
    QVERIFY(QDir().mkpath(own));
    // Each copy records its calls in the folder it stands in, which is how the test tells which of
    // the two ran.
    QVERIFY(QFile::copy(kFakeDir + QStringLiteral("/rpm"), own + QStringLiteral("/rpm")));
    QVERIFY(QFile::setPermissions(own + QStringLiteral("/rpm"), QFile::ReadOwner | QFile::ExeOwner));
    const QString elsewhere = f.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // Without a tool beside the configuration the root path is an empty folder, so that only PATH
    // can supply one.
    f.manager->setRootPath(beside ? own : elsewhere);
    installer.replace(QLatin1String("OWN"), own);

    // Started from a folder that is neither the tool's nor the installer's.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere));
    TStpHandler *h = nullptr;
    // Written out here because rpmComponent() always names the installer "rpm", while this test
    // varies it.
    const bool ok = runFake(QStringLiteral("<component name=\"c\"><handler>instrpm</handler><installer>%1</installer>"
                                           "<command_line>-Uvh x.rpm</command_line></component>")
                                .arg(installer),
                            &h, f);
    QDir::setCurrent(previous);
    QVERIFY(ok);

    const QString ran = ownRuns ? own : kFakeDir;
    // Both folders are counted, so a start of the wrong tool shows even if the right one ran as
    // well.
    QCOMPARE(recordedCalls(own), ownRuns ? 1 : 0);
    QCOMPARE(recordedCalls(kFakeDir), ownRuns ? 0 : 1);
    QCOMPARE(recorded(0, "argv", ran), (QStringList{"-Uvh", "x.rpm"}));
    // Relative paths of the command line name files beside the installer.
    QCOMPARE(recorded(0, "cwd", ran), QStringList(TKivFile::appPath()));
    QVERIFY(f.log.contains(QStringLiteral("instrpm: running >>>rpm----Uvh---x.rpm<<<")));
}

void tst_TStpInstRpmHandler::secondRunStartsTheSameTool()
{
    useFakeTool(QStringList{"exit 0"});
    SetupFixture f;
    TStpHandler *h = nullptr;
    QVERIFY(runFake(rpmComponent("c", "-Uvh x.rpm"), &h, f));
    QVERIFY(h->setup());
    // The words of the second call have to equal those of the first: words kept from the first run
    // and added again would make the second list longer.
    QCOMPARE(recordedCalls(), 2);
    QCOMPARE(recorded(1, "argv"), recorded(0, "argv"));
    QCOMPARE(f.log.startingWith(QStringLiteral("instrpm: running >>>")),
             (QStringList{"instrpm: running >>>rpm----Uvh---x.rpm<<<", "instrpm: running >>>rpm----Uvh---x.rpm<<<"}));
}

void tst_TStpInstRpmHandler::outcome_data()
{
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("status");

    QTest::newRow("exit 0") << QStringList{"exit 0"} << "-Uvh x.rpm" << true << int(STP::StatusDone);
    QTest::newRow("exit 3") << QStringList{"exit 3"} << "-Uvh x.rpm" << false << int(STP::StatusFailed);
    QTest::newRow("killed") << QStringList{"kill"} << "-Uvh x.rpm" << false << int(STP::StatusFailed);
    // An end by signal counts as a failure whatever the tool wrote before it; the claim of an
    // installed package does not change that.
    QTest::newRow("killed after \"already installed\"")
        << QStringList{"err package x is already installed", "kill"} << "-Uvh x.rpm" << false
        << int(STP::StatusFailed);
    // The command line has "x" and no .rpm file, so there is no package whose presence could be
    // looked up, and the claim alone is not enough.
    QTest::newRow("\"already installed\" without a package file to check")
        << QStringList{"err package x is already installed", "exit 1"} << "-Uvh x" << false << int(STP::StatusFailed);
    // The lookup starts the same fake tool, which again ends with 1 and so does not confirm the
    // package.
    QTest::newRow("\"already installed\" the database does not confirm")
        << QStringList{"err package x is already installed", "exit 1"} << "-Uvh x.rpm" << false
        << int(STP::StatusFailed);
}

void tst_TStpInstRpmHandler::outcome()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QString, commandLine);
    QFETCH(int, status);

    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", commandLine))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy aborted(h, &TStpHandler::aborted);
    QSignalSpy progress(h, &TStpHandler::progressUpdate);
    QList<int> cursors;
    connect(h, &TStpHandler::stateChange, this, [&cursors] {
        // Notes the cursor's shape at each change of state, or -1 when no override cursor is set.
        cursors << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
    });

    QTEST(h->setup(), "answer");
    QCOMPARE(int(h->status()), status);
    QCOMPARE(aborted.count(), status == STP::StatusFailed ? 1 : 0);
    // The wait cursor is shown while the tool runs, and only then.
    QVERIFY(!cursors.isEmpty());
    // The first change of state comes during setup(), and the cursor has to be there by then.
    QCOMPARE(cursors.first(), int(Qt::WaitCursor));
    // Checked for failures as well, since an override cursor left behind would stay over the whole
    // application.
    QVERIFY(!QGuiApplication::overrideCursor());
    // Full only when the tool has done its work.
    QCOMPARE(progress.first(), (QVariantList{0, 100}));
    QCOMPARE(progress.count(), status == STP::StatusDone ? 2 : 1);
    if (status == STP::StatusDone)
        QCOMPARE(progress.last(), (QVariantList{100, 100}));
}

void tst_TStpInstRpmHandler::failureReason_data()
{
    // reason: the last message, empty when the tool's own output is all.
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("reason");

    QTest::newRow("exit 3 without error output")
        << QStringList{"exit 3"} << "full" << 1 << "c package: the package tool ended with exit status 3";
    QTest::newRow("killed") << QStringList{"kill"} << "full" << 1 << "c package: the package tool was ended by signal 9";
    // Two messages: what the tool wrote, and then the signal, which that text does not mention.
    QTest::newRow("killed after error output")
        << QStringList{"err unpacking failed", "kill"} << "full" << 2
        << "c package: the package tool was ended by signal 9";
    // The page already shows the tool's own words, so no sentence about the exit status is added.
    QTest::newRow("exit 1 with error output on the page")
        << QStringList{"err unpacking failed", "exit 1"} << "full" << 1 << "";
    // The quiet style keeps the error output off the page, so the exit status becomes the one
    // message there.
    QTest::newRow("exit 1, error output only logged")
        << QStringList{"err unpacking failed", "exit 1"} << "quiet" << 1
        << "c package: the package tool ended with exit status 1";
}

void tst_TStpInstRpmHandler::failureReason()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QString, ui);
    QFETCH(QString, reason);

    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>%1</ui>").arg(ui)))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QVERIFY(!h->setup());
    QCOMPARE(h->status(), STP::StatusFailed);
    // The expected count stands in the row's "messages" column, which QTEST looks up itself.
    QTEST(int(spy.count()), "messages");
    if (reason.isEmpty()) {
        // A line end is shown as <br/> because the message is rich text.
        QCOMPARE(h->lastMessage(), QStringLiteral("unpacking failed<br/>"));
        // The log gets no sentence about the exit status either.
        QVERIFY(f.log.matching(QStringLiteral("the package tool")).isEmpty());
    } else {
        QCOMPARE(spy.last().at(0).value<STP::eMessageType>(), STP::MessageError);
        QCOMPARE(h->lastMessage(), reason);
        QVERIFY2(f.log.contains(reason), qPrintable(reason));
    }
}

void tst_TStpInstRpmHandler::hashProgress_data()
{
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("highest"); // the highest position while the tool runs

    // rpm 4.18 through a pipe: the checks' lines whole, then each
    // package's marks one at a time, with a pause longer than a window
    // frame after every second one (the bar is shown at most once a frame).
    const QString marks(40, QLatin1Char('#'));
    // These lines carry 40 marks each as well, but they belong to the checks before the
    // transaction and must not move the bar.
    QStringList rpm{"print Verifying...                          " + marks + "\\n",
                    "print Preparing...                          " + marks + "\\n",
                    "print Updating / installing...\\n"};
    for (const char *name : {"a-1.0-1", "b-1.0-1"}) {
        rpm << QStringLiteral("print %1                             ").arg(QLatin1String(name));
        for (int i = 0; i < 40; ++i)
            rpm << "out 1 #" << (i % 2 ? "sleep 20" : "sleep 1");
        rpm << "print \\n";
    }
    // Two packages of 40 marks make a maximum of 80. The highest position during the run is 79,
    // since the full bar is held back until the tool has ended.
    QTest::newRow("rpm 4.18, two packages") << rpm << "-ivh a.rpm b.rpm" << 80 << 79;
    QStringList single{"print Updating / installing...\\n"};
    for (int i = 0; i < 30; ++i)
        single << "out 1 #" << (i % 2 ? "sleep 20" : "sleep 1");
    // One package gives 40 as the maximum. The tool ends after 30 marks, so the bar stands at 30
    // and goes to 40 only when the run has succeeded.
    QTest::newRow("marks one at a time, without labels") << single << "-Uvh x.rpm" << 40 << 30;
    // Without marks the maximum stays at its first value of 100, and no position is reported
    // between the start and the end.
    QTest::newRow("no marks") << QStringList{"print error: nothing to do\\n"} << "-Uvh x.rpm" << 100 << 0;
}

void tst_TStpInstRpmHandler::hashProgress()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QString, commandLine);
    QFETCH(int, maximum);
    QFETCH(int, highest);

    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", commandLine))));
    TStpHandler *h = f.manager->handler(0);
    // The same handler runs twice. The second run begins at 0 but with the maximum found in the
    // first, for example 80 where the first began with 100.
    for (int run = 0; run < 2; ++run) {
        QSignalSpy progress(h, &TStpHandler::progressUpdate);
        QVERIFY(h->setup());

        // The first and the last report are checked on their own, so there have to be two of them.
        QVERIFY(progress.count() >= 2);
        // A second run starts from the beginning again.
        QCOMPARE(progress.first(), (QVariantList{0, run == 0 ? 100 : maximum}));
        QCOMPARE(progress.last(), (QVariantList{maximum, maximum}));
        int last = 0;
        // Covers the reports between the first and the last: they may repeat a position but never
        // go back, and they stay below the maximum.
        for (int i = 1; i + 1 < progress.count(); ++i) {
            const int position = progress.at(i).at(0).toInt();
            QCOMPARE(progress.at(i).at(1).toInt(), maximum);
            // The whole only once the tool has ended.
            QVERIFY2(position >= last && position < maximum, qPrintable(QString::number(position)));
            last = position;
        }
        // With no report in between, the value is still 0, which is what the row without marks
        // expects.
        QCOMPARE(last, highest);
        // Marks that arrive one by one move the bar in small steps.
        if (highest > 0)
            QVERIFY2(progress.count() > 10, qPrintable(QString::number(progress.count())));
    }
}

void tst_TStpInstRpmHandler::errorOutput_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("messages");
    QTest::newRow("full ui shows the output") << "full" << 1;
    QTest::newRow("quiet ui only logs it") << "quiet" << 0;
}

void tst_TStpInstRpmHandler::errorOutput()
{
    QFETCH(QString, ui);
    QFETCH(int, messages);
    // The text holds characters with a meaning in rich text: the page gets them escaped, while the
    // log gets them as the tool wrote them.
    useFakeTool(QStringList{"err warning: <b>odd</b> & more", "exit 0"});
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>%1</ui>").arg(ui)))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QVERIFY(h->setup());
    QCOMPARE(spy.count(), messages);
    if (messages) {
        // Error output of a tool that ends with 0 is information and not an error, and setup()
        // still succeeds.
        QCOMPARE(spy.at(0).at(0).value<STP::eMessageType>(), STP::MessageInfo);
        QCOMPARE(h->lastMessage(), QStringLiteral("warning: &lt;b&gt;odd&lt;/b&gt; &amp; more<br/>"));
    }
    QVERIFY(f.log.contains(QStringLiteral("Install Error: warning: <b>odd</b> & more\n")));
}

void tst_TStpInstRpmHandler::errorOutputAcrossChunks_data()
{
    // The tool writes the second part once the installer has read the
    // first, so that they arrive in two chunks.
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QByteArray>("output"); // the whole error output
    QTest::addColumn<bool>("checked");      // "already installed" was seen

    // Neither chunk contains the whole phrase, so a search in each chunk alone would miss it and
    // the check would not be made.
    QTest::newRow("phrase split between chunks")
        << QStringList{"errpart package x is alre", "drained", "err ady installed", "exit 1"}
        << QByteArray("package x is already installed\n") << true;
    // The bytes c3 and a9 form one character in UTF-8. Decoded chunk by chunk they would become
    // two replacement characters, so the first has to wait for the second. The bare "err " adds
    // the line end.
    QTest::newRow("character split between chunks")
        << QStringList{"errpart caf\\xc3", "drained", "errpart \\xa9 au lait", "err ", "exit 0"}
        << QByteArray("caf\xc3\xa9 au lait\n") << false;
}

void tst_TStpInstRpmHandler::errorOutputAcrossChunks()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QByteArray, output);
    QFETCH(bool, checked);

    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>full</ui>")))));
    TStpHandler *h = f.manager->handler(0);
    QStringList shown;
    // lastMessage() holds only the latest text, so each one is collected as its signal arrives.
    connect(h, &TStpHandler::exceptionMessage, this, [&shown, h] { shown << h->lastMessage(); });
    // The answer is not looked at, as one row ends with 1 and the other with 0.
    h->setup();

    const QString text = QString::fromLocal8Bit(output);
    // The records are joined because this test is about the characters; how they are divided into
    // lines is for errorOutputByLines().
    QCOMPARE(errorRecords(f.log).join(QString()), text);
    if (!checked)
        QCOMPARE(shown.join(QString()), text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>")));
    // The "checking" record is written only when the handler has recognised the claim, so it shows
    // whether the split phrase was found.
    QCOMPARE(!f.log.startingWith(QStringLiteral("instrpm: checking >>>")).isEmpty(), checked);
}

void tst_TStpInstRpmHandler::errorOutputByLines_data()
{
    // "drained": the tool goes on once the installer has read what it
    // wrote, so the parts before come in a read of their own.
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QStringList>("lines"); // each one message and one log record
    QTest::addColumn<QStringList>("logged"); // the log records when the lines are more than the log keeps

    QTest::newRow("a line in two writes")
        << QStringList{"errpart error: ", "drained", "err open of x.rpm failed: No such file or directory", "exit 1"}
        << QStringList{"error: open of x.rpm failed: No such file or directory\n"} << QStringList();
    // The third write ends one line and begins another: the first has to be passed on at once, the
    // second kept until its own end comes.
    QTest::newRow("a line in three writes, the last one with the next line")
        << QStringList{"errpart error: ", "drained", "errpart installing package x ", "drained",
                       "errpart needs 2MB more space\\x0awarning: ", "drained", "err disk full", "exit 1"}
        << QStringList{"error: installing package x needs 2MB more space\n", "warning: disk full\n"} << QStringList();
    QTest::newRow("lines in one write") << QStringList{"errpart one\\x0atwo\\x0a", "exit 1"}
                                        << QStringList{"one\n", "two\n"} << QStringList();
    // What is left without a line end is passed on when the tool ends, and no line end is added to
    // it.
    QTest::newRow("a last line without its end, at the tool's end")
        << QStringList{"err first", "errpart error: ", "drained", "errpart no end", "exit 1"}
        << QStringList{"first\n", "error: no end"} << QStringList();
    // A NUL ends its line; the rest of its chunk is dropped, and the next
    // chunk begins a line of its own.
    QTest::newRow("a NUL in a line, more lines in the same write")
        << QStringList{"errpart a\\x00b\\x0ac\\x0a", "exit 1"} << QStringList{"a"} << QStringList();
    QTest::newRow("a NUL in a line, the next line in the next write")
        << QStringList{"errpart a\\x00b\\x0a", "drained", "errpart c\\x0a", "exit 1"} << QStringList{"a", "c\n"}
        << QStringList();
    QTest::newRow("a NUL in the second write of a line")
        << QStringList{"errpart error: ", "drained", "errpart disk\\x00 full\\x0a", "drained", "err next", "exit 1"}
        << QStringList{"error: disk", "next\n"} << QStringList();
    // A line with no end goes in pieces of 64 KiB of the line, whatever
    // the writes.
    const QString piece(65536, QLatin1Char('x'));
    // Two pieces take 131072 of the 150000 characters, so 18928 remain, and the line end makes
    // 18929.
    const QString rest = QString(150000 - 2 * 65536, QLatin1Char('x')) + QLatin1Char('\n');
    // The sizes lie below, at and above the length of a piece, and the result has to be the same
    // for all. Of 150001 characters the log keeps the first 65536 and the last 65536, which leaves
    // out 18929; the kept end is 65535 characters and the line end.
    for (const int size : {1000, 4096, 65536, 150000}) {
        QTest::newRow(qPrintable(QStringLiteral("a line of 150000 characters in writes of %1").arg(size)))
            << QStringList{QStringLiteral("errfill 150000 x %1").arg(size), "err ", "exit 1"}
            << QStringList{piece, piece, rest}
            << QStringList{piece, QStringLiteral("[18929 characters of error output left out]"),
                           QString(65535, QLatin1Char('x')) + QLatin1Char('\n')};
    }
    // The 65536 characters fill a piece exactly and go out at once, so their line end comes later
    // as a message of its own. In the log they fill the head, and the three characters after them
    // form the tail, written as one record.
    QTest::newRow("a line of 64 KiB and its end in the next write")
        << QStringList{"errfill 65536 y 4096", "err ", "err z", "exit 1"}
        << QStringList{QString(65536, QLatin1Char('y')), "\n", "z\n"}
        << QStringList{QString(65536, QLatin1Char('y')), "\nz\n"};
}

void tst_TStpInstRpmHandler::errorOutputByLines()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, logged);

    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>full</ui>")))));
    TStpHandler *h = f.manager->handler(0);
    QStringList shown;
    connect(h, &TStpHandler::exceptionMessage, this, [&shown, h] { shown << h->lastMessage(); });
    // Every row ends with 1 and shows its output on the page, so no sentence about the exit status
    // is added, and the messages are exactly the lines.
    QVERIFY(!h->setup());

    QStringList expected;
    // The expected text goes through the same two steps as the message: escaping first, then the
    // line ends. The other way round, the <br/> itself would be escaped.
    for (const QString &line : qAsConst(lines))
        expected << line.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    QCOMPARE(shown, expected);
    // Rows that stay within what the log keeps leave "logged" empty, and their records are the
    // lines themselves.
    QCOMPARE(errorRecords(f.log), logged.isEmpty() ? lines : logged);
}

void tst_TStpInstRpmHandler::manyLinesInOneRead()
{
    // 3000 empty lines in one write, which comes in one read: what waits
    // in the event queue (the window's input, a ping) runs between the
    // lines, and the lines stay whole and in order.
    useFakeTool(QStringList{QStringLiteral("errpart ") + QStringLiteral("\\x0a").repeated(3000), "exit 1"});
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>full</ui>")))));
    TStpHandler *h = f.manager->handler(0);
    int messages = 0;
    // Stays -1 when the queued call does not run during setup() at all.
    int ranAfter = -1; // messages before the queued call ran
    connect(h, &TStpHandler::exceptionMessage, this, [&] {
        // The first message queues a call, which can run only when the handler lets the event loop
        // work. The count it finds tells how far the lines had come: below 3000 means that events
        // were handled in between.
        if (messages++ == 0)
            QMetaObject::invokeMethod(this, [&] { ranAfter = messages; }, Qt::QueuedConnection);
    });
    QVERIFY(!h->setup());
    QCOMPARE(messages, 3000);
    QVERIFY2(ranAfter > 0 && ranAfter < 3000, qPrintable(QString::number(ranAfter)));
    // The output is 3000 characters long and so below the limits of the log; each empty line keeps
    // a record of its own.
    QCOMPARE(errorRecords(f.log).size(), 3000);
}

void tst_TStpInstRpmHandler::largeErrorOutput_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("lines");     // of 128 characters
    QTest::addColumn<bool>("claimed"); // the output begins "... already installed"
    QTest::addColumn<QString>("prefix"); // text before the lines
    QTest::addColumn<QString>("suffix"); // and after them

    // 163840 lines of 128 characters are 20971520 characters, which is 20 MiB.
    QTest::newRow("full ui, 20 MiB") << "full" << 163840 << false << "" << "";
    QTest::newRow("no ui, 20 MiB") << "none" << 163840 << false << "" << "";
    QTest::newRow("within the head") << "none" << 100 << false << "" << "";
    // 700 lines are 89600 characters: more than the head of 65536 but less than head and tail
    // together, so nothing is left out and no note is written.
    QTest::newRow("beyond the head, within the tail") << "none" << 700 << false << "" << "";
    QTest::newRow("head and tail exactly") << "none" << 1024 << false << "" << "";
    // 1024 lines are 131072 characters, exactly the two limits together. One line more leaves out
    // 128 characters, and the note appears.
    QTest::newRow("head and tail and one line") << "full" << 1025 << false << "" << "";
    // The check runs the same tool, which floods its error output again.
    QTest::newRow("claimed installed, the check floods too") << "none" << 163840 << true << "" << "";
    // A character outside the basic plane is two UTF-16 units: the head
    // ends before it, the tail begins after it.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");
    // The pair's first unit would be the 65536th of the head, so the head stops at 65535 and the
    // character counts among those left out.
    QTest::newRow("a character outside the BMP at the head's end")
        << "none" << 1000 << false << QString(65535, QLatin1Char('x')) + clef << "";
    // The last 65536 units would begin with the second half of the pair, so the tail keeps only
    // the 65535 letters.
    QTest::newRow("a character outside the BMP at the tail's start")
        << "none" << 1000 << false << "" << clef + QString(65535, QLatin1Char('y'));
    // 65537 + 511 lines + 127 characters: head and tail exactly.
    QTest::newRow("a character outside the BMP across the head's end, head and tail exactly")
        << "none" << 511 << false << QString(65535, QLatin1Char('x')) + clef << QString(127, QLatin1Char('z'));
}

void tst_TStpInstRpmHandler::largeErrorOutput()
{
    QFETCH(QString, ui);
    QFETCH(int, lines);
    QFETCH(bool, claimed);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);

    const QString claim = QStringLiteral("package x is already installed");
    QStringList behaviour;
    if (claimed)
        behaviour << QStringLiteral("err ") + claim;
    // Written as UTF-8 bytes, split wherever the pipe splits them.
    const auto bytes = [](const QString &text) {
        QString escaped;
        for (const char c : text.toUtf8())
            escaped += uchar(c) < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(uchar(c), 2, 16);
        return QStringLiteral("errpart ") + escaped;
    };
    if (!prefix.isEmpty())
        behaviour << bytes(prefix);
    behaviour << QStringLiteral("errlines %1").arg(lines);
    if (!suffix.isEmpty())
        behaviour << bytes(suffix);
    behaviour << QStringLiteral("exit 1");
    useFakeTool(behaviour);
    SetupFixture f;
    QVERIFY(f.load(setupXml(rpmComponent("c", "-Uvh x.rpm", QStringLiteral("<ui>%1</ui>").arg(ui)))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy messages(h, &TStpHandler::exceptionMessage);
    QVERIFY(!h->setup());
    QCOMPARE(h->status(), STP::StatusFailed);

    // The log: the first 64 KiB of the output as it came, then the note
    // of what was left out when something was, then the last 64 KiB.
    const int limit = 65536;
    // Rebuilds what the tool wrote, in the order of the instructions, as the measure for the log.
    const QString output = (claimed ? claim + QLatin1Char('\n') : QString()) + prefix + errorLines(lines) + suffix;
    // Sizes are in UTF-16 units. A head that would end with the first half of a pair gives that
    // half up.
    int head = qMin(output.size(), limit);
    if (head < output.size() && output.at(head - 1).isHighSurrogate())
        --head;
    // The tail is cut in the same way at its beginning. In the last row both cuts apply, to 65535
    // units each, although the output has exactly 131072 units; the correction below then makes
    // the tail 65537, so that the pair is kept.
    int tail = qMin(output.size() - head, limit);
    if (tail > 0 && output.at(output.size() - tail).isLowSurrogate())
        --tail;
    // Within the two limits nothing is left out.
    if (output.size() <= 2 * limit)
        tail = output.size() - head;
    // In characters, a pair counting as one.
    const qint64 leftOut = output.mid(head, output.size() - head - tail).toUcs4().size();
    const QString log = f.log.text();
    // The log as a whole stays below 262144 characters even for 20 MiB of output, the output of
    // the check included.
    QVERIFY2(log.size() < 4 * limit, qPrintable(QStringLiteral("%1 characters logged").arg(log.size())));

    static const QRegularExpression note(
        QStringLiteral("^Install Error: \\[(\\d+) characters of error output left out\\]$"));
    QString before;
    QString after;
    QStringList notes;
    // The records before the note add up to the head and those after it to the tail. Without a
    // note everything collects in the first text.
    for (const QString &record : f.log.messages()) {
        const QRegularExpressionMatch match = note.match(record);
        if (match.hasMatch())
            notes << match.captured(1);
        else if (record.startsWith(QLatin1String("Install Error: ")))
            (notes.isEmpty() ? before : after) += record.mid(15);
    }
    QCOMPARE(notes, leftOut > 0 ? QStringList(QString::number(leftOut)) : QStringList());
    if (leftOut > 0) {
        // The size is compared first, and the texts only with QVERIFY, so that a failure prints
        // two numbers and not 64 KiB of text.
        QCOMPARE(before.size(), head);
        QVERIFY(before == output.left(head));
        QCOMPARE(after.size(), tail);
        QVERIFY(after == output.right(tail));
    } else {
        QCOMPARE((before + after).size(), output.size());
        QVERIFY(before + after == output);
    }
    if (claimed) {
        QVERIFY(!f.log.startingWith(QStringLiteral("instrpm: checking >>>")).isEmpty());
        // The flood from the check is logged as a single record and not line by line.
        QCOMPARE(f.log.startingWith(QStringLiteral("instrpm: check failed: ")).size(), 1);
    }
    // The page gets the error output in full ui style, else the reason.
    if (ui == QLatin1String("full")) {
        QVERIFY(!messages.isEmpty());
        // In the rows with full ui the output ends with a line end, so the last field is empty and
        // the one before it is the last line.
        const QString lastLine = output.section(QLatin1Char('\n'), -2, -2);
        QVERIFY2(h->lastMessage().endsWith(lastLine + QLatin1String("<br/>")), qPrintable(h->lastMessage().right(200)));
    } else {
        // No line of the output reached the page, so the exit status is the only message.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(h->lastMessage(), QStringLiteral("c package: the package tool ended with exit status 1"));
    }
}

void tst_TStpInstRpmHandler::toolNotFound()
{
    SetupFixture f;
    f.manager->setRootPath(f.dir.path());
    QVERIFY(f.load(setupXml("<component name=\"c\"><handler>instrpm</handler><display_name>C</display_name>"
                            "<installer>no-such-kiv-tool</installer><command_line>-i</command_line></component>")));
    TStpHandler *h = f.manager->handler(0);
    // Ready although there is no such tool: with this root path the lack comes out only when
    // setup() tries the start.
    QCOMPARE(h->status(), STP::StatusReady);
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QVERIFY(!h->setup());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
    // The installer's folder and the reason.
    const QString reason =
        QStringLiteral("Could not launch rpm executable (%1). No such file or directory").arg(f.dir.path());
    QCOMPARE(h->lastMessage(), reason);
    QVERIFY(f.log.contains(reason));
    QCOMPARE(h->status(), STP::StatusFailed);
    // The start is logged with the launch-failure text, once.
    QCOMPARE(f.log.startingWith(QStringLiteral("msg: ")),
             QStringList(QStringLiteral("msg: Could not launch rpm executable (%1).").arg(f.dir.path())));
    // The path through a failed launch has to take the wait cursor away as well.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_TStpInstRpmHandler::installerNotLocated()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<root>nowhere</root><component name=\"c\"><handler>instrpm</handler>"
                            "<installer>missing-tool</installer></component>")));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QCOMPARE(h->status(), STP::StatusUnavailable);
    // Asked a second time on purpose: the answer stays the same, and the message is not repeated.
    QCOMPARE(h->status(), STP::StatusUnavailable);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(h->lastMessage(), QStringLiteral("Could not locate rpm executable (missing-tool)."));

    // Nor does a component without an installer find one.
    SetupFixture g;
    QVERIFY(g.load(setupXml("<component name=\"c\"><handler>instrpm</handler></component>")));
    QCOMPARE(g.manager->handler(0)->status(), STP::StatusUnavailable);
}

void tst_TStpInstRpmHandler::superUser()
{
    // Only the answer for root can be tested unattended, as a message box would wait for somebody
    // to close it.
    if (geteuid() != 0)
        QSKIP("the answer for other users shows a message box");
    QVERIFY(TStpInstRpmHandler::isSuperUser());
}

void tst_TStpInstRpmHandler::realInstall()
{
    QTemporaryDir root;
    const QString product = QStringLiteral("RpmProduct%1").arg(++m_product);
    // PATH is left as it was, so "rpm" is the real tool here. The same component serves for both
    // runs below.
    const QString component = rpmComponent("a", installCommand(root.path(), QStringList{m_packageA}));
    {
        SetupFixture f;
        f.action->setParam(QStringLiteral("product"), product, false);
        f.action->setParam(QStringLiteral("version"), QStringLiteral("1.0"), false);
        QVERIFY(f.load(setupXml(component)));
        // Goes through the manager's start() and not the handler's setup(), because the record of
        // the installed product is checked as well.
        QCOMPARE(f.manager->start(), TStpManager::InstallSucceeded);
        QVERIFY(f.log.contains(QStringLiteral("@@@@ Setup succeeded for handler a package")));
        QCOMPARE(f.manager->handler(0)->status(), STP::StatusDone);
    }
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("opt/kivtest/kivtesta.txt"))));
    QVERIFY(rpmQuery(root.path(), QStringLiteral("kivtesta")));
    // The record lies in the folder set by redirectSystemSettings(), one file for each product,
    // with the version as the first part of the key.
    const QString record = QStringLiteral("%1/Brevicor/%2.conf").arg(m_system.path(), product);
    QVERIFY(QFile::exists(record));
    QVERIFY(!QSettings(record, QSettings::IniFormat).value(QStringLiteral("1.0/Setup/LastInstalled")).isNull());

    // Again: the tool reports the package installed already.
    SetupFixture again;
    again.action->setParam(QStringLiteral("product"), product, false);
    QVERIFY(again.load(setupXml(component)));
    // Placed before start(), so that every state on the way is seen and not only the last.
    QSignalSpy states(again.manager->handler(0), &TStpHandler::stateChange);
    QCOMPARE(again.manager->start(), TStpManager::InstallSucceeded);
    // Installed already, so never shown as failed on the way.
    QList<int> seen;
    for (const QList<QVariant> &args : states)
        seen << int(args.at(0).value<STP::eStatus>());
    // The tool refuses the package, but the handler looks it up before it decides, so StatusFailed
    // is not passed through on the way to StatusDone.
    QCOMPARE(seen, (QList<int>{STP::StatusReady, STP::StatusInstalling, STP::StatusDone}));
    // The tool's complaint stays in the log although the run counts as a success.
    QVERIFY(!again.log.startingWith(QStringLiteral("Install Error:")).filter(QStringLiteral("already installed")).isEmpty());
    QVERIFY(again.log.contains(QStringLiteral("instrpm: every package is installed: kivtesta-1.0-1.noarch")));
    QVERIFY(again.log.contains(QStringLiteral("@@@@ Setup succeeded for handler a package")));
}

void tst_TStpInstRpmHandler::realTransactionIsWhole()
{
    QTemporaryDir root;
    {
        // Puts the first package into the root under a product name of its own, so that the record
        // looked for at the end can only come from the second run.
        SetupFixture f;
        f.action->setParam(QStringLiteral("product"), QStringLiteral("RpmFirst%1").arg(++m_product), false);
        QVERIFY(f.load(setupXml(rpmComponent("a", installCommand(root.path(), QStringList{m_packageA})))));
        QCOMPARE(f.manager->start(), TStpManager::InstallSucceeded);
    }
    // One of the two is installed: the tool refuses the whole transaction.
    SetupFixture f;
    const QString product = QStringLiteral("RpmBoth%1").arg(++m_product);
    f.action->setParam(QStringLiteral("product"), product, false);
    QVERIFY(f.load(setupXml(rpmComponent("ab", installCommand(root.path(), QStringList{m_packageA, m_packageB})))));
    QSignalSpy messages(f.manager->handler(0), &TStpHandler::exceptionMessage);
    QStringList shown;
    // Collected at each signal, because the message that matters is the last one, after the tool's
    // own output.
    connect(f.manager->handler(0), &TStpHandler::exceptionMessage, this,
            [&shown, &f] { shown << f.manager->handler(0)->lastMessage(); });
    QCOMPARE(f.manager->start(), TStpManager::InstallFailed);
    // The second package was not installed before and would have been acceptable alone; it is
    // missing because rpm carries out a transaction as a whole or not at all.
    QVERIFY(!rpmQuery(root.path(), QStringLiteral("kivtestb")));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("opt/kivtest/kivtestb.txt"))));
    QVERIFY(f.log.contains(QStringLiteral("@@@@ Setup failed for handler ab package")));
    // The page and the log say which package is missing.
    const QString missing = QStringLiteral("ab package: the package tool installs none of the packages while some are "
                                           "installed already; not installed: kivtestb-1.0-1.noarch");
    // The message names only the package that is not there, not the one installed by the first
    // run.
    QVERIFY2(!shown.isEmpty() && shown.last() == missing, qPrintable(shown.join(QLatin1Char('\n'))));
    QCOMPARE(messages.last().at(0).value<STP::eMessageType>(), STP::MessageError);
    QVERIFY(f.log.contains(missing));
    // A setup that failed leaves no record of the product.
    QVERIFY(!QFile::exists(QStringLiteral("%1/Brevicor/%2.conf").arg(m_system.path(), product)));
}

void tst_TStpInstRpmHandler::realShortFailure_data()
{
    QTest::addColumn<bool>("shortFailure");
    QTest::newRow("short failure stops the run") << true;
    QTest::newRow("the next component still runs") << false;
}

void tst_TStpInstRpmHandler::realShortFailure()
{
    QFETCH(bool, shortFailure);
    QTemporaryDir root;
    SetupFixture f;
    const QString product = QStringLiteral("RpmShort%1").arg(++m_product);
    f.action->setParam(QStringLiteral("product"), product, false);
    // The file is never created, so the first component fails in both rows.
    const QString missing = f.path(QStringLiteral("missing.rpm"));
    // The order of the components matters: the broken one comes first, so that the state of the
    // second shows whether the run went on after the failure.
    QVERIFY(f.load(setupXml(rpmComponent("broken", installCommand(root.path(), QStringList{missing}),
                                         shortFailure ? QStringLiteral("<fail>short</fail>") : QString())
                            + rpmComponent("b", installCommand(root.path(), QStringList{m_packageB})))));
    // The whole setup counts as failed in both rows, even when the second component was installed.
    QCOMPARE(f.manager->start(), TStpManager::InstallFailed);
    QCOMPARE(f.handlerNamed("broken")->status(), STP::StatusFailed);
    // The second package is there exactly when the first component does not ask for a short
    // failure; the database and the file have to agree on it.
    QCOMPARE(rpmQuery(root.path(), QStringLiteral("kivtestb")), !shortFailure);
    QCOMPARE(QFile::exists(root.filePath(QStringLiteral("opt/kivtest/kivtestb.txt"))), !shortFailure);
    // One installed component is not enough for a record: with a failed one beside it, none is
    // written.
    QVERIFY(!QFile::exists(QStringLiteral("%1/Brevicor/%2.conf").arg(m_system.path(), product)));
}

// The class is declared in this source, so its moc output is included here.
QTEST_MAIN(tst_TStpInstRpmHandler)
#include "tst_tstpinstrpmhandler.moc"
