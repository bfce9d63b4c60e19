// What the install list page of the real installer says about the
// components' runs: the messages in the order they came. The installer
// runs on a real X server (Xvfb), pressed through with xdotool; the page
// probe beside the program writes what the window shows to the debug log.
#include "wizardsupport.h"

namespace {

QByteArray setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version>%1</setup>\n")
        .arg(body)
        .toUtf8();
}

// The lines of the page's message view as the probe saw it last.
QStringList shownMessages(const QStringList &log)
{
    const QString prefix = QStringLiteral("page probe: view messageView: ");
    QString shown;
    for (const QString &line : log) {
        if (line.startsWith(prefix))
            shown = line.mid(prefix.size());
    }
    return shown.split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
}

} // namespace

class tst_WizardMessages : public WizardTestCase
{
    Q_OBJECT

private slots:
    void arrivalOrder();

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
    if (!folder.isValid() || !folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(body))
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
    QVERIFY2(lines.at(2).startsWith(QLatin1String("Could not launch rpm executable (")), qPrintable(lines.at(2)));
    QCOMPARE(lines.at(3), lines.at(2));
}

QTEST_GUILESS_MAIN(tst_WizardMessages)
#include "tst_wizardmessages.moc"
