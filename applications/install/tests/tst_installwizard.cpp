// The installer from end to end: the demo installer (with its payload) on
// a real X server (Xvfb), pressed through with xdotool, installing a real
// package with rpm into a private root, with the system-wide settings
// store in a private folder (XDG_CONFIG_DIRS).
#include "wizardsupport.h"

#include <QDateTime>
#include <QSettings>

namespace {

const QStringList kPages{QStringLiteral("stpIntroPage"),           QStringLiteral("StpAgreementPage"),
                         QStringLiteral("StpUnpackPage"),          QStringLiteral("stpInstallLocationPage"),
                         QStringLiteral("StpComponentPage"),       QStringLiteral("StpListPage"),
                         QStringLiteral("stpCompletePage")};

} // namespace

class tst_InstallWizard : public WizardTestCase
{
    Q_OBJECT

private slots:
    void installation_data();
    void installation();
};

void tst_InstallWizard::installation_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("success");
    QTest::newRow("the package installs") << QStringLiteral(DEMO_PACKAGE) << QStringLiteral("gadget") << true;
    QTest::newRow("the package fails") << QStringLiteral(DEMO_FAILING_PACKAGE) << QStringLiteral("gadget-extras")
                                       << false;
}

void tst_InstallWizard::installation()
{
    QFETCH(QString, package);
    QFETCH(QString, name);
    QFETCH(bool, success);

    // The demo installer with its payload, its configuration for this
    // test's root and package, and the licence text beside it.
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(folder.isValid());
    QFile templ(QStringLiteral(DEMO_SETUP_TEMPLATE));
    QVERIFY(templ.open(QIODevice::ReadOnly));
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(system));
    QByteArray setup = templ.readAll();
    setup.replace("@ROOT@", QFile::encodeName(root)).replace("@PACKAGE@", QFile::encodeName(package));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setup));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin")));

    const QProcessEnvironment environment = wizardEnvironment(m_display, system);

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Wizard wizard(folder, environment);
    const WizardRun result = wizard.pressThrough();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    // A failed run says so in the exit status.
    QVERIFY2(result.installer.exitedWith(success ? 0 : 1), describe.constData());
    QCOMPARE(result.pages, kPages);
    QVERIFY2(result.installer.logged(QStringLiteral("stpinstall payload loaded\n")), describe.constData());
    QVERIFY(result.installer.logged(QStringLiteral("ListPage setting install success: %1").arg(success ? 1 : 0)));
    // A failed run stays on the list page with Next enabled: the test's
    // Next press led on to the completion page.
    QCOMPARE(result.listPageStayed, !success);

    const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                            QStringLiteral("/var/lib/rpm"), name};
    QCOMPARE(runProgram(QStringLiteral("rpm"), query, environment) == 0, success);

    const QString record = QDir(system).filePath(QStringLiteral("Brevicor/Gadget.conf"));
    QCOMPARE(QFileInfo::exists(record), success);
    if (success) {
        QSettings settings(record, QSettings::IniFormat);
        bool number = false;
        const qint64 when = settings.value(QStringLiteral("2.0/Setup/LastInstalled")).toString().toLongLong(&number);
        QVERIFY(number);
        QVERIFY(when >= before && when <= after);
    }

    // What the last pages say.
    const QString log = result.installer.log.join(QLatin1Char('\n'));
    const QString listTitle = success ? QStringLiteral("Gadget Setup has finished installing the following software.")
                                      : QStringLiteral("Gadget Setup failed to install the following software.");
    const QString completeTitle =
        success ? QStringLiteral("Installation completed successfully") : QStringLiteral("Installation failed");
    QVERIFY2(log.contains(QStringLiteral("setting string pageTitle = %1").arg(listTitle)), describe.constData());
    QVERIFY(log.lastIndexOf(QStringLiteral("setting string pageTitle = %1").arg(completeTitle))
            > log.lastIndexOf(QStringLiteral("next page: stpCompletePage")));
}

QTEST_GUILESS_MAIN(tst_InstallWizard)
#include "tst_installwizard.moc"
