// The one way the installer starts programs: starts and the reasons they
// fail, the end and the wait for it, the output, the descriptors, what a
// program gets of the installer's signals, and the ending of every process
// group. CTest runs it a second time with the old-kernel shim preloaded
// (KIV_TEST_OLD_KERNEL set), where the ends come through SIGCHLD.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "logcapture.h"
#include "tkivchildprocess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

struct ThreadUsage
{
    long switches = 0; // voluntary context switches: one per sleep
    qint64 cpuMicroseconds = 0;
};

ThreadUsage threadUsage()
{
    struct rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    ThreadUsage result;
    result.switches = usage.ru_nvcsw;
    result.cpuMicroseconds = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
                             + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    return result;
}

// Kills the program when a wait takes far longer than it should, so that a
// wait that never returns fails the test instead of hanging it.
class Watchdog
{
public:
    Watchdog(TKivChildProcess *process, int ms)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, process]() {
            m_fired = true;
            // An end that was never noticed is looked for, so that the wait returns.
            if (process->isRunning())
                ::kill(pid_t(process->processId()), SIGKILL);
            process->poll();
        });
        m_timer.start(ms);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// The descriptors this process holds.
int openDescriptors()
{
    DIR *dir = ::opendir("/proc/self/fd");
    int count = 0;
    while (dir && ::readdir(dir))
        ++count;
    if (dir)
        ::closedir(dir);
    return count;
}

// A process's state letter and group from /proc; state 0 when it is gone.
struct ProcessState
{
    char state = 0;
    qint64 parent = -1;
    qint64 group = -1;
};

ProcessState processState(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    ProcessState result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3)
        return result;
    result.state = fields.at(0).at(0);
    result.parent = fields.at(1).toLongLong();
    result.group = fields.at(2).toLongLong();
    return result;
}

// Whether a thread of the process has not ended: the first thread's state
// is "Z" as soon as it alone has ended.
bool lives(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList entries = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : entries) {
        QFile file(QStringLiteral("%1/%2/stat").arg(tasks, task));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const int close = stat.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : 'X';
        if (state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

// This process's children that have ended and wait to be reaped.
int zombieChildren()
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const ProcessState state = processState(pid);
        if (state.state == 'Z' && state.parent == getpid())
            ++count;
    }
    return count;
}

// A number the program wrote to path, once the whole line is there.
qint64 waitForNumber(const QString &path)
{
    qint64 number = 0;
    (void)QTest::qWaitFor(
        [&]() {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = file.readAll();
            number = text.trimmed().toLongLong();
            return text.endsWith('\n');
        },
        30000);
    return number;
}

// A shell that starts a second program in its group, which writes its
// number to record once it runs as it will (after trap), and goes on with
// rest.
QStringList leavesAProgram(const QString &record, const QString &trap, const QString &rest)
{
    return {QStringLiteral("-c"),
            QStringLiteral("(%1exec sh -c 'echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; exec sleep 600' \"$0\") & %2")
                .arg(trap, rest),
            record};
}

// The cgroup that the helper's "freeze" moves itself into.
QByteArray freezerGroup(qint64 pid)
{
    return "/sys/fs/cgroup/freezer/kiv-" + QByteArray::number(pid);
}

// Whether the freezer holds the process: it cannot die then.
bool frozen(qint64 pid)
{
    QFile state(QFile::decodeName(freezerGroup(pid) + "/freezer.state"));
    return state.open(QIODevice::ReadOnly) && state.readAll().trimmed() == "FROZEN";
}

// Lets the process run again; safe from any thread.
void writeThawed(qint64 pid)
{
    const int fd = ::open((freezerGroup(pid) + "/freezer.state").constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, "THAWED", 6);
        (void)written;
        ::close(fd);
    }
}

// Thaws the process and removes its cgroup once the process has left it.
bool thaw(qint64 pid)
{
    writeThawed(pid);
    const QByteArray group = freezerGroup(pid);
    return QTest::qWaitFor([&]() { return ::rmdir(group.constData()) == 0 || errno == ENOENT; }, 60000);
}

