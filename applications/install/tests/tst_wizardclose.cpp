// The installer's window at its edges, on a real X server (Xvfb) with and
// without a window manager: a close request while a package installs and
// before, a window scaled beyond the screen, and the buttons of the
// completion page. A probe plug-in beside the program writes the window's
// and the buttons' places to the log; packages go into a private root with
// the real rpm.
#include "windowtestsupport.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

bool windowVisible(const QProcessEnvironment &environment, const QString &window)
{
    QByteArray output;
    runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, environment, &output);
    return output.contains("Map State: IsViewable");
}

// A close request as a user makes it: at the window once it is on the
// screen.
bool closeWhenShown(const InstallerFolder &folder, const QString &display, const QProcessEnvironment &environment,
                    bool manager)
{
    // The installer's own window, as the probe names it.
    QString window;
    waitForLog(folder.logPath(), [&window, &environment](const QStringList &log) {
        window = lastWindowSnapshot(log).value(QStringLiteral("id "));
        return !window.isEmpty() && windowVisible(environment, window);
    });
    return sendCloseRequest(display, window, manager);
}

} // namespace

class tst_WizardClose : public WizardTestCase
{
    Q_OBJECT

private slots:
    void closeRequest_data();
    void closeRequest();
    void closeRequestWhileChoosingAFolder_data();
    void closeRequestWhileChoosingAFolder();
    void helperOutlivesTheClosedWindow();
    void scaledWindowStaysOnScreen();
    void completionPageButtons_data();
    void completionPageButtons();
    void toolkitDebugOutput();
    void busyBarAfterAPackage();
    void fontForLanguage_data();
    void fontForLanguage();
};

void tst_WizardClose::closeRequest_data()
{
    QTest::addColumn<QString>("page");   // where the close request comes
    QTest::addColumn<bool>("manager");   // through a window manager
    QTest::newRow("while the package installs, no window manager") << "StpListPage" << false;
    QTest::newRow("before the run, no window manager") << "stpIntroPage" << false;
    QTest::newRow("while the package installs, window manager's close") << "StpListPage" << true;
    QTest::newRow("before the run, window manager's close") << "stpIntroPage" << true;
}

