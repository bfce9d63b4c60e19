#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "logcapture.h"
#include "tkivchildprocess.h"
#include "tstpsignalguard.h"

#include <csignal>

namespace {

volatile sig_atomic_t sOwnHandlerRan = 0;

extern "C" void ownHandler(int)
{
    sOwnHandlerRan = 1;
}

// The handler of signal: SIG_DFL, SIG_IGN or a function.
void (*handlerOf(int signal))(int)
{
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

} // namespace

class tst_TStpSignalGuard : public QObject
{
    Q_OBJECT

private slots:
    void takesAndRestores();
    // Last: it ends the programs for good.
    void signalEndsProgramsAndLoop();
};

void tst_TStpSignalGuard::takesAndRestores()
{
    // Under nohup SIGHUP comes ignored: it stays so. What the guard found
    // comes back when it goes, a handler of someone else's too.
    LogCapture log;
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, ownHandler);
    signal(SIGTERM, SIG_DFL);
    {
        TStpSignalGuard guard;
        QSignalSpy signalled(&guard, &TStpSignalGuard::signalled);
        QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
        QVERIFY(handlerOf(SIGINT) != ownHandler && handlerOf(SIGINT) != SIG_DFL);
        QVERIFY(handlerOf(SIGTERM) != SIG_DFL && handlerOf(SIGTERM) != SIG_IGN);
        // A hangup changes nothing; the process would have ended without
        // the guard if it were not ignored. Had the guard's handler run,
        // its byte would wait now, and this pass would read it.
        ::raise(SIGHUP);
        QCoreApplication::processEvents();
        QCOMPARE(signalled.count(), 0);
        QVERIFY(!TKivChildProcess::isEnding());
        QVERIFY(log.contains(QStringLiteral("Signal %1 was ignored at start: it stays ignored").arg(SIGHUP)));
    }
    QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
    QVERIFY(handlerOf(SIGINT) == &ownHandler);
    QVERIFY(handlerOf(SIGTERM) == SIG_DFL);
    ::raise(SIGINT);
    QVERIFY(sOwnHandlerRan);
    signal(SIGHUP, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void tst_TStpSignalGuard::signalEndsProgramsAndLoop()
{
    LogCapture log;
    TStpSignalGuard guard;
    QSignalSpy signalled(&guard, &TStpSignalGuard::signalled);

    TKivChildProcess child;
    child.setProgram(QStringLiteral("sleep"));
    child.setArguments(QStringList(QStringLiteral("600")));
    QVERIFY(child.start());

    // Raised from inside the loop; the process would end at once if the
    // handler were not there.
    QTimer::singleShot(0, []() { ::raise(SIGHUP); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(30000);
    const int result = QCoreApplication::exec();

    QCOMPARE(result, 1);
    QCOMPARE(signalled.count(), 1);
    QCOMPARE(signalled.at(0).at(0).toInt(), int(SIGHUP));
    QVERIFY(TKivChildProcess::isEnding());
    child.waitWhileRunning();
    QVERIFY(child.crashed());
    QCOMPARE(child.exitCode(), int(SIGTERM));
    QVERIFY(log.contains(QStringLiteral("Received signal %1: ending the installation").arg(SIGHUP)));
}

QTEST_GUILESS_MAIN(tst_TStpSignalGuard)
#include "tst_tstpsignalguard.moc"
