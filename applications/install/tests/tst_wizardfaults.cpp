// The real installer on a real X server (Xvfb) when the programs it runs
// misbehave: an installer program or a package tool that hangs, one that
// fails without a word, one that floods its error output, one that leaves
// a program behind, one that cannot be started, and the installer itself
// ended by a signal, also on a kernel without process descriptors (a shim
// preloaded). The package tool is the test's fake rpm (a real program)
// where its behaviour is the point.
#include "testmounts.h"
#include "windowtestsupport.h"
#include "wizardsupport.h"

#include <QDirIterator>
#include <QSettings>

#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/types.h>

namespace {

// Paths in texts name the case's folders by these words.
struct Folders
{
    QString bin;  // BIN: the installer's own folder
    QString out;  // OUT: where the programs record their process ids
    QString user; // the per-user settings store (XDG_CONFIG_HOME)
    QString system;

    QString expand(QString text) const
    {
        return text.replace(QLatin1String("BIN"), bin).replace(QLatin1String("OUT"), out);
    }
};

// State letter and process group of a process from /proc; an empty state
// when there is no such process.
struct ProcessState
{
    char state = 0;
    qint64 group = -1;
};

ProcessState processState(const QString &statPath)
{
    QFile file(statPath);
    ProcessState result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray stat = file.readAll();
    // "pid (name) S ppid pgrp ...": the name may hold blanks and brackets.
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 3)
        return result;
    result.state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
    result.group = fields.at(2).toLongLong();
    return result;
}

// Whether the process runs; a zombie has ended (nobody here may reap the
// orphans the kernel hands to the first process).
bool processLives(qint64 pid)
{
    const char state = processState(QStringLiteral("/proc/%1/stat").arg(pid)).state;
    return state != 0 && state != 'Z';
}

// The processes of the group that have not ended.
QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> members;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool number = false;
        const qint64 pid = it.fileName().toLongLong(&number);
        if (!number)
            continue;
        const ProcessState state = processState(it.filePath() + QStringLiteral("/stat"));
        if (state.group == group && state.state != 'Z' && state.state != 0)
            members << pid;
    }
    return members;
}

// Whether pid runs the installer program of the folder.
bool isInstaller(qint64 pid, const InstallerFolder &folder)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()
           == QFileInfo(folder.program()).canonicalFilePath();
}

// Kills what a failed case left running, the installer (the second id)
// excepted.
struct Leftovers
{
    const QList<qint64> &ids;
    ~Leftovers()
    {
        for (int i = 0; i < ids.size(); ++i) {
            if (i != 1)
                ::kill(pid_t(ids.at(i)), SIGKILL);
        }
    }
};

// One run of the installer whose program hangs (see runHanging). What
// the run started is killed when the object goes.
struct HangingRun
{
    InstallerFolder folder{QStringLiteral(SETUP_PROGRAM)};
    Folders folders;
    // The program's process id and its parent's (the installer's).
    QList<qint64> child;
    const Leftovers leftovers{child};
    // Whether the window answered while the program ran, and whether the
    // signal went to the installer then.
    bool answered = false;
    bool sent = false;
    WizardRun run;
};

// A shell line that starts a helper in the program's group which ignores
// SIGTERM, and goes on once the helper runs so; the helper writes its
// process id to OUT/helper ($1 the folder OUT).
const char kStartHelper[] = "(trap '' TERM; exec sh -c 'echo $$ > \"$1/helper.tmp\"; mv \"$1/helper.tmp\" \"$1/helper\"; "
                            "exec sleep 600000' helper \"$1\") &\n"
                            "while [ ! -e \"$1/helper\" ]; do sleep 0.05; done\n";

// The line that says how the ends of programs are noticed without process
// descriptors.
const char kSignalRoad[] = "Program ends are noticed through SIGCHLD: no process descriptor (Function not implemented)";

// The environment of a run on a kernel without process descriptors.
void useOldKernel(QProcessEnvironment *environment)
{
    environment->insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OLD_KERNEL_SHIM));
    // The shim comes before the sanitizers' runtime.
    QString sanitizer = environment->value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty())
        environment->insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral(":verify_asan_link_order=0"));
}

