// The real installer on a real X server (Xvfb) at its limits: a package
// tool that floods its error output, and thousands of components. The
// package tool is the test's fake rpm (a real program); a probe plug-in
// beside the installer writes what the window shows to the debug log.
#include "wizardsupport.h"

#include <QDateTime>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// The bytes of the debug log the installer wrote itself: the lines of the
// page probe and of the driver's window probe left out.
qint64 installerLogBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 bytes = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.indexOf(" : page probe: ") != 23 && line.indexOf(" : window probe: ") != 23)
            bytes += line.size();
    }
    return bytes;
}

// When the installer logged the first message that begins with prefix, in
// milliseconds of its own clock; -1 when it logged none.
qint64 loggedAt(const QString &path, const QByteArray &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.mid(23, 3) == " : " && line.mid(26).startsWith(prefix))
            return QDateTime::fromString(QString::fromLatin1(line.left(23)), QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"))
                .toMSecsSinceEpoch();
    }
    return -1;
}

// The CPU time a process has used so far, in milliseconds (its children's
// not counted); -1 when it cannot be read.
qint64 cpuMilliseconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // "pid (name) S ppid ...": utime and stime are the 12th and 13th
    // fields after the name.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// Follows a growing log file, reading each byte once.
class LogFollower
{
public:
    explicit LogFollower(const QString &path) : m_file(path) {}

    // Waits, while the installer runs, for a line after the last one found
    // that contains text; false when none came.
    bool waitFor(Wizard &wizard, const QByteArray &text)
    {
        return wizard.waitFor([&]() {
            if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
                return false;
            m_pending += m_file.readAll();
            const int at = m_pending.indexOf(text);
            const int end = m_pending.indexOf('\n', qMax(at, 0));
            if (at >= 0 && end >= 0) {
                m_pending.remove(0, end + 1);
                return true;
            }
            // Whole lines without it are done with.
            const int last = m_pending.lastIndexOf('\n');
            if (last >= 0 && at < 0)
                m_pending.remove(0, last + 1);
            return false;
        });
    }

private:
    QFile m_file;
    QByteArray m_pending;
};

// What the fake tool's "errlines" writes as line n, without its line break.
QString errorLine(int n)
{
    QString line = QStringLiteral("line %1 ").arg(n);
    return line + QString(127 - line.size(), QLatin1Char('x'));
}

} // namespace

class tst_WizardLimits : public WizardTestCase
{
    Q_OBJECT

private slots:
    void floodedErrorOutput_data();
    void floodedErrorOutput();
    void manyNoisyComponents();
    void manyComponents();

private:
    // The installer in folder with the page probe beside it, the fake
    // package tool playing behaviour and setup.xml holding components, run
    // until the probe has seen the install list page as the run left it
    // (the heading changes then); seen tells whether it did.
    WizardRun runToPageEnd(InstallerFolder &folder, const QStringList &behaviour, const QString &components,
                           bool *seen);
};

WizardRun tst_WizardLimits::runToPageEnd(InstallerFolder &folder, const QStringList &behaviour,
                                         const QString &components, bool *seen)
{
    *seen = false;
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    if (!folder.isValid() || !folder.addFile(QStringLiteral(PAGE_PROBE_PLUGIN), QStringLiteral("bin"))
        || !installFakeRpm(folder.bin(), behaviour)
        || !folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(components)))
        return WizardRun();
    Wizard wizard(folder, wizardEnvironment(m_display, system));
    wizard.setTimeout(20 * 60 * 1000);
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        LogFollower log(folder.logPath());
        *seen = log.waitFor(w, "ListPage setting install success: ") && log.waitFor(w, " : page probe: end");
        return true;
    });
    return wizard.pressThrough();
}

void tst_WizardLimits::floodedErrorOutput_data()
{
    QTest::addColumn<QString>("ui");
    QTest::newRow("full ui: the page shows the output") << "full";
    QTest::newRow("no ui: only the log has it") << "none";
}

void tst_WizardLimits::floodedErrorOutput()
{
    QFETCH(QString, ui);

    // 200 MiB in lines of 128 bytes, then a failure.
    const int lines = 1638400;
    const qint64 output = qint64(lines) * 128;
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    bool seen = false;
    const WizardRun run =
        runToPageEnd(folder, QStringList{QStringLiteral("errlines %1").arg(lines), QStringLiteral("exit 1")},
                     QStringLiteral("<component name=\"tool\"><handler>instrpm</handler>"
                                    "<display_name>Gadget package</display_name><ui>%1</ui>"
                                    "<installer>%2/tools/rpm</installer>"
                                    "<command_line>-ivh gadget.rpm</command_line></component>")
                         .arg(ui, folder.bin()),
                     &seen);
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    // The run ended as for any failed package.
    QVERIFY2(!run.timedOut, describe.constData());
    QVERIFY2(seen, describe.constData());
    QVERIFY2(run.listPageStayed, describe.constData());
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 0")), describe.constData());

    // The log keeps the first and the last 64 KiB of the output and says
    // how much lies between; the page's copy of the messages is bounded too.
    const qint64 logged = installerLogBytes(folder.logPath());
    QVERIFY2(logged > 0 && logged < 512 * 1024, qPrintable(QStringLiteral("%1 bytes logged").arg(logged)));
    QVERIFY2(run.installer.logged(
                 QStringLiteral("Install Error: [%1 characters of error output left out]").arg(output - 2 * 65536)),
             describe.constData());
    QVERIFY2(run.installer.loggedStart(QStringLiteral("Install Error: %1").arg(errorLine(0))), describe.constData());

    // What the window showed last.
    const QString shown = lastMessageView(run.installer.log);
    QVERIFY2(!shown.isNull(), describe.constData());
    const QStringList shownLines = shown.split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
    QVERIFY(!shownLines.isEmpty());
    if (ui == QLatin1String("full")) {
        // The output's end with a note of what was left out.
        static const QRegularExpression note(
            QStringLiteral("^\\[[0-9,.\\s]+ characters of earlier messages from Gadget package left out\\]$"));
        QVERIFY2(note.match(shownLines.first()).hasMatch(), qPrintable(shownLines.first()));
        QCOMPARE(shownLines.last(), errorLine(lines - 1));
        QVERIFY2(shown.size() < 70000, qPrintable(QString::number(shown.size())));
        QVERIFY(!shown.contains(errorLine(0)));
    } else {
        // Only why the package failed.
        QCOMPARE(shownLines, QStringList(QStringLiteral("Gadget package: the package tool ended with exit status 1")));
    }
}

