// The main window of the real installer on a real X server (Xvfb), driven
// with xdotool: Return on every page, the reboot page, the configured
// sidebar picture, a translated window, and the start without super-user
// rights. The installers are packed here with payload-tool; the package
// goes into a private root with rpm.
#include "windowtestsupport.h"
#include "wizardsupport.h"

#include <QImage>

#include <memory>

namespace {

const QStringList kPages{QStringLiteral("stpIntroPage"),           QStringLiteral("StpAgreementPage"),
                         QStringLiteral("StpUnpackPage"),          QStringLiteral("stpInstallLocationPage"),
                         QStringLiteral("StpComponentPage"),       QStringLiteral("StpListPage"),
                         QStringLiteral("stpCompletePage")};

int pageCount(const QStringList &log)
{
    int pages = 0;
    for (const QString &line : log)
        pages += line.startsWith(QLatin1String("next page: ")) ? 1 : 0;
    return pages;
}

QStringList factories(const QStringList &log)
{
    const QString prefix = QStringLiteral("TStpManager registered handler factory: ");
    QStringList names;
    for (const QString &line : log) {
        if (line.startsWith(prefix))
            names << line.mid(prefix.size()).section(QLatin1Char(','), 0, 0);
    }
    return names;
}

// The installer with a payload (the licence text and the given files, by
// payload path) in a private folder, with the demo's configuration for a
// private root, changed by the given replacements.
class Installer
{
public:
    Installer(const QMap<QString, QByteArray> &payload, const QList<QPair<QByteArray, QByteArray>> &edits)
    {
        QStringList arguments{QStringLiteral("pack"), QStringLiteral("--stub"), QStringLiteral(SETUP_PROGRAM),
                              QStringLiteral("--out"), m_packing.filePath(QStringLiteral("setup"))};
        QStringList groups;
        for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
            // Every folder of the path is a group below the one before.
            const QStringList parts = it.key().split(QLatin1Char('/'));
            QString parent;
            for (int i = 0; i + 1 < parts.size(); ++i) {
                if (!groups.contains(parts.at(i))) {
                    groups << parts.at(i);
                    arguments << QStringLiteral("--group")
                              << QStringLiteral("%1:%1%2").arg(parts.at(i), parent.isEmpty() ? QString()
                                                                                              : QLatin1Char(':') + parent);
                }
                parent = parts.at(i);
            }
            const QString source = m_packing.filePath(parts.last());
            QFile file(source);
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return;
            file.close();
            arguments << QStringLiteral("--file") << QStringLiteral("%1:%2:%3").arg(parts.last(), source, parent);
        }
        arguments << QStringLiteral("--file") << QStringLiteral("license_en_US.txt:" DEMO_LICENCE);
        if (runProgram(QStringLiteral(PAYLOAD_TOOL), arguments, QProcessEnvironment::systemEnvironment()) != 0)
            return;

        m_folder.reset(new InstallerFolder(m_packing.filePath(QStringLiteral("setup"))));
        QFile templ(QStringLiteral(DEMO_SETUP_TEMPLATE));
        if (!m_folder->isValid() || !templ.open(QIODevice::ReadOnly))
            return;
        m_root = QDir(m_folder->root()).filePath(QStringLiteral("root"));
        m_system = QDir(m_folder->root()).filePath(QStringLiteral("system"));
        QByteArray setup = templ.readAll();
        setup.replace("@ROOT@", QFile::encodeName(m_root)).replace("@PACKAGE@", DEMO_PACKAGE);
        for (const auto &edit : edits)
            setup.replace(edit.first, edit.second);
        m_valid = QDir().mkpath(m_root) && QDir().mkpath(m_system)
            && m_folder->writeFile(QStringLiteral("bin/setup.xml"), setup)
            && m_folder->addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"));
    }

    bool isValid() const { return m_valid; }
    const InstallerFolder &folder() const { return *m_folder; }
    QString system() const { return m_system; }

private:
    QTemporaryDir m_packing;
    std::unique_ptr<InstallerFolder> m_folder;
    QString m_root;
    QString m_system;
    bool m_valid = false;
};

} // namespace