bool logHolds(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

// A component running the hanging installer program at BIN/hang.sh.
const char kHangingProgram[] = "<component name=\"hang\"><handler>instexe</handler>"
                               "<display_name>Hanging installer</display_name><ui>none</ui>"
                               "<installer>hang.sh</installer><command_line>OUT</command_line></component>";
// A component running the fake package tool at BIN/tools/rpm.
const char kToolComponent[] = "<component name=\"tool\"><handler>instrpm</handler>"
                              "<display_name>Gadget package</display_name><ui>%1</ui>"
                              "<installer>BIN/tools/rpm</installer><command_line>-ivh gadget.rpm</command_line>"
                              "</component>";

} // namespace

class tst_WizardFaults : public WizardTestCase
{
    Q_OBJECT

private slots:
    void signalEndsTheRun_data();
    void signalEndsTheRun();
    void killedInstallerTakesItsChild_data();
    void killedInstallerTakesItsChild();
    void failureIsNamed_data();
    void failureIsNamed();
    void startFailureIsNamed_data();
    void startFailureIsNamed();
    void hangupUnderNohup();

private:
    // A folder with the installer, the case's folders made.
    void makeFolders(const InstallerFolder &folder, Folders *folders);
    // The wizard's environment with the user and system settings in folders.
    QProcessEnvironment environmentFor(const Folders &folders) const;
    // The program's or tool's process ids "pid parent ..." once it runs.
    static bool waitForIds(const QString &path, const QString &logPath, QList<qint64> *ids);
    // Runs the wizard with one component that hangs: the fake package
    // tool, or the installer program BIN/hang.sh ("#!/bin/sh" and script;
    // it writes "$$ $PPID ..." to OUT/ids), on a kernel without process
    // descriptors when oldKernel. Once it runs and the window answers,
    // signal goes to the installer. False when the folders could not be made.
    bool runHanging(HangingRun *h, bool tool, const QByteArray &script, int signal, bool oldKernel = false);
};

QProcessEnvironment tst_WizardFaults::environmentFor(const Folders &folders) const
{
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.user);
    return environment;
}

void tst_WizardFaults::makeFolders(const InstallerFolder &folder, Folders *folders)
{
    folders->bin = folder.bin();
    folders->out = QDir(folder.root()).filePath(QStringLiteral("out"));
    folders->user = QDir(folder.root()).filePath(QStringLiteral("user"));
    folders->system = QDir(folder.root()).filePath(QStringLiteral("system"));
    for (const QString &dir : {folders->out, folders->user, folders->system})
        InstallerFolder::makeDir(dir);
}

bool tst_WizardFaults::waitForIds(const QString &path, const QString &logPath, QList<qint64> *ids)
{
    return QTest::qWaitFor(
        [&]() {
            *ids = readIds(path);
            return ids->size() >= 2 && logHolds(logPath, QStringLiteral(": starting "));
        },
        120000);
}

bool tst_WizardFaults::runHanging(HangingRun *h, bool tool, const QByteArray &script, int signal, bool oldKernel)
{
    InstallerFolder &folder = h->folder;
    if (!folder.isValid())
        return false;
    makeFolders(folder, &h->folders);
    const Folders &folders = h->folders;
    QList<qint64> *child = &h->child;
    QString ids;
    if (tool) {
        if (!installFakeRpm(folders.bin, QStringList{QStringLiteral("sleep 600000")})
            || !folder.writeFile(QStringLiteral("bin/setup.xml"),
                                 gadgetSetupXml(folders.expand(QString::fromLatin1(kToolComponent).arg("none")))))
            return false;
        ids = QDir(folders.bin).filePath(QStringLiteral("tools/call-0.pid"));
    } else {
        if (!writeExecutable(QDir(folders.bin).filePath(QStringLiteral("hang.sh")), "#!/bin/sh\n" + script)
            || !folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(folders.expand(kHangingProgram))))
            return false;
        ids = QDir(folders.out).filePath(QStringLiteral("ids"));
    }

    QProcessEnvironment environment = environmentFor(folders);
    if (oldKernel)
        useOldKernel(&environment);
    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        const bool running = waitForIds(ids, folder.logPath(), child);
        // The tool's third number is its group, no process of its own.
        if (tool)
            *child = child->mid(0, 2);
        // The window answers while the program runs.
        h->answered = running && w.settle();
        if (h->answered && isInstaller(child->at(1), folder))
            h->sent = ::kill(pid_t(child->at(1)), signal) == 0;
        return true;
    });
    h->run = wizard.pressThrough();
    return true;
}

