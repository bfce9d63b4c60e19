// The real installer on a real X server (Xvfb) and what becomes of the
// programs it runs: what an installer program leaves running when it ends
// is its own, on Done and on a signal; what still runs when the installer
// ends goes with it, also a process whose main thread has ended; finished
// programs leave no zombie. Then the installer started as a launcher left
// SIGCHLD or SIGHUP, a program that ends before its end is watched (on a
// kernel without process descriptors, a shim preloaded), and a refused
// start, which writes nothing.
#include "windowtestsupport.h"
#include "wizardsupport.h"

#include <QDirIterator>

#include <csignal>
#include <sys/stat.h>

namespace {

// Paths in texts name the case's folders by these words.
struct Folders
{
    QString bin; // BIN: the installer's own folder
    QString out; // OUT: where the programs record what they are
    QString user;
    QString system;

    QString expand(QString text) const
    {
        return text.replace(QLatin1String("BIN"), bin).replace(QLatin1String("OUT"), out);
    }
};

Folders makeFolders(const InstallerFolder &folder)
{
    Folders folders;
    folders.bin = folder.bin();
    folders.out = QDir(folder.root()).filePath(QStringLiteral("out"));
    folders.user = QDir(folder.root()).filePath(QStringLiteral("user"));
    folders.system = QDir(folder.root()).filePath(QStringLiteral("system"));
    for (const QString &dir : {folders.out, folders.user, folders.system})
        InstallerFolder::makeDir(dir);
    return folders;
}

QByteArray setupXml(const QString &components)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version>%1</setup>\n")
        .arg(components)
        .toUtf8();
}

// A component that runs BIN/NAME.sh with OUT as its argument.
QString programComponent(const QString &name)
{
    return QStringLiteral("<component name=\"%1\"><handler>instexe</handler><display_name>%1</display_name>"
                          "<ui>none</ui><installer>%1.sh</installer><command_line>OUT</command_line></component>")
        .arg(name);
}

// The fields after the name of a stat line; empty when it cannot be read.
QList<QByteArray> statFields(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QList<QByteArray>();
    const QByteArray stat = file.readAll();
    const int close = stat.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

// Whether a thread of the process has not ended: its first thread shows
// "Z" as soon as it alone has ended.
bool processLives(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList entries = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : entries) {
        const QList<QByteArray> fields = statFields(QStringLiteral("%1/%2/stat").arg(tasks, task));
        if (!fields.isEmpty() && !fields.at(0).startsWith('Z') && !fields.at(0).startsWith('X'))
            return true;
    }
    return false;
}

// The processes of the group that have not ended.
QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> members;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QList<QByteArray> fields = number ? statFields(QStringLiteral("/proc/%1/stat").arg(pid))
                                                : QList<QByteArray>();
        if (fields.size() > 2 && fields.at(2).toLongLong() == group && processLives(pid))
            members << pid;
    }
    return members;
}

// The children of parent that have ended and wait to be reaped.
QList<qint64> zombieChildren(qint64 parent)
{
    QList<qint64> zombies;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(entry));
        if (fields.size() > 1 && fields.at(0) == "Z" && fields.at(1).toLongLong() == parent)
            zombies << entry.toLongLong();
    }
    return zombies;
}

// Kills what the programs left running when the case ends.
struct Leftovers
{
    QList<qint64> pids;
    ~Leftovers()
    {
        for (const qint64 pid : qAsConst(pids))
            ::kill(pid_t(pid), SIGKILL);
    }
};

// A shell line that starts a helper in the program's group which ignores
// SIGTERM and writes its process id to OUT/NAME ($1 the folder OUT), and
// goes on once the helper runs.
QByteArray startHelper(const QByteArray &name)
{
    return "(trap '' TERM; exec sh -c 'echo $$ > \"$1/" + name + ".tmp\"; mv \"$1/" + name + ".tmp\" \"$1/" + name
           + "\"; exec sleep 600000' helper \"$1\") &\n"
             "while [ ! -e \"$1/" + name + "\" ]; do sleep 0.05; done\n";
}

