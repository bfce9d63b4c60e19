// The real installer on a real X server (Xvfb), with and without a window
// manager, started as launchers, sessions and keyboard users meet it:
// standard output and error closed, or a pipe whose reader has gone, with
// the toolkit's XDG_RUNTIME_DIR warning and the installer's own line on a
// settings file it cannot write; the programs it runs get SIGPIPE at its
// default. Then what a keyboard user and a screen reader find on each page:
// the focus on the page's first control, never on Cancel, the fields'
// accessible names, and no page off the screen in the accessible tree. A
// probe plug-in beside the program (plugins/accessprobeplugin.cpp) writes
// the focus and the accessible tree to the log.
#include "windowtestsupport.h"

#include <csignal>

namespace {

// A component that runs BIN/report.sh, which writes its signal masks to OUT/status.
QString reportComponent(const QString &out)
{
    return QStringLiteral("<component name=\"report\"><handler>instexe</handler><display_name>report</display_name>"
                          "<ui>none</ui><installer>report.sh</installer><command_line>%1</command_line></component>")
        .arg(out);
}

bool writeReportProgram(const QString &bin)
{
    // The shell's own masks, read by the shell itself: while it starts a
    // child (grep), it has every signal blocked for a moment.
    return writeExecutable(QDir(bin).filePath(QStringLiteral("report.sh")),
                           "#!/bin/sh\nwhile IFS= read -r line; do\n"
                           "    case $line in Sig*) echo \"$line\" ;; esac\n"
                           "done < /proc/$$/status > \"$1/status.tmp\"\n"
                           "mv \"$1/status.tmp\" \"$1/status\"\n");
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

// The access probe's last whole snapshot after the log line after; empty
// without one.
QStringList accessSnapshot(const QStringList &log, int after)
{
    const QString prefix = QStringLiteral("access probe: ");
    const int end = log.lastIndexOf(QStringLiteral("access probe: end"));
    const int begin = end < 0 ? -1 : log.lastIndexOf(QStringLiteral("access probe: begin"), end);
    if (begin <= after)
        return QStringList();
    QStringList lines;
    for (int i = begin + 1; i < end; ++i) {
        if (log.at(i).startsWith(prefix))
            lines << log.at(i).mid(prefix.size());
    }
    return lines;
}

int lastPageLine(const QStringList &log)
{
    for (int i = log.size() - 1; i >= 0; --i) {
        if (log.at(i).startsWith(QLatin1String("next page: ")))
            return i;
    }
    return -1;
}

// The access probe's last snapshot of the page shown, once the window has
// handled all before; empty when the installer ended or none came in time.
QStringList pageSnapshot(Wizard &wizard, const QString &logPath)
{
    QStringList found;
    QElapsedTimer timer;
    timer.start();
    wizard.waitFor([&]() {
        if (!wizard.settle() || timer.elapsed() > kWizardPatienceMs)
            return true;
        const QStringList log = InstallerFolder::readLog(logPath);
        found = accessSnapshot(log, lastPageLine(log));
        return !found.isEmpty();
    });
    return found;
}

QByteArray joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toLocal8Bit();
}

} // namespace

class tst_WizardLaunch : public WizardTestCase
{
    Q_OBJECT

private slots:
    void launched_data();
    void launched();
    void pagesForKeyboardAndScreenReader_data();
    void pagesForKeyboardAndScreenReader();
};

void tst_WizardLaunch::launched_data()
{
    QTest::addColumn<QString>("mode"); // how the launcher leaves the descriptors (launchprogram.c)
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("settingsRefused"); // the per-user settings file cannot be written

    // The warning that the others cannot show: it is written.
    QTest::newRow("errors read") << "keep" << false << false;
    QTest::newRow("output and errors closed") << "closed" << false << false;
    QTest::newRow("output and errors closed, window manager") << "closed" << true << false;
    QTest::newRow("output and errors closed, settings file refused") << "closed" << false << true;
    QTest::newRow("errors to a reader that has gone") << "gone" << false << false;
    QTest::newRow("errors to a reader that has gone, window manager") << "gone" << true << false;
    QTest::newRow("errors to a reader that has gone, settings file refused") << "gone" << false << true;
}

