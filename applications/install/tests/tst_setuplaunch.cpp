// The real program started as launchers leave it, without a window (the
// offscreen platform, a plug-in that ends the run at once): standard output
// and error closed, or a pipe whose reader has gone. A probe plug-in
// (plugins/descriptorprobeplugin.cpp) writes what descriptors 0, 1 and 2
// are and what a line on standard error met.
#include "installtestsupport.h"

#include <QtTest>

class tst_SetupLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void standardDescriptors_data();
    void standardDescriptors();
};

void tst_SetupLaunch::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("the installer asks for the super-user before it loads plug-ins");
}

void tst_SetupLaunch::standardDescriptors_data()
{
    QTest::addColumn<QString>("mode");      // launchprogram.c
    QTest::addColumn<QString>("output");    // what descriptors 1 and 2 name, from the start
    QTest::addColumn<QString>("errorLine"); // what the probe's line on standard error met
    QTest::newRow("as the test starts it") << "keep"
                                           << "pipe:"
                                           << "written";
    QTest::newRow("output and errors closed") << "closed"
                                              << "/dev/null"
                                              << "written";
    QTest::newRow("errors to a reader that has gone") << "gone"
                                                      << "pipe:"
                                                      << "Broken pipe";
}

void tst_SetupLaunch::standardDescriptors()
{
    // The run ends as any other, with status 0; a closed descriptor is on
    // /dev/null, never the log or a connection; SIGPIPE is ignored, so a
    // line nobody reads fails with EPIPE instead of ending the installer.
    QFETCH(QString, mode);
    QFETCH(QString, output);
    QFETCH(QString, errorLine);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(folder.addFile(QStringLiteral(STOP_PLUGIN), QStringLiteral("bin")));
    QVERIFY(folder.addFile(QStringLiteral(DESCRIPTOR_PROBE_PLUGIN), QStringLiteral("bin")));

    const InstallerRun run = folder.run({mode, folder.program()}, kWizardPatienceMs,
                                        QProcessEnvironment::systemEnvironment(), QStringLiteral(LAUNCH_PROGRAM));
    const QByteArray describe = run.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.exitedWith(0), describe.constData());
    QVERIFY2(run.loggedStart(QStringLiteral("stop plug-in loaded")), describe.constData());
    for (int fd = 1; fd <= 2; ++fd)
        QVERIFY2(run.loggedStart(QStringLiteral("descriptor probe: fd %1 %2").arg(fd).arg(output)),
                 describe.constData());
    QVERIFY2(!run.loggedStart(QStringLiteral("descriptor probe: fd 0 closed")), describe.constData());
    QVERIFY2(run.logged(QStringLiteral("descriptor probe: SIGPIPE ignored")), describe.constData());
    QVERIFY2(run.logged(QStringLiteral("descriptor probe: stderr %1").arg(errorLine)), describe.constData());
    if (mode == QLatin1String("keep"))
        QVERIFY2(run.standardError.contains("descriptor probe: a line on standard error"), describe.constData());
}

QTEST_GUILESS_MAIN(tst_SetupLaunch)
#include "tst_setuplaunch.moc"
