// What the install list page of the real installer says about the
// components' runs: the messages in the order they came, and the packages
// a refused transaction left uninstalled. The installer runs on a real X
// server (Xvfb), pressed through with xdotool, with the real rpm into a
// private root; the page probe beside the program writes what the window
// shows to the debug log.
#include "rpmtestsupport.h"
#include "windowtestsupport.h"
#include "wizardsupport.h"

namespace {

// A component whose package tool is the stand-in rpm that installFakeRpm()
// put into bin.
QString fakeRpmComponent(const QString &bin)
{
    return QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler><ui>full</ui>"
                          "<display_name>Gadget files</display_name><installer>%1</installer>"
                          "<command_line>-ivh gadget.rpm</command_line></component>")
        .arg(QDir(bin).filePath(QStringLiteral("tools/rpm")));
}

// The log's records of the package tool's error output.
QStringList errorRecords(const QStringList &log)
{
    QStringList records;
    for (const QString &line : log) {
        if (line.startsWith(QLatin1String("Install Error: ")))
            records << line.mid(15);
    }
    return records;
}

} // namespace

class tst_WizardMessages : public WizardTestCase
{
    Q_OBJECT

private slots:
    void arrivalOrder();
    void refusedTransaction();
    void errorOutputByLines();
    void errorOutputEdges_data();
    void errorOutputEdges();

private:
    // The installer in folder with the page probe beside it and setup.xml
    // holding body; the run, once the probe has seen the page as the run
    // left it.
    WizardRun run(InstallerFolder &folder, const QString &body);
};

WizardRun tst_WizardMessages::run(InstallerFolder &folder, const QString &body)
{
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    InstallerFolder::makeDir(system);
    if (!folder.isValid() || !folder.writeFile(QStringLiteral("bin/setup.xml"), gadgetSetupXml(body))
        || !folder.addFile(QStringLiteral(PAGE_PROBE_PLUGIN), QStringLiteral("bin")))
        return WizardRun();
    Wizard wizard(folder, wizardEnvironment(m_display, system));
    // Next waits until the probe has seen the page after the run.
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage"))
            return false;
        w.waitFor([&] {
            const QStringList log = InstallerFolder::readLog(folder.logPath());
            const int ended = log.indexOf(QRegularExpression(QStringLiteral("ListPage setting install success: .")));
            return ended >= 0 && log.indexOf(QStringLiteral("page probe: end"), ended) >= 0;
        });
        return true;
    });
    return wizard.pressThrough();
}

void tst_WizardMessages::arrivalOrder()
{
    // Two package tools that are found nowhere: each component says so
    // when the run begins and again when it is run.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const WizardRun result = run(folder,
                                 QStringLiteral("<root>nowhere</root>"
                                                "<component name=\"a\"><handler>instrpm</handler>"
                                                "<display_name>First files</display_name>"
                                                "<installer>missing-first</installer></component>"
                                                "<component name=\"b\"><handler>instrpm</handler>"
                                                "<display_name>Second files</display_name>"
                                                "<installer>missing-second</installer></component>"));
    const QByteArray log = result.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(result.listPageStayed, log.constData());
    const QStringList lines = shownMessages(result.installer.log);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Could not locate rpm executable (missing-first)."));
    QCOMPARE(lines.at(1), QStringLiteral("Could not locate rpm executable (missing-second)."));
    QCOMPARE(lines.at(2), QStringLiteral("Could not launch rpm executable (missing-first). No such file or directory"));
    QCOMPARE(lines.at(3), QStringLiteral("Could not launch rpm executable (missing-second). No such file or directory"));
}

void tst_WizardMessages::refusedTransaction()
{
    // An earlier run was interrupted after the first of two packages: rpm
    // refuses the two together, and the page says which one is missing.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString packages = QDir(folder.root()).filePath(QStringLiteral("build"));
    const QString first = buildPackage(packages, QStringLiteral("kivfirst"));
    const QString second = buildPackage(packages, QStringLiteral("kivsecond"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("rpmroot"));
    InstallerFolder::makeDir(root);
    QVERIFY(installPackage(root, first));

    const WizardRun result =
        run(folder, QStringLiteral("<component name=\"gadget\"><handler>instrpm</handler>"
                                   "<display_name>Gadget files</display_name><installer>rpm</installer>"
                                   "<command_line>-ivh --force-debian --root %1 --dbpath /var/lib/rpm %2 %3"
                                   "</command_line></component>")
                        .arg(root, first, second));
    const QByteArray log = result.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(result.listPageStayed, log.constData());
    QVERIFY2(result.installer.logged(QStringLiteral("ListPage setting install success: 0")), log.constData());
    QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("opt/kivtest/kivsecond.txt"))));
    const QString missing = QStringLiteral("Gadget files: the package tool installs none of the packages while some "
                                           "are installed already; not installed: kivsecond-1.0-1.noarch");
    const QStringList lines = shownMessages(result.installer.log);
    QVERIFY2(!lines.isEmpty() && lines.last() == missing, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(result.installer.logged(missing), log.constData());
}