// The same with a helper that ignores SIGTERM and ends its main thread
// while a second thread runs.
QByteArray startThreadHelper(const QByteArray &name)
{
    return "\"" KIV_HELPER "\" threadexit \"$1/" + name + "\" &\n"
           "while [ ! -e \"$1/" + name + "\" ]; do sleep 0.05; done\n";
}

// The environment of a run on a kernel without process descriptors.
void useOldKernel(QProcessEnvironment *environment)
{
    environment->insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OLD_KERNEL_SHIM));
    // The shim comes before the sanitizers' runtime.
    const QString sanitizer = environment->value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        environment->insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral(":verify_asan_link_order=0"));
}

const char kSignalRoad[] = "Program ends are noticed through SIGCHLD: no process descriptor (Function not implemented)";

bool logHolds(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

// A signal's bit in a mask line of /proc/PID/status ("SigIgn:\t...").
bool maskHas(const QByteArray &status, const char *mask, int signal)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(mask))
            return line.mid(int(qstrlen(mask))).trimmed().toULongLong(nullptr, 16) & (quint64(1) << (signal - 1));
    }
    return false;
}

} // namespace

class tst_WizardPrograms : public WizardTestCase
{
    Q_OBJECT

private slots:
    void helperOutlivesItsProgram_data();
    void helperOutlivesItsProgram();
    void signalEndsWhatRuns_data();
    void signalEndsWhatRuns();
    void startConditions_data();
    void startConditions();
    void refusedStartWritesNothing();

private:
    QProcessEnvironment environmentFor(const Folders &folders, bool oldKernel) const;
};

QProcessEnvironment tst_WizardPrograms::environmentFor(const Folders &folders, bool oldKernel) const
{
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.user);
    if (oldKernel)
        useOldKernel(&environment);
    return environment;
}

void tst_WizardPrograms::helperOutlivesItsProgram_data()
{
    QTest::addColumn<int>("code");   // the installer program's exit status
    QTest::addColumn<int>("status"); // the installer's
    QTest::addColumn<bool>("oldKernel");
    QTest::newRow("Done after the run") << 0 << 0 << false;
    QTest::newRow("Done after a failed run") << 3 << 1 << false;
    QTest::newRow("Done after the run, old kernel") << 0 << 0 << true;
}

void tst_WizardPrograms::helperOutlivesItsProgram()
{
    // The installer program leaves a helper in its group, one that even
    // ignores SIGTERM, and ends. The run goes on to Done; the helper still
    // runs when the installer has exited, and its group was never ended.
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(bool, oldKernel);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const Folders folders = makeFolders(folder);
    QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("left.sh")),
                            "#!/bin/sh\n" + startHelper("helper") + "echo $$ > \"$1/ids\"\nexit "
                                + QByteArray::number(code) + "\n"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             setupXml(folders.expand(programComponent(QStringLiteral("left"))))));

    Wizard wizard(folder, environmentFor(folders, oldKernel));
    wizard.setTimeout(240000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    const qint64 program = readIds(QDir(folders.out).filePath(QStringLiteral("ids"))).value(0);
    const qint64 helper = readIds(QDir(folders.out).filePath(QStringLiteral("helper"))).value(0);
    const Leftovers leftovers{{helper}};

    QVERIFY2(program > 0 && helper > 0, describe.constData());
    QVERIFY2(run.installer.exitedWith(status), describe.constData());
    QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
    QVERIFY2(processLives(helper), describe.constData());
    QVERIFY2(!run.installer.logged(QStringLiteral("Ending process group %1").arg(program)), describe.constData());
    QCOMPARE(run.installer.logged(QString::fromLatin1(kSignalRoad)), oldKernel);
}

void tst_WizardPrograms::signalEndsWhatRuns_data()
{
    QTest::addColumn<bool>("threadExit"); // the running program's helper ends its main thread
    QTest::addColumn<bool>("oldKernel");
    QTest::newRow("helper ignores SIGTERM") << false << false;
    QTest::newRow("helper ignores SIGTERM, old kernel") << false << true;
    QTest::newRow("helper's main thread ended") << true << false;
    QTest::newRow("helper's main thread ended, old kernel") << true << true;
}

