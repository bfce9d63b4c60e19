/*
 * Tests the two pages shown when documentation is installed: the intro and the choice of a
 * destination folder. Apart from productTexts(), the tests get their pages through load(), which
 * puts product texts on the fixture's task, reads a small setup.xml and looks the pages up by
 * name. Where widgets matter, a page is built into a TKivFrame, its labels are found by object
 * name and its signals are caught by spies made beforehand. The expected home folder is worked out
 * once and shared, so a test that changes HOME has to put it back.
 */
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tstpgetdestinationpage.h"
#include "tstppathlabel.h"
#include "tstptembradocsintropage.h"

namespace {

// %1 takes the component's size, which the destination page compares with the free space in
// megabytes. The sidebar text comes back unchanged from sideBarImageName() in introPage().
const char *const kDocs = "<component name=\"docs\"><handler>tbdocsinstaller</handler><srcdir>src</srcdir>"
                          "<size>%1</size></component><sidebar>PNG: 00</sidebar>";

// The text goes into the markup as it is, so a row whose path holds markup has to pass it already
// escaped, as the "&lt;b&gt;full" row does.
QString red(const QString &text)
{
    return QStringLiteral("<font color=red>%1</font>").arg(text);
}

} // namespace

class tst_TStpDocsPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void introPage();
    void productTexts_data();
    void productTexts();
    void titlesTranslated_data();
    void titlesTranslated();
    void defaultDestination();
    void validate_data();
    void validate();
    void showingStartsAtTheDefault();
    void hidingStoresTheDestination();
    void changeDestination_data();
    void changeDestination();
    void homeFolder_data();
    void homeFolder();
    void longPathKeepsThePageNarrow();

private:
    // The two page pointers are borrowed from the action inside f, so they are good only as long
    // as this struct lives. A frame built for a page is declared after its Pages and is therefore
    // destroyed first.
    struct Pages
    {
        SetupFixture f;
        TStpTembraDocsIntroPage *intro = nullptr;
        TStpGetDestinationPage *destination = nullptr;
    };
    // The default size of 100 is well below the 2000 MB the free space check reports, so size
    // plays no part unless a test passes a larger one.
    bool load(Pages &p, int size = 100);
    // Taken from the HOME in effect at start-up; homeFolder() changes HOME only for two calls and
    // restores it, which keeps this value right for the other tests.
    QString m_home;
};

void tst_TStpDocsPages::initTestCase()
{
    // Has to come before the first load(), because the setup.xml used here names a handler.
    registerHandlerFactories();
    m_home = QDir::homePath() + QStringLiteral("/Help");
}

// Returns a bool instead of using QVERIFY, which can only leave a function that returns void;
// callers wrap the call in QVERIFY themselves. The product texts are set before setup.xml is read,
// the reverse of the order that productTexts() tries.
bool tst_TStpDocsPages::load(Pages &p, int size)
{
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    p.f.action->setParam(QStringLiteral("version"), QStringLiteral("9"), false);
    p.f.action->setParam(QStringLiteral("variant"), QStringLiteral(""), false);
    if (!p.f.load(setupXml(QString::fromLatin1(kDocs).arg(size))))
        return false;
    // The cast gives null for a page of another type, so the return value below covers a wrong
    // page as well as an absent one.
    p.intro = qobject_cast<TStpTembraDocsIntroPage *>(p.f.action->pageForName(QStringLiteral("StpTembraDocsIntroPage")));
    p.destination =
        qobject_cast<TStpGetDestinationPage *>(p.f.action->pageForName(QStringLiteral("StpGetDestinationPage")));
    return p.intro && p.destination;
}