// Starts the helper as a program that cannot die (its "freeze"); its
// process id once the freezer holds it, else 0 and why.
qint64 startFrozen(TKivChildProcess &process, const QString &record, QString *why)
{
    process.setProgram(QStringLiteral(KIV_HELPER));
    process.setArguments({QStringLiteral("freeze"), record});
    process.setOutputRead(true);
    if (!process.start()) {
        *why = process.errorString();
        return 0;
    }
    const qint64 pid = process.processId();
    (void)QTest::qWaitFor([&]() { return frozen(pid) || !process.isRunning(); }, 60000);
    if (frozen(pid))
        return pid;
    *why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return 0;
}

volatile sig_atomic_t sHandlerRanInChild = 0;
pid_t sTestProcess = 0;

extern "C" void noteHandler(int)
{
    if (::getpid() != sTestProcess)
        sHandlerRanInChild = 1;
}

} // namespace

class tst_TKivChildProcess : public QObject
{
    Q_OBJECT

private slots:
    // First: on the old-kernel road its start sets the SIGCHLD handler up.
    void endedBeforeItWasWatched();
    void startAndEnd_data();
    void startAndEnd();
    void descriptorsReleased_data();
    void descriptorsReleased();
    void standardStreams();
    void outputArrivesWhileRunning();
    void waitDoesNotSpin();
    void waitReturnsOnceEnded_data();
    void waitReturnsOnceEnded();
    void waitDoesNotSpinWhileQuitting();
    void endHandledOnce();
    void startFromTheLastSignals_data();
    void startFromTheLastSignals();
    void childLeadsItsOwnGroup();
    void signalDispositions();
    void noHandlerRunsInTheChild();
    void endsNoticedOnThisKernel();
    void deletedWhileRunning();
    void deletedWhileItCannotDie();
    // Last: from it on the process is ending and starts nothing.
    void endAllEndsEveryGroup();

private:
    LogCapture m_log;
};

void tst_TKivChildProcess::endedBeforeItWasWatched()
{
    // The shim (old-kernel road) answers the watch only once the program
    // has ended, before the SIGCHLD handler is there: its end is still
    // noticed. Elsewhere the program ends as quickly as it can.
    qputenv("KIV_OLD_KERNEL_LATE", "1");
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), QStringLiteral("exit 4")});
    const bool started = process.start();
    qunsetenv("KIV_OLD_KERNEL_LATE");
    QVERIFY(started);
    Watchdog watchdog(&process, 10000);
    process.waitWhileRunning();
    QVERIFY2(!watchdog.fired(), "the end of a program that ended before it was watched was not noticed");
    QCOMPARE(process.exitCode(), 4);
}

void tst_TKivChildProcess::startAndEnd_data()
{
    // script: the shell's; directory: the working directory ("" none);
    // error: why the start failed ("" it started).
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("code");

    QTest::newRow("exit status") << "/bin/sh" << "exit 3" << "" << "" << false << 3;
    QTest::newRow("killed") << "/bin/sh" << "kill -9 $$" << "" << "" << true << 9;
    QTest::newRow("found along PATH") << "sh" << "exit 0" << "" << "" << false << 0;
    QTest::newRow("in its working directory") << "/bin/sh" << "[ \"$(pwd)\" = / ]" << "/" << "" << false << 0;
    QTest::newRow("no such program") << "/nonexistent/kivtool" << "" << "" << "No such file or directory" << false << 0;
    QTest::newRow("a name found nowhere on PATH") << "kivnosuchtool" << "" << "" << "No such file or directory"
                                                  << false << 0;
    QTest::newRow("no such working directory") << "/bin/sh" << "exit 0" << "/nonexistent/kivdir"
                                               << "No such file or directory" << false << 0;
    QTest::newRow("not executable") << "NOTEXECUTABLE" << "" << "" << "Permission denied" << false << 0;
    QTest::newRow("on a noexec mount") << "NOEXECMOUNT" << "" << "" << "Permission denied" << false << 0;
}

