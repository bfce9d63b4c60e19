// What the installer writes when the system refuses it, through the real
// program on a real X server (Xvfb): the install record on a read-only or
// full file system, the per-user settings store in a read-only folder
// (real tmpfs mounts in the test's private mount namespace), and a start
// without an X display, as the super-user and as another user.
#include "testmounts.h"
#include "windowtestsupport.h"

#include <QSettings>

#include <cerrno>
#include <cstring>

namespace {

// Fills the file system of folder to the last byte.
bool fill(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("filler")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
    // Whatever is left is smaller than a block: take it byte by byte.
    QFile rest(QDir(folder).filePath(QStringLiteral("rest")));
    if (rest.open(QIODevice::WriteOnly)) {
        while (rest.write("x", 1) == 1 && rest.flush()) {
        }
    }
    return true;
}

QString recordValue(const QString &system)
{
    return QSettings(QDir(system).filePath(QStringLiteral("Brevicor/Gadget.conf")), QSettings::IniFormat)
        .value(QStringLiteral("2.0/Setup/LastInstalled"))
        .toString();
}

// A display number that no server answers.
QString deadDisplay()
{
    for (int number = 90; number < 200; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
    return QStringLiteral(":199");
}

int lineCount(const QByteArray &text, const QByteArray &part)
{
    int count = 0;
    for (const QByteArray &line : text.split('\n'))
        count += line.contains(part) ? 1 : 0;
    return count;
}

} // namespace

class tst_WizardStore : public WizardTestCase
{
    Q_OBJECT

private slots:
    void installRecordRefused_data();
    void installRecordRefused();
    void userSettingsReadOnly();
    void noDisplay_data();
    void noDisplay();
};

void tst_WizardStore::installRecordRefused_data()
{
    QTest::addColumn<bool>("full"); // else read-only
    QTest::addColumn<QString>("reason");
    QTest::newRow("system settings folder read-only") << false << "Read-only file system";
    QTest::newRow("file system full") << true << "No space left on device";
}

void tst_WizardStore::installRecordRefused()
{
    QFETCH(bool, full);
    QFETCH(QString, reason);
    QVERIFY2(privateMounts(), std::strerror(errno));

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root)));
    TmpfsMount mount(folders.system, "size=256k,mode=0755");
    QVERIFY2(mount.isMounted(), qPrintable(mount.error()));
    // The record of an earlier install.
    QVERIFY(QDir().mkpath(QDir(folders.system).filePath(QStringLiteral("Brevicor"))));
    {
        QSettings old(QDir(folders.system).filePath(QStringLiteral("Brevicor/Gadget.conf")), QSettings::IniFormat);
        old.setValue(QStringLiteral("2.0/Setup/LastInstalled"), QStringLiteral("1000"));
    }
    if (full)
        QVERIFY(fill(folders.system));
    else
        QVERIFY2(mount.remountReadOnly(), qPrintable(mount.error()));

    Wizard wizard(folder, wizardEnvironment(m_display, folders.system));
    wizard.setTimeout(180000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(!run.timedOut, describe.constData());
    // The software is in place, but the run is no success.
    QVERIFY2(run.installer.logged(QStringLiteral("@@@@ Setup succeeded for handler Gadget files")),
             describe.constData());
    const QString file = QDir(folders.system).filePath(QStringLiteral("Brevicor/Gadget.conf"));
    QVERIFY2(run.installer.logged(QStringLiteral("Could not write the install record %1: %2").arg(file, reason)),
             describe.constData());
    QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
    QCOMPARE(run.strings(QStringLiteral("message")).value(run.strings(QStringLiteral("message")).size() - 1),
             QStringLiteral("The software was installed, but its install record could not be written: %1")
                 .arg(reason));
    QCOMPARE(run.strings(QStringLiteral("pageTitle")).value(run.strings(QStringLiteral("pageTitle")).size() - 1),
             QStringLiteral("Installation not recorded"));
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    // The old record is as it was.
    QCOMPARE(recordValue(folders.system), QStringLiteral("1000"));
}

void tst_WizardStore::userSettingsReadOnly()
{
    QVERIFY2(privateMounts(), std::strerror(errno));
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root)));
    const QString config = QDir(folder.root()).filePath(QStringLiteral("config"));
    InstallerFolder::makeDir(config);
    TmpfsMount mount(config, "size=256k,mode=0755");
    QVERIFY2(mount.isMounted(), qPrintable(mount.error()));
    QVERIFY2(mount.remountReadOnly(), qPrintable(mount.error()));

    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    // The run itself is not hurt: the package and its record are in.
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY(!recordValue(folders.system).isEmpty());
    // Said once on standard error, and in the log with the file and why.
    QCOMPARE(lineCount(run.installer.standardError, "could not write the settings file " + QFile::encodeName(config)),
             1);
    QVERIFY2(lineCount(run.installer.standardError, "Read-only file system") == 1, describe.constData());
    bool logged = false;
    for (const QString &line : run.installer.log)
        logged = logged
            || (line.startsWith(QStringLiteral("Could not write the settings file %1/").arg(config))
                && line.contains(QLatin1String("Read-only file system")));
    QVERIFY2(logged, describe.constData());
}

void tst_WizardStore::noDisplay_data()
{
    QTest::addColumn<QString>("display"); // empty: DISPLAY unset
    QTest::addColumn<bool>("superUser");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no DISPLAY") << QString() << true << QByteArray("setup: cannot open the X display");
    QTest::newRow("a display without a server") << deadDisplay() << true
                                                << QByteArray("setup: cannot open the X display \"")
                                                       + deadDisplay().toLatin1() + '"';
    QTest::newRow("no DISPLAY, not the super-user")
        << QString() << false
        << QByteArray("setup: In order to install this package, you need to have super user privilege.");
    QTest::newRow("a display without a server, not the super-user")
        << deadDisplay() << false
        << QByteArray("setup: In order to install this package, you need to have super user privilege.");
}

void tst_WizardStore::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(bool, superUser);
    QFETCH(QByteArray, message);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = wizardEnvironment(m_display, folder.root());
    environment.remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);

    QString program;
    QStringList arguments;
    if (!superUser) {
        // A copy the unprivileged user may reach and run.
        const QByteArray testRoot = qgetenv("KIV_TEST_ROOT");
        if (!testRoot.isEmpty())
            QCOMPARE(::chmod(testRoot.constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder.root()).constData(), 0777), 0);
        program = QStringLiteral("setpriv");
        arguments << QStringLiteral("--reuid") << QStringLiteral("65534") << QStringLiteral("--regid")
                  << QStringLiteral("65534") << QStringLiteral("--clear-groups") << folder.program();
    }
    const InstallerRun run = folder.run(arguments, 60000, environment, program);
    QVERIFY2(run.exitedWith(1), qPrintable(run.describe()));
    // One line, and not the toolkit's abort.
    QCOMPARE(run.standardError.trimmed().split('\n').size(), 1);
    QVERIFY2(run.standardError.startsWith(message), run.standardError.constData());
}

QTEST_GUILESS_MAIN(tst_WizardStore)
#include "tst_wizardstore.moc"