void tst_TStpDocsPages::introPage()
{
    Pages p;
    QVERIFY(load(p));
    TStpTembraDocsIntroPage *page = p.intro;
    QCOMPARE(page->title(), QStringLiteral("Widget 9 Installer"));
    QCOMPARE(page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Widget 9 Installer"));
    QCOMPARE(page->sideBarImageName(), QStringLiteral("PNG: 00"));
    QVERIFY(page->prepare());

    // Declared after p, so the frame and its widgets go away before the page they were built for.
    TKivFrame frame(nullptr, page);
    QVERIFY(page->build(&frame));
    QCOMPARE(frame.layout()->objectName(), QStringLiteral("mainLayout"));
    QLabel *head = frame.findChild<QLabel *>(QStringLiteral("fpHead"));
    QVERIFY(head);
    QVERIFY(head->wordWrap());
    QCOMPARE(head->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(head->text().startsWith(QStringLiteral("Welcome to the Widget 9 installer.<p>")));
    QVERIFY(head->text().endsWith(QStringLiteral("Click Continue to install the Widget 9.")));

    // The spies have to exist before shown() is called, since a spy records only what is emitted
    // after its creation.
    QSignalSpy background(page, &TKivPluginPage::background);
    QSignalSpy back(page, &TKivPluginPage::enableBack);
    QSignalSpy next(page, &TKivPluginPage::enableNext);
    QVERIFY(page->shown());
    // The first index picks the emission, the second its argument: shown() turns the background
    // off and both buttons on.
    QCOMPARE(background.at(0).at(0).toBool(), false);
    QCOMPARE(back.at(0).at(0).toBool(), true);
    QCOMPARE(next.at(0).at(0).toBool(), true);
    QVERIFY(page->hiding());
}

void tst_TStpDocsPages::productTexts_data()
{
    QTest::addColumn<QString>("taskVariant"); // null: not set on the task
    QTest::addColumn<QString>("config");      // product texts of setup.xml
    QTest::addColumn<QString>("name");        // as the pages show it
    QTest::newRow("variant of the task") << "Pro" << "" << "Widget 9 Pro";
    QTest::newRow("variant only in setup.xml") << QString() << "<variant>Pro</variant>" << "Widget 9 Pro";
    QTest::newRow("the task's variant first") << "Pro" << "<variant>Lite</variant>" << "Widget 9 Pro";
    // Null and empty are different cases here: this row never sets the variant on the task, while
    // the next one sets it to an empty string. Both must give "Widget 9" without a trailing blank.
    QTest::newRow("no variant") << QString() << "" << "Widget 9";
    QTest::newRow("empty variant") << "" << "<variant></variant>" << "Widget 9";
}

void tst_TStpDocsPages::productTexts()
{
    QFETCH(QString, taskVariant);
    QFETCH(QString, config);
    QFETCH(QString, name);

    // The pages are made while setup.xml is read, before the task holds
    // the product texts.
    SetupFixture f;
    // For the second row this reads product Widget, version 9 and variant Pro, followed by the
    // component with size 100.
    QVERIFY(f.load(setupXml(QStringLiteral("<product>Widget</product><version>9</version>") + config
                            + QString::fromLatin1(kDocs).arg(100))));
    TKivPluginPage *intro = f.action->pageForName(QStringLiteral("StpTembraDocsIntroPage"));
    TKivPluginPage *destination = f.action->pageForName(QStringLiteral("StpGetDestinationPage"));
    QVERIFY(intro && destination);
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    f.action->setParam(QStringLiteral("version"), QStringLiteral("9"), false);
    // Tests for null and not for empty, so that the "empty variant" row still sets the parameter.
    if (!taskVariant.isNull())
        f.action->setParam(QStringLiteral("variant"), taskVariant, false);

    // The headings the main window shows, and the pages' own texts.
    QVERIFY(intro->prepare());
    // Announced before prepare(), because a message expected this way must arrive afterwards; if
    // it does not, the test fails.
    QTest::ignoreMessage(QtDebugMsg, "/usr/tyr/orvane9/Help: destination does not exist or is not writable; "
                                     "defaulting to homedir");
    QVERIFY(destination->prepare());
    QCOMPARE(intro->paramString(QStringLiteral("pageTitle")), QStringLiteral("%1 Installer").arg(name));
    QCOMPARE(intro->title(), QStringLiteral("%1 Installer").arg(name));
    QCOMPARE(destination->paramString(QStringLiteral("pageTitle")),
             QStringLiteral("Select destination for %1").arg(name));
    QCOMPARE(destination->title(), QStringLiteral("Select destination for %1").arg(name));

    TKivFrame introFrame(nullptr, intro);
    QVERIFY(intro->build(&introFrame));
    const QString head = introFrame.findChild<QLabel *>(QStringLiteral("fpHead"))->text();
    QVERIFY2(head.startsWith(QStringLiteral("Welcome to the %1 installer.<p>").arg(name)), qPrintable(head));
    // The name of the DVD leaves the variant out: with "Widget 9 Pro" in the welcome and closing
    // lines, this part still says "Widget 9".
    QVERIFY2(head.contains(QStringLiteral("on the Widget 9 installation DVD.")), qPrintable(head));
    QVERIFY2(head.endsWith(QStringLiteral("<p>Click Continue to install the %1.").arg(name)), qPrintable(head));

    TKivFrame destinationFrame(nullptr, destination);
    QVERIFY(destination->build(&destinationFrame));
    // The label is looked for by its text among all labels of the page, and a failure prints every
    // text that was found.
    QStringList labels;
    for (QLabel *label : destinationFrame.findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Install the %1 to:").arg(name)),
             qPrintable(labels.join(QLatin1Char('\n'))));
}

void tst_TStpDocsPages::titlesTranslated_data()
{
    QTest::addColumn<bool>("early"); // the translator is there before the pages are made
    QTest::newRow("translator before the pages") << true;
    QTest::newRow("translator after the pages") << false;
}

void tst_TStpDocsPages::titlesTranslated()
{
    QFETCH(bool, early);
    // Each page's title is translated in the page's own context.
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(GERMAN_QM)));
    // In the early row the pages are constructed with the translator in place, in the other one
    // only prepare() sees it. Both must end with German titles, so a title fixed at construction
    // would fail the late row.
    if (early)
        QVERIFY(QCoreApplication::installTranslator(&german));
    Pages p;
    QVERIFY(load(p));
    if (!early)
        QVERIFY(QCoreApplication::installTranslator(&german));

    QVERIFY(p.intro->prepare());
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("destination does not exist")));
    QVERIFY(p.destination->prepare());
    // Taken out before the comparisons, so the German titles must be what prepare() stored and not
    // a translation made while reading the parameter.
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(p.intro->paramString(QStringLiteral("pageTitle")), QStringLiteral("Installationsprogramm für Widget 9"));
    QCOMPARE(p.destination->paramString(QStringLiteral("pageTitle")), QStringLiteral("Ziel für Widget 9 auswählen"));
}

