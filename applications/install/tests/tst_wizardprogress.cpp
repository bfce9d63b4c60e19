// What the progress bar of the real installer shows while components
// install: a stand-in package tool that prints what rpm 4.18 prints through
// a pipe and holds at points the test releases, and a documentation tree
// copied without a configured file count. The installer (without a
// payload) runs on a real X server (Xvfb), pressed through with xdotool; a
// probe plug-in beside the program writes every value of the bar to the
// debug log.
#include "rpmtestsupport.h"
#include "windowtestsupport.h"
#include "wizardsupport.h"

#include <QRegularExpression>

namespace {

// One state of the bar, as the probe wrote it.
struct BarState
{
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    QString text;
    bool shown = false;

    bool full() const { return maximum > minimum && value >= maximum; }
    QString describe() const
    {
        return QStringLiteral("%1 of %2..%3 (%4, %5)")
            .arg(value)
            .arg(minimum)
            .arg(maximum)
            .arg(text, shown ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
};

// The bar's states in order: the one it shows at the first log line that
// begins with from, then each change up to the first line after it that
// begins with to (to the end without). The probe writes each change as it
// happens, so the state at a line is the last one written before it.
QList<BarState> barStates(const QStringList &log, const QString &from = QStringLiteral("next page: StpListPage"),
                          const QString &to = QString())
{
    static const QRegularExpression probe(
        QStringLiteral("^progress probe: (-?\\d+) of (-?\\d+)\\.\\.(-?\\d+) (\\S*) (shown|hidden)$"));
    QList<BarState> states;
    BarState current;
    bool seen = false;
    bool within = false;
    for (const QString &line : log) {
        if (!within && line.startsWith(from)) {
            within = true;
            if (seen)
                states << current;
        } else if (within && !to.isEmpty() && line.startsWith(to)) {
            break;
        }
        const QRegularExpressionMatch match = probe.match(line);
        if (!match.hasMatch())
            continue;
        current.value = match.captured(1).toInt();
        current.minimum = match.captured(2).toInt();
        current.maximum = match.captured(3).toInt();
        current.text = match.captured(4);
        current.shown = match.captured(5) == QLatin1String("shown");
        seen = true;
        if (within)
            states << current;
    }
    return states;
}

QString describe(const QList<BarState> &states)
{
    QStringList lines;
    for (const BarState &state : states)
        lines << state.describe();
    return lines.join(QLatin1Char('\n'));
}

// rpm 4.18's output for two packages, through a pipe: the checks' lines
// with their marks in one piece, then each package's marks one at a time.
// At each "hold N" it makes HOLD/held-N and waits for HOLD/go-N.
QByteArray standInTool(const QString &holdDir)
{
    const QByteArray marks(40, '#');
    return "#!/bin/sh\n"
           "hold() { : > '" + QFile::encodeName(holdDir) + "'/held-$1\n"
           "  while [ ! -e '" + QFile::encodeName(holdDir) + "'/go-$1 ]; do sleep 0.02; done; }\n"
           "marks() { i=0; while [ $i -lt $1 ]; do printf '#'; i=$((i+1)); done; }\n"
           "printf 'Verifying...                          '\n"
           "printf '" + marks + "\\n'\n"
           "printf 'Preparing...                          '\n"
           "printf '" + marks + "\\n'\n"
           "printf 'Updating / installing...\\n'\n"
           "printf 'gadget-2.0-1                          '\n"
           "marks 20\nhold 1\nmarks 20\nprintf '\\n'\n"
           "printf 'gadget-help-2.0-1                     '\n"
           "marks 20\nhold 2\nmarks 20\nprintf '\\n'\n"
           "hold 3\n"
           "exit 0\n";
}

// How often the bar was painted, as the probe last wrote it; -1 before.
int paintsOf(const QStringList &log)
{
    static const QRegularExpression painted(QStringLiteral("^progress probe: painted (\\d+)$"));
    for (int i = log.size() - 1; i >= 0; --i) {
        const QRegularExpressionMatch match = painted.match(log.at(i));
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

// b shows less than a.
bool showsLess(const BarState &a, const BarState &b)
{
    const qint64 range = qint64(a.maximum) - a.minimum;
    const qint64 next = qint64(b.maximum) - b.minimum;
    return range > 0 && next > 0 && (qint64(b.value) - b.minimum) * range < (qint64(a.value) - a.minimum) * next;
}

QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version>%1</setup>\n")
        .arg(body)
        .toUtf8();
}

} // namespace

class tst_WizardProgress : public WizardTestCase
{
    Q_OBJECT

private slots:
    void packageTool();
    void realPackage_data();
    void realPackage();
    void documentationCopy();
    void busyBarMoves();

private:
    // The installer in folder with the probe beside it and setup.xml holding
    // body; the environment of its run, HOME in the folder.
    bool prepare(InstallerFolder &folder, const QString &body, QProcessEnvironment *environment);
};

bool tst_WizardProgress::prepare(InstallerFolder &folder, const QString &body, QProcessEnvironment *environment)
{
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    const QString home = QDir(folder.root()).filePath(QStringLiteral("home"));
    InstallerFolder::makeDir(system);
    InstallerFolder::makeDir(home);
    *environment = wizardEnvironment(m_display, system);
    environment->insert(QStringLiteral("HOME"), home);
    return folder.isValid() && folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(body))
        && folder.addFile(QStringLiteral(PROGRESS_PROBE_PLUGIN), QStringLiteral("bin"));
}

void tst_WizardProgress::packageTool()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString hold = QDir(folder.root()).filePath(QStringLiteral("hold"));
    InstallerFolder::makeDir(hold);
    const QString tool = QDir(folder.bin()).filePath(QStringLiteral("tools/rpm"));
    InstallerFolder::makeDir(QFileInfo(tool).absolutePath());
    QVERIFY(writeExecutable(tool, standInTool(hold)));
    QProcessEnvironment environment;
    QVERIFY(prepare(folder,
                    QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                                   "<display_name>Gadget files</display_name><installer>%1</installer>"
                                   "<command_line>-ivh --force-debian --root /nowhere --dbpath /var/lib/rpm "
                                   "gadget-2.0-1.noarch.rpm gadget-help-2.0-1.noarch.rpm</command_line></component>")
                        .arg(tool),
                    &environment));