void tst_WizardPrograms::signalEndsWhatRuns()
{
    // The first installer program leaves a helper and ends; the second
    // starts one that ignores SIGTERM and waits for it. While the second
    // runs, the first is no zombie of the installer's; then SIGTERM comes.
    // The second program's group is gone when the installer has exited, the
    // first one's helper still runs.
    QFETCH(bool, threadExit);
    QFETCH(bool, oldKernel);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const Folders folders = makeFolders(folder);
    QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("left.sh")),
                            "#!/bin/sh\n" + startHelper("left") + "echo $$ > \"$1/first\"\nexit 0\n"));
    QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("hang.sh")),
                            "#!/bin/sh\n" + (threadExit ? startThreadHelper("member") : startHelper("member"))
                                + "echo \"$$ $PPID\" > \"$1/ids.tmp\"\nmv \"$1/ids.tmp\" \"$1/ids\"\nwait\n"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             setupXml(folders.expand(programComponent(QStringLiteral("left"))
                                                     + programComponent(QStringLiteral("hang"))))));

    Wizard wizard(folder, environmentFor(folders, oldKernel));
    wizard.setTimeout(240000);
    Leftovers leftovers;
    QList<qint64> ids;
    QList<qint64> zombies{-1};
    bool sent = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        const bool running = w.waitFor([&]() {
            ids = readIds(QDir(folders.out).filePath(QStringLiteral("ids")));
            return ids.size() == 2 && logHolds(folder.logPath(), QStringLiteral("instexe: running >>>hang.sh"));
        });
        leftovers.pids << readIds(QDir(folders.out).filePath(QStringLiteral("left"))).value(0)
                       << readIds(QDir(folders.out).filePath(QStringLiteral("member"))).value(0);
        if (running && w.settle()) {
            zombies = zombieChildren(ids.at(1));
            sent = ::kill(pid_t(ids.at(1)), SIGTERM) == 0;
        }
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(sent, describe.constData());
    QVERIFY2(leftovers.pids.at(0) > 0 && leftovers.pids.at(1) > 0, describe.constData());
    QCOMPARE(zombies, QList<qint64>());
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("Received signal %1: ending the installation").arg(SIGTERM)),
             describe.constData());
    QCOMPARE(run.installer.logged(QString::fromLatin1(kSignalRoad)), oldKernel);
    QVERIFY2(groupMembers(ids.at(0)).isEmpty(), describe.constData());
    QVERIFY2(!processLives(leftovers.pids.at(1)), describe.constData());
    QVERIFY2(processLives(leftovers.pids.at(0)), describe.constData());
}

void tst_WizardPrograms::startConditions_data()
{
    // launcher: how the launcher leaves signal ("" no launcher); late: the
    // shim watches each program's end only once it has ended.
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("oldKernel");
    QTest::addColumn<bool>("late");
    QTest::addColumn<QString>("logged");

    QTest::newRow("SIGCHLD ignored") << "ignore" << int(SIGCHLD) << false << false << "";
    QTest::newRow("SIGCHLD blocked, old kernel") << "block" << int(SIGCHLD) << true << false << "";
    QTest::newRow("SIGHUP ignored") << "ignore" << int(SIGHUP) << false << false
                                    << "Signal 1 was ignored at start: it stays ignored";
    QTest::newRow("program ended before it was watched, old kernel") << "" << 0 << true << true << "";
}

