// The real installer on a real X server (Xvfb): a click on a component's
// check box on the components page, as a user gives it through xdotool,
// with and without a window manager. The box probe beside the program says
// where the boxes are and what they show.
#include "windowtestsupport.h"
#include "wizardsupport.h"

namespace {

const int kComponents = 40;

// kComponents components in groups of ten; the first one's library comes
// last and is forced on while the first one is chosen.
QByteArray setupXml()
{
    QString components;
    for (int i = 1; i <= kComponents; ++i) {
        const QString features = i == 1 ? QStringLiteral("<requires>lib</requires>")
                                 : i == kComponents ? QStringLiteral("<provides>lib</provides>")
                                                    : QString();
        components += QStringLiteral("<component name=\"c%1\"><display_name>Component %1</display_name>"
                                     "<group>Group %2</group>%3</component>")
                          .arg(i)
                          .arg((i - 1) / 10 + 1)
                          .arg(features);
    }
    return gadgetSetupXml(components);
}

// The box probe's last snapshot in log: "NAME on|off X,Y" lines.
QStringList lastBoxes(const QStringList &log)
{
    const int end = log.lastIndexOf(QStringLiteral("box probe: end"));
    const int begin = log.lastIndexOf(QStringLiteral("box probe: begin"), end);
    if (end < 0 || begin < 0)
        return QStringList();
    QStringList boxes;
    for (int i = begin + 1; i < end; ++i)
        boxes.append(log.at(i).mid(QStringLiteral("box probe: ").size()));
    return boxes;
}

// The line of the component's box in boxes; empty when it is not shown.
QString boxOf(const QStringList &boxes, const QString &name)
{
    for (const QString &box : boxes) {
        if (box.startsWith(name + QLatin1Char(' ')))
            return box;
    }
    return QString();
}

} // namespace

class tst_WizardComponentClick : public WizardTestCase
{
    Q_OBJECT

private slots:
    void clickResolvesOnce_data();
    void clickResolvesOnce();
};

void tst_WizardComponentClick::clickResolvesOnce_data()
{
    addWindowManagerRows();
}

void tst_WizardComponentClick::clickResolvesOnce()
{
    QFETCH(bool, manager);
    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml()));
    QVERIFY(folder.addFile(QStringLiteral(BOX_PROBE_PLUGIN), QStringLiteral("bin")));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    const QString log = folder.logPath();

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    wizard.setTimeout(10 * 60 * 1000);
    QString before;
    QString after;
    QString libraryAfter;
    QStringList written;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpComponentPage"))
            return false;
        w.stop();
        // Every row listed, the first component's box on the screen.
        if (!w.waitFor([&] {
                return InstallerFolder::readLog(log).contains(
                           QStringLiteral("component page listed %1 components").arg(kComponents))
                       && !boxOf(lastBoxes(InstallerFolder::readLog(log)), QStringLiteral("Component 1")).isEmpty();
            }))
            return true;
        before = boxOf(lastBoxes(InstallerFolder::readLog(log)), QStringLiteral("Component 1"));
        const QStringList at = before.section(QLatin1Char(' '), -1).split(QLatin1Char(','));
        const int mark = InstallerFolder::readLog(log).size();
        w.click(at.value(0).toInt(), at.value(1).toInt());
        // The box goes off, the footer names the component.
        w.waitFor([&] {
            const QStringList now = InstallerFolder::readLog(log);
            return boxOf(lastBoxes(now), QStringLiteral("Component 1")).contains(QStringLiteral(" off "))
                   && !now.mid(mark).filter(QStringLiteral("setting string pageFooter = Component 1 is optional"))
                           .isEmpty();
        });
        w.settle();
        const QStringList now = InstallerFolder::readLog(log);
        after = boxOf(lastBoxes(now), QStringLiteral("Component 1"));
        written = now.mid(mark);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(before.contains(QStringLiteral(" on ")), describe.constData());
    QVERIFY2(after.contains(QStringLiteral(" off ")), describe.constData());

    // One pass over the components for the one click: one line for each
    // component's outcome, and the library, the only provider of what the
    // first one required, let go.
    for (int i = 1; i <= kComponents; ++i) {
        const QStringList lines = written.filter(QRegularExpression(QStringLiteral("^Component: c%1 ").arg(i)));
        QVERIFY2(lines.size() == 1, qPrintable(QStringLiteral("c%1: %2").arg(i).arg(lines.join(" | "))));
    }
    QVERIFY(written.contains(QStringLiteral("Component: c%1 scheduled as selected and enabled by default")
                                 .arg(kComponents)));
    // Only the library's state message and requirement list changed.
    QCOMPARE(written.filter(QStringLiteral(" setting string state_message = ")).size(), 1);
    QCOMPARE(written.filter(QStringLiteral(" setting string scheduled_requirement_list = ")).size(), 1);
}

QTEST_MAIN(tst_WizardComponentClick)
#include "tst_wizardcomponentclick.moc"