void tst_WizardLaunch::launched()
{
    // Started as the launcher starts it, without XDG_RUNTIME_DIR (a plain
    // sudo): the toolkit warns on standard error at once, and a settings
    // file that cannot be written has the installer's own line there in
    // the middle of the run. The run goes through to its end as any other,
    // with status 0, and its program finds SIGPIPE at its default.
    QFETCH(QString, mode);
    QFETCH(bool, windowManager);
    QFETCH(bool, settingsRefused);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const RunFolders folders(folder);
    QVERIFY(writeReportProgram(folder.bin()));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(reportComponent(folders.out))));
    const QString real = folder.program() + QStringLiteral(".bin");
    QVERIFY(QFile::rename(folder.program(), real));
    QVERIFY(writeExecutable(folder.program(), QStringLiteral("#!/bin/sh\nexec \"%1\" %2 \"%3\" \"$@\"\n")
                                                  .arg(QStringLiteral(LAUNCH_PROGRAM), mode, real)
                                                  .toLocal8Bit()));

    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("HOME"), folders.home);
    // Below a file, the settings folder cannot be made.
    const QString blocker = QDir(folders.home).filePath(QStringLiteral("file"));
    QVERIFY(folder.writeFile(QStringLiteral("home/file"), "not a folder\n"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       settingsRefused ? QDir(blocker).filePath(QStringLiteral("config"))
                                       : QDir(folders.home).filePath(QStringLiteral(".config")));

    WindowManager manager;
    if (windowManager)
        QVERIFY2(manager.start(m_display), qPrintable(manager.failure()));
    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(!run.timedOut, describe.constData());
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    if (mode == QLatin1String("keep"))
        QVERIFY2(run.installer.standardError.contains("XDG_RUNTIME_DIR not set"), describe.constData());
    if (settingsRefused)
        QVERIFY2(run.installer.loggedStart(QStringLiteral("Could not write the settings file ")), describe.constData());

    QFile status(QDir(folders.out).filePath(QStringLiteral("status")));
    QVERIFY2(status.open(QIODevice::ReadOnly), describe.constData());
    const QByteArray masks = status.readAll();
    QVERIFY2(masks.contains("SigIgn:") && masks.contains("SigBlk:"), masks.constData());
    QVERIFY2(!maskHas(masks, "SigIgn:", SIGPIPE), masks.constData());
    QVERIFY2(!maskHas(masks, "SigBlk:", SIGPIPE), masks.constData());
}

void tst_WizardLaunch::pagesForKeyboardAndScreenReader_data()
{
    addWindowManagerRows();
}

void tst_WizardLaunch::pagesForKeyboardAndScreenReader()
{
    // A keyboard user: Return on the introduction, space on the licence
    // page. The focus is on each page's first control (the licence text,
    // the install path), so space scrolls the text and the run goes on.
    // A screen reader finds the fields by their names and, below the page
    // stack, the page shown alone.
    QFETCH(bool, manager);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const RunFolders folders(folder);
    QVERIFY(writeReportProgram(folder.bin()));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"), QStringLiteral("license_en_US.txt")));
    QVERIFY(folder.addFile(QStringLiteral(ACCESS_PROBE_PLUGIN), QStringLiteral("bin")));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             gadgetSetupXml(QStringLiteral("<install_path>/opt/gadget</install_path><locationPage/>"
                                                           "<agreement><path>license_{locale}.txt</path>"
                                                           "<search>{app_path}</search><text_agree>I &amp;accept the licence</text_agree>"
                                                           "</agreement>")
                                            + reportComponent(folders.out))));

    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("HOME"), folders.home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folders.home).filePath(QStringLiteral(".config")));
    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));

    Wizard wizard(folder, environment);
    wizard.setTimeout(240000);
    QStringList intro;
    QStringList licence;
    QStringList location;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page == QLatin1String("stpIntroPage")) {
            intro = pageSnapshot(w, folder.logPath());
            w.key(QStringLiteral("Return"));
            return true;
        }
        if (page == QLatin1String("StpAgreementPage")) {
            licence = pageSnapshot(w, folder.logPath());
            // Pressed where the focus is; the wizard then accepts and goes on.
            w.key(QStringLiteral("space"));
            w.settle();
            return false;
        }
        if (page == QLatin1String("stpInstallLocationPage")) {
            location = pageSnapshot(w, folder.logPath());
            w.stop();
            return true;
        }
        return false;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    // Space on the licence page left the run where it was.
    QVERIFY2(run.pages.contains(QStringLiteral("stpInstallLocationPage")), describe.constData());
    QVERIFY2(!intro.isEmpty() && !licence.isEmpty() && !location.isEmpty(), describe.constData());

    // The introduction has no control: the page itself, not Cancel.
    QVERIFY2(intro.contains(QStringLiteral("focus on page")), joined(intro).constData());
    QVERIFY2(licence.contains(QStringLiteral("focus on page")), joined(licence).constData());
    QVERIFY2(licence.contains(QStringLiteral("focus QTextEdit ")), joined(licence).constData());
    QVERIFY2(location.contains(QStringLiteral("focus QLineEdit btnPathEdit")), joined(location).constData());

    QVERIFY2(licence.contains(QStringLiteral("field QTextEdit : License Agreement")), joined(licence).constData());
    QVERIFY2(location.contains(QStringLiteral("field QLineEdit btnPathEdit: Install Path:")),
             joined(location).constData());
    for (const QStringList &snapshot : {intro, licence, location}) {
        QVERIFY2(snapshot.contains(QStringLiteral("pages 1")), joined(snapshot).constData());
        QVERIFY2(snapshot.contains(QStringLiteral("hidden showing 0")), joined(snapshot).constData());
    }
}

QTEST_GUILESS_MAIN(tst_WizardLaunch)
#include "tst_wizardlaunch.moc"