void tst_WizardClose::closeRequest()
{
    QFETCH(QString, page);
    QFETCH(bool, manager);

    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    // A package tool that waits for the test before it installs.
    const QString started = QDir(folders.out).filePath(QStringLiteral("started"));
    const QString go = QDir(folders.out).filePath(QStringLiteral("go"));
    const QString tool = QDir(folder.bin()).filePath(QStringLiteral("slowrpm"));
    // Its warnings show below the list, as the user's package tools' do.
    QVERIFY(writeExecutable(tool, QStringLiteral("#!/bin/sh\necho 'warning: first' >&2\necho 'warning: second' >&2\n"
                                                 "touch '%1'\nwhile [ ! -e '%2' ]; do sleep 0.1; done\n"
                                                 "exec /usr/bin/rpm \"$@\"\n")
                                      .arg(started, go)
                                      .toUtf8()));
    // Rows enough that the list needs its room.
    QString components = rpmComponent(folders.root, tool);
    const int rows = 7;
    for (int i = 1; i < rows; ++i)
        components += QStringLiteral("<component name=\"extra%1\"><handler>instexe</handler>"
                                     "<display_name>Extra %1</display_name><ui>none</ui>"
                                     "<installer>/bin/true</installer><command_line></command_line></component>")
                          .arg(i);
    QVERIFY(prepareInstaller(folder, components));

    const QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    bool closeSent = false;
    bool refused = false;
    bool stayed = false;
    QString busyLine;
    wizard.setPageHandler([&](Wizard &w, const QString &shown, const QStringList &) {
        if (shown != page || closeSent)
            return false;
        if (page == QLatin1String("StpListPage") && !waitForFile(started))
            return true;
        closeSent = closeWhenShown(folder, m_display, environment, manager);
        auto taken = [](const QStringList &log) {
            return log.contains(QStringLiteral("Close request refused: the installation is in progress"))
                || log.contains(QStringLiteral("Close request: the wizard ends"));
        };
        if (page != QLatin1String("StpListPage")) {
            waitForLog(folder.logPath(), taken);
            return true;
        }
        // Refused: the window stays, with the line on the page.
        refused = waitForLog(folder.logPath(), [&](const QStringList &log) {
            const QString shown = lastWindowSnapshot(log).value(QStringLiteral("label labelBusy: "));
            if (!shown.isEmpty())
                busyLine = shown;
            return !busyLine.isEmpty();
        });
        stayed = refused && windowVisible(environment, w.window());
        QFile(go).open(QIODevice::WriteOnly);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    QFile(go).open(QIODevice::WriteOnly); // never leave the tool waiting
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    QVERIFY2(closeSent, describe.constData());
    QVERIFY2(!run.timedOut, describe.constData());
    if (page == QLatin1String("StpListPage")) {
        QVERIFY2(refused, run.installer.logged(QStringLiteral("Close request refused: the installation is in progress"))
                              ? "refused, but the line did not show"
                              : "the window took no close request");
        QVERIFY2(stayed, describe.constData());
        QCOMPARE(busyLine,
                 QStringLiteral("The installation is in progress. The window can be closed when it has finished."));
        // The note took its room from the messages: the list, as the window
        // showed it last with the note, holds every row without scrolling.
        QString listWithNote;
        bool withNote = false;
        QString list;
        for (const QString &line : run.installer.log) {
            if (line == QLatin1String("window probe: begin")) {
                withNote = false;
                list.clear();
            } else if (line.startsWith(QLatin1String("window probe: label labelBusy: "))) {
                withNote = true;
            } else if (line.startsWith(QLatin1String("window probe: list handlerlist "))) {
                list = line.mid(int(qstrlen("window probe: list handlerlist ")));
            } else if (line == QLatin1String("window probe: end") && withNote) {
                listWithNote = list;
            }
        }
        QCOMPARE(listWithNote, QStringLiteral("%1 shows all").arg(rows));
        // The run went on to its end and the user left by Done.
        QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
        QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
        QVERIFY2(run.installer.exitedWith(0), describe.constData());
        QVERIFY(rpmPackageInstalled(folders.root, QStringLiteral("gadget"), environment));
        QVERIFY(installRecordTime(folders.system) >= 0);
    } else {
        // As Cancel: the program ends, nothing is installed.
        QCOMPARE(run.pages, QStringList{page});
        QVERIFY2(run.installer.exitedWith(0), describe.constData());
        QVERIFY(!QFileInfo::exists(started));
        QVERIFY(installRecordTime(folders.system) < 0);
    }
}

void tst_WizardClose::closeRequestWhileChoosingAFolder_data()
{
    addWindowManagerRows();
}

void tst_WizardClose::closeRequestWhileChoosingAFolder()
{
    // The browse page's folder chooser runs a loop of its own inside the
    // event loop: a close request for the window meanwhile must leave the
    // installer with its window, and the installer must end once the
    // window goes.
    QFETCH(bool, manager);
    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, QStringLiteral("<browser/>") + rpmComponent(folders.root)));
    const QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    const auto chooser = [&environment]() {
        QByteArray found;
        runProgram(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("Browse to an existing directory")},
                   environment, &found);
        return QString::fromLatin1(found.trimmed());
    };
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    bool chooserShown = false;
    bool keptTheWindow = false;
    bool chooserClosed = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpBrowsePage"))
            return false;
        const QString window = lastWindowSnapshot(InstallerFolder::readLog(folder.logPath())).value(QStringLiteral("id "));
        // The key reaches the button only once the window is active (made
        // so by the window manager where one runs) and the installer has
        // answered that. A window manager busy with the page change may
        // still take the focus away before the key: then the chooser does
        // not come, and the key is pressed again. Once the chooser is open
        // a further key goes to it and changes nothing.
        QString dialog;
        const QString activate = manager ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
        for (int attempt = 0; attempt < 10 && dialog.isEmpty(); ++attempt) {
            w.xdotool({activate, QStringLiteral("--sync"), window});
            if (!w.settle())
                return true;
            w.key(QStringLiteral("alt+b"));
            if (!w.settle())
                return true;
            waitForLog(folder.logPath(), [&](const QStringList &) { return !(dialog = chooser()).isEmpty(); },
                       10000);
        }
        chooserShown = !dialog.isEmpty();
        if (!chooserShown || !sendCloseRequest(m_display, window, manager))
            return true;
        // Taken once the installer has answered what came after it.
        keptTheWindow = w.settle() && windowVisible(environment, window) && windowVisible(environment, dialog);
        sendKey(dialog, QStringLiteral("Escape"), environment);
        chooserClosed = waitForLog(folder.logPath(), [&](const QStringList &) { return chooser().isEmpty(); });
        if (chooserClosed)
            sendCloseRequest(m_display, window, manager);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(chooserShown, describe.constData());
    QVERIFY2(keptTheWindow, describe.constData());
    QVERIFY2(chooserClosed, describe.constData());
    // The second request ended the installer as Cancel does.
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QCOMPARE(run.installer.log.count(QStringLiteral("Close request: the wizard ends")), 1);
    QVERIFY(!rpmPackageInstalled(folders.root, QStringLiteral("gadget"), environment));
}