// Covers the three folder getters and the disk space check directly, without building any widgets.
void tst_TStpDocsPages::defaultDestination()
{
    Pages p;
    QVERIFY(load(p));
    TStpGetDestinationPage *page = p.destination;
    QCOMPARE(page->title(), QStringLiteral("Select destination for Widget 9"));
    QCOMPARE(page->getProductHelpDir(), QStringLiteral("/usr/tyr/orvane9/Help"));
    QCOMPARE(page->getHomeHelpDir(), m_home);
    // No product folder on this machine.
    QTest::ignoreMessage(QtDebugMsg, "/usr/tyr/orvane9/Help: destination does not exist or is not writable; "
                                     "defaulting to homedir");
    QCOMPARE(page->getDefaultDestination(), m_home);
    long available = 0;
    QTest::ignoreMessage(QtDebugMsg, "kivFileSystemFreeSpace() hack in effect for linux -- fix this!");
    // Asks for one megabyte more than the 2000 reported as free, so the check must refuse; the
    // free amount comes back through the last argument for use in the page's message.
    QVERIFY(!page->sufficientDiskSpace(QStringLiteral("/"), 2001, available));
    QCOMPARE(available, 2000L);
}

void tst_TStpDocsPages::validate_data()
{
    QTest::addColumn<QString>("path"); // TMP: a private folder
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message"); // TMP filled; empty: none

    // Acceptance and message are independent: an accepted path may still carry a warning, as the
    // rows with a non-empty directory show, while a refused one here has a message in each case.
    QTest::newRow("empty directory") << "TMP/empty" << 100 << true << "";
    // validate() makes the other folders but not this one, and checks at the end that it still
    // does not exist.
    QTest::newRow("directory made on install") << "TMP/new" << 100 << true << "";
    QTest::newRow("directory holding files")
        << "TMP/full" << 100 << true
        << red("The directory TMP/full is not empty.  Select Continue if you would like to install to this "
               "destination anyway, or Change to choose an alternate destination.");
    QTest::newRow("markup in the name is shown as text")
        << "TMP/<b>full" << 100 << true
        << red("The directory TMP/&lt;b&gt;full is not empty.  Select Continue if you would like to install to "
               "this destination anyway, or Change to choose an alternate destination.");
    QTest::newRow("no destination at all, not the working directory")
        << "" << 100 << false << red("Choose a destination folder with Change.");
    // file.txt is an ordinary file, so no folder can be made below it. This holds for any user,
    // root included, where permission bits would not stop root.
    QTest::newRow("cannot be written") << "TMP/file.txt/sub" << 100 << false
                                       << red("You do not have permission to write to TMP/file.txt/sub");
    // The folder is the one accepted in the first row, so only the size decides: 2500 MB wanted
    // against 2000 MB free.
    QTest::newRow("too large") << "TMP/empty" << 2500 << false
                               << red("The path is on a filesystem which does not have enough free space to "
                                      "accommodate the documentation. The filesystem has 2000 MB free; 2500 MB are "
                                      "required.");
}

