// The persisted parameters of a whole run of the real installer: written
// out while the wizard runs and when it ends, into a private per-user
// settings store (XDG_CONFIG_HOME).
#include "testmounts.h"
#include "wizardsupport.h"

#include <QSettings>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// The demo's setup.xml in folder, installing the demo's package into root,
// and its licence text beside it.
bool writeDemoSetup(InstallerFolder &folder, const QString &root)
{
    QFile templ(QStringLiteral(DEMO_SETUP_TEMPLATE));
    if (!templ.open(QIODevice::ReadOnly))
        return false;
    QByteArray setup = templ.readAll();
    setup.replace("@ROOT@", QFile::encodeName(root)).replace("@PACKAGE@", QByteArrayLiteral(DEMO_PACKAGE));
    return folder.writeFile(QStringLiteral("bin/setup.xml"), setup)
        && folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"));
}

} // namespace

class tst_SettingsStore : public WizardTestCase
{
    Q_OBJECT

private slots:
    void everyPersistedValueReachesTheFile_data();
    void everyPersistedValueReachesTheFile();
    void withoutHomeNothingAtTheTop();
};

void tst_SettingsStore::everyPersistedValueReachesTheFile_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The last values come from the page shown last, after the last page
    // change.
    QTest::newRow("pressed through to Finish")
        << false << "/tyrvok/Setup/SetupInstallAction/stpCompletePage/pageTitle"
        << "Installation completed successfully";
    QTest::newRow("cancelled on the first page")
        << true << "/tyrvok/Setup/SetupInstallAction/stpIntroPage/pageTitle" << "Welcome to the {product} Installer";
}

void tst_SettingsStore::everyPersistedValueReachesTheFile()
{
    QFETCH(bool, cancel);
    QFETCH(QString, key);
    QFETCH(QString, value);
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(folder.isValid());
    const QDir top(folder.root());
    const QString root = top.filePath(QStringLiteral("root"));
    const QString system = top.filePath(QStringLiteral("system"));
    const QString user = top.filePath(QStringLiteral("user"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system) && QDir().mkpath(user));
    QVERIFY(writeDemoSetup(folder, root));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), user);
    Wizard wizard(folder, environment);
    if (cancel) {
        wizard.setPageHandler([](Wizard &w, const QString &, const QStringList &) {
            w.pressCancel();
            return true;
        });
    }
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QCOMPARE(result.pages.value(result.pages.size() - 1),
             cancel ? QStringLiteral("stpIntroPage") : QStringLiteral("stpCompletePage"));

    const QString file = QDir(user).filePath(QStringLiteral("Unknown Organization/%1.conf")
                                                 .arg(QFileInfo(folder.program()).fileName()));
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QSettings stored(file, QSettings::IniFormat);
    // Written at start-up, long before the first page change.
    QCOMPARE(stored.value(QStringLiteral("/zvok/global/app_path")).toString(), folder.bin());
    QCOMPARE(stored.value(QStringLiteral("/zvok/global/platform")).toString(), QStringLiteral("linux"));
    QCOMPARE(stored.value(key).toString(), value);
}

// Started without HOME (env -i DISPLAY=... PATH=... setup, as some service
// launchers start it) and cancelled on the first page, the installer keeps
// its settings in the password database's home, and writes nothing at the
// top of the file system. The test's mount namespace has / read-only (its
// own folders aside) and a tmpfs over that home.
void tst_SettingsStore::withoutHomeNothingAtTheTop()
{
    const struct passwd *entry = ::getpwuid(::geteuid());
    QVERIFY(entry && entry->pw_dir);
    const QString home = QFile::decodeName(entry->pw_dir);
    if (home == QLatin1String("/") || !QFileInfo(home).isDir())
        QSKIP("the password database gives no home folder of its own");
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config")));
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(folder.isValid());
    const QDir top(folder.root());
    const QString root = top.filePath(QStringLiteral("root"));
    const QString system = top.filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system));
    QVERIFY(writeDemoSetup(folder, root));

    QVERIFY2(privateMounts(), std::strerror(errno));
    TmpfsMount homeMount(home, "size=16m,mode=0700");
    QVERIFY2(homeMount.isMounted(), qPrintable(homeMount.error()));
    ReadOnlyRoot readOnly(QDir::tempPath());
    QVERIFY2(readOnly.isReadOnly(), qPrintable(readOnly.error()));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    Wizard wizard(folder, environment);
    wizard.setPageHandler([](Wizard &w, const QString &, const QStringList &) {
        w.pressCancel();
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QCOMPARE(result.pages.value(result.pages.size() - 1), QStringLiteral("stpIntroPage"));
    QVERIFY2(!result.installer.standardError.contains("could not write the settings file"), describe.constData());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config")));
    const QString file = QDir(home).filePath(QStringLiteral(".config/Unknown Organization/%1.conf")
                                                 .arg(QFileInfo(folder.program()).fileName()));
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("/zvok/global/platform")).toString(),
             QStringLiteral("linux"));
}

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