void tst_WizardFaults::signalEndsTheRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("tool");      // the fake package tool hangs, else the installer program
    QTest::addColumn<QByteArray>("trap"); // the installer program's first line
    QTest::addColumn<bool>("helper");    // the installer program starts a helper that ignores SIGTERM
    QTest::addColumn<bool>("oldKernel"); // no process descriptors

    QTest::newRow("SIGTERM, installer program") << int(SIGTERM) << false << QByteArray() << false << false;
    QTest::newRow("SIGINT, installer program") << int(SIGINT) << false << QByteArray() << false << false;
    QTest::newRow("SIGHUP, installer program") << int(SIGHUP) << false << QByteArray() << false << false;
    // Its group is killed after a grace period.
    QTest::newRow("SIGTERM, installer program that ignores SIGTERM")
        << int(SIGTERM) << false << QByteArray("trap '' TERM\n") << false << false;
    // The program ends; what it left in its group is killed after the
    // grace period, though the installer is done before.
    QTest::newRow("SIGTERM, installer program whose helper ignores SIGTERM")
        << int(SIGTERM) << false << QByteArray() << true << false;
    QTest::newRow("SIGTERM, package tool") << int(SIGTERM) << true << QByteArray() << false << false;
    QTest::newRow("SIGINT, package tool") << int(SIGINT) << true << QByteArray() << false << false;
    QTest::newRow("SIGTERM, installer program, old kernel") << int(SIGTERM) << false << QByteArray() << false << true;
    QTest::newRow("SIGTERM, package tool, old kernel") << int(SIGTERM) << true << QByteArray() << false << true;
}

void tst_WizardFaults::signalEndsTheRun()
{
    QFETCH(int, signal);
    QFETCH(bool, tool);
    QFETCH(QByteArray, trap);
    QFETCH(bool, helper);
    QFETCH(bool, oldKernel);

    HangingRun h;
    // It starts a second program in its group and waits for it.
    const QByteArray second = helper ? QByteArray(kStartHelper) : QByteArray("sleep 600000 &\n");
    QVERIFY(runHanging(&h, tool,
                       trap + second + "echo \"$$ $PPID $!\" > \"$1/ids.tmp\"\n"
                                       "mv \"$1/ids.tmp\" \"$1/ids\"\nwait\n",
                       signal, oldKernel));
    const WizardRun &run = h.run;
    const QList<qint64> &child = h.child;
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(h.answered, describe.constData());
    QVERIFY2(h.sent, describe.constData());
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("Received signal %1: ending the installation").arg(signal)),
             describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 0")), describe.constData());
    QVERIFY2(!run.pages.contains(QStringLiteral("stpCompletePage")), describe.constData());
    QCOMPARE(installRecordTime(h.folders.system), qint64(-1));
    QCOMPARE(run.installer.logged(QString::fromLatin1(kSignalRoad)), oldKernel);
    // The child and whatever it started in its group were gone when the
    // installer had exited.
    QVERIFY2(groupMembers(child.at(0)).isEmpty(), describe.constData());
    if (child.size() > 2)
        QVERIFY(!processLives(child.at(2)));

    // The settings were written as on a normal exit: the last title the
    // run set is in the file.
    const QString file = QDir(h.folders.user).filePath(QStringLiteral("Unknown Organization/setup.conf"));
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    const QStringList titles = run.strings(QStringLiteral("pageTitle"));
    QVERIFY(!titles.isEmpty());
    const QStringList stored = QSettings(file, QSettings::IniFormat).allKeys();
    QString listTitle;
    for (const QString &key : stored) {
        if (key.endsWith(QLatin1String("StpListPage/pageTitle")))
            listTitle = QSettings(file, QSettings::IniFormat).value(key).toString();
    }
    QCOMPARE(listTitle, titles.last());
}