// Every row gets the same set of folders, and only the path and size differ. QFETCH makes local
// copies, so replacing TMP in them leaves the table untouched.
void tst_TStpDocsPages::validate()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(bool, accepted);
    QFETCH(QString, message);

    Pages p;
    QVERIFY(load(p, size));
    const QString tmp = p.f.dir.path();
    path.replace(QLatin1String("TMP"), tmp);
    message.replace(QLatin1String("TMP"), tmp);
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/empty")));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/full")));
    QVERIFY(writeFile(tmp + QStringLiteral("/full/x"), "x"));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/<b>full")));
    QVERIFY(writeFile(tmp + QStringLiteral("/<b>full/x"), "x"));
    QVERIFY(writeFile(tmp + QStringLiteral("/file.txt"), "x"));

    TStpGetDestinationPage *page = p.destination;
    TKivFrame frame(nullptr, page);
    QVERIFY(page->build(&frame));
    QLabel *msg = frame.findChild<QLabel *>(QStringLiteral("fpMsg"));
    QVERIFY(msg);
    // Made before setDestination(), so the single enableNext expected below covers both calls:
    // setting a path emits none, validating it emits exactly one.
    QSignalSpy next(page, &TKivPluginPage::enableNext);
    page->setDestination(path);

    QCOMPARE(page->validateDestination(path), accepted);
    // Line break opportunities in the path show nothing.
    QCOMPARE(QString(msg->text()).remove(QChar(0x200B)), message);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), accepted);
    // A refused path is not kept; the page falls back to the home help folder. The row with 2500
    // MB therefore ends at m_home although TMP/empty exists.
    QCOMPARE(page->getDestination(), accepted ? path : m_home);
    // Validation may only look. Making the folder is left to the installation, even for a path
    // that was accepted.
    QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/new")));
}