void tst_WizardLimits::manyNoisyComponents()
{
    // 200 package components that each write 100 KiB of error output and
    // fail, named with markup: the page keeps the newest messages within
    // its bound, under a note that names the components as written.
    const int count = 200;
    const int lines = 800;
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QString components;
    for (int i = 1; i <= count; ++i)
        components += QStringLiteral("<component name=\"c%1\"><handler>instrpm</handler>"
                                     "<display_name>&lt;b&gt;Tools&lt;/b&gt; &amp; more %1</display_name>"
                                     "<installer>%2/tools/rpm</installer>"
                                     "<command_line>-ivh tools-%1.rpm</command_line></component>")
                          .arg(i)
                          .arg(folder.bin());
    bool seen = false;
    const WizardRun run = runToPageEnd(
        folder, QStringList{QStringLiteral("errlines %1").arg(lines), QStringLiteral("exit 1")}, components, &seen);
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(!run.timedOut, describe.constData());
    QVERIFY2(seen, describe.constData());
    QVERIFY2(run.listPageStayed, describe.constData());
    int failed = 0;
    for (const QString &line : run.installer.log) {
        if (line.startsWith(QLatin1String("@@@@ Setup failed for handler <b>Tools</b> & more ")))
            ++failed;
    }
    QCOMPARE(failed, count);
    const qint64 begun = loggedAt(folder.logPath(), "next page: StpListPage");
    const qint64 ended = loggedAt(folder.logPath(), "ListPage setting install success: 0");
    qInfo("%d components of %d KiB of error output each: %lld ms on the install list page", count, lines / 8,
          ended - begun);

    const QString shown = lastMessageView(run.installer.log);
    QVERIFY2(shown.size() < 70000, qPrintable(QString::number(shown.size())));
    const QStringList shownLines = shown.split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
    QVERIFY(!shownLines.isEmpty());
    static const QRegularExpression note(
        QStringLiteral("^\\[[0-9,.\\s]+ characters of earlier messages from <b>Tools</b> & more 1, "
                       "<b>Tools</b> & more 2, <b>Tools</b> & more 3, \u2026 left out\\]$"));
    QVERIFY2(note.match(shownLines.first()).hasMatch(), qPrintable(shownLines.first()));
    QCOMPARE(shownLines.last(), errorLine(lines - 1));
}

void tst_WizardLimits::manyComponents()
{
    // Thousands of components whose installer program ends at once. The
    // deadline is in the installer's own CPU time, which another load on
    // the machine hardly changes, where the time on the clock varies
    // tenfold with it: 6 ms a component. A start that copied the
    // installer's memory for each program (a fork), and a repaint for
    // each component, took about 20 ms a component here, more the more
    // components came before; the installer now takes well under 1 ms
    // (a few ms in the sanitizer build).
    const int count = 5000;
    const qint64 budgetMs = 6 * count;
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(folder.addFile(QStringLiteral(QUICK_PROGRAM), QStringLiteral("bin"), QStringLiteral("quick")));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    QString components;
    for (int i = 1; i <= count; ++i)
        components += QStringLiteral("<component name=\"c%1\"><handler>instexe</handler>"
                                     "<display_name>Component %1</display_name><ui>none</ui>"
                                     "<installer>quick</installer></component>")
                          .arg(i);
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(components)));

    Wizard wizard(folder, wizardEnvironment(m_display, system));
    wizard.setTimeout(30 * 60 * 1000);
    // The run is followed here, reading the growing log once; the list
    // page moves on by itself.
    bool runEnded = false;
    qint64 cpu = -1;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        const qint64 before = cpuMilliseconds(w.processId());
        runEnded = LogFollower(folder.logPath()).waitFor(w, "ListPage setting install success: ");
        const qint64 after = cpuMilliseconds(w.processId());
        if (before >= 0 && after >= 0)
            cpu = after - before;
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(runEnded, describe.constData());
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY2(!run.listPageStayed, describe.constData());
    int installed = 0;
    for (const QString &line : run.installer.log) {
        if (line.startsWith(QLatin1String("@@@@ Setup succeeded for handler Component ")))
            ++installed;
    }
    QCOMPARE(installed, count);
    const qint64 shown = loggedAt(folder.logPath(), "next page: StpListPage");
    const qint64 ended = loggedAt(folder.logPath(), "ListPage setting install success: 1");
    QVERIFY2(shown > 0 && ended >= shown, describe.constData());
    const QString figures = QStringLiteral("%1 components: %2 ms on the install list page, %3 ms of the installer's CPU")
                                .arg(count)
                                .arg(ended - shown)
                                .arg(cpu);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(cpu >= 0 && cpu < budgetMs, qPrintable(figures));
}

QTEST_GUILESS_MAIN(tst_WizardLimits)
#include "tst_wizardlimits.moc"
