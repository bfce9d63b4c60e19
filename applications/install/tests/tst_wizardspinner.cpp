// The real installer on a real X server (Xvfb) while an installer program
// with a full interface of its own (ui "full": the wizard is hidden) spins:
// it writes a prompt to its standard output and reads an answer from its
// standard input, which is at its end, for ever. The installer waits for it
// and ends in order on SIGINT, with and without a window manager.
#include "windowtestsupport.h"

#include <QDirIterator>

#include <csignal>
#include <unistd.h>

namespace {

// Writes "$$ $PPID" to OUT/ids ($1 the folder OUT) once it runs, then asks
// for ever, as a vendor archive asks for a licence answer.
const char kSpinner[] = "#!/bin/sh\necho \"$$ $PPID\" > \"$1/ids.tmp\"\nmv \"$1/ids.tmp\" \"$1/ids\"\n"
                        "while :; do echo \"Accept? [y/n]\"; read answer; done\n";

const char kComponent[] = "<component name=\"vendor\"><handler>instexe</handler>"
                          "<display_name>Vendor archive</display_name><ui>full</ui>"
                          "<installer>spin.sh</installer><command_line>\"%1\"</command_line></component>";

// Whether a process of the group has not ended.
bool groupLives(qint64 group)
{
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool number = false;
        it.fileName().toLongLong(&number);
        if (!number)
            continue;
        QFile file(it.filePath() + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (close >= 0 && fields.size() > 2 && fields.at(2).toLongLong() == group && !fields.at(0).startsWith('Z'))
            return true;
    }
    return false;
}

// The processor time the process has used, in clock ticks; -1 once it is
// gone.
qint64 processorTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // After "pid (name) ": state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace

class tst_WizardSpinner : public WizardTestCase
{
    Q_OBJECT

private slots:
    void spinningProgramEndsOnSignal_data();
    void spinningProgramEndsOnSignal();
};

void tst_WizardSpinner::spinningProgramEndsOnSignal_data()
{
    addWindowManagerRows();
}

void tst_WizardSpinner::spinningProgramEndsOnSignal()
{
    QFETCH(bool, manager);

    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const RunFolders folders(folder);
    QVERIFY(writeExecutable(QDir(folder.bin()).filePath(QStringLiteral("spin.sh")), kSpinner));
    QVERIFY(prepareInstaller(folder, QString::fromLatin1(kComponent).arg(folders.out)));
    const QString idsPath = QDir(folders.out).filePath(QStringLiteral("ids"));

    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("HOME"), folders.home);
    Wizard wizard(folder, environment);
    XRoundTrip probe(m_display);
    QList<qint64> ids;
    bool hidden = false;
    bool spun = false;
    bool sent = false;
    // The wizard leaves the screen as the list page comes: the page before
    // it presses Next and sees the program through from there.
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &log) {
        const QString window = lastWindowSnapshot(log).value(QStringLiteral("id "));
        const int pages = log.filter(QRegularExpression(QStringLiteral("^next page: "))).size();
        w.pressNext();
        bool listPage = false;
        w.waitFor([&]() {
            const QStringList now = InstallerFolder::readLog(folder.logPath());
            listPage = now.contains(QStringLiteral("next page: StpListPage"));
            return listPage || now.filter(QRegularExpression(QStringLiteral("^next page: "))).size() > pages;
        });
        if (!listPage || page == QLatin1String("StpListPage"))
            return true;
        if (!w.waitFor([&]() { return (ids = readIds(idsPath)).size() == 2; }))
            return true;
        // The program has the screen: the wizard has left it.
        hidden = w.waitFor([&]() { return !probe.viewable(window.toUInt()); });
        // It has spun for a second of processor time meanwhile.
        spun = w.waitFor([&]() { return processorTicks(ids.at(0)) >= ::sysconf(_SC_CLK_TCK); });
        if (hidden && spun && ids.at(1) == w.processId())
            sent = ::kill(pid_t(ids.at(1)), SIGINT) == 0;
        // Until the installer has ended.
        w.waitFor([]() { return false; });
        return true;
    });
    // The installer inherits SIGINT's disposition: one that came ignored
    // (a background job of a script) would stay so.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    struct sigaction previous = {};
    sigaction(SIGINT, &byDefault, &previous);
    const WizardRun run = wizard.pressThrough();
    sigaction(SIGINT, &previous, nullptr);
    // How it ended, the end of its standard error and of its log.
    const QString all = run.installer.describe();
    const int log = all.indexOf(QStringLiteral("\nlog:\n"));
    const int status = all.indexOf(QLatin1Char('\n'));
    const QByteArray describe =
        (all.left(status) + all.mid(status, log - status).right(1500) + all.mid(log).right(2500)).toLocal8Bit();
    // What the installer left of the program's group, killed after the look.
    const bool left = ids.size() == 2 && groupLives(ids.at(0));
    if (left)
        ::kill(-pid_t(ids.at(0)), SIGKILL);

    QVERIFY2(hidden, describe.constData());
    QVERIFY2(spun, describe.constData());
    QVERIFY2(sent, describe.constData());
    QVERIFY2(!run.installer.standardError.contains("X11 connection broke"), describe.constData());
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("Received signal %1: ending the installation").arg(SIGINT)),
             describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 0")), describe.constData());
    QVERIFY2(!left, describe.constData());
}

QTEST_GUILESS_MAIN(tst_WizardSpinner)
#include "tst_wizardspinner.moc"