void tst_TKivChildProcess::startAndEnd()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(QString, directory);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString mount = dir.filePath(QStringLiteral("noexec"));
    bool mounted = false;
    if (program == QLatin1String("NOTEXECUTABLE")) {
        program = dir.filePath(QStringLiteral("tool"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    } else if (program == QLatin1String("NOEXECMOUNT")) {
        QVERIFY(QDir().mkpath(mount));
        // In a mount namespace of the test's own, so the system's mount table never sees it.
        static const bool privateMounts = ::unshare(CLONE_NEWNS) == 0
            && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!privateMounts
            || ::mount("kivtest", QFile::encodeName(mount).constData(), "tmpfs", MS_NOEXEC, "size=4m") != 0)
            QSKIP("no tmpfs can be mounted here");
        mounted = true;
        program = QDir(mount).filePath(QStringLiteral("tool"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), program));
    }

    TKivChildProcess process;
    process.setProgram(program);
    process.setArguments(QStringList{QStringLiteral("-c"), script});
    process.setWorkingDirectory(directory);
    const bool started = process.start();
    if (mounted)
        ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
    QCOMPARE(process.errorString(), error);
    QCOMPARE(started, error.isEmpty());
    if (!started) {
        QVERIFY(!process.isRunning());
        return;
    }
    QVERIFY(process.processId() > 0);
    QVERIFY(process.isRunning());
    QSignalSpy finished(&process, &TKivChildProcess::finished);
    process.waitWhileRunning();
    QVERIFY(!process.isRunning());
    QCOMPARE(finished.count(), 1);
    QTEST(process.crashed(), "crashed");
    QTEST(process.exitCode(), "code");
}

void tst_TKivChildProcess::descriptorsReleased_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QString>("program");
    QTest::newRow("output read") << true << false << "/bin/sh";
    QTest::newRow("output discarded") << false << false << "/bin/sh";
    QTest::newRow("input given") << true << true << "/bin/sh";
    QTest::newRow("start failed") << true << true << "/nonexistent/kivtool";
}

void tst_TKivChildProcess::descriptorsReleased()
{
    QFETCH(bool, output);
    QFETCH(bool, input);
    QFETCH(QString, program);

    // The first run may open what stays for the whole process.
    const auto run = [&]() {
        TKivChildProcess process;
        process.setProgram(program);
        process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("cat; echo out; echo err >&2")});
        process.setOutputRead(output);
        if (input)
            process.setInput("in\n");
        if (process.start())
            process.waitWhileRunning();
        return process.readAllStandardOutput();
    };
    run();
    const int before = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        const QByteArray printed = run();
        if (output && program == QLatin1String("/bin/sh"))
            QCOMPARE(printed, QByteArray(input ? "in\nout\n" : "out\n"));
    }
    QCOMPARE(openDescriptors(), before);
    // Ended programs are reaped as they end.
    QCOMPARE(zombieChildren(), 0);
}

void tst_TKivChildProcess::standardStreams()
{
    // Input: the bytes given, then its end; /dev/null without. Output
    // not read: /dev/null.
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), QStringLiteral("cat; readlink /proc/$$/fd/0 >&2")});
    process.setOutputRead(true);
    process.setInput(QByteArray("line one\nline two\n"));
    QVERIFY(process.start());
    process.waitWhileRunning();
    QCOMPARE(process.readAllStandardOutput(), QByteArray("line one\nline two\n"));
    QVERIFY(process.readAllStandardError() != "/dev/null\n");

    // The input was for that start only.
    QVERIFY(process.start());
    process.waitWhileRunning();
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(process.readAllStandardError(), QByteArray("/dev/null\n"));

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("streams"));
    process.setOutputRead(false);
    process.setArguments({QStringLiteral("-c"), QStringLiteral("x=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$x\" > $0"),
                          out});
    QVERIFY(process.start());
    process.waitWhileRunning();
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("/dev/null\n/dev/null\n/dev/null\n"));
}

void tst_TKivChildProcess::outputArrivesWhileRunning()
{
    // After its first line the program waits until the test has read it
    // and seen five timer events (a minute at most): what is read while it
    // runs does not depend on how soon its end is seen after its last line.
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"),
                          QStringLiteral("echo first; i=0; while [ ! -e '%1' ] && [ $i -lt 1200 ]; do sleep 0.05; "
                                         "i=$((i+1)); done; echo second; echo third >&2")
                              .arg(go)});
    process.setOutputRead(true);
    QStringList lines;
    bool readWhileRunning = false;
    int ticks = 0;
    const auto release = [&]() {
        if (ticks >= 5 && !lines.isEmpty() && !QFileInfo::exists(go))
            QFile(go).open(QIODevice::WriteOnly);
    };
    connect(&process, &TKivChildProcess::readyReadStandardOutput, this, [&]() {
        if (lines.isEmpty())
            readWhileRunning = process.isRunning();
        lines += QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        release();
    });
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&]() {
        ++ticks;
        release();
    });
    timer.start(50);

    QVERIFY(process.start());
    process.waitWhileRunning();
    QVERIFY(readWhileRunning);
    QCOMPARE(lines, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(process.readAllStandardError(), QByteArray("third\n"));
    QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 timer events during the wait").arg(ticks)));
}

