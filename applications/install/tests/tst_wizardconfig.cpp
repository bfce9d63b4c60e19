// The installer from end to end with the setup.xml cases that decide what
// the wizard can do: none, one that cannot be read, a documentation
// component chosen or not, and a licence whose text is found nowhere. The
// real installer (without a payload) runs on a real X server (Xvfb) and is
// pressed through with xdotool; its package component installs a real
// package with rpm into a private root, and the system-wide settings store
// (the install record) is a private folder.
#include "wizardsupport.h"

#include <QSettings>

#include <csignal>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The package component of the demo, installing into root.
QString packageComponent(const QString &root)
{
    return QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                          "<display_name>Gadget core files</display_name><group>Gadget</group>"
                          "<installer>/usr/bin/rpm</installer>"
                          "<command_line>-ivh --force-debian --root \"%1\" --dbpath /var/lib/rpm \"%2\"</command_line>"
                          "</component>")
        .arg(root, QStringLiteral(DEMO_PACKAGE));
}

QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>\n<product>Manual</product>\n"
                          "<version>3.1</version>\n%1\n</setup>\n")
        .arg(body)
        .toUtf8();
}

// Presses Next (as it is shown, enabled or not) and Return on a page that
// must not be left that way, waits until the installer has handled both,
// then presses Cancel: the run's pages show whether the page was left.
bool staysUntilCancelled(Wizard &wizard)
{
    wizard.press(QStringLiteral("btnNext"), Wizard::Button::Shown);
    wizard.key(QStringLiteral("Return"));
    wizard.settle();
    wizard.pressCancel();
    return true;
}

} // namespace

class tst_WizardConfig : public WizardTestCase
{
    Q_OBJECT

private slots:
    void withoutConfiguration_data();
    void withoutConfiguration();
    void documentation_data();
    void documentation();
    void licenceNotFound();
};

void tst_WizardConfig::withoutConfiguration_data()
{
    // null: no setup.xml; "PIPE": a named pipe; "EIO": a file whose read
    // fails with an input/output error, as on a damaged disc (here one of
    // the kernel's own: a process's memory at offset 0)
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("footer"); // BIN: the installer's folder
    QTest::newRow("no setup.xml")
        << QByteArray() << "The setup configuration \"setup.xml\" could not be found. Nothing can be installed.";
    QTest::newRow("setup.xml a named pipe")
        << QByteArray("PIPE")
        << "The setup configuration \"setup.xml\" was found but could not be read: Not a regular file. "
           "Nothing can be installed.";
    QTest::newRow("setup.xml there but unreadable")
        << QByteArray("EIO")
        << "The setup configuration \"setup.xml\" was found but could not be read: Input/output error. "
           "Nothing can be installed.";
    QTest::newRow("not well-formed")
        << QByteArray("<setup>\n<product>Manual</product>\n<component name=\"a\">\n</setup>\n")
        << "The setup configuration \"BIN/setup.xml\" was found but could not be read: mismatched tag at line 4. "
           "Nothing can be installed.";
    QTest::newRow("another root element")
        << QByteArray("<install><product>Manual</product></install>")
        << "The setup configuration \"BIN/setup.xml\" was found but could not be read: its root element is "
           "\"install\", not \"setup\". Nothing can be installed.";
    // Every walk over a tree would recurse as deep as its elements nest.
    QTest::newRow("nested 100000 elements deep")
        << QByteArray("<setup>\n<product>Manual</product>\n" + QByteArray("<a>").repeated(100000)
                      + QByteArray("</a>").repeated(100000) + "\n</setup>\n")
        << "The setup configuration \"BIN/setup.xml\" was found but could not be read: elements are nested more "
           "than 256 levels deep at line 3. Nothing can be installed.";
}

void tst_WizardConfig::withoutConfiguration()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, footer);
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString config = QDir(folder.bin()).filePath(QStringLiteral("setup.xml"));
    // What a run that cannot read setup.xml must still do: end on a signal.
    const bool unreadable = bytes == "PIPE" || bytes == "EIO";
    if (bytes == "PIPE")
        QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0644), 0);
    else if (bytes == "EIO")
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), config));
    else if (!bytes.isNull())
        QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), bytes));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(system));

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    // The old fault froze before the first page: a run that shows none
    // has failed long before the usual deadline.
    if (unreadable)
        wizard.setTimeout(kWizardPatienceMs);
    bool signalled = false;
    wizard.setPageHandler([unreadable, &signalled](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("stpIntroPage"))
            return false;
        if (!unreadable)
            return staysUntilCancelled(w);
        w.press(QStringLiteral("btnNext"), Wizard::Button::Shown);
        w.settle();
        signalled = ::kill(pid_t(w.processId()), SIGTERM) == 0;
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    // The first page says why, and only Cancel (or a signal) leads out.
    QVERIFY2(result.installer.finished, describe.constData());
    QCOMPARE(result.pages, QStringList{QStringLiteral("stpIntroPage")});
    footer.replace(QLatin1String("BIN"), folder.bin());
    const QString log = result.installer.log.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("setting string pageFooter = <font color=red>%1</font> transient").arg(footer)),
             describe.constData());
    QVERIFY(!result.installer.loggedStart(QStringLiteral("Setup Manager: start")));
    // Nothing was installed: no record.
    QVERIFY(!QFileInfo::exists(QDir(system).filePath(QStringLiteral("Brevicor"))));
    if (unreadable) {
        QVERIFY(signalled);
        QVERIFY2(result.installer.logged(QStringLiteral("Received signal %1: ending the installation").arg(SIGTERM)),
                 describe.constData());
        QVERIFY2(result.installer.exitedWith(1), describe.constData());
    } else {
        QVERIFY2(result.installer.exitedWith(0), describe.constData());
    }
}

