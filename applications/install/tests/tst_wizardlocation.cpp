// The install location page of the real installer on a real X server
// (Xvfb): the user types a location into its path field with xdotool, and
// the real rpm installs the relocatable demo package into a private root.
// A layout probe plug-in beside the program tells where the field is and
// whether Next is enabled.
#include "layoutprobe.h"

namespace {

// The page handlers compare the name they are given with this one, and refusedLocation() looks up
// the page's log line by it.
const QString kPage = QStringLiteral("stpInstallLocationPage");

} // namespace

// Both tests build their folder with prepare(), act on the location page from a page handler and
// judge the result after pressThrough() returns. The class has Q_OBJECT in a .cpp file, so the
// .moc include at the end is needed.
class tst_WizardLocation : public WizardTestCase
{
    Q_OBJECT

private slots:
    void chosenLocation_data();
    void chosenLocation();
    void refusedLocation_data();
    void refusedLocation();

private:
    // The demo installer with the probe beside it; setup.xml names the
    // install location configured, holds locationPage, and one package
    // component with the children given.
    bool prepare(InstallerFolder &folder, const QString &locationPage, const QString &componentChildren);
    // Serves both as rpm's --root and as the prefix of the paths the tests check, so the two
    // always agree.
    QString root(const InstallerFolder &folder) const { return QDir(folder.root()).filePath(QStringLiteral("root")); }
    QString system(const InstallerFolder &folder) const
    {
        return QDir(folder.root()).filePath(QStringLiteral("system"));
    }
};

// Must succeed before a Wizard is built on the folder; false means that the folder, setup.xml or
// the probe could not be set up.
bool tst_WizardLocation::prepare(InstallerFolder &folder, const QString &locationPage,
                                 const QString &componentChildren)
{
    if (!folder.isValid())
        return false;
    QDir().mkpath(root(folder));
    QDir().mkpath(system(folder));
    // The product always has an install_path here, while the component gets one only through
    // componentChildren. The four texts go into one arg() call, which fills them in a single pass,
    // so a "%1" inside a path would stay as it is. The quotes keep a path with blanks one
    // argument, and rpm takes --dbpath as lying below --root.
    const QString setup =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                       "<version>2.0</version><install_path>/opt/gadget</install_path>%1"
                       "<component name=\"gadget\"><handler>instrpm</handler><display_name>Gadget files</display_name>"
                       "<installer>/usr/bin/rpm</installer>"
                       "<command_line>-ivh --force-debian --root \"%2\" --dbpath /var/lib/rpm \"%3\"</command_line>"
                       "%4</component></setup>\n")
            .arg(locationPage, root(folder), QStringLiteral(DEMO_PACKAGE), componentChildren);
    return folder.writeFile(QStringLiteral("bin/setup.xml"), setup.toUtf8())
        && folder.addFile(QStringLiteral(LAYOUT_PROBE_PLUGIN), QStringLiteral("bin"));
}

void tst_WizardLocation::chosenLocation_data()
{
    QTest::addColumn<QString>("locationPage"); // setup.xml's element
    QTest::addColumn<QString>("component");    // the component's extra children
    QTest::addColumn<QString>("typed");        // null: the field is left as it is
    QTest::addColumn<QString>("installed");    // where the package's file is in the root

    const QString own = QStringLiteral("<install_path>/opt/gadget</install_path>");
    QTest::newRow("location typed") << "<locationPage/>" << own << "/srv/elsewhere" << "/srv/elsewhere";
    // The expected folder has no closing slash, and the blank must reach rpm within one path.
    QTest::newRow("location with a blank, closing slash")
        << "<locationPage/>" << own << "/srv/gadget home/" << "/srv/gadget home";
    // A null text, unlike an empty one, makes the handler leave the page alone, so the configured
    // folder is expected.
    QTest::newRow("location as shown") << "<locationPage/>" << own << QString() << "/opt/gadget";
    // A location is typed here too, yet the package's file is expected in its default folder.
    QTest::newRow("component declares no install_path: not moved")
        << "<locationPage/>" << QString() << "/srv/elsewhere" << "/opt/gadget";
    QTest::newRow("page hidden: not moved") << "<locationPage hide=\"True\"/>" << own << QString() << "/opt/gadget";
    QTest::newRow("no page: not moved") << QString() << own << QString() << "/opt/gadget";
}