void tst_WizardMessages::errorOutputByLines()
{
    // A package tool that writes "error: " and the rest of its line in
    // two writes, as rpm does, going on only once the installer has read
    // the first: each line is one message and one log record.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString bin = QDir(folder.root()).filePath(QStringLiteral("bin"));
    QVERIFY(installFakeRpm(bin, QStringList{QStringLiteral("errpart error: "), QStringLiteral("drained"),
                                            QStringLiteral("err open of gadget.rpm failed: No such file or directory"),
                                            QStringLiteral("errpart error: "), QStringLiteral("drained"),
                                            QStringLiteral("errpart no space left on device"),
                                            QStringLiteral("exit 1")}));
    const WizardRun result = run(folder, fakeRpmComponent(bin));
    const QByteArray log = result.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(result.listPageStayed, log.constData());
    const QStringList lines{QStringLiteral("error: open of gadget.rpm failed: No such file or directory"),
                            QStringLiteral("error: no space left on device")};
    QCOMPARE(shownMessages(result.installer.log), lines);
    // The last line had no end.
    QCOMPARE(errorRecords(result.installer.log), QStringList({lines.at(0) + QLatin1Char('\n'), lines.at(1)}));
}

void tst_WizardMessages::errorOutputEdges_data()
{
    // "drained": the tool goes on once the installer has read what it
    // wrote; "errfill": a line's characters in writes of the size given,
    // each read on its own.
    QTest::addColumn<QStringList>("behaviour");
    QTest::addColumn<QStringList>("shown");   // the lines of the message view
    QTest::addColumn<QStringList>("records"); // the log's records of the error output

    QTest::addColumn<bool>("manager"); // a window manager runs

    // A NUL ends its line, and what follows it in its chunk is dropped:
    // the next chunk's text is a line of its own.
    const QStringList nul{"errpart error: disk\\x00 junk\\x0a", "drained", "err next line", "errpart a\\x00",
                          "drained", "errpart b\\x0a", "exit 1"};
    // A line with no end in small writes goes in pieces of 64 KiB of the
    // line; the view keeps the newest 64 KiB of rich text (a line end is
    // "<br/>").
    const QStringList longLine{"errfill 70000 x 1000", "err ", "err done", "exit 1"};
    const QString piece(65536, QLatin1Char('x'));
    const QString rest(70000 - 65536, QLatin1Char('x'));
    for (const bool manager : {false, true}) {
        const char *const with = manager ? ", with a window manager" : ", without a window manager";
        QTest::newRow(qPrintable(QStringLiteral("NUL bytes") + QLatin1String(with)))
            << nul << QStringList{"error: disk", "next line", "a", "b"}
            << QStringList{"error: disk", "next line\n", "a", "b\n"} << manager;
        QTest::newRow(qPrintable(QStringLiteral("a line of 70000 characters in writes of 1000") + QLatin1String(with)))
            << longLine << QStringList{"[note]", piece.left(65536 - (rest.size() + 5) - 9), rest, "done"}
            << QStringList{piece, rest + QStringLiteral("\ndone\n")} << manager;
    }
}

void tst_WizardMessages::errorOutputEdges()
{
    QFETCH(QStringList, behaviour);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, records);
    QFETCH(bool, manager);

    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString bin = QDir(folder.root()).filePath(QStringLiteral("bin"));
    QVERIFY(installFakeRpm(bin, behaviour));
    const WizardRun result = run(folder, fakeRpmComponent(bin));
    const QByteArray log = result.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(result.listPageStayed, log.constData());
    QStringList lines = shownMessages(result.installer.log);
    // The note of what was left out, in the installer's number format.
    if (!lines.isEmpty() && shown.first() == QLatin1String("[note]")) {
        QVERIFY2(lines.first().startsWith(QLatin1Char('['))
                     && lines.first().endsWith(QLatin1String(" characters of earlier messages from Gadget files left out]")),
                 qPrintable(lines.first()));
        lines.first() = shown.first();
    }
    QCOMPARE(lines, shown);
    QCOMPARE(errorRecords(result.installer.log), records);
}

QTEST_GUILESS_MAIN(tst_WizardMessages)
#include "tst_wizardmessages.moc"