void tst_WizardConfig::documentation_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("back"); // Back once on the documentation's welcome page
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("documentation chosen")
        << true << false
        << QStringList{"stpIntroPage", "StpComponentPage", "StpTembraDocsIntroPage", "StpGetDestinationPage",
                       "StpListPage", "stpCompletePage"};
    QTest::newRow("documentation not chosen")
        << false << false << QStringList{"stpIntroPage", "StpComponentPage", "StpListPage", "stpCompletePage"};
    // Going back logs no page: the components page waits, and the driver
    // presses Next on it; each documentation page then shows once more.
    QTest::newRow("back from the documentation's welcome page to the components")
        << true << true
        << QStringList{"stpIntroPage",           "StpComponentPage",      "StpTembraDocsIntroPage",
                       "StpTembraDocsIntroPage", "StpGetDestinationPage", "StpListPage",
                       "stpCompletePage"};
}

void tst_WizardConfig::documentation()
{
    QFETCH(bool, chosen);
    QFETCH(bool, back);
    QFETCH(QStringList, pages);

    // A product of a package and its documentation tree beside the
    // installer; the destination page offers the Help folder of the home.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    const QString home = QDir(folder.root()).filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system) && QDir().mkpath(home + QStringLiteral("/Help")));
    QVERIFY(folder.writeFile(QStringLiteral("bin/Help/guide.html"), "<p>Guide</p>"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/Help/images/logo.txt"), "logo"));
    const QString docs = QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                                        "<display_name>Manual</display_name><group>Documentation</group>"
                                        "<srcdir>Help</srcdir><size>1</size><filecount>2</filecount>%1</component>")
                             .arg(chosen ? QString() : QStringLiteral("<default_check>unchecked</default_check>"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(packageComponent(root) + docs)));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.insert(QStringLiteral("HOME"), home);
    Wizard wizard(folder, environment);
    bool wentBack = !back;
    wizard.setPageHandler([&wentBack](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpTembraDocsIntroPage") || wentBack)
            return false;
        wentBack = true;
        w.pressBack();
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QCOMPARE(result.pages, pages);
    QVERIFY(result.installer.logged(QStringLiteral("ListPage setting install success: 1")));
    QVERIFY(!result.listPageStayed);
    // The documentation is where the user chose, or nowhere.
    QCOMPARE(readAll(home + QStringLiteral("/Help/guide.html")), chosen ? QByteArray("<p>Guide</p>") : QByteArray());
    QCOMPARE(readAll(home + QStringLiteral("/Help/images/logo.txt")), chosen ? QByteArray("logo") : QByteArray());
    // The package is installed either way, and so is the record.
    const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                            QStringLiteral("/var/lib/rpm"), QStringLiteral("gadget")};
    QCOMPARE(runProgram(QStringLiteral("rpm"), query, environment), 0);
    QSettings record(QDir(system).filePath(QStringLiteral("Brevicor/Manual.conf")), QSettings::IniFormat);
    QVERIFY(record.contains(QStringLiteral("3.1/Setup/LastInstalled")));
}

void tst_WizardConfig::licenceNotFound()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             setupXml(QStringLiteral("<agreement><path>missing_{locale}.txt</path>"
                                                     "<search>{app_path}</search></agreement>")
                                      + packageComponent(root))));

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    wizard.setPageHandler([](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpAgreementPage"))
            return false;
        // Accepting is not possible either.
        w.key(QStringLiteral("alt+a"));
        w.settle();
        return staysUntilCancelled(w);
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    // The licence page shows, says what it tried, and cannot be left.
    QVERIFY2(result.installer.finished, describe.constData());
    QCOMPARE(result.pages, (QStringList{QStringLiteral("stpIntroPage"), QStringLiteral("StpAgreementPage")}));
    QVERIFY2(result.installer.loggedStart(QStringLiteral("Agreement page: no license text loaded; tried: missing_")),
             describe.constData());
    const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                            QStringLiteral("/var/lib/rpm"), QStringLiteral("gadget")};
    QVERIFY(runProgram(QStringLiteral("rpm"), query, QProcessEnvironment::systemEnvironment()) != 0);
    QVERIFY(!QFileInfo::exists(QDir(system).filePath(QStringLiteral("Brevicor"))));
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
}

QTEST_GUILESS_MAIN(tst_WizardConfig)
#include "tst_wizardconfig.moc"
