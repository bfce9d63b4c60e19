// What the pages of the real installer show: the demo installer on a real
// X server (Xvfb), pressed through with xdotool, with a probe plug-in
// beside the program that writes the window's texts (title, button
// captions, visible labels and message views) to the debug log whenever
// they change. Packages are installed by the real rpm into a private root.
#include "wizardsupport.h"

namespace {

// The window's texts at one moment, as the probe wrote them
// ("label NAME: TEXT", "button NAME: TEXT", "view NAME: TEXT", ...).
using Snapshot = QStringList;

QList<Snapshot> snapshots(const QStringList &log)
{
    QList<Snapshot> result;
    Snapshot current;
    bool inside = false;
    for (const QString &line : log) {
        if (line == QLatin1String("page probe: begin")) {
            current.clear();
            inside = true;
        } else if (line == QLatin1String("page probe: end")) {
            if (inside)
                result << current;
            inside = false;
        } else if (inside && line.startsWith(QLatin1String("page probe: "))) {
            current << line.mid(12);
        }
    }
    return result;
}

// The text after prefix of the first line of snapshot that starts with it;
// a null text when there is none.
QString value(const Snapshot &snapshot, const QString &prefix)
{
    for (const QString &line : snapshot) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// Has the driver press on a page only once the probe wrote what the page
// shows: the probe looks once the event loop comes round after a change,
// and a page that the driver leaves sooner would be missing from the log.
void pressOnceProbed(Wizard &wizard, const InstallerFolder &folder)
{
    const QString logPath = folder.logPath();
    wizard.setPageHandler([logPath](Wizard &w, const QString &page, const QStringList &) {
        const QString change = QStringLiteral("next page: %1").arg(page);
        w.waitFor([&] {
            const QStringList log = InstallerFolder::readLog(logPath);
            const int shown = log.lastIndexOf(change);
            return shown >= 0 && log.indexOf(QStringLiteral("page probe: end"), shown) > shown;
        });
        return false;
    });
}

// The first snapshot holding a line that starts with prefix.
Snapshot firstWith(const QList<Snapshot> &all, const QString &prefix)
{
    for (const Snapshot &s : all) {
        if (!value(s, prefix).isNull())
            return s;
    }
    return Snapshot();
}

QString component(const QString &name, const QString &root, const QString &package)
{
    return QStringLiteral("<component name=\"%1\"><handler>instrpm</handler><display_name>%1 files</display_name>"
                          "<installer>/usr/bin/rpm</installer>"
                          "<command_line>-ivh --force-debian --root \"%2\" --dbpath /var/lib/rpm \"%3\"</command_line>"
                          "</component>")
        .arg(name, root, package);
}

const char *const kDocs = "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                          "<display_name>Gadget help</display_name><srcdir>docsrc</srcdir><size>1</size></component>";

const char *const kAgreement = "<agreement><path>license_{locale}.txt</path><search>@/;{app_path}</search>"
                               "<text_agree>I &amp;accept the licence</text_agree>"
                               "<text_reject>I do &amp;not accept it</text_reject></agreement>";

} // namespace

class tst_WizardPages : public WizardTestCase
{
    Q_OBJECT

private slots:
    void headings_data();
    void headings();
    void buttonNames_data();
    void buttonNames();
    void failureMessages();

private:
    // The demo installer with the probe beside it and setup.xml holding
    // body; its private root for rpm is "root" in the folder.
    bool prepare(InstallerFolder &folder, const QString &body);
    QString root(const InstallerFolder &folder) const { return QDir(folder.root()).filePath(QStringLiteral("root")); }
    QString system(const InstallerFolder &folder) const
    {
        return QDir(folder.root()).filePath(QStringLiteral("system"));
    }
};

bool tst_WizardPages::prepare(InstallerFolder &folder, const QString &body)
{
    if (!folder.isValid())
        return false;
    QDir().mkpath(root(folder));
    QDir().mkpath(system(folder));
    const QString setup = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup>%1%2</setup>\n")
                              .arg(body, QString::fromLatin1(kAgreement));
    return folder.writeFile(QStringLiteral("bin/setup.xml"), setup.toUtf8())
        && folder.writeFile(QStringLiteral("bin/docsrc/index.html"), "<html><body>help</body></html>")
        && folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"))
        && folder.addFile(QStringLiteral(PAGE_PROBE_PLUGIN), QStringLiteral("bin"));
}

void tst_WizardPages::headings_data()
{
    QTest::addColumn<QString>("texts"); // product texts of setup.xml
    QTest::addColumn<QString>("name");  // product, version and variant as shown
    QTest::addColumn<QString>("help");  // the completion page's message
    const QString link = QStringLiteral("<a href=\"https://help.example.org/gadget-helpdownload-enu\">"
                                        "https://help.example.org/gadget-helpdownload-enu</a>");
    QTest::newRow("variant and help site given")
        << "<product>Gadget</product><version>2.0</version><variant>Pro</variant><help_string>gadget</help_string>"
           "<help_url>https://help.example.org/</help_url>"
        << "Gadget 2.0 Pro" << link;
    QTest::newRow("no variant, no help site")
        << "<product>Gadget</product><version>2.0</version><help_string>gadget</help_string>"
        << "Gadget 2.0" << "The software was successfully installed.";
}

void tst_WizardPages::headings()
{
    QFETCH(QString, texts);
    QFETCH(QString, name);
    QFETCH(QString, help);

    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(prepare(folder,
                    texts + QString::fromLatin1(kDocs)
                        + component(QStringLiteral("gadget"), root(folder), QStringLiteral(DEMO_PACKAGE))));
    Wizard wizard(folder, wizardEnvironment(m_display, system(folder)));
    pressOnceProbed(wizard, folder);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    // The documentation pages follow the task's first pages, before the
    // installation.
    const int docs = run.pages.indexOf(QStringLiteral("StpTembraDocsIntroPage"));
    QVERIFY2(docs > run.pages.indexOf(QStringLiteral("stpIntroPage")), describe.constData());
    QCOMPARE(run.pages.value(docs + 1), QStringLiteral("StpGetDestinationPage"));
    QVERIFY2(run.pages.indexOf(QStringLiteral("StpListPage")) > docs + 1, describe.constData());
    QCOMPARE(run.pages.last(), QStringLiteral("stpCompletePage"));
    QVERIFY(run.installer.logged(QStringLiteral("ListPage setting install success: 1")));

    const QList<Snapshot> all = snapshots(run.installer.log);
    QVERIFY2(!all.isEmpty(), describe.constData());
    // No placeholder anywhere, at any time.
    static const QRegularExpression placeholder(QStringLiteral("\\{[-\\w]+\\}"));
    for (const Snapshot &s : all) {
        for (const QString &line : s)
            QVERIFY2(!line.contains(placeholder), qPrintable(line));
    }

    // The headings the main window shows over the pages that wait for the
    // user (the list page may move on between two snapshots).
    QStringList headings;
    for (const Snapshot &s : all) {
        const QString heading = value(s, QStringLiteral("label labelPageTitle: "));
        if (!heading.isNull() && !headings.contains(heading))
            headings << heading;
    }
    const QStringList expected{QStringLiteral("%1 Installer").arg(name),
                               QStringLiteral("Select destination for %1").arg(name),
                               QStringLiteral("Welcome to the Gadget Installer"),
                               QStringLiteral("Installation completed successfully")};
    for (const QString &heading : expected)
        QVERIFY2(headings.contains(heading), qPrintable(headings.join(QLatin1Char('\n'))));

    // The documentation pages' own texts, filled as the headings are.
    const Snapshot welcome = firstWith(all, QStringLiteral("label fpHead: Welcome"));
    const QString head = value(welcome, QStringLiteral("label fpHead: "));
    QVERIFY2(head.startsWith(QStringLiteral("Welcome to the %1 installer.<p>").arg(name)), qPrintable(head));
    QVERIFY2(head.endsWith(QStringLiteral("<p>Click Continue to install the %1.").arg(name)), qPrintable(head));
    QCOMPARE(value(welcome, QStringLiteral("button btnNext: ")), QStringLiteral("Continue"));
    const Snapshot destination = firstWith(all, QStringLiteral("label destIndicator: "));
    QVERIFY2(destination.contains(QStringLiteral("label : Install the %1 to:").arg(name)),
             qPrintable(destination.join(QLatin1Char('\n'))));

    // The completion page links to the configured help site only.
    const Snapshot complete = firstWith(all, QStringLiteral("label label: The "));
    QCOMPARE(value(complete, QStringLiteral("label label: ")).right(help.size()), help);
}

void tst_WizardPages::buttonNames_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("English") << QStringList();
    QTest::newRow("German") << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=de_DE")};
    QTest::newRow("French") << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=fr_FR")};
    QTest::newRow("Japanese") << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=ja_JP")};
    QTest::newRow("Simplified Chinese") << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=zh_CN")};
}

