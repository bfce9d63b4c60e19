/*
 * Runs short-lived shell commands through TStpProcess and checks how it starts, waits for and ends
 * its children. The waiting cases start a child, call waitWhileRunning() and judge it by wake-ups,
 * CPU time, elapsed time and the events delivered meanwhile. Further cases cover the child's
 * process group, the mode that discards output, and endAll(), which must reach a grandchild as
 * well. The measurements rely on Linux: per-thread usage from getrusage() and process states from
 * /proc.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "tstpprocess_p.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// One sample of the counters of the calling thread. They run from the start of the thread, so a
// case takes one sample before and one after the wait and uses the difference.
struct ThreadUsage {
    long switches = 0; // voluntary context switches: one per sleep
    qint64 cpuMicroseconds = 0;
};

ThreadUsage threadUsage()
{
    struct rusage usage = {};
    // RUSAGE_THREAD leaves out the child and the other threads of the test, so the numbers show
    // just what the waiting thread did.
    getrusage(RUSAGE_THREAD, &usage);
    ThreadUsage result;
    result.switches = usage.ru_nvcsw;
    // The seconds are widened to 64 bits before they are multiplied. One second of user time, with
    // 20000 us of user and 5000 us of system time on top, gives 1025000.
    result.cpuMicroseconds = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000
                             + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    return result;
}

// Kills the process when a wait takes far longer than it should, so that a
// wait that never returns fails the test instead of hanging it.
class Watchdog
{
public:
    // The process is kept as a plain pointer and must outlive the watchdog, so the cases declare
    // it first. The timer lives in the calling thread and fires when the wait processes events
    // there.
    Watchdog(TStpProcess *process, int ms)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, process]() {
            // Recorded before the state is looked at, so an overlong wait counts as a failure even
            // if the child has ended by then.
            m_fired = true;
            // The pid may be signalled only while the child runs. Once it is reaped the number can
            // belong to another process, and kill() with 0 would hit the test's own group.
            if (process->isRunning())
                ::kill(pid_t(process->childId()), SIGKILL);
        });
        m_timer.start(ms);
    }
    bool fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

} // namespace

class tst_TStpProcess : public QObject
{
    Q_OBJECT

private slots:
    void waitDoesNotSpin();
    void eventsRunDuringTheWait();
    void waitReturnsOnceEnded_data();
    void waitReturnsOnceEnded();
    void waitDoesNotSpinWhileQuitting();
    void childLeadsItsOwnGroup();
    void discardedOutput_data();
    void discardedOutput();
    void endAllEndsTheGroups_data();
    void endAllEndsTheGroups();
};

void tst_TStpProcess::waitDoesNotSpin()
{
    TStpProcess process(nullptr);
    process.setProgram(QStringLiteral("sleep"));
    process.setArguments(QStringList(QStringLiteral("1")));
    process.start(QIODevice::ReadOnly);
    // The start is finished before the first sample, so its cost does not count towards the wait.
    QVERIFY(process.waitForStarted());

    const ThreadUsage before = threadUsage();
    process.waitWhileRunning();
    const ThreadUsage after = threadUsage();

    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitCode(), 0);
    // A poll with short sleeps wakes thousands of times a second.
    const long switches = after.switches - before.switches;
    QVERIFY2(switches < 100, qPrintable(QStringLiteral("%1 wake-ups during a wait of one second").arg(switches)));
    const qint64 cpu = after.cpuMicroseconds - before.cpuMicroseconds;
    // 50000 us is five percent of the second the child sleeps. A busy loop would use up nearly the
    // whole second.
    QVERIFY2(cpu < 50000, qPrintable(QStringLiteral("%1 us of CPU during a wait of one second").arg(cpu)));
}

void tst_TStpProcess::eventsRunDuringTheWait()
{
    TStpProcess process(nullptr);
    process.setProgram(QStringLiteral("/bin/sh"));
    // The pause of 0.6 s separates the two lines, so the first one has to be delivered while the
    // child is still running.
    process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("echo first; sleep 0.6; echo second")});
    QStringList lines;
    bool readWhileRunning = false;
    connect(&process, &QProcess::readyReadStandardOutput, this, [&]() {
        if (process.state() != QProcess::NotRunning)
            readWhileRunning = true;
        // Each chunk ends in a newline, so "first\n" splits into "first" and an empty piece, which
        // SkipEmptyParts drops.
        lines += QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    });
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    // At 50 ms, about twelve ticks fit into the 0.6 s pause. The test asks for five, which leaves
    // room for a slow machine.
    timer.start(50);

    process.start(QIODevice::ReadOnly);
    QVERIFY(process.waitForStarted());
    process.waitWhileRunning();
    // Picks up output that arrived without being read by the slot. If the slot took it all, this
    // adds nothing, so no line is counted twice.
    lines += QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QVERIFY(readWhileRunning);
    QCOMPARE(lines, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 timer events during the wait").arg(ticks)));
}

// The column "before" says what happens between start and wait: "sleep" lets the child end
// unnoticed, "finish" lets QProcess see the end, and an empty string goes straight to the wait.
void tst_TStpProcess::waitReturnsOnceEnded_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("exitStatus");

    // Exit code 3 still counts as NormalExit; CrashExit is for a child ended by a signal, as in
    // the row where the shell kills itself.
    const QStringList quick{QStringLiteral("-c"), QStringLiteral("exit 3")};
    QTest::newRow("ends during the wait") << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("sleep 0.2")}
                                          << "" << int(QProcess::NormalExit);
    QTest::newRow("ended unseen before the wait") << "/bin/sh" << quick << "sleep" << int(QProcess::NormalExit);
    QTest::newRow("end already seen") << "/bin/sh" << quick << "finish" << int(QProcess::NormalExit);
    QTest::newRow("killed during the wait") << "/bin/sh" << QStringList{QStringLiteral("-c"), QStringLiteral("kill -9 $$")}
                                            << "" << int(QProcess::CrashExit);
    // Nothing starts in this row, so the exit status given here is not compared; the test checks
    // for FailedToStart instead.
    QTest::newRow("never started") << "/nonexistent/kivtool" << QStringList() << "" << int(QProcess::NormalExit);
}

void tst_TStpProcess::waitReturnsOnceEnded()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, before);
    QFETCH(int, exitStatus);

    TStpProcess process(nullptr);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    const bool started = process.waitForStarted();
    if (before == QLatin1String("sleep"))
        usleep(300000); // the child ends while no event is processed
    else if (before == QLatin1String("finish"))
        QVERIFY(process.waitForFinished());

    // Two limits work together: a wait that is merely slow fails the bound of 5 s below, and one
    // that would not return is cut off after 10 s by killing the child.
    Watchdog watchdog(&process, 10000);
    QElapsedTimer clock;
    clock.start();
    process.waitWhileRunning();

    QVERIFY2(!watchdog.fired(), "the wait did not notice the end of the process");
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("waited %1 ms").arg(clock.elapsed())));
    if (started)
        QCOMPARE(int(process.exitStatus()), exitStatus);
    else
        QCOMPARE(process.error(), QProcess::FailedToStart);
}

void tst_TStpProcess::waitDoesNotSpinWhileQuitting()
{
    TStpProcess process(nullptr);
    process.setProgram(QStringLiteral("sleep"));
    process.setArguments(QStringList(QStringLiteral("1")));
    process.start(QIODevice::ReadOnly);
    QVERIFY(process.waitForStarted());

    // Told to quit, as when the window was closed: every event loop now
    // returns at once.
    QCoreApplication::exit(0);
    const ThreadUsage before = threadUsage();
    process.waitWhileRunning();
    const ThreadUsage after = threadUsage();
    // The next exec() forgets the request again.
    QTimer::singleShot(0, []() { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    QCOMPARE(process.state(), QProcess::NotRunning);
    // The limit is ten percent of the second waited, twice that of waitDoesNotSpin(), because a
    // wait cannot rest in an event loop here.
    const qint64 cpu = after.cpuMicroseconds - before.cpuMicroseconds;
    QVERIFY2(cpu < 100000, qPrintable(QStringLiteral("%1 us of CPU during a wait of one second").arg(cpu)));
}

// The shell prints its own pid and then its group. Equal numbers mean that it leads the group,
// which lets a signal reach the child's descendants through the group id.
void tst_TStpProcess::childLeadsItsOwnGroup()
{
    TStpProcess process(nullptr);
    process.setProgram(QStringLiteral("/bin/sh"));
    // The fifth field of the stat line is the process group.
    process.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("echo $$; cut -d' ' -f5 /proc/$$/stat")});
    process.start(QIODevice::ReadOnly);
    QVERIFY(process.waitForStarted());
    process.waitWhileRunning();
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), lines.at(0));
    // The child must not share the test's group, or a signal sent to that group would hit the test
    // as well.
    QVERIFY(lines.at(0) != QString::number(getpgrp()));
}

// For a crashed child "code" is the signal number, so "kill -9" gives 9. The rows that do not
// start end early and leave "crashed" and "code" uncompared.
void tst_TStpProcess::discardedOutput_data()
{
    // script: the shell's; directory: the working directory ("" none).
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("code");

    QTest::newRow("exit status") << "/bin/sh" << "exit 3" << "" << true << false << 3;
    QTest::newRow("killed") << "/bin/sh" << "kill -9 $$" << "" << true << true << 9;
    QTest::newRow("found along PATH") << "sh" << "exit 0" << "" << true << false << 0;
    // The shell compares its directory itself and ends with 0 if it is "/", with 1 otherwise.
    QTest::newRow("in its working directory") << "/bin/sh" << "[ \"$(pwd)\" = / ]" << "/" << true << false << 0;
    QTest::newRow("no such program") << "/nonexistent/kivtool" << "" << "" << false << false << 0;
    QTest::newRow("no such working directory") << "/bin/sh" << "exit 0" << "/nonexistent/kivdir" << false << false << 0;
}

void tst_TStpProcess::discardedOutput()
{
    QFETCH(QString, program);
    QFETCH(QString, script);
    QFETCH(QString, directory);
    QFETCH(bool, started);

    TStpProcess process(nullptr);
    process.setOutputDiscarded(true);
    process.setProgram(program);
    process.setArguments(QStringList{QStringLiteral("-c"), script});
    process.setWorkingDirectory(directory);
    // A missing program and a missing directory both have to show in the return value, with no
    // later event needed to learn of them.
    QCOMPARE(process.startChild(), started);
    if (!started) {
        QVERIFY(!process.isRunning());
        return;
    }
    QVERIFY(process.childId() > 0);
    process.waitWhileRunning();
    QVERIFY(!process.isRunning());
    QTEST(process.crashed(), "crashed");
    QTEST(process.endCode(), "code");
    // Reaped: no zombie stays.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(process.childId())));
}

void tst_TStpProcess::endAllEndsTheGroups_data()
{
    QTest::addColumn<QString>("trap");
    QTest::addColumn<bool>("discarded"); // started without output channels
    QTest::addColumn<int>("signal");     // that ended the child
    QTest::newRow("ends on SIGTERM") << "" << false << int(SIGTERM);
    // An ignored signal stays ignored across fork and exec, so the background sleep is immune to
    // SIGTERM too, and both programs need the SIGKILL.
    QTest::newRow("ignores SIGTERM, killed after the grace period") << "trap '' TERM; " << false << int(SIGKILL);
    QTest::newRow("output discarded, ends on SIGTERM") << "" << true << int(SIGTERM);
    QTest::newRow("output discarded, ignores SIGTERM") << "trap '' TERM; " << true << int(SIGKILL);
}

void tst_TStpProcess::endAllEndsTheGroups()
{
    QFETCH(QString, trap);
    QFETCH(bool, discarded);
    QFETCH(int, signal);

    // A shell that starts a second program in its group, names it and
    // waits.
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("second"));
    TStpProcess process(nullptr);
    process.setOutputDiscarded(discarded);
    process.setProgram(QStringLiteral("/bin/sh"));
    // The argument after the script becomes $0, here the file to write. The pid goes to a
    // temporary name first and mv renames it, so the file is complete as soon as it exists under
    // its final name.
    process.setArguments(QStringList{QStringLiteral("-c"),
                                     trap + QStringLiteral("sleep 600 & echo $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait"),
                                     named});
    QVERIFY(process.startChild());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(named), 10000);
    QFile file(named);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 second = QString::fromLatin1(file.readAll()).trimmed().toLongLong();
    QVERIFY(second > 0);

    Watchdog watchdog(&process, 20000);
    // endAll() is static and is told of no process, so it has to find the running child itself.
    // Its 300 is the grace period that the rows with the trap exhaust.
    TStpProcess::endAll(300);
    QVERIFY(TStpProcess::isEnding());
    process.waitWhileRunning();
    QVERIFY(!watchdog.fired());
    QVERIFY(process.crashed());
    // The signal's number stands in the exit code.
    QCOMPARE(process.endCode(), signal);
    // The second program got the signal too; nobody here reaps it, so it
    // may stay a zombie.
    const auto ended = [second]() {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(second));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // The state letter stands two characters behind the last closing parenthesis. In "42
        // (sleep) Z 1" that parenthesis is at index 9, so index 11 gives "Z". Searching from the
        // end copes with a parenthesis in the program's name.
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    };
    // The signal takes effect some time after it is sent, so the state is polled. A missing stat
    // file counts as ended as well.
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
}

QTEST_GUILESS_MAIN(tst_TStpProcess)

#include "tst_tstpprocess.moc"