void tst_WizardPrograms::startConditions()
{
    // The installer program records the signals it found and ends: the run
    // succeeds, and the program found SIGCHLD at its default, unblocked.
    QFETCH(QString, launcher);
    QFETCH(int, signal);
    QFETCH(bool, oldKernel);
    QFETCH(bool, late);
    QFETCH(QString, logged);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const Folders folders = makeFolders(folder);
    // The shell reads its own masks itself: a child (grep) could see the
    // moment around its fork in which the shell blocks every signal.
    QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("report.sh")),
                            "#!/bin/sh\nwhile read -r line; do case $line in Sig*) echo \"$line\";; esac; done"
                            " < /proc/$$/status > \"$1/status.tmp\"\n"
                            "mv \"$1/status.tmp\" \"$1/status\"\n"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             setupXml(folders.expand(programComponent(QStringLiteral("report"))))));
    if (!launcher.isEmpty()) {
        // The launcher takes the installer's place and starts it.
        const QString real = folder.program() + QStringLiteral(".bin");
        QVERIFY(QFile::rename(folder.program(), real));
        QVERIFY(writeExecutable(folder.program(), QStringLiteral("#!/bin/sh\nexec \"%1\" launch %2 %3 \"%4\" \"$@\"\n")
                                                      .arg(QStringLiteral(KIV_HELPER), launcher)
                                                      .arg(signal)
                                                      .arg(real)
                                                      .toLocal8Bit()));
    }
    QProcessEnvironment environment = environmentFor(folders, oldKernel);
    if (late)
        environment.insert(QStringLiteral("KIV_OLD_KERNEL_LATE"), QStringLiteral("1"));

    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    QCOMPARE(run.installer.logged(QString::fromLatin1(kSignalRoad)), oldKernel);
    if (!logged.isEmpty())
        QVERIFY2(run.installer.logged(logged), describe.constData());
    QFile status(QDir(folders.out).filePath(QStringLiteral("status")));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray masks = status.readAll();
    QVERIFY2(!maskHas(masks, "SigIgn:", SIGCHLD), masks.constData());
    QVERIFY2(!maskHas(masks, "SigBlk:", SIGCHLD), masks.constData());
    // A signal other than SIGCHLD ignored at start stays ignored.
    QCOMPARE(maskHas(masks, "SigIgn:", SIGHUP), signal == SIGHUP);
}

void tst_WizardPrograms::refusedStartWritesNothing()
{
    // Started by the unprivileged user, with a home and a settings folder
    // it may write: the box, status 1, and nothing in the settings folder.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(openToOthers(folder));
    const QString home = QDir(folder.root()).filePath(QStringLiteral("home"));
    const QString config = QDir(home).filePath(QStringLiteral(".config"));
    QVERIFY(QDir().mkpath(config));
    for (const QString &dir : {home, config})
        QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);

    QProcessEnvironment environment = wizardEnvironment(m_display, folder.root());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    TiedProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid"), QStringLiteral("65534"), QStringLiteral("--regid"),
                   QStringLiteral("65534"), QStringLiteral("--clear-groups"), folder.program()});
    QVERIFY(process.waitForStarted(kWizardPatienceMs));

    // The message box, the only window of the process; OK ends it.
    QString box;
    QVERIFY(QTest::qWaitFor(
        [&]() {
            QByteArray output;
            runProgram(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(process.processId()), QStringLiteral("--name"), QStringLiteral(".")},
                       environment, &output);
            box = QString::fromLatin1(output.trimmed());
            return !box.isEmpty() || process.state() == QProcess::NotRunning;
        },
        kWizardPatienceMs));
    QVERIFY2(!box.isEmpty() && !box.contains(QLatin1Char('\n')), qPrintable(box));
    sendKey(box, QStringLiteral("Return"), environment);
    QVERIFY(process.waitForFinished(kWizardPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The installer's own lines on standard error (not the toolkit's).
    QStringList told;
    for (const QByteArray &line : process.readAllStandardError().split('\n')) {
        if (line.startsWith("setup: "))
            told << QString::fromLocal8Bit(line);
    }
    QCOMPARE(told, QStringList(QStringLiteral(
                        "setup: In order to install this package, you need to have super user privilege.")));

    QStringList written;
    QDirIterator it(config, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    QCOMPARE(written, QStringList());
}

QTEST_GUILESS_MAIN(tst_WizardPrograms)
#include "tst_wizardprograms.moc"