void tst_WizardPages::buttonNames()
{
    QFETCH(QStringList, arguments);

    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(prepare(folder, QStringLiteral("<product>Gadget</product><version>2.0</version>")
                                + QString::fromLatin1(kDocs)));
    Wizard wizard(folder, wizardEnvironment(m_display, system(folder)));
    pressOnceProbed(wizard, folder);
    wizard.setArguments(arguments);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());

    // The welcome page names the button that leads on as it reads; its
    // text names the product and version in every language.
    Snapshot welcome;
    for (const Snapshot &s : snapshots(run.installer.log)) {
        if (value(s, QStringLiteral("label fpHead: ")).contains(QLatin1String("Gadget 2.0"))) {
            welcome = s;
            break;
        }
    }
    const QString next = value(welcome, QStringLiteral("button btnNext: "));
    const QString back = value(welcome, QStringLiteral("button btnBack: "));
    QVERIFY2(!next.isEmpty() && !back.isEmpty(), describe.constData());
    QVERIFY(next != back);
    const QString head = value(welcome, QStringLiteral("label fpHead: "));
    QVERIFY2(head.contains(next), qPrintable(next + QLatin1Char('\n') + head));
}

void tst_WizardPages::failureMessages()
{
    // Two packages whose dependencies are missing: each error is long.
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    const QString failing = QStringLiteral(DEMO_FAILING_PACKAGE);
    QVERIFY(prepare(folder, QStringLiteral("<product>Gadget</product><version>2.0</version>")
                                + component(QStringLiteral("extras"), root(folder), failing)
                                + component(QStringLiteral("more-extras"), root(folder), failing)));
    Wizard wizard(folder, wizardEnvironment(m_display, system(folder)));
    pressOnceProbed(wizard, folder);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(1), describe.constData());
    QVERIFY(run.listPageStayed);

    // The handlers' messages, as the log has them.
    QStringList messages;
    for (const QString &line : run.installer.log) {
        static const QRegularExpression exception(QStringLiteral("^!!!! ExceptionMessage\\(\\d\\):(.*)$"));
        const QRegularExpressionMatch match = exception.match(line);
        if (match.hasMatch())
            messages << match.captured(1);
    }
    // One at least per package: rpm's error output may come in more chunks.
    QVERIFY2(messages.size() >= 2, describe.constData());

    // Once the run has ended, the list page's message view holds both in
    // full, and scrolls where it cannot show them at once.
    Snapshot last;
    for (const Snapshot &s : snapshots(run.installer.log)) {
        if (!value(s, QStringLiteral("view messageView: ")).isNull())
            last = s;
    }
    const QString shown = value(last, QStringLiteral("view messageView: "));
    QVERIFY2(!shown.isNull(), describe.constData());
    // The view shows the text of the markup; blanks and line breaks
    // aside, every word of every message.
    const QString words = QString(shown).replace(QLatin1String("\\n"), QLatin1String(" ")).simplified();
    for (QString message : messages) {
        message.replace(QLatin1String("<br/>"), QLatin1String(" "))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        QVERIFY2(words.contains(message.simplified()), qPrintable(message + QLatin1String("\n---\n") + words));
    }
    const QString state = value(last, QStringLiteral("view messageView "));
    QVERIFY2(state == QLatin1String("shows all") || state == QLatin1String("scrolls"), qPrintable(state));
}

QTEST_GUILESS_MAIN(tst_WizardPages)
#include "tst_wizardpages.moc"