void tst_WizardFaults::killedInstallerTakesItsChild_data()
{
    QTest::addColumn<bool>("tool");
    QTest::newRow("installer program") << false;
    QTest::newRow("package tool") << true;
}

void tst_WizardFaults::killedInstallerTakesItsChild()
{
    QFETCH(bool, tool);

    HangingRun h;
    QVERIFY(runHanging(&h, tool,
                       "echo \"$$ $PPID\" > \"$1/ids.tmp\"\nmv \"$1/ids.tmp\" \"$1/ids\"\nexec sleep 600000\n",
                       SIGKILL));
    const WizardRun &run = h.run;
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(h.sent, describe.constData());
    QVERIFY2(run.installer.finished && run.installer.status == QProcess::CrashExit, describe.constData());
    QTRY_VERIFY_WITH_TIMEOUT(!processLives(h.child.at(0)), 30000);
    QCOMPARE(installRecordTime(h.folders.system), qint64(-1));
}

void tst_WizardFaults::failureIsNamed_data()
{
    QTest::addColumn<QByteArray>("script"); // the installer program's body, else the fake tool's behaviour
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QString>("reason");

    QTest::newRow("installer program, exit 3")
        << QByteArray("exit 3\n") << QStringList() << "Failing installer: the installer program ended with exit status 3";
    QTest::newRow("installer program, killed")
        << QByteArray("kill -9 $$\n") << QStringList()
        << "Failing installer: the installer program was ended by signal 9";
    QTest::newRow("package tool, exit 3 without error output")
        << QByteArray() << QStringList{QStringLiteral("exit 3")}
        << "Gadget package: the package tool ended with exit status 3";
}

void tst_WizardFaults::failureIsNamed()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, behaviour);
    QFETCH(QString, reason);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    Folders folders;
    makeFolders(folder, &folders);
    if (script.isEmpty()) {
        QVERIFY(installFakeRpm(folders.bin, behaviour));
        QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                                 gadgetSetupXml(folders.expand(QString::fromLatin1(kToolComponent).arg("full")))));
    } else {
        QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("fail.sh")), "#!/bin/sh\n" + script));
        QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                                 gadgetSetupXml(QStringLiteral("<component name=\"fail\"><handler>instexe</handler>"
                                                               "<display_name>Failing installer</display_name><ui>none</ui>"
                                                               "<installer>fail.sh</installer></component>"))));
    }

    QProcessEnvironment environment = environmentFor(folders);
    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(reason), describe.constData());
    // The install list page received it as an error message.
    QVERIFY2(run.installer.logged(QStringLiteral("!!!! ExceptionMessage(2):%1").arg(reason)), describe.constData());
    QCOMPARE(installRecordTime(folders.system), qint64(-1));
}

void tst_WizardFaults::startFailureIsNamed_data()
{
    QTest::addColumn<bool>("tool"); // the package tool, else an installer program
    QTest::addColumn<QString>("where"); // "noexec": on a noexec mount, "mode": without execute permission
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("row");
    QTest::newRow("installer program on a noexec mount")
        << false << "noexec" << "Could not launch executable (BIN/tools). Permission denied" << "Tools";
    QTest::newRow("package tool without execute permission")
        << true << "mode" << "Could not launch rpm executable (BIN/tools). Permission denied"
        << "Gadget package";
}

