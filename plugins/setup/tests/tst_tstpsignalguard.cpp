#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "logcapture.h"
#include "tstpprocess_p.h"
#include "tstpsignalguard.h"

#include <csignal>

class tst_TStpSignalGuard : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsChildrenAndLoop();
};

void tst_TStpSignalGuard::signalEndsChildrenAndLoop()
{
    LogCapture log;
    TStpSignalGuard guard;
    QSignalSpy signalled(&guard, &TStpSignalGuard::signalled);
    QVERIFY(!TStpSignalGuard::ending());

    TStpProcess child(nullptr);
    child.setProgram(QStringLiteral("sleep"));
    child.setArguments(QStringList(QStringLiteral("600")));
    child.start(QIODevice::ReadOnly);
    QVERIFY(child.waitForStarted());

    // Raised from inside the loop; the process would end at once if the
    // handler were not there.
    QTimer::singleShot(0, []() { ::raise(SIGHUP); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(30000);
    const int result = QCoreApplication::exec();

    QCOMPARE(result, 1);
    QVERIFY(TStpSignalGuard::ending());
    QCOMPARE(signalled.count(), 1);
    QCOMPARE(signalled.at(0).at(0).toInt(), int(SIGHUP));
    QVERIFY(TStpProcess::isEnding());
    child.waitWhileRunning();
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), int(SIGTERM));
    QVERIFY(log.contains(QStringLiteral("Received signal %1: ending the installation").arg(SIGHUP)));
}

QTEST_GUILESS_MAIN(tst_TStpSignalGuard)
#include "tst_tstpsignalguard.moc"