void tst_WizardClose::helperOutlivesTheClosedWindow()
{
    // The package tool leaves a helper in its group and ends by itself.
    // Closed on the completion page, the installer exits and leaves the
    // helper running: what a program left behind is its own.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    const QString record = QDir(folders.out).filePath(QStringLiteral("helper"));
    const QString tool = QDir(folder.bin()).filePath(QStringLiteral("leavingrpm"));
    QVERIFY(writeExecutable(tool, QStringLiteral("#!/bin/sh\n(trap '' TERM; exec sh -c 'echo $$ > \"$0.tmp\"; "
                                                 "mv \"$0.tmp\" \"$0\"; exec sleep 600000' '%1') &\n"
                                                 "exec /usr/bin/rpm \"$@\"\n")
                                      .arg(record)
                                      .toUtf8()));
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root, tool)));
    const QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    bool closeSent = false;
    wizard.setPageHandler([&](Wizard &, const QString &page, const QStringList &) {
        if (page != QLatin1String("stpCompletePage"))
            return false;
        closeSent = waitForFile(record) && closeWhenShown(folder, m_display, environment, false);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QFile file(record);
    const qint64 helper = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    struct Leftover
    {
        qint64 pid;
        ~Leftover()
        {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    } leftover{helper};

    QVERIFY2(closeSent, describe.constData());
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY(run.installer.logged(QStringLiteral("Close request: the wizard ends")));
    QVERIFY(rpmPackageInstalled(folders.root, QStringLiteral("gadget"), environment));
    QVERIFY(helper > 0);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(helper));
    const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    QVERIFY2(!state.isEmpty() && state.mid(state.lastIndexOf(')') + 2, 1) != "Z", "the helper was ended");
    QVERIFY2(run.installer.log.filter(QStringLiteral("Ending process group")).isEmpty(), describe.constData());
}

void tst_WizardClose::scaledWindowStaysOnScreen()
{
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root)));
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));

    // Every page's window and buttons on the screen: one off it cannot be
    // reached. The driver presses Next where the probe says it is, in the
    // window's scaled pixels.
    QStringList offScreen;
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page == QLatin1String("StpListPage"))
            return true;
        const WindowSnapshot probe = w.waitForSnapshot([](const WindowSnapshot &) { return true; });
        if (probe.isNull()) {
            offScreen << QStringLiteral("no snapshot of %1").arg(page);
            return false;
        }
        const QRect screen = probe.rect(QStringLiteral("screen "));
        const QRect window = probe.rect(QStringLiteral("window "));
        const QRect next = probe.button(QStringLiteral("btnNext"));
        const QRect cancel = probe.button(QStringLiteral("btnCancel"));
        for (const auto &part : {qMakePair(QStringLiteral("window"), window), qMakePair(QStringLiteral("Next"), next),
                                 qMakePair(QStringLiteral("Cancel"), cancel)}) {
            if (part.second.isEmpty() || !screen.contains(part.second))
                offScreen << QStringLiteral("%1 on %2: %3,%4 %5x%6 on %7x%8")
                                 .arg(part.first, page)
                                 .arg(part.second.x())
                                 .arg(part.second.y())
                                 .arg(part.second.width())
                                 .arg(part.second.height())
                                 .arg(screen.width())
                                 .arg(screen.height());
        }
        return false;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(offScreen.isEmpty(), qPrintable(offScreen.join(QLatin1Char('\n'))));
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QCOMPARE(run.pages.value(run.pages.size() - 1), QStringLiteral("stpCompletePage"));
    QVERIFY(rpmPackageInstalled(folders.root, QStringLiteral("gadget"), environment));
}