class tst_WizardWindow : public WizardTestCase
{
    Q_OBJECT

private slots:
    void returnPressesNext();
    void rebootPage();
    void productInstalledBefore();
    void configuredSidebar();
    void translatedWindowMakesRoom();
    void startWithoutSuperUser();
    void demoPicturesOfTheShownWindow();
};

void tst_WizardWindow::returnPressesNext()
{
    Installer installer({}, {});
    QVERIFY(installer.isValid());
    const InstallerFolder &folder = installer.folder();
    Wizard wizard(folder, wizardEnvironment(m_display, installer.system()));
    // Return alone, on every page that waits for the user; Return on the
    // first page once quit the installer.
    QStringList stuck;
    wizard.setPageHandler([&folder, &stuck](Wizard &w, const QString &page, const QStringList &log) {
        if (page == QLatin1String("StpUnpackPage") || page == QLatin1String("StpListPage"))
            return true; // they move on by themselves
        if (page == QLatin1String("StpAgreementPage")) {
            w.key(QStringLiteral("alt+a"));
            w.settle();
        }
        const int before = pageCount(log);
        auto moved = [&folder, before] { return pageCount(InstallerFolder::readLog(folder.logPath())) > before; };
        // The window gets the input focus as a user's would: the focus is
        // where the form puts it (Cancel, on the first page). A Return that
        // the window handled without a page change is pressed again, as a
        // user would: alt+a ticks the choice by an animated click, which
        // enables Next only when it ends. One that never presses Next still
        // leaves the page stuck.
        QElapsedTimer patience;
        patience.start();
        for (;;) {
            w.key(QStringLiteral("Return"));
            if (page == QLatin1String("stpCompletePage"))
                return true; // Done ends the program
            if (!w.settle() || moved() || patience.elapsed() > 60000)
                break;
            QTest::qWait(250);
        }
        if (!w.waitFor(moved))
            stuck << page;
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(QLatin1Char(' '))));
    QCOMPARE(result.pages, kPages);
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QVERIFY(result.installer.logged(QStringLiteral("ListPage setting install success: 1")));
}

void tst_WizardWindow::rebootPage()
{
    // The lightest route by which a product asks for a restart: a script
    // of its payload (the introduction page's build script, empty in the
    // installer's own tree).
    Installer installer({{QStringLiteral("ui/stpIntroPage/stpIntroPage_build.js"),
                          QByteArrayLiteral("action.object(\"SetupManager\").setNeedReboot();\n")}},
                        {});
    QVERIFY(installer.isValid());
    Wizard wizard(installer.folder(), wizardEnvironment(m_display, installer.system()));
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QStringList pages = kPages;
    pages.insert(pages.indexOf(QStringLiteral("stpCompletePage")), QStringLiteral("StpRebootPage"));
    // Next on the reboot page led on to the completion page, whose Done
    // ended the program.
    QCOMPARE(result.pages, pages);
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QVERIFY(result.installer.logged(QStringLiteral("ListPage setting install success: 1")));
    // The box was left unticked: no restart asked for.
    QVERIFY(!result.installer.logged(QStringLiteral("Reboot Checkbox is set and manager wants a reboot")));
}

void tst_WizardWindow::productInstalledBefore()
{
    // A script of the payload says every component is installed already
    // (the state StatusDone, 4): the run installs nothing, and records the
    // product as installed.
    Installer installer({{QStringLiteral("ui/stpIntroPage/stpIntroPage_build.js"),
                          QByteArrayLiteral("var m = action.object(\"SetupManager\");\n"
                                            "for (var i = 0; i < m.handlerCount(); ++i)\n"
                                            "    m.handler(i).setStatus(4);\n")}},
                        {});
    QVERIFY(installer.isValid());
    Wizard wizard(installer.folder(), wizardEnvironment(m_display, installer.system()));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const WizardRun result = wizard.pressThrough();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QCOMPARE(result.pages, kPages);
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QVERIFY2(result.installer.logged(QStringLiteral("ListPage setting install success: 1")), describe.constData());
    QVERIFY2(!result.installer.loggedStart(QStringLiteral("@@@@ Setup")), describe.constData());
    QVERIFY2(!result.installer.loggedStart(QStringLiteral("instrpm: running")), describe.constData());
    const qint64 when = installRecordTime(installer.system());
    QVERIFY2(when >= before && when <= after, qPrintable(QString::number(when)));
}