void tst_TStpDocsPages::showingStartsAtTheDefault()
{
    Pages p;
    QVERIFY(load(p));
    TStpGetDestinationPage *page = p.destination;
    TKivFrame frame(nullptr, page);
    QVERIFY(page->build(&frame));
    QLabel *indicator = frame.findChild<QLabel *>(QStringLiteral("destIndicator"));
    QVERIFY(indicator);
    QCOMPARE(indicator->textFormat(), Qt::PlainText);
    QVERIFY(frame.findChild<QPushButton *>(QStringLiteral("fpPushButton")));
    QVERIFY(frame.findChild<QLayout *>(QStringLiteral("selectDestLayout")));

    // Moves away from the default first, so that going back to it in showing() is a real change
    // and gives the one newDestination signal counted below.
    page->setDestination(p.f.dir.path());
    QSignalSpy changes(page, &TStpGetDestinationPage::newDestination);
    QSignalSpy next(page, &TKivPluginPage::enableNext);
    QVERIFY(page->showing());
    QCOMPARE(page->getDestination(), m_home);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(indicator->text(), m_home);
    // The home folder can be made: accepted.
    QCOMPARE(next.last().at(0).toBool(), true);
}

void tst_TStpDocsPages::hidingStoresTheDestination()
{
    Pages p;
    QVERIFY(load(p));
    // No frame is built here: storing the destination on the task must work from the page's own
    // value and not from a widget.
    p.destination->setDestination(p.f.dir.path());
    QVERIFY(p.destination->hiding());
    QCOMPARE(p.f.action->paramString(QStringLiteral("tbdocs_destination_path")), p.f.dir.path());
}

void tst_TStpDocsPages::changeDestination_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

