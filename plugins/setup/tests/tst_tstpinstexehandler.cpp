/*
 * Runs shell scripts and system programs through the instexe handler and checks the status,
 * signals, messages and log lines that follow, and what the started program sees of its
 * surroundings. Each test makes a SetupFixture, loads a configuration built by exeComponent(),
 * takes handler 0 and calls setup() on it. Where a test needs the program's own view, the program
 * writes it to a file named by an action parameter, and the test reads that file once setup() has
 * returned. PATH, the environment and the current folder belong to the whole test process, so what
 * a test changes there has to be put back.
 */
#include <QSignalSpy>
#include <QtTest>

#include "setuptestsupport.h"
#include "tkivfile.h"

#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The installer and the command line are escaped because they become XML text, and the tests pass
// quotes, > and & in them. The children go in as they are, so a caller can hand over elements such
// as <ui>quiet</ui>. One arg() call with three values replaces all the markers in one pass, so a
// %1 inside a command line would not be taken for a marker.
QString exeComponent(const QString &installer, const QString &commandLine, const QString &children = QString())
{
    return QStringLiteral("<component name=\"c\"><handler>instexe</handler><display_name>C</display_name>"
                          "<installer>%1</installer><command_line>%2</command_line>%3</component>")
        .arg(installer.toHtmlEscaped(), commandLine.toHtmlEscaped(), children);
}

} // namespace

// QtTest runs a slot once for each row its _data slot adds, with cleanup() after each row. The
// rows therefore share nothing but this object and the state of the process.
class tst_TStpInstExeHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void outcome_data();
    void outcome();
    void failureReason_data();
    void failureReason();
    void environmentIsInherited();
    void locatedProgram_data();
    void locatedProgram();
    void background_data();
    void background();
    void installerNotLocated();
    void startFailure_data();
    void startFailure();
    void secondRunStartsTheSameProgram();
    void standardStreams();
    void startCopiesNoMemory();

private:
    // PATH as it was before the first test: cleanup() puts it back, and tests that add a folder
    // put that folder in front of this value.
    QByteArray m_path;
};

void tst_TStpInstExeHandler::initTestCase()
{
    // Comes before any test loads a configuration, as the handlers are made from what is
    // registered here.
    registerHandlerFactories();
    m_path = qgetenv("PATH");
}

// Also called after a test that a failed QVERIFY left early, so a changed PATH does not reach the
// next row.
void tst_TStpInstExeHandler::cleanup()
{
    qputenv("PATH", m_path);
}

void tst_TStpInstExeHandler::outcome_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("status");

    QTest::newRow("exit 0") << "-c \"exit 0\"" << true << int(STP::StatusDone);
    QTest::newRow("exit 3") << "-c \"exit 3\"" << false << int(STP::StatusFailed);
    // $$ is the shell's own process id, so the shell ends itself by a signal and has no exit
    // status.
    QTest::newRow("killed") << "-c \"kill -9 $$\"" << false << int(STP::StatusFailed);
    // Split first: "-c exit 4" would run "exit" alone, which succeeds.
    QTest::newRow("a value with blanks stays one argument") << "-c {script}" << false << int(STP::StatusFailed);
}

void tst_TStpInstExeHandler::outcome()
{
    QFETCH(QString, commandLine);
    QFETCH(int, status);
    SetupFixture f;
    // Only the last row names {script}. There the shell gets "exit 4" as the single word after -c
    // and ends with 4, hence the expected failure.
    f.action->setParam(QStringLiteral("script"), QStringLiteral("exit 4"), false);
    QVERIFY(f.load(setupXml(exeComponent("/bin/sh", commandLine))));
    TStpHandler *h = f.manager->handler(0);
    QCOMPARE(h->status(), STP::StatusReady);
    // Connected before setup(), because the signal comes during that call: once for a failure, not
    // at all for a success.
    QSignalSpy aborted(h, &TStpHandler::aborted);
    QTEST(h->setup(), "answer");
    QCOMPARE(int(h->status()), status);
    QCOMPARE(aborted.count(), status == STP::StatusFailed ? 1 : 0);
}