void tst_WizardWindow::configuredSidebar()
{
    Installer installer({}, {{QByteArrayLiteral("<product>Gadget</product>"),
                              "<product>Gadget</product>\n  <sidebar>" + inlinePng(QSize(164, 414))
                                  + "</sidebar>"}});
    QVERIFY(installer.isValid());
    Wizard wizard(installer.folder(), wizardEnvironment(m_display, installer.system()));
    const QString shot = QDir(installer.folder().root()).filePath(QStringLiteral("agreement.png"));
    wizard.setPageHandler([&shot](Wizard &w, const QString &page, const QStringList &) {
        if (page == QLatin1String("StpAgreementPage"))
            w.screenshot(shot);
        return false;
    });
    const WizardRun result = wizard.pressThrough();
    QVERIFY2(result.installer.exitedWith(0), result.installer.describe().right(3000).toLocal8Bit().constData());

    // The setup pages show the configured picture where the default one was.
    QImage image(shot);
    QVERIFY(!image.isNull());
    for (const QPoint &point : {QPoint(40, 60), QPoint(100, 300)})
        QCOMPARE(QColor(image.pixel(point)), QColor(Qt::magenta));
}

void tst_WizardWindow::translatedWindowMakesRoom()
{
    // The licence page's default captions, not the demo's own.
    Installer installer({}, {{QByteArrayLiteral("<text_agree>I &amp;accept the licence</text_agree>"), QByteArray()},
                             {QByteArrayLiteral("<text_reject>I do &amp;not accept it</text_reject>"), QByteArray()}});
    QVERIFY(installer.isValid());
    Wizard wizard(installer.folder(), wizardEnvironment(m_display, installer.system()));
    wizard.setArguments({QStringLiteral("-p"), QStringLiteral("LANG=de_DE")});
    QMap<QString, QSize> sizes;
    wizard.setPageHandler([&sizes](Wizard &w, const QString &page, const QStringList &) {
        // The window has settled on the page: its size is the page's.
        sizes.insert(page, w.windowSize());
        if (page != kPages.at(1))
            return false;
        w.stop();
        return true;
    });
    // Nothing accepts the licence; the run ends on that page.
    const WizardRun result = wizard.pressThrough();
    QCOMPARE(result.pages.mid(0, 2), kPages.mid(0, 2));
    const QSize intro = sizes.value(kPages.at(0));
    const QSize agreement = sizes.value(kPages.at(1));
    QVERIFY(intro.isValid() && agreement.isValid());
    // "Ich akzeptiere die Bedingungen." and "Ich lehne die Bedingungen ab."
    // side by side need more than the introduction does.
    QVERIFY2(agreement.width() > intro.width(),
             qPrintable(QStringLiteral("%1 against %2").arg(agreement.width()).arg(intro.width())));
}

void tst_WizardWindow::startWithoutSuperUser()
{
    // A private copy that the unprivileged user may reach and run, and a
    // folder it may write its log into.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    QVERIFY(openToOthers(folder));
    const QString logDir = QDir(folder.root()).filePath(QStringLiteral("userlog"));
    QVERIFY(QDir().mkpath(logDir));
    // Sticky, as /tmp: the log refuses a folder where others may replace it.
    QCOMPARE(::chmod(QFile::encodeName(logDir).constData(), 01777), 0);
    const QString log = QDir(logDir).filePath(QStringLiteral("log.txt"));

    const QProcessEnvironment environment = wizardEnvironment(m_display, folder.root());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.root());
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid"), QStringLiteral("65534"), QStringLiteral("--regid"),
                   QStringLiteral("65534"), QStringLiteral("--clear-groups"), folder.program(), QStringLiteral("-p"),
                   QStringLiteral("log=%1").arg(log)});
    QVERIFY(process.waitForStarted(kWizardPatienceMs));

    // The message box, the only window of the process.
    QStringList windows;
    QElapsedTimer timer;
    timer.start();
    while (windows.isEmpty() && timer.elapsed() < kWizardPatienceMs && process.state() != QProcess::NotRunning) {
        QTest::qWait(50);
        QByteArray output;
        runProgram(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(process.processId()), QStringLiteral("--name"), QStringLiteral(".")},
                   environment, &output);
        windows = QString::fromLatin1(output.trimmed()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QCOMPARE(windows.size(), 1);
    QByteArray title;
    runProgram(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windows.first()}, environment, &title);
    QCOMPARE(title.trimmed(), QByteArray("Setup"));
    // OK ends the program: a refused start is a failure.
    sendKey(windows.first(), QStringLiteral("Return"), environment);
    QVERIFY(process.waitForFinished(kWizardPatienceMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);

    // No wizard: the factories that need no super-user, and nothing after.
    const QStringList lines = InstallerFolder::readLog(log);
    QCOMPARE(factories(lines),
             QStringList({QStringLiteral("default"), QStringLiteral("tbdocsinstaller"), QStringLiteral("instexe")}));
    for (const QString &line : lines)
        QVERIFY2(!line.startsWith(QLatin1String("Connecting page")) && !line.startsWith(QLatin1String("next page")),
                 qPrintable(line));
}