void tst_WizardClose::completionPageButtons_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("documentation") << QString::fromLatin1(docsComponent());
    QTest::newRow("package") << rpmComponent(QStringLiteral("ROOT"));
}

void tst_WizardClose::completionPageButtons()
{
    QFETCH(QString, body);
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, body.replace(QLatin1String("ROOT"), folders.root)));
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("HOME"), folders.home);

    WindowSnapshot completion;
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("stpCompletePage"))
            return false;
        completion = w.waitForSnapshot([](const WindowSnapshot &) { return true; });
        return false;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    // Only Done is left to press.
    QVERIFY2(!completion.isNull(), describe.constData());
    QCOMPARE(completion.buttonState(QStringLiteral("btnCancel")), QStringLiteral("off"));
    QCOMPARE(completion.buttonState(QStringLiteral("btnBack")), QStringLiteral("off"));
    QCOMPARE(completion.buttonState(QStringLiteral("btnNext")), QStringLiteral("on"));
}

void tst_WizardClose::toolkitDebugOutput()
{
    // The documentation destination page writes two notes to the toolkit's
    // debug output, which is standard error, not the debug log.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, QString::fromLatin1(docsComponent())));
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("HOME"), folders.home);
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    const QByteArray &errors = run.installer.standardError;
    for (const char *note : {"kivFileSystemFreeSpace() hack in effect for linux -- fix this!\n",
                             ": destination does not exist or is not writable; defaulting to homedir\n"}) {
        QVERIFY2(errors.contains(note), errors.constData());
        const QString text = QString::fromLatin1(note).trimmed();
        QVERIFY2(run.installer.log.filter(text).isEmpty(), describe.constData());
    }
}

