#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

#include "installtestsupport.h"
#include "wizardsupport.h"

// The installer while a package tool runs and its bar has a range: it
// waits on the tool's own events and animates nothing, so it does not wake
// up on its own.
class tst_WizardWait : public WizardTestCase
{
    Q_OBJECT

private slots:
    void idleWhileThePackageToolRuns_data();
    void idleWhileThePackageToolRuns();
};

namespace {

// Context switches (each one a wake-up) of the process's main thread and
// the process's CPU time in clock ticks; -1 when unreadable.
struct Usage {
    qint64 switches = -1;
    qint64 ticks = -1;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        usage.switches = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:"))
                usage.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return usage;
}

bool waitForFile(const QString &path, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

void tst_WizardWait::idleWhileThePackageToolRuns_data()
{
    // What the stand-in package tool prints before it sleeps.
    QTest::addColumn<QByteArray>("output");
    // The bar at its start (a busy bar moves: the run begins with one).
    QTest::newRow("before its first marks") << QByteArray();
    // The bar at a value.
    QTest::newRow("half a package's marks")
        << QByteArray("Updating / installing...\\n   1:wait-1.0-1    ####################");
}

void tst_WizardWait::idleWhileThePackageToolRuns()
{
    QFETCH(QByteArray, output);
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString marks = QDir(folder.root()).filePath(QStringLiteral("marks"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    const QString home = QDir(folder.root()).filePath(QStringLiteral("home"));
    for (const QString &dir : {marks, system, home})
        InstallerFolder::makeDir(dir);
    // The stand-in package tool prints its output, sleeps 3 s, says so and
    // waits to be let go.
    const QString tool = QDir(folder.bin()).filePath(QStringLiteral("wait-tool"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/wait-tool"),
                             "#!/bin/sh\nprintf '" + output + "'\n"
                             "touch \"$1/started\"\nsleep 3\ntouch \"$1/slept\"\n"
                             "while [ ! -e \"$1/go\" ]; do sleep 0.1; done\n"));
    QVERIFY(QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Wait</product>"
                                            "<version>1.0</version><component name=\"wait\"><handler>instrpm</handler>"
                                            "<display_name>A package tool that sleeps</display_name>"
                                            "<installer>%1</installer><command_line>%2</command_line>"
                                            "</component></setup>\n")
                                 .arg(tool, marks)
                                 .toUtf8()));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("QT_STYLE_OVERRIDE")); // the default style
    Wizard wizard(folder, environment);
    qint64 wakeUps = -1;
    qint64 ticks = -1;
    double seconds = 0;
    bool measured = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        if (waitForFile(marks + QStringLiteral("/started"), 60000)) {
            const Usage before = usageOf(w.processId());
            QElapsedTimer timer;
            timer.start();
            measured = waitForFile(marks + QStringLiteral("/slept"), 60000);
            const Usage after = usageOf(w.processId());
            seconds = timer.elapsed() / 1000.0;
            if (before.switches >= 0 && after.switches >= 0) {
                wakeUps = after.switches - before.switches;
                ticks = after.ticks - before.ticks;
            }
        }
        QFile go(marks + QStringLiteral("/go"));
        go.open(QIODevice::WriteOnly);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(measured, describe.constData());
    QVERIFY2(wakeUps >= 0 && seconds > 1, describe.constData());
    const double rate = wakeUps / seconds;
    // A 60 Hz animation wakes it 60 times a second.
    QVERIFY2(rate < 5, qPrintable(QStringLiteral("%1 wake-ups a second, %2 clock ticks of CPU in %3 s")
                                      .arg(rate)
                                      .arg(ticks)
                                      .arg(seconds)));
    QVERIFY2(!run.timedOut, describe.constData());
}

QTEST_GUILESS_MAIN(tst_WizardWait)
#include "tst_wizardwait.moc"