void tst_TKivChildProcess::waitDoesNotSpin()
{
    // As the package tool waits: output read, nothing printed for a second.
    TKivChildProcess process;
    process.setProgram(QStringLiteral("sleep"));
    process.setArguments(QStringList(QStringLiteral("1")));
    process.setOutputRead(true);
    QVERIFY(process.start());

    const ThreadUsage before = threadUsage();
    process.waitWhileRunning();
    const ThreadUsage after = threadUsage();

    QVERIFY(!process.isRunning());
    QCOMPARE(process.exitCode(), 0);
    // A poll with short sleeps wakes thousands of times a second.
    const long switches = after.switches - before.switches;
    QVERIFY2(switches < 100, qPrintable(QStringLiteral("%1 wake-ups during a wait of one second").arg(switches)));
    const qint64 cpu = after.cpuMicroseconds - before.cpuMicroseconds;
    QVERIFY2(cpu < 50000, qPrintable(QStringLiteral("%1 us of CPU during a wait of one second").arg(cpu)));
}

void tst_TKivChildProcess::waitReturnsOnceEnded_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("crashed");

    QTest::newRow("ends during the wait") << "sleep 0.2" << "" << false;
    QTest::newRow("ended unseen before the wait") << "exit 3" << "sleep" << false;
    QTest::newRow("end already seen") << "exit 3" << "poll" << false;
    QTest::newRow("killed during the wait") << "sleep 0.2; kill -9 $$" << "" << true;
}

void tst_TKivChildProcess::waitReturnsOnceEnded()
{
    QFETCH(QString, script);
    QFETCH(QString, before);

    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), script});
    process.setOutputRead(true);
    QVERIFY(process.start());
    if (before == QLatin1String("sleep")) {
        usleep(300000); // the child ends while no event is processed
    } else if (before == QLatin1String("poll")) {
        QElapsedTimer clock;
        clock.start();
        while (process.poll() && clock.elapsed() < 10000)
            usleep(10000);
        QVERIFY(!process.isRunning());
    }

    Watchdog watchdog(&process, 10000);
    process.waitWhileRunning();
    QVERIFY2(!watchdog.fired(), "the wait did not notice the end of the program");
    QVERIFY(!process.isRunning());
    QTEST(process.crashed(), "crashed");
}

void tst_TKivChildProcess::waitDoesNotSpinWhileQuitting()
{
    TKivChildProcess process;
    process.setProgram(QStringLiteral("sleep"));
    process.setArguments(QStringList(QStringLiteral("1")));
    QVERIFY(process.start());

    // Told to quit, as when the window was closed: every event loop now
    // returns at once.
    QCoreApplication::exit(0);
    const ThreadUsage before = threadUsage();
    process.waitWhileRunning();
    const ThreadUsage after = threadUsage();
    // The next exec() forgets the request again.
    QTimer::singleShot(0, []() { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    QVERIFY(!process.isRunning());
    const qint64 cpu = after.cpuMicroseconds - before.cpuMicroseconds;
    QVERIFY2(cpu < 100000, qPrintable(QStringLiteral("%1 us of CPU during a wait of one second").arg(cpu)));
}

void tst_TKivChildProcess::endHandledOnce()
{
    // The end comes with the last output; a slot of that output that polls
    // finds the program no longer running, and the end is handled once.
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), QStringLiteral("echo last; echo error >&2")});
    process.setOutputRead(true);
    QSignalSpy finished(&process, &TKivChildProcess::finished);
    QList<bool> runningAtOutput;
    const auto pollAtOutput = [&]() { runningAtOutput << (process.poll() || process.isRunning()); };
    connect(&process, &TKivChildProcess::readyReadStandardOutput, this, pollAtOutput);
    connect(&process, &TKivChildProcess::readyReadStandardError, this, pollAtOutput);
    QVERIFY(process.start());
    // Ended, unseen, its output still in the pipes: the look that notices
    // the end hands the output out.
    siginfo_t info;
    QCOMPARE(::waitid(P_PID, id_t(process.processId()), &info, WEXITED | WNOWAIT), 0);
    QVERIFY(!process.poll());
    QCOMPARE(runningAtOutput, QList<bool>({false, false}));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!process.crashed());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("last\n"));
    // Whatever comes later changes nothing.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

