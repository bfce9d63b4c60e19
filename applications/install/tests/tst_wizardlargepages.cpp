// The real installer on a real X server (Xvfb) with pages at the sizes a
// configuration allows: a licence of ten megabytes and five thousand
// components; and the licence's choice followed at once by Next. The
// user's clicks and keys go in through xdotool; the window probe beside
// the program says where the buttons are.
#include "wizardsupport.h"

namespace {

const int kComponents = 5000;

// Numbered lines of plain text, bytes long in all.
QByteArray licenceText(int bytes)
{
    QByteArray text;
    text.reserve(bytes);
    for (int n = 1; text.size() < bytes; ++n)
        text += QByteArray::number(n) + ". The licensee shall not copy, modify or distribute the software.\n";
    text.truncate(bytes - 1);
    return text + '\n';
}

// A licence and count components in groups of 100.
QByteArray setupXml(int count)
{
    QString components;
    for (int i = 1; i <= count; ++i)
        components += QStringLiteral("<component name=\"c%1\"><handler>instexe</handler>"
                                     "<display_name>Component %1</display_name><group>Group %2</group>"
                                     "<installer>/bin/true</installer></component>")
                          .arg(i)
                          .arg((i - 1) / 100 + 1);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version><agreement><path>license_en_US.txt</path>"
                          "<search>{app_path}</search><text_agree>I &amp;accept the licence</text_agree>"
                          "</agreement>%1</setup>\n")
        .arg(components)
        .toUtf8();
}

// How many lines of the log contain text.
int linesWith(const QString &logPath, const QString &text)
{
    int count = 0;
    for (const QString &line : InstallerFolder::readLog(logPath)) {
        if (line.contains(text))
            ++count;
    }
    return count;
}

// Waits, while the run goes on, for more than count lines of the log to
// contain text; false when they did not come within kWizardPatienceMs.
bool waitForLines(Wizard &wizard, const QString &logPath, const QString &text, int count)
{
    QElapsedTimer patience;
    patience.start();
    wizard.waitFor([&] { return linesWith(logPath, text) > count || patience.elapsed() > kWizardPatienceMs; });
    return linesWith(logPath, text) > count;
}

const QString kTextIn = QStringLiteral("Agreement page: the text is in the view");
const QString kPageChange = QStringLiteral("next page: ");

} // namespace

class tst_WizardLargePages : public WizardTestCase
{
    Q_OBJECT

private slots:
    void largePages();
    void nextRightAfterAccepting_data();
    void nextRightAfterAccepting();
};

void tst_WizardLargePages::largePages()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile(QStringLiteral("bin/license_en_US.txt"), licenceText(10 * 1024 * 1024)));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(kComponents)));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    const QString log = folder.logPath();

    // Licence, components, Back to the licence, components again.
    Wizard wizard(folder, wizardEnvironment(m_display, system));
    wizard.setTimeout(20 * 60 * 1000);
    int componentVisits = 0;
    bool answeredBeforeText = false;
    bool textCame = false;
    bool firstNextLeft = false;
    bool rowsListed = false;
    bool backShowsLicence = false;
    bool nextWhileTextCameLeft = false;
    const auto nextLeaves = [&log](Wizard &w) {
        // One click on Next, as a user gives it: once the window has
        // handled it, the next page is there.
        const int before = linesWith(log, kPageChange);
        w.pressNext();
        w.settle();
        return linesWith(log, kPageChange) > before;
    };
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page == QLatin1String("StpAgreementPage")) {
            // The window has answered since the page came, before the
            // text was all in its view; the text comes.
            answeredBeforeText = linesWith(log, kTextIn) == 0;
            textCame = waitForLines(w, log, kTextIn, 0);
            w.key(QStringLiteral("alt+a"));
            w.settle();
            firstNextLeft = nextLeaves(w);
            return true;
        }
        if (page == QLatin1String("StpComponentPage")) {
            if (++componentVisits > 1) {
                w.stop();
                return true;
            }
            rowsListed = waitForLines(w, log, QStringLiteral("component page listed %1 components").arg(kComponents), 0);
            // Back to the licence; the choice stays, and Next takes the
            // user on while the text is still coming.
            w.pressBack();
            backShowsLicence = !w.waitForSnapshot([](const WindowSnapshot &shown) {
                                     return shown.value(QStringLiteral("title ")) == QLatin1String("License Agreement");
                                 }).isNull();
            nextWhileTextCameLeft = nextLeaves(w);
            return true;
        }
        return false;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(componentVisits == 2, describe.constData());
    QVERIFY2(answeredBeforeText && textCame, "the window answered only once the whole licence was in its view");
    QVERIFY2(firstNextLeft, "the first click on Next after accepting did not leave the licence page");
    QVERIFY2(rowsListed, "the component page did not list every component");
    QVERIFY(backShowsLicence);
    QVERIFY2(nextWhileTextCameLeft, "Next did not leave the licence page while its text was coming");
    // The rows were listed once: going back and forth builds nothing again.
    QCOMPARE(linesWith(log, QStringLiteral("component page listed ")), 1);
}

void tst_WizardLargePages::nextRightAfterAccepting_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("click"); // Next clicked, or Return
    QTest::newRow("small licence, Next clicked") << 2000 << true;
    QTest::newRow("small licence, Return") << 2000 << false;
    QTest::newRow("10 MiB licence, Next clicked") << 10 * 1024 * 1024 << true;
}

void tst_WizardLargePages::nextRightAfterAccepting()
{
    QFETCH(int, bytes);
    QFETCH(bool, click);
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile(QStringLiteral("bin/license_en_US.txt"), licenceText(bytes)));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(1)));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    const QString log = folder.logPath();

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    bool reached = false;
    bool left = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpAgreementPage"))
            return false;
        reached = true;
        const WindowSnapshot shown =
            w.waitForSnapshot([](const WindowSnapshot &s) { return !s.button(QStringLiteral("btnNext")).isEmpty(); });
        // Alt+A and at once Next, as a quick user or a script gives them
        // (one xdotool call, the window focused first): the one press of
        // Next leaves the page.
        const QString id = shown.value(QStringLiteral("id "));
        QStringList input{QStringLiteral("windowfocus"), id, QStringLiteral("key"), QStringLiteral("--window"), id,
                          QStringLiteral("alt+a")};
        if (click) {
            const QPoint at = shown.inWindow(shown.button(QStringLiteral("btnNext")));
            input << QStringLiteral("mousemove") << QStringLiteral("--window") << id << QString::number(at.x())
                  << QString::number(at.y()) << QStringLiteral("click") << QStringLiteral("1");
        } else {
            input << QStringLiteral("Return");
        }
        const int before = linesWith(log, kPageChange);
        w.xdotool(input);
        w.settle();
        left = linesWith(log, kPageChange) > before;
        w.stop();
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    QVERIFY2(reached, run.installer.describe().right(3000).toLocal8Bit().constData());
    QVERIFY2(left, "Next right after Alt+A did not leave the licence page");
}

QTEST_GUILESS_MAIN(tst_WizardLargePages)
#include "tst_wizardlargepages.moc"