    // At each hold: the bar's value once the installer has read what the
    // tool printed, and everything the bar showed up to then.
    struct Hold
    {
        int value;
        QString text;
    };
    const QList<Hold> holds{{20, QStringLiteral("25%")}, {60, QStringLiteral("75%")}, {79, QStringLiteral("98%")}};
    QList<BarState> atHolds;
    QList<BarState> whileRunning;
    QString failure;
    Wizard wizard(folder, environment);
    wizard.setPageHandler([&](Wizard &, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        for (int i = 0; i < holds.size(); ++i) {
            const QString held = QDir(hold).filePath(QStringLiteral("held-%1").arg(i + 1));
            if (!waitForFile(held)) {
                failure = QStringLiteral("the tool did not reach hold %1").arg(i + 1);
                break;
            }
            QList<BarState> states;
            const bool reached = waitForLog(folder.logPath(), [&](const QStringList &log) {
                states = barStates(log);
                return !states.isEmpty() && states.last().value == holds.at(i).value;
            });
            whileRunning = states;
            if (!reached) {
                failure = QStringLiteral("at hold %1 the bar went:\n%2").arg(i + 1).arg(describe(states));
                break;
            }
            atHolds << states.last();
            QFile go(QDir(hold).filePath(QStringLiteral("go-%1").arg(i + 1)));
            go.open(QIODevice::WriteOnly);
        }
        if (!failure.isEmpty()) {
            // Let the tool end, so that the run ends.
            for (int i = 1; i <= holds.size(); ++i)
                QFile(QDir(hold).filePath(QStringLiteral("go-%1").arg(i))).open(QIODevice::WriteOnly);
        }
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray log = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(run.installer.exitedWith(0), log.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), log.constData());

    // Part-way and near the end, the bar follows the packages' own marks,
    // 40 to a package.
    QCOMPARE(atHolds.size(), holds.size());
    for (int i = 0; i < holds.size(); ++i) {
        QCOMPARE(atHolds.at(i).maximum, 80);
        QCOMPARE(atHolds.at(i).text, holds.at(i).text);
        QVERIFY(atHolds.at(i).shown);
    }
    // Never full while the tool runs.
    for (const BarState &state : qAsConst(whileRunning))
        QVERIFY2(!state.full(), qPrintable(describe(whileRunning)));
    // Full once it has ended.
    const QList<BarState> states = barStates(run.installer.log);
    bool ended = false;
    for (int i = whileRunning.size(); i < states.size(); ++i)
        ended = ended || (states.at(i).value == 80 && states.at(i).maximum == 80 && states.at(i).text == "100%");
    QVERIFY2(ended, qPrintable(describe(states)));
}

void tst_WizardProgress::realPackage_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("success");
    // What a package's script prints is no hash marks of the tool's.
    QTest::newRow("a script that prints marks")
        << "%post -p <lua>\nprint(\"# configuring\")\nprint(\"### done\")\n" << true;
    QTest::newRow("a package that cannot be installed") << "Requires: kiv-no-such-capability" << false;
}