void tst_WizardWindow::demoPicturesOfTheShownWindow()
{
    // The demo script presses through an installer folder on an X server
    // of its own and takes a picture of each page. An installer program
    // with a screen of its own (ui "full") hides the wizard while it runs,
    // here until the script has come to the install list page.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QString started = QDir(folder.root()).filePath(QStringLiteral("started"));
    const QString go = QDir(folder.root()).filePath(QStringLiteral("go"));
    const QByteArray program = QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n")
                                   .arg(started, go)
                                   .toUtf8();
    QVERIFY(folder.writeFile(QStringLiteral("bin/own.sh"), program));
    QVERIFY(QFile::setPermissions(QDir(folder.bin()).filePath(QStringLiteral("own.sh")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"),
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                             "<version>2.0</version><component name=\"own\"><handler>instexe</handler>"
                             "<display_name>Gadget setup program</display_name><ui>full</ui>"
                             "<installer>own.sh</installer></component></setup>\n"));
    const QString out = QDir(folder.root()).filePath(QStringLiteral("demo"));
    // The script starts an X server of its own.
    QProcessEnvironment environment = wizardEnvironment(QString(), folder.root());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("RUN_DEMO_OUT"), out);
    QProcess demo;
    demo.setProcessEnvironment(environment);
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral("sh"), {QStringLiteral(RUN_DEMO_SCRIPT), folder.bin()});
    QVERIFY(demo.waitForStarted(kWizardPatienceMs));
    // The program runs, and the script has come to the list page.
    QByteArray said;
    QElapsedTimer timer;
    timer.start();
    while (!(QFileInfo::exists(started) && said.contains("StpListPage")) && demo.state() != QProcess::NotRunning
           && timer.elapsed() < kWizardPatienceMs) {
        demo.waitForReadyRead(100);
        said += demo.readAll();
    }
    QFile(go).open(QIODevice::WriteOnly);
    const bool ended = demo.waitForFinished(kWizardPatienceMs);
    said += demo.readAll();
    if (!ended)
        demo.kill();
    QVERIFY2(ended && demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0, said.constData());

    // Every picture shows the window: none is of one colour only.
    const QFileInfoList shots = QDir(QDir(out).filePath(QStringLiteral("screenshots")))
                                    .entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QVERIFY2(!shots.isEmpty(), said.constData());
    for (const QFileInfo &shot : shots) {
        const QImage image(shot.filePath());
        QVERIFY2(!image.isNull(), qPrintable(shot.fileName()));
        bool plain = true;
        for (int y = 0; y < image.height() && plain; y += 4) {
            for (int x = 0; x < image.width() && plain; x += 4)
                plain = image.pixel(x, y) == image.pixel(0, 0);
        }
        QVERIFY2(!plain, qPrintable(QStringLiteral("%1 is of one colour\n%2")
                                        .arg(shot.fileName(), QString::fromLocal8Bit(said))));
    }
}

QTEST_GUILESS_MAIN(tst_WizardWindow)
#include "tst_wizardwindow.moc"