void tst_TKivChildProcess::startFromTheLastSignals_data()
{
    // signal: the one whose slot starts the program again; accepted:
    // whether that start is.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("from the last output") << "output" << false;
    QTest::newRow("from the last error output") << "errors" << false;
    QTest::newRow("from finished") << "finished" << true;
}

void tst_TKivChildProcess::startFromTheLastSignals()
{
    // The end comes with the last output, as in endHandledOnce. While that
    // output goes out the old run's pipes are still being read: a start is
    // refused. Once finished() goes out nothing of the old run is left, and
    // a start from its slot runs the program anew. No descriptor is left
    // open either way.
    QFETCH(QString, signal);
    QFETCH(bool, accepted);

    const auto run = [&]() {
        TKivChildProcess process;
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2")});
        process.setOutputRead(true);
        QSignalSpy finished(&process, &TKivChildProcess::finished);
        int starts = 0;
        bool restarted = false;
        QString refusal;
        const auto startAgain = [&]() {
            if (starts++ == 0) {
                restarted = process.start();
                refusal = process.errorString();
            }
        };
        if (signal == QLatin1String("output"))
            connect(&process, &TKivChildProcess::readyReadStandardOutput, this, startAgain);
        else if (signal == QLatin1String("errors"))
            connect(&process, &TKivChildProcess::readyReadStandardError, this, startAgain);
        else
            connect(&process, &TKivChildProcess::finished, this, startAgain);
        QVERIFY(process.start());
        siginfo_t info;
        QCOMPARE(::waitid(P_PID, id_t(process.processId()), &info, WEXITED | WNOWAIT), 0);
        QCOMPARE(process.poll(), accepted);
        QCOMPARE(restarted, accepted);
        QCOMPARE(refusal, accepted ? QString() : QStringLiteral("the end of the program started before is being handled"));
        QCOMPARE(finished.count(), 1);
        if (accepted) {
            Watchdog watchdog(&process, 30000);
            process.waitWhileRunning();
            QVERIFY2(!watchdog.fired(), "the end of the run started from finished() was not noticed");
            QCOMPARE(finished.count(), 2);
        }
        // The output of the run that ended last, whole and only once.
        QCOMPARE(process.readAllStandardOutput(), QByteArray("out\n"));
        QCOMPARE(process.readAllStandardError(), QByteArray("err\n"));
        QVERIFY(!process.crashed());
        QCOMPARE(process.exitCode(), 0);
        // Whatever comes later changes nothing.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(finished.count(), accepted ? 2 : 1);
        QVERIFY(!process.isRunning());
    };
    // The first run may open what stays for the whole process.
    run();
    if (QTest::currentTestFailed())
        return;
    const int before = openDescriptors();
    run();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(zombieChildren(), 0);
}

void tst_TKivChildProcess::childLeadsItsOwnGroup()
{
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    // The fifth field of the stat line is the process group.
    process.setArguments({QStringLiteral("-c"), QStringLiteral("echo $$; cut -d' ' -f5 /proc/$$/stat")});
    process.setOutputRead(true);
    QVERIFY(process.start());
    process.waitWhileRunning();
    const QStringList lines =
        QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QString::number(process.processId()));
    QCOMPARE(lines.at(1), lines.at(0));
}