void tst_WizardFaults::startFailureIsNamed()
{
    // The row shows the failed state, the page and the log say which
    // program could not be started and why, and the run fails.
    QFETCH(bool, tool);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QFETCH(QString, row);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    Folders folders;
    makeFolders(folder, &folders);
    const QString tools = QDir(folders.bin).filePath(QStringLiteral("tools"));
    InstallerFolder::makeDir(tools);
    std::unique_ptr<TmpfsMount> noexec;
    if (where == QLatin1String("noexec")) {
        // In a mount namespace of the test's own.
        if (!privateMounts())
            QSKIP("no tmpfs can be mounted here");
        noexec.reset(new TmpfsMount(tools, "size=1m,mode=0755", MS_NOEXEC));
        if (!noexec->isMounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + noexec->error()));
    }
    QString component;
    if (tool) {
        QVERIFY(installFakeRpm(folders.bin, QStringList{QStringLiteral("exit 0")}));
        QVERIFY(QFile::setPermissions(QDir(tools).filePath(QStringLiteral("rpm")), QFile::ReadOwner | QFile::WriteOwner));
        component = folders.expand(QString::fromLatin1(kToolComponent).arg("none"));
    } else {
        QVERIFY(writeExecutable(QDir(tools).filePath(QStringLiteral("install.sh")), "#!/bin/sh\nexit 0\n"));
        component = QStringLiteral("<component name=\"tools\"><handler>instexe</handler>"
                                   "<display_name>Tools</display_name><ui>none</ui>"
                                   "<installer>tools/install.sh</installer></component>");
    }
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(component)));
    QVERIFY(folder.addFile(QStringLiteral(ROW_PROBE_PLUGIN), QStringLiteral("bin")));

    QProcessEnvironment environment = environmentFor(folders);
    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    reason = folders.expand(reason);
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(reason), describe.constData());
    // The install list page received it.
    QVERIFY2(run.installer.logged(QStringLiteral("!!!! ExceptionMessage(3):%1").arg(reason)), describe.constData());
    const int last = run.installer.log.lastIndexOf(QStringLiteral("row probe: end"));
    QCOMPARE(run.installer.log.value(last - 1), QStringLiteral("row probe: %1: setup_fail.png").arg(row));
    QCOMPARE(installRecordTime(folders.system), qint64(-1));
}

void tst_WizardFaults::hangupUnderNohup()
{
    // Started with SIGHUP ignored, as nohup starts it: a hangup while the
    // installer program runs changes nothing, for the installer and for the
    // program, and the run goes on to its end.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    Folders folders;
    makeFolders(folder, &folders);
    const QString go = QDir(folders.out).filePath(QStringLiteral("go"));
    QVERIFY(writeExecutable(QDir(folders.bin).filePath(QStringLiteral("hang.sh")),
                            "#!/bin/sh\necho \"$$ $PPID\" > \"$1/ids.tmp\"\nmv \"$1/ids.tmp\" \"$1/ids\"\n"
                            "while [ ! -e \"$1/go\" ]; do sleep 0.05; done\n"));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(folders.expand(kHangingProgram))));
    QProcessEnvironment environment = environmentFor(folders);

    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    QList<qint64> child;
    const Leftovers leftovers{child};
    bool hungUp = false;
    bool programIgnores = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        if (waitForIds(QDir(folders.out).filePath(QStringLiteral("ids")), folder.logPath(), &child)
            && isInstaller(child.at(1), folder)) {
            QFile status(QStringLiteral("/proc/%1/status").arg(child.at(0)));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    if (line.startsWith("SigIgn:"))
                        programIgnores = line.mid(7).trimmed().toULongLong(nullptr, 16) & (1u << (SIGHUP - 1));
                }
            }
            hungUp = ::kill(pid_t(child.at(1)), SIGHUP) == 0 && w.settle();
        }
        QFile(go).open(QIODevice::WriteOnly);
        return true;
    });
    // The installer inherits the ignored signal.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    sigaction(SIGHUP, &ignore, &previous);
    const WizardRun run = wizard.pressThrough();
    sigaction(SIGHUP, &previous, nullptr);
    QFile(go).open(QIODevice::WriteOnly);
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(hungUp, describe.constData());
    QVERIFY(programIgnores);
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY2(!run.installer.loggedStart(QStringLiteral("Received signal")), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
}

QTEST_GUILESS_MAIN(tst_WizardFaults)
#include "tst_wizardfaults.moc"
