// The documentation destination of the real installer, run as root on a
// real X server (Xvfb), with and without a window manager, when the home
// folder belongs to another user (as under sudo -E or su): that user's
// link at HOME/Help leads the copy into their own folders, never into a
// folder of root's. The page probe beside the program writes what the
// install list page shows to the debug log.
#include "testfiles.h"
#include "windowtestsupport.h"
#include "wizardsupport.h"

#include <QRegularExpression>

#include <unistd.h>

namespace {

const int kOtherUser = 65534; // nobody

QByteArray setupXml()
{
    return gadgetSetupXml(QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                                         "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"));
}

bool writeText(const QString &path, const QByteArray &text)
{
    InstallerFolder::makeDir(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool giveToOtherUser(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
}

} // namespace

class tst_WizardDestination : public WizardTestCase
{
    Q_OBJECT

private slots:
    void linkOfTheHomeOwner_data();
    void linkOfTheHomeOwner();
};

void tst_WizardDestination::linkOfTheHomeOwner_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("intoRoots"); // the link leads into a folder of root's, else into their own
    for (const bool manager : {false, true}) {
        const char *const with = manager ? ", window manager" : ", no window manager";
        QTest::newRow(qPrintable(QStringLiteral("into root's folder%1").arg(QLatin1String(with)))) << manager << true;
        QTest::newRow(qPrintable(QStringLiteral("into their own folder%1").arg(QLatin1String(with))))
            << manager << false;
    }
}

void tst_WizardDestination::linkOfTheHomeOwner()
{
    QFETCH(bool, manager);
    QFETCH(bool, intoRoots);
    WindowManager windowManager;
    if (manager)
        QVERIFY2(windowManager.start(m_display), qPrintable(windowManager.failure()));

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    const QDir top(folder.root());
    const QString system = top.filePath(QStringLiteral("system"));
    const QString home = top.filePath(QStringLiteral("home"));
    const QString roots = top.filePath(QStringLiteral("rootdocs")); // root's, with a file of its own
    const QString theirs = QDir(home).filePath(QStringLiteral("mine"));
    const QString help = QDir(home).filePath(QStringLiteral("Help"));
    InstallerFolder::makeDir(system);
    QVERIFY(writeText(QDir(folder.bin()).filePath(QStringLiteral("docs/index.html")), "index"));
    QVERIFY(writeText(QDir(roots).filePath(QStringLiteral("index.html")), "root's own"));
    QVERIFY(writeText(QDir(theirs).filePath(QStringLiteral("keep.txt")), "keep"));
    QVERIFY(giveToOtherUser(home) && giveToOtherUser(theirs));
    QVERIFY(QFile::link(intoRoots ? roots : theirs, help) && giveToOtherUser(help));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml()));
    QVERIFY(folder.addFile(QStringLiteral(PAGE_PROBE_PLUGIN), QStringLiteral("bin")));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.insert(QStringLiteral("HOME"), home);
    Wizard wizard(folder, environment);
    // Next on the list page waits until the probe has seen it after the run.
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpListPage") || !intoRoots)
            return false;
        w.waitFor([&] {
            const QStringList log = InstallerFolder::readLog(folder.logPath());
            const int ended = log.indexOf(QRegularExpression(QStringLiteral("ListPage setting install success: .")));
            return ended >= 0 && log.indexOf(QStringLiteral("page probe: end"), ended) >= 0;
        });
        return true;
    });
    const WizardRun result = wizard.pressThrough();
    const QByteArray describe = result.installer.describe().right(4000).toLocal8Bit();
    QVERIFY2(!result.timedOut, describe.constData());

    // root's folder is untouched either way.
    QCOMPARE(QDir(roots).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"index.html"});
    QCOMPARE(readText(QDir(roots).filePath(QStringLiteral("index.html"))), QStringLiteral("root's own"));
    if (intoRoots) {
        QVERIFY2(result.installer.exitedWith(1), describe.constData());
        QVERIFY2(result.listPageStayed, describe.constData());
        QVERIFY2(result.installer.logged(QStringLiteral("ListPage setting install success: 0")), describe.constData());
        const QString refused = QStringLiteral("Copy failed: %1 belongs to user nobody and leads to %2, which belongs "
                                               "to root")
                                    .arg(help, roots);
        const QStringList lines = shownMessages(result.installer.log);
        QVERIFY2(lines.contains(refused), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(result.installer.logged(QStringLiteral("@@@@ Setup failed for handler Docs")), describe.constData());
        return;
    }
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QVERIFY2(result.installer.logged(QStringLiteral("@@@@ Setup succeeded for handler Docs")), describe.constData());
    QCOMPARE(readText(QDir(theirs).filePath(QStringLiteral("index.html"))), QStringLiteral("index"));
    QCOMPARE(readText(QDir(theirs).filePath(QStringLiteral("keep.txt"))), QStringLiteral("keep"));
}

QTEST_GUILESS_MAIN(tst_WizardDestination)
#include "tst_wizarddestination.moc"