void tst_WizardLocation::chosenLocation()
{
    QFETCH(QString, locationPage);
    QFETCH(QString, component);
    QFETCH(QString, typed);
    QFETCH(QString, installed);

    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(prepare(folder, locationPage, component));
    // Kept in a variable because the rpm query after the run needs the same environment as the
    // installer.
    const QProcessEnvironment environment = wizardEnvironment(m_display, system(folder));
    Wizard wizard(folder, environment);
    // QVERIFY returns from the function it stands in without a value, which a handler returning
    // bool cannot do. The handler therefore notes a failure here, and the test checks it after the
    // run.
    QString typing;
    // False leaves the page to the driver; true says that the handler has dealt with it.
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != kPage || typed.isNull())
            return false;
        const Layout after = typeInto(w, folder, QStringLiteral("btnPathEdit"), typed);
        const ProbedWidget *next = after.widget(QStringLiteral("btnNext"));
        // A button missing from the layout counts as a failure just as a disabled one does.
        if (!next || !next->enabled)
            typing = QStringLiteral("Next is not enabled after typing:\n") + after.describe();
        w.pressNext();
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    // Comes before the exit code, so that a failure while typing is reported first and not hidden
    // behind its consequences.
    QVERIFY2(typing.isEmpty(), qPrintable(typing));
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    // Only the plain element shows the page; in the rows with hide="True" or no element it must
    // not have been visited.
    QCOMPARE(run.pages.contains(kPage), locationPage == QLatin1String("<locationPage/>"));
    QVERIFY(run.installer.logged(QStringLiteral("ListPage setting install success: 1")));

    // The package's file is where the user chose, and nowhere else.
    QVERIFY(rpmPackageInstalled(root(folder), QStringLiteral("gadget"), environment));
    // With "/srv/elsewhere" this gives root/srv/elsewhere/README; installed begins with a slash,
    // so none is added.
    const QString file = root(folder) + installed + QStringLiteral("/README");
    QVERIFY2(QFileInfo::exists(file), qPrintable(file + QLatin1Char('\n') + QString::fromLocal8Bit(describe)));
    // Skipped where the default folder is the expected one, since the line above has just required
    // that very file.
    if (installed != QLatin1String("/opt/gadget"))
        QVERIFY(!QFileInfo::exists(root(folder) + QStringLiteral("/opt/gadget/README")));
}

void tst_WizardLocation::refusedLocation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "Enter the folder to install the software into.";
    QTest::newRow("relative") << "srv/elsewhere"
                              << "The install location must be a full path, beginning with \"/\".";
}

// Each row types a bad location, checks the refusal, then types a good one so that the installer
// can finish. The log must then show that the good location came before the page was left.
void tst_WizardLocation::refusedLocation()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);

    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(prepare(folder, QStringLiteral("<locationPage/>"), QStringLiteral("<install_path>/opt/gadget</install_path>")));
    const QProcessEnvironment environment = wizardEnvironment(m_display, system(folder));
    Wizard wizard(folder, environment);
    QString refused;
    // Stays at -1 unless a matching snapshot is found, which the check after the run treats as a
    // failure.
    int mended = -1; // the log line of the snapshot with the good location
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != kPage)
            return false;
        const Layout after = typeInto(w, folder, QStringLiteral("btnPathEdit"), typed);
        const ProbedWidget *next = after.widget(QStringLiteral("btnNext"));
        const ProbedWidget *error = after.widget(QStringLiteral("labelPathError"));
        // A refusal needs both signs: Next disabled and the error label holding the message. The
        // label may hold more text than that.
        if (!next || next->enabled || !error || !error->text.contains(message))
            refused = QStringLiteral("not refused:\n") + after.describe();
        // Next, disabled, is pressed in vain, then a full path mends it.
        w.press(QStringLiteral("btnNext"), Wizard::Button::Shown);
        typeInto(w, folder, QStringLiteral("btnPathEdit"), QStringLiteral("/srv/mended"));
        // All three conditions must hold in one snapshot: the new text, an enabled Next and no
        // error label. An earlier snapshot cannot match, because "/srv/mended" is typed only after
        // the refusal.
        const Layout good = waitForLayout(
            folder, -1,
            [](const Layout &l) {
                const ProbedWidget *field = l.widget(QStringLiteral("btnPathEdit"));
                const ProbedWidget *button = l.widget(QStringLiteral("btnNext"));
                return field && field->text == QLatin1String("/srv/mended") && button && button->enabled
                    && !l.widget(QStringLiteral("labelPathError"));
            },
            60000, &mended);
        // Appended, so that a missing refusal noted above is still reported along with this.
        if (good.widgets.isEmpty())
            refused += QStringLiteral("\nthe full path was not taken");
        w.pressNext();
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    // The page was left only once the location was a full path.
    int left = pageLine(run.installer.log, kPage);
    // Steps from the page's own line to the next "next page: " line: with the page at 40 and the
    // next one at 55, left ends at 55. Without a later page it ends at the log's size, and a
    // negative start is left alone and fails the check below.
    while (left >= 0 && ++left < run.installer.log.size()
           && !run.installer.log.at(left).startsWith(QLatin1String("next page: "))) {
    }
    QVERIFY2(mended >= 0 && left > mended,
             qPrintable(QStringLiteral("location mended at log line %1, page left at %2\n").arg(mended).arg(left)
                        + QString::fromLocal8Bit(describe)));
    // The file must lie under the second location typed, which shows that neither the refused text
    // nor the configured folder was used.
    QVERIFY(QFileInfo::exists(root(folder) + QStringLiteral("/srv/mended/README")));
    QVERIFY(!QFileInfo::exists(root(folder) + QStringLiteral("/opt/gadget/README")));
}

// The test program needs no GUI application of its own, as the windows belong to the installer it
// starts.
QTEST_GUILESS_MAIN(tst_WizardLocation)
#include "tst_wizardlocation.moc"