void tst_WizardProgress::realPackage()
{
    QFETCH(QString, spec);
    QFETCH(bool, success);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString package = buildPackage(QDir(folder.root()).filePath(QStringLiteral("build")),
                                         QStringLiteral("kivscript"), spec);
    QVERIFY(!package.isEmpty());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("rpmroot"));
    InstallerFolder::makeDir(root);
    QProcessEnvironment environment;
    QVERIFY(prepare(folder,
                    QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                                   "<display_name>Gadget files</display_name><installer>rpm</installer>"
                                   "<command_line>-ivh --force-debian --root %1 --dbpath /var/lib/rpm %2"
                                   "</command_line></component>")
                        .arg(root, package),
                    &environment));
    Wizard wizard(folder, environment);
    const WizardRun run = wizard.pressThrough();
    const QByteArray log = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: %1").arg(success ? 1 : 0)),
             log.constData());
    QCOMPARE(QFileInfo::exists(QDir(root).filePath(QStringLiteral("opt/kivtest/kivscript.txt"))), success);

    // From the tool's start to the handler's end the bar never goes back;
    // it is full only at the end, once the tool has done its work.
    const QList<BarState> states =
        barStates(run.installer.log, QStringLiteral("instrpm: running"), QStringLiteral("@@@@ Setup"));
    QVERIFY2(!states.isEmpty(), qPrintable(describe(barStates(run.installer.log))));
    for (int i = 0; i < states.size(); ++i) {
        QVERIFY2(i == 0 || !showsLess(states.at(i - 1), states.at(i)), qPrintable(describe(states)));
        if (i + 1 < states.size())
            QVERIFY2(!states.at(i).full(), qPrintable(describe(states)));
    }
    QVERIFY2(states.last().full() == success, qPrintable(describe(states)));
    if (success)
        QCOMPARE(states.last().text, QStringLiteral("100%"));
}

void tst_WizardProgress::documentationCopy()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    // 150 files in a few folders, and no file count in setup.xml.
    for (int i = 0; i < 150; ++i)
        QVERIFY(folder.writeFile(QStringLiteral("bin/docsrc/part%1/page%2.html").arg(i % 5).arg(i),
                                 QByteArray("<html><body>page</body></html>")));
    QProcessEnvironment environment;
    QVERIFY(prepare(folder,
                    QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                                   "<display_name>Gadget help</display_name><srcdir>docsrc</srcdir>"
                                   "<size>1</size></component>"),
                    &environment));
    Wizard wizard(folder, environment);
    const WizardRun run = wizard.pressThrough();
    const QByteArray log = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), log.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), log.constData());
    QVERIFY(QFileInfo::exists(QDir(environment.value(QStringLiteral("HOME"))).filePath(
        QStringLiteral("Help/part4/page149.html"))));

    // Each copied file moves the bar one step of the tree's own count: half
    // way at the 75th, short of the end at the 149th, full at the last.
    const QList<BarState> states = barStates(run.installer.log);
    QMap<int, QString> shown;
    for (const BarState &state : states) {
        if (state.maximum == 150)
            shown.insert(state.value, state.text);
    }
    QCOMPARE(shown.value(75), QStringLiteral("50%"));
    QCOMPARE(shown.value(149), QStringLiteral("99%"));
    QVERIFY2(!states.isEmpty() && states.last().maximum == 150 && states.last().value == 150,
             qPrintable(describe(states)));
    QCOMPARE(states.last().text, QStringLiteral("100%"));
}

void tst_WizardProgress::busyBarMoves()
{
    // An installer program has no progress of its own: while it runs, the
    // bar is busy, and it moves, so that a long run does not look hung.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString hold = QDir(folder.root()).filePath(QStringLiteral("hold"));
    InstallerFolder::makeDir(hold);
    QVERIFY(writeExecutable(QDir(folder.bin()).filePath(QStringLiteral("busy.sh")),
                            "#!/bin/sh\n: > \"$1/started\"\nwhile [ ! -e \"$1/go\" ]; do sleep 0.05; done\n"));
    QProcessEnvironment environment;
    QVERIFY(prepare(folder,
                    QStringLiteral("<component name=\"busy\"><handler>instexe</handler>"
                                   "<display_name>Gadget setup program</display_name><ui>none</ui>"
                                   "<installer>busy.sh</installer><command_line>%1</command_line></component>")
                        .arg(hold),
                    &environment));
    environment.remove(QStringLiteral("QT_STYLE_OVERRIDE")); // the default style

    QList<BarState> states;
    int paintsWhenBusy = -1;
    int paints = -1;
    Wizard wizard(folder, environment);
    wizard.setPageHandler([&](Wizard &, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        const bool started = waitForFile(QDir(hold).filePath(QStringLiteral("started")));
        // Once the busy bar is shown, it is painted again and again.
        if (started && waitForLog(folder.logPath(), [&](const QStringList &log) {
                states = barStates(log);
                paints = paintsOf(log);
                const bool busy = !states.isEmpty() && states.last().shown && states.last().minimum == 0
                    && states.last().maximum == 0;
                if (busy && paintsWhenBusy < 0)
                    paintsWhenBusy = paints;
                return busy && paintsWhenBusy >= 0 && paints >= paintsWhenBusy + 10;
            })) {
            states = barStates(InstallerFolder::readLog(folder.logPath()));
        }
        QFile go(QDir(hold).filePath(QStringLiteral("go")));
        go.open(QIODevice::WriteOnly);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray log = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), log.constData());
    QVERIFY2(!states.isEmpty() && states.last().shown && states.last().maximum == 0,
             qPrintable(describe(states)));
    QVERIFY2(paintsWhenBusy >= 0 && paints >= paintsWhenBusy + 10,
             qPrintable(QStringLiteral("painted %1 times once busy, %2 in all").arg(paintsWhenBusy).arg(paints)));
}

QTEST_GUILESS_MAIN(tst_WizardProgress)
#include "tst_wizardprogress.moc"