void tst_TKivChildProcess::signalDispositions()
{
    // What the program finds at its start: the signals ignored here stay
    // ignored (nohup), SIGPIPE and SIGCHLD are at their default, the handled
    // ones too, and nothing is blocked.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction handle = {};
    handle.sa_handler = noteHandler;
    struct sigaction hangup, pipe, user, child;
    sigaction(SIGHUP, &ignore, &hangup);
    sigaction(SIGPIPE, &ignore, &pipe);
    sigaction(SIGUSR2, &handle, &user);
    sigaction(SIGCHLD, &ignore, &child);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, &block, &mask);

    // The program waits on a named pipe until SIGCHLD is back at its
    // default here: ignored, it would let the kernel reap the program as
    // it ends, before its end could be watched.
    QTemporaryDir dir;
    const QByteArray gate = QFile::encodeName(dir.filePath(QStringLiteral("gate")));
    QVERIFY(::mkfifo(gate.constData(), 0600) == 0);
    TKivChildProcess process;
    process.setProgram(QStringLiteral("/bin/cat"));
    process.setArguments({QFile::decodeName(gate), QStringLiteral("/proc/self/status")});
    process.setOutputRead(true);
    const bool started = process.start();
    sigaction(SIGHUP, &hangup, nullptr);
    sigaction(SIGPIPE, &pipe, nullptr);
    sigaction(SIGUSR2, &user, nullptr);
    sigaction(SIGCHLD, &child, nullptr);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    QVERIFY(started);
    ::close(::open(gate.constData(), O_WRONLY | O_CLOEXEC));
    process.waitWhileRunning();

    QMap<QString, quint64> masks;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const int colon = line.indexOf(':');
        if (line.startsWith("Sig"))
            masks.insert(QString::fromLatin1(line.left(colon)), line.mid(colon + 1).trimmed().toULongLong(nullptr, 16));
    }
    const auto bit = [](int signal) { return quint64(1) << (signal - 1); };
    QVERIFY(masks.contains(QStringLiteral("SigIgn")));
    QVERIFY(masks.value(QStringLiteral("SigIgn")) & bit(SIGHUP));
    QVERIFY(!(masks.value(QStringLiteral("SigIgn")) & bit(SIGPIPE)));
    QVERIFY(!(masks.value(QStringLiteral("SigIgn")) & bit(SIGUSR2)));
    QVERIFY(!(masks.value(QStringLiteral("SigIgn")) & bit(SIGCHLD)));
    // The mask of the thread that started it, not the full one of the start.
    QCOMPARE(masks.value(QStringLiteral("SigBlk")), bit(SIGUSR1));
}

void tst_TKivChildProcess::noHandlerRunsInTheChild()
{
    // Another thread installs a handler, signals the process group and
    // takes the handler away again, over and over, while programs start:
    // a child that has not left the group yet gets the signal too, and
    // must never run the handler (it shares this memory until its exec).
    // The test leads a group of its own, so the signal stays in it.
    if (getpgrp() != getpid())
        QVERIFY(setpgid(0, 0) == 0);
    sTestProcess = getpid();
    sHandlerRanInChild = 0;
    std::atomic<bool> stop(false);
    std::thread toggler([&stop]() {
        struct sigaction handle = {};
        handle.sa_handler = noteHandler;
        handle.sa_flags = SA_RESTART;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        while (!stop) {
            sigaction(SIGUSR1, &handle, nullptr);
            ::kill(0, SIGUSR1);
            sigaction(SIGUSR1, &ignore, nullptr);
        }
    });
    int started = 0;
    for (int i = 0; i < 2000 && !sHandlerRanInChild; ++i) {
        TKivChildProcess process;
        process.setProgram(QStringLiteral("/bin/true"));
        if (process.start()) {
            ++started;
            process.waitWhileRunning();
        }
    }
    stop = true;
    toggler.join();
    struct sigaction restore = {};
    restore.sa_handler = SIG_DFL;
    sigaction(SIGUSR1, &restore, nullptr);
    QVERIFY2(!sHandlerRanInChild, "a handler of the installer ran in a child");
    QVERIFY(started > 1000);
}

void tst_TKivChildProcess::endsNoticedOnThisKernel()
{
    // Every test above started programs; the way their ends were noticed
    // was logged once.
    const QStringList lines = m_log.matching(QStringLiteral("Program ends are noticed through SIGCHLD"));
    if (qEnvironmentVariableIsSet("KIV_TEST_OLD_KERNEL"))
        QCOMPARE(lines, QStringList(QStringLiteral(
                            "Program ends are noticed through SIGCHLD: no process descriptor (Function not implemented)")));
    else
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

void tst_TKivChildProcess::deletedWhileRunning()
{
    // The program and what it started in its group go with the object.
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("second"));
    auto *process = new TKivChildProcess;
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments(leavesAProgram(record, QStringLiteral("trap '' TERM; "), QStringLiteral("wait")));
    QVERIFY(process->start());
    const qint64 leader = process->processId();
    const qint64 second = waitForNumber(record);
    QVERIFY(second > 0);
    delete process;
    QTRY_VERIFY_WITH_TIMEOUT(!lives(second) && !lives(leader), 10000);
}