void tst_TStpInstExeHandler::failureReason_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("reason");

    // The leading C is the display name that exeComponent() writes. A program ended by a signal is
    // reported with the signal's number, not with an exit status such as 137.
    QTest::newRow("exit 3") << "-c \"exit 3\"" << "C: the installer program ended with exit status 3";
    QTest::newRow("killed") << "-c \"kill -9 $$\"" << "C: the installer program was ended by signal 9";
    QTest::newRow("terminated") << "-c \"kill -15 $$\"" << "C: the installer program was ended by signal 15";
}

void tst_TStpInstExeHandler::failureReason()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, reason);
    SetupFixture f;
    QVERIFY(f.load(setupXml(exeComponent("/bin/sh", commandLine))));
    TStpHandler *h = f.manager->handler(0);
    QCOMPARE(h->status(), STP::StatusReady);
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QVERIFY(!h->setup());
    // A failed program is reported exactly once, and the text on the page is also the one in the
    // log.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<STP::eMessageType>(), STP::MessageError);
    QCOMPARE(h->lastMessage(), reason);
    QVERIFY2(f.log.contains(reason), qPrintable(reason));
}

void tst_TStpInstExeHandler::environmentIsInherited()
{
    SetupFixture f;
    // The script writes its whole environment to the file named by its first argument.
    const QString script = f.path(QStringLiteral("kivenvdump.sh"));
    QVERIFY(writeFile(script, "#!/bin/sh\n/usr/bin/env > \"$1\"\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    f.manager->setRootPath(f.dir.path());
    qputenv("PATH", QFile::encodeName(f.dir.path()) + ':' + m_path);
    qputenv("KIV_EXE_MARK", "inherited value");

    // The blank in the file name matters: were the value of {out} split into words, the script
    // would write to a file called "env" and the open below would fail.
    const QString out = f.path(QStringLiteral("env out.txt"));
    f.action->setParam(QStringLiteral("out"), out, false);
    QVERIFY(f.load(setupXml(exeComponent("kivenvdump.sh", "{out}"))));
    TStpHandler *h = f.manager->handler(0);
    const bool ok = h->setup();
    // Unset before the result is checked, since a failing QVERIFY returns at once and would leave
    // the variable to the tests that follow.
    qunsetenv("KIV_EXE_MARK");
    QVERIFY(ok);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    QVERIFY(lines.contains(QStringLiteral("KIV_EXE_MARK=inherited value")));
    QVERIFY(lines.contains(QStringLiteral("HOME=%1").arg(QString::fromLocal8Bit(qgetenv("HOME")))));
    // The log shows the program's file name and its arguments joined by "---".
    QVERIFY(f.log.contains(QStringLiteral("instexe: running >>>kivenvdump.sh---%1<<<").arg(out)));
}

void tst_TStpInstExeHandler::locatedProgram_data()
{
    // BESIDE: the root path, holding kivtool.sh; DECOY: a folder holding
    // kivtool.sh and kivonly.sh; each script writes its own name and its
    // working directory.
    QTest::addColumn<QString>("installer");
    QTest::addColumn<bool>("decoyOnPath");
    QTest::addColumn<QString>("ran");

    // Together the rows fix the order of the search: a bare name is taken from beside the
    // configuration first, from PATH only when it is not there, and an absolute path is used
    // whatever PATH holds.
    QTest::newRow("bare name beside the configuration, not on PATH") << "kivtool.sh" << false << "beside";
    QTest::newRow("bare name beside the configuration, another on PATH") << "kivtool.sh" << true << "beside";
    QTest::newRow("absolute path, another on PATH") << "BESIDE/kivtool.sh" << true << "beside";
    QTest::newRow("bare name found only along PATH") << "kivonly.sh" << true << "decoy";
}

void tst_TStpInstExeHandler::locatedProgram()
{
    QFETCH(QString, installer);
    QFETCH(bool, decoyOnPath);
    QFETCH(QString, ran);

    SetupFixture f;
    const QString beside = f.path(QStringLiteral("beside"));
    const QString decoy = f.path(QStringLiteral("decoy"));
    const QString elsewhere = f.path(QStringLiteral("elsewhere"));
    for (const QString &dir : {beside, decoy, elsewhere})
        QVERIFY(QDir().mkpath(dir));
    const QList<QPair<QString, QByteArray>> scripts{{beside + "/kivtool.sh", "beside"},
                                                    {decoy + "/kivtool.sh", "decoy"},
                                                    {decoy + "/kivonly.sh", "decoy"}};
    for (const auto &script : scripts) {
        // With the name and $(pwd) in one line, a single file tells both which script ran and
        // where it ran.
        QVERIFY(writeFile(script.first, "#!/bin/sh\necho \"" + script.second + " $(pwd)\" > \"$1\"\n"));
        QVERIFY(QFile::setPermissions(script.first, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    f.manager->setRootPath(beside);
    if (decoyOnPath)
        qputenv("PATH", QFile::encodeName(decoy) + ':' + m_path);
    const QString out = f.path(QStringLiteral("out.txt"));
    f.action->setParam(QStringLiteral("out"), out, false);
    // The rows are made before the fixture's folder exists, so they carry a placeholder that gets
    // the real path here.
    installer.replace(QLatin1String("BESIDE"), beside);

    // Started from a folder that is neither the program's nor the installer's.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere));
    QVERIFY(f.load(setupXml(exeComponent(installer, "{out}"))));
    TStpHandler *h = f.manager->handler(0);
    QCOMPARE(h->status(), STP::StatusReady);
    const bool ok = h->setup();
    // Put back before the outcome is checked, because a failing check returns from the test.
    QDir::setCurrent(previous);
    QVERIFY2(ok, qPrintable(h->lastMessage()));
    QCOMPARE(h->status(), STP::StatusDone);

    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The program runs in TKivFile::appPath(), neither in the folder the test moved to nor in the
    // script's own. For the first row the line reads "beside", a blank and that path.
    QCOMPARE(QString::fromLocal8Bit(file.readAll()).trimmed(), QStringLiteral("%1 %2").arg(ran, TKivFile::appPath()));
    // The argument words stay as configured.
    QVERIFY(f.log.contains(QStringLiteral("instexe: running >>>%1---%2<<<").arg(QFileInfo(installer).fileName(), out)));
}

void tst_TStpInstExeHandler::background_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<bool>("hide");
    // Only none, quiet and silent give false; a word the handler does not know is treated like
    // full.
    QTest::newRow("full") << "full" << true;
    QTest::newRow("unknown word means full") << "loud" << true;
    QTest::newRow("none") << "none" << false;
    QTest::newRow("quiet") << "quiet" << false;
    QTest::newRow("silent") << "silent" << false;
}

void tst_TStpInstExeHandler::background()
{
    QFETCH(QString, ui);
    QFETCH(bool, hide);
    SetupFixture f;
    QVERIFY(f.load(setupXml(exeComponent("/bin/sh", "-c \"exit 0\"", QStringLiteral("<ui>%1</ui>").arg(ui)))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy spy(h, &TStpHandler::background);
    QVERIFY(h->setup());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), hide);
}

void tst_TStpInstExeHandler::installerNotLocated()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<root>nowhere</root>" + exeComponent("missing-installer", ""))));
    TStpHandler *h = f.manager->handler(0);
    // The search happens in status(), which also reports the miss, so the spy has to be in place
    // before the first call.
    QSignalSpy spy(h, &TStpHandler::exceptionMessage);
    QCOMPARE(h->status(), STP::StatusUnavailable);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
    QCOMPARE(h->lastMessage(), QStringLiteral("Could not locate instexe executable (missing-installer)."));
}

void tst_TStpInstExeHandler::startFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own texts for EACCES and ENOENT.
    QTest::newRow("not executable") << "mode" << "Permission denied";
    QTest::newRow("gone since it was located") << "gone" << "No such file or directory";
}

void tst_TStpInstExeHandler::startFailure()
{
    // Failed as a program that failed: the installer's folder and the
    // reason.
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    SetupFixture f;
    const QString program = f.path(QStringLiteral("kivinstall.sh"));
    QVERIFY(writeFile(program, "#!/bin/sh\nexit 0\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(f.load(setupXml(exeComponent(program, ""))));
    TStpHandler *h = f.manager->handler(0);
    QCOMPARE(h->status(), STP::StatusReady);
    // The fault is made only after status() has answered Ready. The program has been located by
    // then, so the failure can come from nothing but the start.
    if (fault == QLatin1String("mode"))
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    else
        QVERIFY(QFile::remove(program));

    QSignalSpy messages(h, &TStpHandler::exceptionMessage);
    QSignalSpy aborted(h, &TStpHandler::aborted);
    QVERIFY(!h->setup());
    const QString text = QStringLiteral("Could not launch executable (%1). %2").arg(f.dir.path(), reason);
    QCOMPARE(h->lastMessage(), text);
    QCOMPARE(messages.count(), 1);
    // A program that cannot be started gives a fatal message, while one that ran and failed gives
    // MessageError, as failureReason() checks.
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
    QCOMPARE(h->status(), STP::StatusFailed);
    QCOMPARE(aborted.count(), 1);
    QVERIFY(f.log.contains(text));
}

void tst_TStpInstExeHandler::secondRunStartsTheSameProgram()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml(exeComponent("/bin/sh", "-c \"exit 0\""))));
    TStpHandler *h = f.manager->handler(0);
    QVERIFY(h->setup());
    QVERIFY(h->setup());
    // The four hyphens are the separator "---" followed by the hyphen of "-c". Two equal lines
    // show that the first run neither used up the argument words nor added to them.
    const QString line = QStringLiteral("instexe: running >>>sh----c---exit 0<<<");
    QCOMPARE(f.log.startingWith(QStringLiteral("instexe: running")), (QStringList{line, line}));
}

void tst_TStpInstExeHandler::standardStreams()
{
    // What the program reads ends at once and what it writes goes
    // nowhere; it leads a process group of its own.
    SetupFixture f;
    const QString out = f.path(QStringLiteral("streams.txt"));
    f.action->setParam(QStringLiteral("out"), out, false);
    // The word after the script, {out}, becomes the shell's $0. $$ keeps the number of the main
    // shell even inside $( ), so the links are those of the program itself and not of the
    // substitution, whose output is a pipe. Fields 1 and 5 of the stat file are the process id and
    // the process group.
    QVERIFY(f.load(setupXml(exeComponent(
        "/bin/sh", "-c \"read line; echo $? $(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2) "
                   "$(cut -d' ' -f1,5 /proc/$$/stat) > $0; echo printed; echo also >&2\" {out}"))));
    TStpHandler *h = f.manager->handler(0);
    QVERIFY2(h->setup(), qPrintable(h->lastMessage()));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList words = QString::fromLocal8Bit(file.readAll()).simplified().split(QLatin1Char(' '));
    // The answer of read, three link targets, the process id and the process group.
    QCOMPARE(words.size(), 6);
    // read answers 1 at the end of its input.
    QCOMPARE(words.mid(0, 4), (QStringList{"1", "/dev/null", "/dev/null", "/dev/null"}));
    // A process whose id equals its group is the leader of that group; the next check makes sure
    // the group is not the test's own.
    QCOMPARE(words.at(5), words.at(4));
    QVERIFY(words.at(5) != QString::number(getpgrp()));
}

void tst_TStpInstExeHandler::startCopiesNoMemory()
{
    // The installer's memory is not copied for the program: after the
    // start, writing to memory written before it costs no page faults.
    const size_t size = 64 * 1024 * 1024;
    // Private memory is what a plain fork() would share copy-on-write: the pages become
    // write-protected, and the first write to each one afterwards costs a fault.
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(memory != MAP_FAILED);
    // In pages of their own size, so that a copy shows in the count.
    madvise(memory, size, MADV_NOHUGEPAGE);
    // Touches every page before the start, so that the faults of first use are not counted later.
    std::memset(memory, 1, size);

    SetupFixture f;
    QVERIFY(f.load(setupXml(exeComponent("/bin/true", ""))));
    TStpHandler *h = f.manager->handler(0);
    QVERIFY(h->setup());

    // Counted tightly around the second memset(), so that the faults of loading and starting stay
    // out of the difference.
    struct rusage before = {};
    getrusage(RUSAGE_SELF, &before);
    std::memset(memory, 2, size);
    struct rusage after = {};
    getrusage(RUSAGE_SELF, &after);
    munmap(memory, size);
    const long faults = after.ru_minflt - before.ru_minflt;
    const long pages = long(size / size_t(sysconf(_SC_PAGESIZE)));
    // With pages of 4096 bytes there are 16384 of them, and the limit is 1024 faults. A copied
    // address space would cost about one fault a page, far above it; the margin leaves room for
    // unrelated faults.
    QVERIFY2(faults < pages / 16, qPrintable(QStringLiteral("%1 page faults writing %2 pages").arg(faults).arg(pages)));
}

// The class with Q_OBJECT is defined in this source and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(tst_TStpInstExeHandler)
#include "tst_tstpinstexehandler.moc"
