// The installer from end to end with the mistakes an installer author
// makes in setup.xml: a handler type that does not exist, a feature nobody
// provides, feature lists written with blanks around them. The real
// installer (without a payload) runs on a real X server (Xvfb) and is
// pressed through with xdotool; its package component installs a real
// package with rpm into a private root, and the system-wide settings store
// (the install record) is a private folder.
#include "wizardsupport.h"

#include <QSettings>

namespace {

// The package component of the demo, installing into root, with extra
// elements.
QString packageComponent(const QString &root, const QString &extra = QString())
{
    return QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                          "<display_name>Gadget core files</display_name><group>Gadget</group>"
                          "<installer>/usr/bin/rpm</installer>"
                          "<command_line>-ivh --force-debian --root \"%1\" --dbpath /var/lib/rpm \"%2\"</command_line>"
                          "%3</component>")
        .arg(root, QStringLiteral(DEMO_PACKAGE), extra);
}

QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>\n<product>Lantern</product>\n"
                          "<version>2.4</version>\n%1\n</setup>\n")
        .arg(body)
        .toUtf8();
}

bool gadgetInstalled(const QString &root)
{
    const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                            QStringLiteral("/var/lib/rpm"), QStringLiteral("gadget")};
    return runProgram(QStringLiteral("rpm"), query, QProcessEnvironment::systemEnvironment()) == 0;
}

} // namespace

class tst_WizardAuthor : public WizardTestCase
{
    Q_OBJECT

private slots:
    void configurationErrors_data();
    void configurationErrors();
    void blanksInFeatureLists();
};

void tst_WizardAuthor::configurationErrors_data()
{
    QTest::addColumn<QString>("components"); // ROOT: the private root
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("misspelt handler type")
        << "<component name=\"lamp\"><handler>instrmp</handler><display_name>Lamp</display_name>"
           "<group>Gadget</group></component>"
        << QStringList{"The component \"lamp\" names the handler type \"instrmp\", which does not exist."};
    QTest::newRow("requirement nobody provides")
        << "<component name=\"lamp\"><display_name>Lamp</display_name><group>Gadget</group>"
           "<requires>lantern-missing</requires></component>"
        << QStringList{"The component \"lamp\" requires the feature \"lantern-missing\", which no component provides."};
    QTest::newRow("every error")
        << "<component name=\"lamp\"><handler>instrmp</handler><provides>light</provides></component>"
           "<component name=\"wick\"><handler>instexe</handler><installer>/bin/true</installer>"
           "<requires>light oil</requires></component>"
        << QStringList{"The component \"lamp\" names the handler type \"instrmp\", which does not exist.",
                       "The component \"wick\" requires the feature \"light\", which no component provides.",
                       "The component \"wick\" requires the feature \"oil\", which no component provides."};
}

void tst_WizardAuthor::configurationErrors()
{
    QFETCH(QString, components);
    QFETCH(QStringList, errors);
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(packageComponent(root) + components)));

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    bool cancelled = false;
    wizard.setPageHandler([&cancelled](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("stpIntroPage"))
            return false;
        // Next (pressed as it is shown, enabled or not) and Return lead
        // nowhere; a page change would be logged before Cancel ends the
        // run, once the window has handled both.
        w.press(QStringLiteral("btnNext"), Wizard::Button::Shown);
        w.key(QStringLiteral("Return"));
        w.settle();
        w.pressCancel();
        cancelled = true;
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QVERIFY2(result.installer.finished, describe.constData());
    QVERIFY(cancelled);
    QCOMPARE(result.pages, QStringList{QStringLiteral("stpIntroPage")});
    // The first page names every error, and so does the log.
    const QString footer = QStringLiteral("The setup configuration \"%1/setup.xml\" has errors:<br>%2<br>"
                                          "Nothing can be installed.")
                               .arg(folder.bin(), errors.join(QStringLiteral("<br>")));
    const QString log = result.installer.log.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("setting string pageFooter = <font color=red>%1</font> transient").arg(footer)),
             describe.constData());
    for (const QString &error : qAsConst(errors))
        QVERIFY2(result.installer.logged(QStringLiteral("Setup configuration error: %1").arg(error)),
                 qPrintable(error));
    // Nothing was installed, and there is no record.
    QVERIFY(!result.installer.loggedStart(QStringLiteral("Setup Manager: start")));
    QVERIFY(!gadgetInstalled(root));
    QVERIFY(!QFileInfo::exists(QDir(system).filePath(QStringLiteral("Brevicor"))));
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
}

void tst_WizardAuthor::blanksInFeatureLists()
{
    // Pretty-printed lists: the package requires and provides "core", the
    // pure component provides "extra", which nothing requires. The pure
    // component (a default handler, which installs nothing) stays out.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(system));
    const QString lists = QStringLiteral("<provides>\n    core\n  </provides>\n  <requires> core </requires>");
    const QString extra = QStringLiteral("<component name=\"extra\" pure=\"True\"><display_name>Extra</display_name>"
                                         "<provides>\n    extra\n  </provides></component>");
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(packageComponent(root, lists) + extra)));

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QCOMPARE(result.pages, (QStringList{QStringLiteral("stpIntroPage"), QStringLiteral("StpComponentPage"),
                                        QStringLiteral("StpListPage"), QStringLiteral("stpCompletePage")}));
    QVERIFY2(result.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    QVERIFY(result.installer.logged(QStringLiteral("  gadget provides (core)")));
    QVERIFY(result.installer.logged(QStringLiteral("Component: extra not scheduled and disabled because pure")));
    QVERIFY(!result.installer.loggedStart(QStringLiteral("@@@@ Setup failed")));
    QVERIFY(gadgetInstalled(root));
    QSettings record(QDir(system).filePath(QStringLiteral("Brevicor/Lantern.conf")), QSettings::IniFormat);
    QVERIFY(record.contains(QStringLiteral("2.4/Setup/LastInstalled")));
}

QTEST_GUILESS_MAIN(tst_WizardAuthor)
#include "tst_wizardauthor.moc"