void tst_TKivChildProcess::deletedWhileItCannotDie()
{
    // A frozen program cannot die: SIGKILL waits for the thaw. Deleting
    // its object returns all the same, once the wait after SIGKILL is over,
    // and leaves the process to be reaped; thawed, it dies and is reaped,
    // and no zombie is left.
    QTemporaryDir dir;
    auto *process = new TKivChildProcess;
    QString why;
    const qint64 pid = startFrozen(*process, dir.filePath(QStringLiteral("frozen")), &why);
    if (!pid) {
        const bool refused = !process->isRunning() && process->exitCode() == 3;
        delete process;
        if (refused)
            QSKIP(qPrintable(QStringLiteral("no program can be frozen here: %1").arg(why)));
        QFAIL(qPrintable(QStringLiteral("the program was not frozen: %1").arg(why)));
    }
    const auto cleanup = qScopeGuard([pid]() { thaw(pid); });

    // A deletion that waits for the end is let go after a minute, so that
    // it fails rather than hangs; the wait after SIGKILL is 2 s.
    std::promise<void> deleted;
    std::thread watchdog([pid, done = deleted.get_future()]() {
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::timeout)
            writeThawed(pid);
    });
    QElapsedTimer clock;
    clock.start();
    delete process;
    const qint64 took = clock.elapsed();
    deleted.set_value();
    watchdog.join();
    QVERIFY2(took < 30000, qPrintable(QStringLiteral("the deletion took %1 ms: it waited for the thaw").arg(took)));
    QVERIFY(m_log.contains(QStringLiteral("Killing process group %1: its program is no longer waited for").arg(pid)));
    QVERIFY(m_log.contains(
        QStringLiteral("Process %1 did not end within 2000 ms of SIGKILL: it is reaped once it ends").arg(pid)));
    QVERIFY(frozen(pid));

    QVERIFY(thaw(pid));
    QTRY_VERIFY_WITH_TIMEOUT(processState(pid).state == 0, 60000);
    QCOMPARE(zombieChildren(), 0);
}

