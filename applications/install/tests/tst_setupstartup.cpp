// Start-up of the real installer program: plug-in libraries that link
// against the executable, the library search path, the command line, the
// log and the main form. The stop plug-in ends each run once the event loop
// runs.
#include "foreignuser.h"
#include "installtestsupport.h"

#include <QtTest>

#include <sys/stat.h>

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
    void payloadNamedPipe();
    void handlerFactoryOrder();
    void logOnStandardError();
    void logRefusesWhatOthersPlanted_data();
    void logRefusesWhatOthersPlanted();
    void languageCode_data();
    void languageCode();
    void displayThatEndsWithItsLastClient();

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
    // The assignment is searched in the word, the p in the option.
    QTest::newRow("a blank before the name")
        << QStringList{QStringLiteral("-p"), QStringLiteral(" LANG=de_DE")} << false
        << QStringLiteral("loading All Translations for de_DE in {bin}/l10n");
    QTest::newRow("a long option ending in p")
        << QStringList{QStringLiteral("--help"), QStringLiteral("LANG=fr_FR")} << false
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

void tst_SetupStartup::payloadNamedPipe()
{
    // A named pipe given as the payload is opened without waiting for a
    // writer: the installer goes on without a payload and says why.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    const QString pipe = QDir(folder.root()).filePath(QStringLiteral("payload.pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const InstallerRun run = folder.run({QStringLiteral("-p"), QStringLiteral("payload=%1").arg(pipe)});
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    QVERIFY2(run.logged(QStringLiteral("Could not open payload file %1: Not a regular file").arg(pipe)),
             qPrintable(run.describe()));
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

void tst_SetupStartup::logRefusesWhatOthersPlanted_data()
{
    // What another user does in SHARED, a folder everybody may write; MINE
    // is a folder of root's holding "victim".
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("log");    // the log option's path below the test's folder
    QTest::addColumn<QString>("reason"); // on standard error, the folders below the test's folder
    QTest::addColumn<QString>("missing"); // a file the run must not create

    QTest::newRow("a link in the middle of the path")
        << "ln -s ../mine evil" << "shared/evil/setup.log"
        << "shared/evil belongs to another user, in shared that others may write" << "mine/setup.log";
    QTest::newRow("a link as the last name")
        << "ln -s ../mine/victim setup.log" << "shared/setup.log"
        << "shared/setup.log belongs to another user, in shared that others may write" << QString();
    QTest::newRow("another user's file")
        << "echo theirs > setup.log && chmod 644 setup.log" << "shared/setup.log"
        << "shared/setup.log belongs to another user, in shared that others may write" << QString();
    // Made by root here; another user can make it wherever hard links are
    // not protected (fs.protected_hardlinks 0).
    QTest::newRow("a hard link to a file of root's")
        << "LINK mine/victim shared/setup.log" << "shared/setup.log" << "shared/setup.log has 2 hard links" << QString();
}

void tst_SetupStartup::logRefusesWhatOthersPlanted()
{
    QFETCH(QString, plant);
    QFETCH(QString, log);
    QFETCH(QString, reason);
    QFETCH(QString, missing);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    QTemporaryDir place;
    QVERIFY(place.isValid());
    QVERIFY(makeSharedFolder(place.filePath(QStringLiteral("shared"))));
    QVERIFY(QDir(place.path()).mkdir(QStringLiteral("mine")));
    QFile victim(place.filePath(QStringLiteral("mine/victim")));
    QVERIFY(victim.open(QIODevice::WriteOnly) && victim.write("precious\n") == 9);
    victim.close();
    if (plant.startsWith(QLatin1String("LINK "))) {
        const QStringList names = plant.mid(5).split(QLatin1Char(' '));
        QCOMPARE(::link(QFile::encodeName(place.filePath(names.at(0))).constData(),
                        QFile::encodeName(place.filePath(names.at(1))).constData()),
                 0);
    } else {
        QString output;
        QVERIFY2(runAsForeignUser(place.filePath(QStringLiteral("shared")), plant, &output), qPrintable(output));
    }
    const QStringList watched{QStringLiteral("mine/victim"), QStringLiteral("shared/setup.log")};
    QMap<QString, QByteArray> before;
    for (const QString &name : watched) {
        QFile f(place.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            before.insert(name, f.readAll());
    }

    QProcess process;
    process.setWorkingDirectory(folder.root());
    process.start(folder.program(), {QStringLiteral("-p"), QStringLiteral("log=%1").arg(place.filePath(log))});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QString expected = reason;
    expected.replace(QRegularExpression(QStringLiteral("(^|, in )(shared|mine)")),
                     QStringLiteral("\\1") + place.path() + QStringLiteral("/\\2"));
    const QString line = QStringLiteral("Could not open the log file %1: %2\n").arg(place.filePath(log), expected);
    QVERIFY2(errors.count(line) == 1, qPrintable(errors));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        QFile f(place.filePath(it.key()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    if (!missing.isEmpty())
        QVERIFY2(!QFileInfo::exists(place.filePath(missing)), qPrintable(missing));
}

void tst_SetupStartup::languageCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // LANG; empty: as the test runs
    QTest::addColumn<QString>("logged");      // {root}: the installer's folder

    QTest::newRow("a path on the command line")
        << QStringList{QStringLiteral("-pLANG=../../../outside")} << QString()
        << "Ignoring language code '../../../outside' from the parameter LANG: not a locale name";
    QTest::newRow("an absolute path on the command line")
        << QStringList{QStringLiteral("-pLANG={root}/outside")} << QString()
        << "Ignoring language code '{root}/outside' from the parameter LANG: not a locale name";
    QTest::newRow("a path in the environment")
        << QStringList() << "../../../outside"
        << "Ignoring language code '../../../outside' from the environment variable LANG: not a locale name";
    QTest::newRow("a locale name with codeset and modifier")
        << QStringList{QStringLiteral("-pLANG=de_DE.UTF-8@euro")} << QString()
        << "Locale from CommandLine: de_DE.UTF-8@euro";
}

void tst_SetupStartup::languageCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, logged);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    // The shipped translation folder, and a file beside the installer that
    // a code naming a path would reach from it.
    QVERIFY(folder.writeFile(QStringLiteral("bin/resources/l10n/README"), "translations\n"));
    QVERIFY(folder.addFile(QStringLiteral(PLANTED_QM), QStringLiteral("outside"), QStringLiteral("evil.qm")));
    for (QString &argument : arguments)
        argument.replace(QLatin1String("{root}"), folder.root());
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    if (!environment.isEmpty())
        variables.insert(QStringLiteral("LANG"), environment);
    const InstallerRun run = folder.run(arguments, 60000, variables);
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    logged.replace(QLatin1String("{root}"), folder.root());
    QVERIFY2(run.logged(logged), qPrintable(run.describe()));
    QVERIFY2(run.log.filter(QStringLiteral("evil.qm")).isEmpty(), qPrintable(run.describe()));
    QVERIFY2(run.log.filter(QStringLiteral("outside")).filter(QStringLiteral("loading")).isEmpty(),
             qPrintable(run.describe()));
}

void tst_SetupStartup::displayThatEndsWithItsLastClient()
{
    // An X server that ends when its last client leaves, as a bare xinit
    // session or an Xvfb resets then: the installer is its only client, so
    // a look at the display that let go before the toolkit connected would
    // leave the toolkit no server (or a server in the middle of its reset).
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-terminate"),
                        QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(server.waitForStarted(kWizardPatienceMs));
    QByteArray number;
    QDeadlineTimer deadline(kWizardPatienceMs);
    while (!number.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'), "Xvfb did not start");

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // libxkbcommon-x11 hands strndup a buffer without a terminator, which
    // the sanitizer's strict string checks take for an overflow.
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer.replace(QStringLiteral("strict_string_checks=1"),
                                             QStringLiteral("strict_string_checks=0")));
    const InstallerRun run = folder.run(QStringList(), kWizardPatienceMs, environment);
    QVERIFY2(run.exitedWith(0), qPrintable(run.describe()));
    QVERIFY2(run.loggedStart(QStringLiteral("stop plug-in loaded on ")), qPrintable(run.describe()));
    // The installer was the server's only client: its end ends the server.
    QVERIFY(server.waitForFinished(kWizardPatienceMs));
}

QTEST_GUILESS_MAIN(tst_SetupStartup)
#include "tst_setupstartup.moc"