void tst_TStpDocsPages::changeDestination()
{
    QFETCH(bool, accept);
    Pages p;
    QVERIFY(load(p));
    TStpGetDestinationPage *page = p.destination;
    TKivFrame frame(nullptr, page);
    QVERIFY(page->build(&frame));
    const QString start = p.f.path(QStringLiteral("start"));
    const QString chosen = p.f.path(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(start));
    QVERIFY(QDir().mkpath(chosen));
    page->setDestination(start);
    QSignalSpy changes(page, &TStpGetDestinationPage::newDestination);

    bool seen = false;
    // changeDestination() blocks while its dialog is open, so the answer is queued beforehand and
    // runs inside the dialog's event loop. Capturing by reference is fine because this function is
    // still waiting in that call.
    QTimer::singleShot(0, this, [&] {
        QFileDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("getdestination"))
                dialog = qobject_cast<QFileDialog *>(w);
        }
        if (!dialog)
            return;
        // True only if the dialog was found and opened at the current destination. When it is not
        // found, seen stays false and the check after the call fails.
        seen = dialog->directory().absolutePath() == start;
        if (accept) {
            dialog->setDirectory(chosen);
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast; being
            // virtual, it still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    // Captures nothing, so it touches no dead locals if it fires after this function has returned.
    QTimer::singleShot(5000, this, [] {
        // A dialog left open would block the test.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        }
    });
    page->changeDestination();
    QVERIFY(seen);
    QCOMPARE(page->getDestination(), accept ? chosen : start);
    // Cancelling must keep the start folder and also stay silent: no newDestination signal.
    QCOMPARE(changes.count(), accept ? 1 : 0);
}

void tst_TStpDocsPages::homeFolder_data()
{
    QTest::addColumn<QString>("home"); // null: HOME unset
    QTest::addColumn<bool>("fromPasswordDatabase");
    QTest::newRow("HOME set") << "HOMEDIR" << false;
    QTest::newRow("HOME empty") << "" << true;
    QTest::newRow("HOME unset") << QString() << true;
}

void tst_TStpDocsPages::homeFolder()
{
    QFETCH(QString, home);
    QFETCH(bool, fromPasswordDatabase);
    // The entry lies in storage that a later getpwuid() call may overwrite, so the folder is
    // copied into own before the page is asked. The check guards against a user without an entry
    // or with an empty home.
    const struct passwd *entry = ::getpwuid(::geteuid());
    QVERIFY(entry && entry->pw_dir && *entry->pw_dir);
    const QString own = QFile::decodeName(entry->pw_dir);

    Pages p;
    QVERIFY(load(p));
    const QString dir = p.f.path(QStringLiteral("home"));
    const QByteArray saved = qgetenv("HOME");
    // An empty string survives the replacement and sets HOME to empty, which is a different state
    // from unset; both must lead to the password database.
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", QFile::encodeName(home.replace(QLatin1String("HOMEDIR"), dir)));
    const QString help = p.destination->getHomeHelpDir();
    // No product folder on this machine: the home folder's.
    const QString destination = p.destination->getDefaultDestination();
    // Restored before anything is compared, since a failing QCOMPARE returns at once and would
    // leave the changed HOME to later tests.
    qputenv("HOME", saved);

    const QString expected = (fromPasswordDatabase ? own : dir) + QStringLiteral("/Help");
    QCOMPARE(help, expected);
    QCOMPARE(destination, expected);
}

void tst_TStpDocsPages::longPathKeepsThePageNarrow()
{
    // A destination of about 150 characters that holds a file: the
    // indicator and the "not empty" warning both name it.
    Pages p;
    QVERIFY(load(p));
    QString path = p.f.dir.path();
    // Each round adds 26 characters, so a short temporary path ends between 150 and 175. Many
    // short names are used because file systems limit the length of a single one.
    while (path.size() < 150)
        path += QStringLiteral("/a-rather-long-folder-name");
    QVERIFY(QDir().mkpath(path));
    QVERIFY(writeFile(path + QStringLiteral("/x"), "x"));

    TStpGetDestinationPage *page = p.destination;
    TKivFrame frame(nullptr, page);
    QVERIFY(page->build(&frame));
    page->setDestination(path);
    // Emitted by hand so that whatever listens to the signal takes up the path; the warning and
    // the indicator are read afterwards.
    emit page->newDestination(page->getDestination());
    QLabel *msg = frame.findChild<QLabel *>(QStringLiteral("fpMsg"));
    QVERIFY(msg->text().contains(QLatin1String("is not empty")));

    // Far narrower than the path is long.
    const int wide = frame.fontMetrics().horizontalAdvance(path);
    // The limit is half the path's width but at most 400: a path 1000 pixels wide allows less than
    // 400, one 600 wide less than 300.
    QVERIFY2(frame.minimumSizeHint().width() < qMin(wide / 2, 400),
             qPrintable(QStringLiteral("%1 for a path %2 wide").arg(frame.minimumSizeHint().width()).arg(wide)));

    // The indicator: the whole path, elided in the middle when the page is
    // narrow, and whole in its tooltip.
    frame.resize(400, 300);
    // Widget widths are real only once the layout has run for a visible window, so the checks on
    // widths and elision wait for the frame to be exposed.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto *indicator = qobject_cast<TStpPathLabel *>(frame.findChild<QLabel *>(QStringLiteral("destIndicator")));
    QVERIFY(indicator);
    QCOMPARE(indicator->text(), path);
    QCOMPARE(indicator->toolTip(), path);
    QVERIFY(indicator->width() <= 400);
    // text() keeps the whole path while shownText() is what is drawn: an ellipsis must be in it,
    // with at least three characters left at both ends.
    const QString shown = indicator->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith(path.left(3)) && shown.endsWith(path.right(3)),
             qPrintable(shown));
    // The warning wraps inside the page.
    QVERIFY(msg->width() <= 400);
    // A height above two text lines shows that the warning was wrapped and not cut off at the
    // page's width.
    QVERIFY(msg->heightForWidth(msg->width()) > msg->fontMetrics().height() * 2);
}

// The generated moc file is included below because the class with Q_OBJECT is defined in this
// source file and has no header.
QTEST_MAIN(tst_TStpDocsPages)
#include "tst_tstpdocspages.moc"