void tst_TKivChildProcess::endAllEndsEveryGroup()
{
    // Running programs with a second program in their group that ends on
    // SIGTERM, ignores it, or ignores it and has ended its main thread while
    // another thread runs: after finishEnding none of them runs. Programs
    // that ended by themselves were reaped at once, and what they left in
    // their group is left alone.
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QStringList arguments; // the shell's; $0 the record of the second program
        bool running;
        TKivChildProcess *process = nullptr;
        qint64 leader = 0;
        qint64 second = 0;
    };
    const QString threadExit =
        QStringLiteral("\"%1\" threadexit \"$0\" & wait").arg(QStringLiteral(KIV_HELPER));
    Case cases[] = {
        {"ends on SIGTERM", leavesAProgram(QString(), QString(), QStringLiteral("wait")), true},
        {"ignores SIGTERM",
         leavesAProgram(QString(), QStringLiteral("trap '' TERM; "), QStringLiteral("trap '' TERM; wait")), true},
        {"main thread ended", {QStringLiteral("-c"), threadExit, QString()}, true},
        {"left by a program that ended", leavesAProgram(QString(), QString(), QStringLiteral("exit 0")), false},
        {"left ignoring SIGTERM", leavesAProgram(QString(), QStringLiteral("trap '' TERM; "), QStringLiteral("exit 0")),
         false},
    };
    QList<qint64> survivors;
    const auto cleanup = qScopeGuard([&survivors]() {
        for (const qint64 pid : qAsConst(survivors))
            ::kill(pid_t(pid), SIGKILL);
    });
    // And a program that cannot die, where one can be frozen: the ending
    // takes it as killed and leaves it to be reaped, and the wait for it
    // returns.
    auto *frozenProcess = new TKivChildProcess(this);
    QString why;
    const qint64 frozenPid = startFrozen(*frozenProcess, dir.filePath(QStringLiteral("frozen")), &why);
    const auto thawFrozen = qScopeGuard([frozenPid]() {
        if (frozenPid)
            thaw(frozenPid);
    });
    if (!frozenPid) {
        QVERIFY2(!frozenProcess->isRunning() && frozenProcess->exitCode() == 3, qPrintable(why));
        qInfo("no program can be frozen here: %s", qPrintable(why));
    }
    for (Case &c : cases) {
        const QString record = dir.filePath(QString::number(&c - cases));
        c.arguments.last() = record;
        c.process = new TKivChildProcess(this);
        c.process->setProgram(QStringLiteral("/bin/sh"));
        c.process->setArguments(c.arguments);
        QVERIFY(c.process->start());
        c.leader = c.process->processId();
        c.second = waitForNumber(record);
        QVERIFY2(c.second > 0, c.name);
        survivors << c.second;
    }
    for (const Case &c : cases) {
        if (c.running)
            continue;
        c.process->waitWhileRunning();
        QCOMPARE(c.process->exitCode(), 0);
        // Reaped as it ended: no zombie of the installer's stays.
        QVERIFY2(::waitpid(pid_t(c.leader), nullptr, WNOHANG) < 0 && errno == ECHILD, c.name);
        QVERIFY(lives(c.second));
    }

    TKivChildProcess::endAll(300);
    QVERIFY(TKivChildProcess::isEnding());
    if (frozenPid) {
        // The wait for the program that cannot die returns once the ending
        // gives up on it, 2 s after SIGKILL. One that waits for the end is
        // let go after a minute by a thaw, so that it fails rather than
        // hangs.
        QTimer thawLater;
        thawLater.setSingleShot(true);
        connect(&thawLater, &QTimer::timeout, [frozenPid]() { writeThawed(frozenPid); });
        thawLater.start(60000);
        QElapsedTimer clock;
        clock.start();
        frozenProcess->waitWhileRunning();
        const qint64 took = clock.elapsed();
        QVERIFY2(took < 30000, qPrintable(QStringLiteral("the wait took %1 ms: it lasted until the thaw").arg(took)));
        QVERIFY(frozen(frozenPid));
    }
    TKivChildProcess::finishEnding();
    for (const Case &c : cases) {
        QCOMPARE(lives(c.second), !c.running);
        QVERIFY2(!lives(c.leader), c.name);
        QVERIFY(!c.process->isRunning());
        QVERIFY2(::waitpid(pid_t(c.leader), nullptr, WNOHANG) < 0 && errno == ECHILD, c.name);
        QCOMPARE(m_log.contains(QStringLiteral("Ending process group %1").arg(c.leader)), c.running);
    }
    QVERIFY(cases[0].process->crashed());
    QCOMPARE(cases[0].process->exitCode(), int(SIGTERM));
    QCOMPARE(cases[1].process->exitCode(), int(SIGKILL));
    // Its first process went on SIGTERM; the rest of the group had SIGKILL.
    QCOMPARE(cases[2].process->exitCode(), int(SIGTERM));
    QVERIFY(m_log.contains(QStringLiteral("Killing process group %1").arg(cases[2].leader)));
    if (frozenPid) {
        QVERIFY(!frozenProcess->isRunning());
        QVERIFY(frozenProcess->crashed());
        QCOMPARE(frozenProcess->exitCode(), int(SIGKILL));
        QVERIFY(m_log.contains(QStringLiteral("Killing process group %1").arg(frozenPid)));
        QVERIFY(m_log.contains(
            QStringLiteral("Process %1 did not end within 2000 ms of SIGKILL: it is reaped once it ends").arg(frozenPid)));
        QVERIFY(!m_log.contains(QStringLiteral("Process groups still there after SIGKILL")));
        QVERIFY(thaw(frozenPid));
        QTRY_VERIFY_WITH_TIMEOUT(processState(frozenPid).state == 0, 60000);
        QCOMPARE(zombieChildren(), 0);
    }

    // Nothing starts any more.
    TKivChildProcess late;
    late.setProgram(QStringLiteral("/bin/true"));
    QVERIFY(!late.start());
    QCOMPARE(late.errorString(), QStringLiteral("the installer is ending"));
}

QTEST_GUILESS_MAIN(tst_TKivChildProcess)
#include "tst_tkivchildprocess.moc"