void tst_WizardClose::busyBarAfterAPackage()
{
    // A package, then an installer program, which has no progress of its
    // own: while it runs, the bar is busy (0..0) and moves, whatever the
    // package left on it. The progress probe writes the bar's states and
    // paints.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    const QString started = QDir(folders.out).filePath(QStringLiteral("started"));
    const QString go = QDir(folders.out).filePath(QStringLiteral("go"));
    QVERIFY(writeExecutable(QDir(folder.bin()).filePath(QStringLiteral("busy.sh")),
                            QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n")
                                .arg(started, go)
                                .toUtf8()));
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root)
                                         + QStringLiteral("<component name=\"busy\"><handler>instexe</handler>"
                                                          "<display_name>Gadget setup program</display_name>"
                                                          "<ui>none</ui><installer>busy.sh</installer></component>")));
    QVERIFY(folder.addFile(QStringLiteral(PROGRESS_PROBE_PLUGIN), QStringLiteral("bin")));
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.remove(QStringLiteral("QT_STYLE_OVERRIDE")); // the default style, which animates the busy bar

    static const QRegularExpression state(QStringLiteral("^progress probe: (-?\\d+) of (-?\\d+)\\.\\.(-?\\d+) \\S* (shown|hidden)$"));
    static const QRegularExpression painted(QStringLiteral("^progress probe: painted (\\d+)$"));
    QString lastState;
    int paintsWhenBusy = -1;
    int paints = -1;
    Wizard wizard(folder, environment);
    wizard.setTimeout(180000);
    wizard.setPageHandler([&](Wizard &, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        // Once the program runs and the bar is busy, it is painted again
        // and again.
        waitForFile(started);
        waitForLog(folder.logPath(), [&](const QStringList &log) {
            bool busy = false;
            for (const QString &line : log) {
                const QRegularExpressionMatch s = state.match(line);
                if (s.hasMatch()) {
                    lastState = line;
                    busy = s.captured(2) == QLatin1String("0") && s.captured(3) == QLatin1String("0")
                        && s.captured(4) == QLatin1String("shown");
                }
                const QRegularExpressionMatch p = painted.match(line);
                if (p.hasMatch())
                    paints = p.captured(1).toInt();
            }
            if (!QFileInfo::exists(started) || !busy)
                return false;
            if (paintsWhenBusy < 0)
                paintsWhenBusy = paints;
            return paints >= paintsWhenBusy + 10;
        });
        QFile(go).open(QIODevice::WriteOnly);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    QFile(go).open(QIODevice::WriteOnly); // never leave the program waiting
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    QVERIFY(rpmPackageInstalled(folders.root, QStringLiteral("gadget"), environment));
    QVERIFY2(paintsWhenBusy >= 0 && paints >= paintsWhenBusy + 10,
             qPrintable(QStringLiteral("while the program ran the bar was last \"%1\"; painted %2 times once busy, "
                                       "%3 in all")
                            .arg(lastState)
                            .arg(paintsWhenBusy)
                            .arg(paints)));
}

void tst_WizardClose::fontForLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fonts"); // the one font folder; empty: none at all
    QTest::addColumn<QString>("missing"); // the writing system logged as without a font; empty: none
    const QString cjk = QStringLiteral("/usr/share/fonts/truetype/droid");
    QTest::newRow("Japanese without fonts") << "ja_JP" << QString() << "Japanese";
    QTest::newRow("Simplified Chinese without fonts") << "zh_CN" << QString() << "Simplified Chinese";
    QTest::newRow("German without fonts") << "de_DE" << QString() << QString();
    QTest::newRow("Japanese with a font for it") << "ja_JP" << cjk << QString();
}

void tst_WizardClose::fontForLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, fonts);
    QFETCH(QString, missing);
    if (!fonts.isEmpty() && !QFileInfo(fonts).isDir())
        QSKIP("no CJK font folder on this machine");

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    RunFolders folders(folder);
    QVERIFY(prepareInstaller(folder, rpmComponent(folders.root)));
    // A font configuration of that one folder, or of none.
    const QString config = QDir(folder.root()).filePath(QStringLiteral("fonts.conf"));
    const QString cache = QDir(folder.root()).filePath(QStringLiteral("fontcache"));
    QVERIFY(folder.writeFile(QStringLiteral("fonts.conf"),
                             QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>%1<cachedir>%2</cachedir>"
                                            "</fontconfig>\n")
                                 .arg(fonts.isEmpty() ? QString() : QStringLiteral("<dir>%1</dir>").arg(fonts), cache)
                                 .toUtf8()));
    QProcessEnvironment environment = wizardEnvironment(m_display, folders.system);
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);

    Wizard wizard(folder, environment);
    wizard.setArguments({QStringLiteral("-p"), QStringLiteral("LANG=%1").arg(language)});
    wizard.setTimeout(120000);
    // The first page is enough: leave by closing the window.
    wizard.setPageHandler([this, &environment, &folder](Wizard &, const QString &, const QStringList &) {
        closeWhenShown(folder, m_display, environment, false);
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    const QString prefix = QStringLiteral("No installed font supports the writing system of ");
    if (missing.isEmpty()) {
        QVERIFY2(!run.installer.loggedStart(prefix), describe.constData());
    } else {
        QVERIFY2(run.installer.loggedStart(QStringLiteral("%1%2 (%3): ").arg(prefix, language, missing)),
                 describe.constData());
    }
}

QTEST_GUILESS_MAIN(tst_WizardClose)
#include "tst_wizardclose.moc"
