// Start-up of the real installer program: plug-in libraries that link
// against the executable, the library search path, the command line, the
// log and the main form. The stop plug-in ends each run once the event loop
// runs.
#include "installtestsupport.h"

#include <QtTest>

class tst_SetupStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginLinksAgainstProgram_data();
    void pluginLinksAgainstProgram();
    void commandLine_data();
    void commandLine();
    void missingMainForm();
    void handlerFactoryOrder();
    void logOnStandardError();

private:
    // A folder with the program and the stop plug-in beside it, where the
    // program's discovery looks.
    bool prepare(InstallerFolder &folder)
    {
        return folder.isValid() && folder.addFile(QStringLiteral(STOP_PLUGIN), QStringLiteral("bin"));
    }
};

void tst_SetupStartup::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("the installer asks for the super-user before it builds its window");
}

void tst_SetupStartup::pluginLinksAgainstProgram_data()
{
    QTest::addColumn<QString>("helperFolder");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("helper beside the program") << QStringLiteral("bin") << true;
    QTest::newRow("helper in ../lib64") << QStringLiteral("lib64") << true;
    QTest::newRow("helper in lib64 below the program") << QStringLiteral("bin/lib64") << true;
    QTest::newRow("helper in a folder nobody searches") << QStringLiteral("bin/lib") << false;
}

void tst_SetupStartup::pluginLinksAgainstProgram()
{
    QFETCH(QString, helperFolder);
    QFETCH(bool, loaded);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    QVERIFY(folder.addFile(QStringLiteral(PROBE_PLUGIN), QStringLiteral("bin")));
    QVERIFY(folder.addFile(QStringLiteral(PROBE_HELPER), helperFolder));

    const InstallerRun run = folder.run(QStringList());
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    QVERIFY2(run.loggedStart(QStringLiteral("stop plug-in loaded on ")), qPrintable(run.describe()));
    const QString probe = QStringLiteral("probe plug-in registered as /tyrvok/Probe: helper found");
    QVERIFY2(run.logged(probe) == loaded, qPrintable(run.describe()));
    if (!loaded) {
        const QByteArray failure = "Failed to load " + QFile::encodeName(folder.bin()) + "/libvok_probe.so";
        QVERIFY2(run.standardError.contains(failure), run.standardError.constData());
    }
}

void tst_SetupStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("expected");
    // The command line is parsed before the language code is worked out.
    QTest::newRow("language from the command line")
        << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=de_DE")} << false
        << QStringLiteral("loading All Translations for de_DE in {bin}/l10n");
    QTest::newRow("assignment joined to the option")
        << QStringList{QStringLiteral("-pLANG=fr_FR")} << false
        << QStringLiteral("loading All Translations for fr_FR in {bin}/l10n");
    // argv[0] names the real program, not the link it was started by.
    QTest::newRow("started through a link")
        << QStringList() << true << QStringLiteral("kivAppPath: argv[0]: {bin}/setup");
}

void tst_SetupStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, throughLink);
    QFETCH(QString, expected);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    const QString link = QDir(folder.root()).filePath(QStringLiteral("start-setup"));
    if (throughLink)
        QVERIFY(QFile::link(folder.program(), link));
    const InstallerRun run = folder.run(arguments, kWizardPatienceMs, QProcessEnvironment::systemEnvironment(),
                                        throughLink ? link : QString());
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    expected.replace(QLatin1String("{bin}"), folder.bin());
    QVERIFY2(run.logged(expected), qPrintable(run.describe()));
    // Nothing is logged before the application directory is looked for,
    // and that is the program's own.
    QVERIFY(!run.log.isEmpty());
    QCOMPARE(run.log.first(), QStringLiteral("kivAppPath: cwd: %1").arg(folder.root()));
    QVERIFY(run.logged(QStringLiteral("found directory: %1").arg(folder.bin())));
}

void tst_SetupStartup::missingMainForm()
{
    // No platform folder of that name: the main form is nowhere along the
    // search path.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    const InstallerRun run = folder.run({QStringLiteral("-p"), QStringLiteral("platform=nowhere")});
    QVERIFY2(run.finished && run.status == QProcess::CrashExit, qPrintable(run.describe()));
    QVERIFY2(run.standardError.contains("!!! ERROR: Could not load main form"), run.standardError.constData());
    QVERIFY(!run.loggedStart(QStringLiteral("stop plug-in loaded")));
}

void tst_SetupStartup::handlerFactoryOrder()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    const InstallerRun run = folder.run(QStringList());
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    const QString prefix = QStringLiteral("TStpManager registered handler factory: ");
    QStringList names;
    for (const QString &line : run.log) {
        if (line.startsWith(prefix))
            names << line.mid(prefix.size()).section(QLatin1Char(','), 0, 0);
    }
    // "instrpm" only once the super-user check has passed.
    QCOMPARE(names, QStringList({QStringLiteral("default"), QStringLiteral("tbdocsinstaller"),
                                 QStringLiteral("instexe"), QStringLiteral("instrpm")}));
}

void tst_SetupStartup::logOnStandardError()
{
    // A symbolic link, but one nobody else could have planted.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    QProcess process;
    process.setWorkingDirectory(folder.root());
    process.start(folder.program(), {QStringLiteral("-plog=/dev/stderr")});
    QVERIFY(process.waitForFinished(kWizardPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(errors.contains(" : kivAppPath: cwd: " + QFile::encodeName(folder.root()) + '\n'), errors.constData());
    QVERIFY2(!errors.contains("Could not open the log file"), errors.constData());
}

QTEST_GUILESS_MAIN(tst_SetupStartup)
#include "tst_setupstartup.moc"
