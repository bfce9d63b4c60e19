/*
 * Runs TKivProcess against real programs and checks how a format and its parameters become an
 * argument list, how a run is started, fed and watched, and how creators are found by name. Most
 * runs use a helper program or a shell; the tests wait with finished() and then read the output
 * that the child process object has collected. The state goes from 0 over 1 (started) and 2 (seen
 * running) to 3 (seen ended), and it moves past 1 only if state() or a monitor tick looks while
 * the program runs. Where a test first asks for the state therefore decides what it may expect.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "logcapture.h"
#include "tkivchildprocess.h"
#include "tkivexecutable.h"
#include "tkivprocess.h"
#include "tkivprocessregistration.h"

#include <unistd.h>

namespace {

// The alias has no comma in it, so it can be passed to macros such as QFETCH, which would take
// QMap<QString, QString> for two arguments.
typedef QMap<QString, QString> Params;

// Set by the build. The tests pass args, cat or env as the first argument and expect the remaining
// arguments one per line, a copy of the input, or the environment.
const char *const kHelper = KIV_HELPER;

// Runs the event loop until the end has been handled, at which point the pipes have been read into
// the buffers. There is no time limit, so a shell made by waitForFile() must be released with
// touch() first.
bool finished(TKivChildProcess *process)
{
    process->waitWhileRunning();
    return !process->isRunning();
}

// Takes the output out of the buffer, so a second call gives only what came later. Blank lines are
// dropped, which means an empty argument printed by the helper would not show here.
QStringList outputLines(TKivChildProcess *process)
{
    return QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// A shell that runs until the file go exists.
void waitForFile(TKivProcess &process, const QString &go)
{
    // Replaces the program given to the constructor, so it does not matter which one the caller
    // named there.
    process.setPath("/bin/sh");
    process.setParamFormat("-c {script}");
    // The path stands between single quotes in the script, so it may hold blanks but no single
    // quote.
    process.setParam("script", QString("while [ ! -e '%1' ]; do sleep 0.02; done").arg(go));
}

// Releases a shell made by waitForFile(), which looks every 20 ms. The temporary QFile closes the
// file at the end of the statement.
void touch(const QString &path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

// No test runs this function or the next: their addresses are compared with what findCreator()
// returns, so the two must stay separate functions.
TKivProcess *otherCreator(const char *path, QObject *parent)
{
    return new TKivProcess(path, parent, "other");
}

TKivProcess *thirdCreator(const char *path, QObject *parent)
{
    return new TKivProcess(path, parent, "third");
}

// A subclass whose setup hook sets a parameter before the arguments are
// built.
class SetupProcess : public TKivProcess
{
public:
    SetupProcess()
        : TKivProcess("/bin/echo", nullptr, "setup")
    {
    }
    void setup() override { setParam("late", "from setup"); }
};

} // namespace

// QtTest runs each private slot as a test of its own; a slot ending in _data fills the table for
// the one it is named after. The slots share no members, so each can be run alone.
class tst_TKivProcess : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void setupRunsFirst();
    void parameters();
    void echo();
    void argumentsReachTheProgram();
    void startFailure();
    void alreadyRunning();
    void environment_data();
    void environment();
    void launch();
    void stateLifecycle();
    void singleShotMonitor();
    void monitorSeesTheEnd();
    void monitorStoppedFromTick();
    void deletedFromTick();
    void creators();
    void launchByFileAssoc();
    void nullCreatorRefused();
    void monitorStartedTwicePollsOnce();
};

void tst_TKivProcess::arguments_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("placeholder and quoted argument")
        << "{a} \"x y\"" << Params{{"a", "1"}} << QStringList{"1", "x y"};
    // An argument made up of nothing but an unset placeholder is dropped, not passed on as an
    // empty string.
    QTest::newRow("unset placeholder leaves no trace") << "{missing} z" << Params() << QStringList{"z"};
    QTest::newRow("empty value leaves no trace") << "{a} z" << Params{{"a", ""}} << QStringList{"z"};
    QTest::newRow("value with blanks stays one argument")
        << "-o {a}" << Params{{"a", "1 2  3"}} << QStringList{"-o", "1 2  3"};
    // Quotes and blanks count as separators only in the format. Inside a value they are plain
    // text, so this value cannot close a quote or add an argument.
    QTest::newRow("value with quotes stays one argument")
        << "{a} end" << Params{{"a", "x\" \"y; rm -rf /"}} << QStringList{"x\" \"y; rm -rf /", "end"};
    QTest::newRow("placeholder inside an argument")
        << "--file={f}.log" << Params{{"f", "/tmp/a b"}} << QStringList{"--file=/tmp/a b.log"};
    QTest::newRow("placeholder inside quotes") << "\"{a} b\"" << Params{{"a", "x"}} << QStringList{"x b"};
    // A value may hold placeholders itself: {a} gives <{b}>, {b} gives {c}, and {c} gives x, hence
    // <x>.
    QTest::newRow("values are filled in turn")
        << "{a}" << Params{{"a", "<{b}>"}, {"b", "{c}"}, {"c", "x"}} << QStringList{"<x>"};
    QTest::newRow("one placeholder twice") << "{a}{a} {a}" << Params{{"a", "x"}} << QStringList{"xx", "x"};
    // A placeholder met again inside its own value gives nothing, which ends the recursion: x,
    // then nothing, then y.
    QTest::newRow("value referring to itself") << "{a}" << Params{{"a", "x{a}y"}} << QStringList{"xy"};
    // The guard against recursion applies to each placeholder of the format separately. {a} gives
    // 1, then 2 from {b}, then nothing for the inner {a}: 12. {b} starts afresh and gives 21.
    QTest::newRow("values referring to each other")
        << "{a} {b}" << Params{{"a", "1{b}"}, {"b", "2{a}"}} << QStringList{"12", "21"};
    // A digit, a dotted name and empty braces stay as they are. In {{a}} only the inner part is
    // replaced, and the resulting {x} is not looked at again: x is unset, so it would vanish.
    QTest::newRow("not placeholders") << "{1} {a.b} {} {{a}}" << Params{{"a", "x"}}
                                      << QStringList{"{1}", "{a.b}", "{}", "{x}"};
    QTest::newRow("names with - and _") << "{a-b} {c_d}" << Params{{"a-b", "1"}, {"c_d", "2"}}
                                        << QStringList{"1", "2"};
    QTest::newRow("empty format") << "" << Params() << QStringList();
    QTest::newRow("tabs separate") << "a\tb" << Params() << QStringList{"a", "b"};
}

void tst_TKivProcess::arguments()
{
    QFETCH(QString, format);
    QFETCH(Params, params);
    QFETCH(QStringList, expected);
    TKivProcess process("/bin/echo", nullptr, "echo");
    process.setParamFormat(format);
    // The values come after the format, so filling them in has to wait for processArguments().
    // Nothing is started here; only the prepared command is compared.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        process.setParam(it.key(), it.value());
    process.processArguments();
    QCOMPARE(process.process()->program(), QString("/bin/echo"));
    QCOMPARE(process.process()->arguments(), expected);
}

void tst_TKivProcess::setupRunsFirst()
{
    SetupProcess process;
    // If the hook ran after the arguments were built, {late} would still be unset and the list
    // would be empty.
    process.setParamFormat("{late}");
    process.processArguments();
    QCOMPARE(process.process()->arguments(), QStringList{"from setup"});
}

void tst_TKivProcess::parameters()
{
    TKivProcess process("/bin/echo", nullptr, nullptr);
    QCOMPARE(process.state(), 0);
    QCOMPARE(process.paramFormat(), QString());
    // An unset parameter has to give a null string, not merely an empty one.
    QVERIFY(process.param("a").isNull());
    process.setParam("a", "1");
    process.setParam("a", "2");
    QCOMPARE(process.param("a"), QString("2"));
    process.removeParam("a");
    QVERIFY(process.param("a").isNull());
    process.setPath("/bin/true");
    QCOMPARE(process.path(), QString("/bin/true"));
}

void tst_TKivProcess::echo()
{
    QTemporaryDir dir;
    LogCapture log;
    TKivProcess process("/bin/echo", nullptr, "echo");
    process.process()->setWorkingDirectory(dir.path());
    process.setParamFormat("{a} \"x y\"");
    process.setParam("a", "1");
    QSignalSpy changed(&process, &TKivProcess::stateChanged);
    QVERIFY(process.start());
    QCOMPARE(changed.count(), 1);
    QVERIFY(finished(process.process()));
    // Started, and never polled while it ran: still "started".
    QCOMPARE(process.state(), int(TKivProcess::Started));
    QCOMPARE(process.process()->readAllStandardOutput(), QByteArray("1 x y\n"));
    // The log joins the arguments with blanks and without quotes, so "x y" looks like two words
    // here although it is passed as one.
    QVERIFY(log.contains(QString("starting process: echo /bin/echo 1 x y in %1").arg(dir.path())));
}

void tst_TKivProcess::argumentsReachTheProgram()
{
    // The helper prints one argument per line, which shows where each begins and ends; the output
    // of echo could not.
    TKivProcess process(kHelper, nullptr, "helper");
    process.setParamFormat("args {a} \"{b} c\" {missing} --x={c}");
    process.setParam("a", "one two");
    process.setParam("b", "\"q\"");
    // The arguments go to execve as a list with no shell in between, so the substitutions and
    // operators must arrive as plain text.
    process.setParam("c", "$(id) `id` ; | &");
    QVERIFY(process.start());
    QVERIFY(finished(process.process()));
    QCOMPARE(outputLines(process.process()), QStringList({"one two", "\"q\" c", "--x=$(id) `id` ; | &"}));
}

void tst_TKivProcess::startFailure()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing");
    LogCapture log;
    // The encoded name is a temporary that lives until the constructor returns.
    TKivProcess process(QFile::encodeName(missing).constData(), nullptr, "missing");
    process.setParamFormat("a");
    QSignalSpy changed(&process, &TKivProcess::stateChanged);
    // A path with a slash is not searched for along PATH. The child's execve fails, and start()
    // gets its errno and reaps the child before returning false.
    QVERIFY(!process.start());
    QCOMPARE(process.state(), 0);
    QCOMPARE(changed.count(), 0);
    // The command is logged although the start fails, and without a working directory set the
    // current one is named.
    QVERIFY(log.contains(QString("starting process: missing %1 a in %2").arg(missing, QDir::currentPath())));
    QVERIFY(!process.launch(QByteArray("x")));
    QCOMPARE(process.state(), 0);
}

void tst_TKivProcess::alreadyRunning()
{
    QTemporaryDir dir;
    TKivProcess process(kHelper, nullptr, "wait");
    waitForFile(process, dir.filePath("go"));
    QVERIFY(process.start());
    // This call sees the shell running and moves the state from 1 to 2; without it the last check
    // would find 1, as in echo().
    QCOMPARE(process.state(), 2);
    QVERIFY(!process.start());
    QCOMPARE(process.state(), 2);
    touch(dir.filePath("go"));
    QVERIFY(finished(process.process()));
    QCOMPARE(process.state(), 3);
}

void tst_TKivProcess::environment_data()
{
    // Tells a null pointer, which inherits the environment, from an empty list, which starts the
    // program with no variables at all.
    QTest::addColumn<bool>("given");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("exactly the entries") << true << QStringList{"A=1", "B=two words"};
    QTest::newRow("empty environment") << true << QStringList();
    QTest::newRow("inherited") << false << QStringList();
}

void tst_TKivProcess::environment()
{
    QFETCH(bool, given);
    QFETCH(QStringList, entries);
    TKivProcess process(kHelper, nullptr, "env");
    process.setParamFormat("env");
    QVERIFY(process.start(given ? &entries : nullptr));
    QVERIFY(finished(process.process()));
    const QStringList lines = outputLines(process.process());
    if (given)
        QCOMPARE(lines, entries);
    else
        QVERIFY(lines.contains("HOME=" + qEnvironmentVariable("HOME")));
}

void tst_TKivProcess::launch()
{
    TKivProcess bytes(kHelper, nullptr, "cat");
    bytes.setParamFormat("cat");
    QSignalSpy changed(&bytes, &TKivProcess::stateChanged);
    // The input is handed over as a file, so cat reaches its end without the test having to close
    // anything.
    QVERIFY(bytes.launch(QByteArray("line one\nline two\n")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(finished(bytes.process()));
    QCOMPARE(bytes.process()->readAllStandardOutput(), QByteArray("line one\nline two\n"));

    TKivProcess text(kHelper, nullptr, "cat");
    text.setParamFormat("cat");
    // The text overload converts to the local 8-bit encoding. The expected bytes go through the
    // same conversion, so the test does not depend on the locale.
    QVERIFY(text.launch(QString::fromUtf8("gr\u00fc\u00dfe\n")));
    QVERIFY(finished(text.process()));
    QCOMPARE(text.process()->readAllStandardOutput(), QString::fromUtf8("gr\u00fc\u00dfe\n").toLocal8Bit());
}

void tst_TKivProcess::stateLifecycle()
{
    // A program that ends before state() saw it running stays started.
    TKivProcess quick("/bin/true", nullptr, "true");
    QVERIFY(quick.start());
    QVERIFY(finished(quick.process()));
    QCOMPARE(quick.state(), 1);

    // Seen running, then seen ended, without an event loop in between.
    QTemporaryDir dir;
    TKivProcess process(kHelper, nullptr, "wait");
    waitForFile(process, dir.filePath("go"));
    QVERIFY(process.start());
    QCOMPARE(process.state(), 2);
    touch(dir.filePath("go"));
    QElapsedTimer clock;
    clock.start();
    // usleep() handles no events, so state() itself has to find the end. The limit of 10 s turns a
    // missed end into a failed comparison instead of a hang.
    while (process.state() != 3 && clock.elapsed() < 10000)
        usleep(10000);
    QCOMPARE(process.state(), 3);
}

void tst_TKivProcess::singleShotMonitor()
{
    TKivProcess process("/bin/true", nullptr, nullptr);
    QSignalSpy ticks(&process, &TKivProcess::tick);
    process.monitorStart(100, true);
    QVERIFY(ticks.wait(2000));
    // Leaves room for further ticks at 100 ms, so a monitor that repeats would be caught. The
    // program is never started: ticks do not need a run.
    QTest::qWait(300);
    QCOMPARE(ticks.count(), 1);
}

void tst_TKivProcess::monitorSeesTheEnd()
{
    QTemporaryDir dir;
    TKivProcess process(kHelper, nullptr, "wait");
    waitForFile(process, dir.filePath("go"));
    QSignalSpy changed(&process, &TKivProcess::stateChanged);
    QSignalSpy ticks(&process, &TKivProcess::tick);
    QVERIFY(process.start());
    QCOMPARE(changed.count(), 1); // 0 -> 1
    process.monitorStart(5, false);
    // The test does not call state() here, so the change can only come from the monitor's own
    // polling. The shell is released only after it was seen running; otherwise state 2 could be
    // missed.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 10000); // 1 -> 2
    touch(dir.filePath("go"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 10000); // 2 -> 3
    QCOMPARE(process.state(), 3);
    QVERIFY(ticks.count() >= 2);
    process.monitorStop();
    const int seen = ticks.count();
    // Ten intervals of 5 ms, in which a monitor still running would tick.
    QTest::qWait(50);
    QCOMPARE(ticks.count(), seen);
}

void tst_TKivProcess::monitorStoppedFromTick()
{
    TKivProcess process("/bin/true", nullptr, nullptr);
    int ticks = 0;
    // Stays connected for the second monitorStart() too, so the single shot is also stopped from
    // within its own tick.
    connect(&process, &TKivProcess::tick, this, [&]() {
        ++ticks;
        process.monitorStop();
    });
    process.monitorStart(1, false);
    QTRY_COMPARE(ticks, 1);
    QTest::qWait(30);
    QCOMPARE(ticks, 1);
    // And it can be started again.
    process.monitorStart(1, true);
    QTRY_COMPARE(ticks, 2);
}

void tst_TKivProcess::deletedFromTick()
{
    QPointer<TKivProcess> process = new TKivProcess("/bin/true", nullptr, nullptr);
    // Once tick() is emitted the object may be gone, so the code that emits it must not touch its
    // members afterwards. The QPointer turns null on deletion, which ends the wait below.
    connect(process.data(), &TKivProcess::tick, this, [&]() { delete process.data(); });
    process->monitorStart(1, false);
    QTRY_VERIFY(process.isNull());
}

void tst_TKivProcess::creators()
{
    QVERIFY(TKivProcess::findCreator(QString()) == &TKivProcess::defaultCreator);
    QVERIFY(TKivProcess::findCreator("other") == &TKivProcess::defaultCreator);
    {
        TKivProcessRegistration first("other", otherCreator);
        QVERIFY(TKivProcess::findCreator("other") == &otherCreator);
        QVERIFY(TKivProcess::findCreator("") == &TKivProcess::defaultCreator);
        {
            // Registering a name again replaces its creator. When this object goes, the name is
            // removed and the first creator does not come back, so the first registration later
            // ends with its entry already gone.
            TKivProcessRegistration second("other", thirdCreator);
            QVERIFY(TKivProcess::findCreator("other") == &thirdCreator);
            TKivProcessRegistration unrelated("unrelated", otherCreator);
        }
        // The second registration took the name with it.
        QVERIFY(TKivProcess::findCreator("other") == &TKivProcess::defaultCreator);
    }
    QVERIFY(TKivProcess::findCreator("other") == &TKivProcess::defaultCreator);
    // Registered again after the registry was emptied.
    TKivProcessRegistration again("other", otherCreator);
    QVERIFY(TKivProcess::findCreator("other") == &otherCreator);

    QObject parent;
    TKivProcess *made = TKivProcess::defaultCreator("/bin/true", &parent);
    QCOMPARE(made->parent(), &parent);
    QCOMPARE(made->path(), QString("/bin/true"));
    QCOMPARE(made->objectName(), QString());
}

void tst_TKivProcess::launchByFileAssoc()
{
    LogCapture log;
    TKivProcess::launchByFileAssoc("/tmp/readme.txt");
    // Compares the whole list, so this must be the only message logged.
    QCOMPARE(log.messages(), QStringList{"launchByFileAssoc: unsupported platform"});
}

void tst_TKivProcess::nullCreatorRefused()
{
    LogCapture log;
    {
        TKivProcessRegistration refused("nullmade", nullptr);
        QVERIFY(log.contains("Refusing a null process creator for nullmade"));
        QVERIFY(TKivProcess::findCreator("nullmade") == &TKivProcess::defaultCreator);

        // Creating a process of that name gets a plain process.
        TKivExecutable executable("/bin/true", "nullmade");
        QObject parent;
        // The creator is looked up by name here, so a stored null would be called. The empty
        // object name below shows that the default creator was used.
        TKivProcess *made = executable.createProcess(&parent);
        QVERIFY(made);
        QCOMPARE(made->parent(), &parent);
        QCOMPARE(made->path(), QString("/bin/true"));
        QCOMPARE(made->objectName(), QString());
    }
    // A refused registration leaves an earlier creator of the name alone,
    // also when it goes.
    TKivProcessRegistration valid("other", otherCreator);
    {
        TKivProcessRegistration refused("other", nullptr);
        QVERIFY(TKivProcess::findCreator("other") == &otherCreator);
    }
    QVERIFY(TKivProcess::findCreator("other") == &otherCreator);
}

void tst_TKivProcess::monitorStartedTwicePollsOnce()
{
    TKivProcess process("/bin/true", nullptr, nullptr);
    QSignalSpy ticks(&process, &TKivProcess::tick);
    process.monitorStart(100, true);
    // Replaces the pending shot. If both stayed, two ticks would arrive within the time waited
    // below.
    process.monitorStart(100, true);
    QVERIFY(ticks.wait(2000));
    QTest::qWait(300);
    QCOMPARE(ticks.count(), 1);
}

// Creates a QCoreApplication without a GUI; TKivChildProcess::start() asserts that one exists, and
// timers and notifiers need its event loop.
QTEST_GUILESS_MAIN(tst_TKivProcess)
#include "tst_tkivprocess.moc"
