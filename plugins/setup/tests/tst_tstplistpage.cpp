// The install list page: its rows, the run with real installer programs
// (instexe components running /bin/sh), the outcome it shows and acts on,
// the removal of unpacked folders, the statistics report and the
// post-install program.
#include "setuptestsupport.h"

#include "kivresource.h"
#include "tkivframe.h"
#include "tkivfreediskspacemonitor.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tkivxmlnode.h"
#include "tpayload.h"
#include "tstplistpage.h"
#include "tstplistview.h"
#include "tstr.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <QtTest>

#include <unistd.h>

namespace {

// A handler that reports the message its element names and succeeds:
// attributes "type" (the message type) and "text", and "states", the
// states it passes through on the way (comma-separated numbers).
class MessagingHandler : public TStpHandler
{
    Q_OBJECT

public:
    // The handler is ready as soon as it is built, so a test can load a component and run it
    // without any preparation of its own.
    MessagingHandler(TKivXmlNode *config, TStpManager *manager)
        : TStpHandler(config, manager, "messaging")
    {
        setStatus(STP::StatusReady);
    }

    // The factory signature takes the manager first and the element second, while the constructor
    // takes them the other way round, so the arguments are swapped here. initTestCase() registers
    // this function under the name that the handler element of messaging() carries.
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config)
    {
        return new MessagingHandler(config, manager);
    }

    // The error is stored before the states are played, so it is already in place when the first
    // state change goes out. The result is true even when an error was reported or StatusFailed
    // was passed through. That lets run_data() show which of the two makes the page call the
    // installation a failure.
    bool setup() override
    {
        const int type = config()->attribute(QStringLiteral("type")).toInt();
        // A missing or non-numeric attribute converts to 0, and type 0 means no message at all,
        // which is how a test asks for a handler that stays quiet.
        if (type != 0)
            setError(STP::eMessageType(type), config()->attribute(QStringLiteral("text")));
        // Empty parts are skipped because splitting an empty attribute would otherwise give one
        // empty string. That would convert to 0 and set a state nobody asked for.
        const QStringList states =
            config()->attribute(QStringLiteral("states")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &state : states)
            setStatus(STP::eStatus(state.toInt()));
        // StatusDone comes after the scripted states, so a component with the failed state in its
        // list still ends as done.
        setStatus(STP::StatusDone);
        return true;
    }
};

// A monitor that answers the samples it is given, one per tick.
class ScriptedMonitor : public TKivFreeDiskSpaceMonitor
{
public:
    // The samples are copied into the monitor and used up as they are collected, so one monitor
    // serves a single run.
    ScriptedMonitor(const QString &location, const QList<double> &samples)
        : TKivFreeDiskSpaceMonitor(location), m_samples(samples)
    {
    }

    // Once the list is empty the result is false and both output values stay as the caller left
    // them. A monitor given no samples at all therefore never delivers one, which is how
    // statistics() gets a location with nothing measured.
    bool collect(double &value, double &maximum) override
    {
        if (m_samples.isEmpty())
            return false;
        value = m_samples.takeFirst();
        maximum = 100;
        return true;
    }

private:
    QList<double> m_samples;
};

// Builds a component whose handler runs the shell with the given command line. The command line is
// escaped, since it holds quotes and may hold redirections, while the children go in raw because
// they are markup. The display name becomes the name followed by "tool", so "a" is listed as "a
// tool".
QString exe(const QString &name, const QString &commandLine, const QString &children = QString())
{
    // The three values go in with one arg() call, which fills the place markers in a single pass,
    // so a percent sign followed by a digit inside the command line is left alone.
    return QStringLiteral("<component name=\"%1\"><handler>instexe</handler><display_name>%1 tool</display_name>"
                          "<installer>/bin/sh</installer><command_line>%2</command_line>%3</component>")
        .arg(name, commandLine.toHtmlEscaped(), children);
}

// Builds a component for MessagingHandler. The text is escaped because it stands inside a quoted
// attribute: "Read <me>" has to come back from the parser unchanged. Escaping does not cover line
// breaks, so a caller with several lines has to turn them into character references afterwards, as
// longMessages() does.
QString messaging(const QString &name, int type, const QString &text, const QString &states = QString())
{
    // Text and states are filled in by the same arg() call, so that a place marker inside the text
    // would not be taken for the one that the states belong to.
    return QStringLiteral("<component name=\"%1\" type=\"%2\" text=\"%3\" states=\"%4\"><handler>messaging</handler>"
                          "<display_name>%1 tool</display_name></component>")
        .arg(name)
        .arg(type)
        .arg(text.toHtmlEscaped(), states);
}

// Counts the paint events of the object it filters.
class PaintCounter : public QObject
{
public:
    // Read directly by the test once the run is over; it is never reset, so install the filter
    // after the first painting.
    int paints = 0;

protected:
    // The false result lets the event go on to its receiver. Returning true would swallow the
    // painting and the widget would stay blank.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the view reads as: the places where it may wrap a long word
// (zero-width spaces) are not seen.
QString shownText(const QTextBrowser *view)
{
    // toPlainText() returns a copy, so removing the characters here does not change the document.
    // Tests that count the wrapping places read the view directly instead.
    return view->toPlainText().remove(QChar(0x200b));
}

// Compares by pixels, because two icons loaded separately have no useful equality of their own.
// The icon is rendered at 16 by 16, so the named image has to be of that size to match.
bool sameImage(const QIcon &icon, const QString &image)
{
    return icon.pixmap(16, 16).toImage() == kivLoadPixmap(image).toImage();
}

// The page on the fixture's task, built into its own frame.
struct PageHost
{
    // The page is created first and handed to the frame, then added to the action. Tests declare
    // the host after the fixture, so the frame is destroyed while the action and the managers
    // still exist.
    explicit PageHost(SetupFixture &f)
        : page(new TStpListPage(f.action)), frame(nullptr, page)
    {
        f.action->addPage(page);
    }

    // The rows are made here from the handlers present at this moment, so load the setup XML and
    // change any scheduling before calling it.
    bool build() { return page->build(&frame); }
    // Looks the list up by object name below the frame, which gives null as long as no such widget
    // has been built.
    TStpListView *view() const { return frame.findChild<TStpListView *>(QStringLiteral("handlerlist")); }

    // showing() and the run it starts 1 ms later.
    bool run(SetupFixture &f)
    {
        // showing() returns before anything is installed, so the wait that follows has to process
        // events for the run to happen at all.
        page->showing();
        // The log line marks the end of the run. The wait gives up after the five seconds that
        // qWaitFor() allows by default and then returns false. The log is searched as a whole, so
        // a second run on the same fixture would find the line of the first and return at once.
        return QTest::qWaitFor(
            [&f] { return !f.log.startingWith(QStringLiteral("ListPage setting install success")).isEmpty(); });
    }

    // Declared before the frame, because members are initialised in this order and the frame's
    // constructor is given the page.
    TStpListPage *page;
    TKivFrame frame;
};

} // namespace

// Qt Test calls initTestCase() once, init() before each test and each data row, and the slots
// ending in _data to fill the table for the slot they are named after. The order in which those
// are declared does not matter, since the pairing goes by name.
class tst_TStpListPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void constructionAndView();
    void rows_data();
    void rows();
    void rowsKeepTheirRoom_data();
    void rowsKeepTheirRoom();
    void run_data();
    void run();
    void runWithoutSetupManager();
    void longMessages();
    void largeErrorOutput();
    void messagesInArrivalOrder();
    void messagesBounded();
    void messagesShownInPlace();
    void messageCutToBlanks();
    void messageCutToNothing_data();
    void shortMessagesShownInSteps();
    void longWordsWrap_data();
    void longWordsWrap();
    void messageCutToNothing();
    void statesShownAtAPace();
    void prepareRootPath_data();
    void prepareRootPath();
    void removeCreatedDirectories_data();
    void removeCreatedDirectories();
    void unpackedFiles_data();
    void unpackedFiles();
    void statistics();
    void statisticsFile_data();
    void statisticsFile();
    void postInstallPrompt();
    void postInstallProgram_data();
    void postInstallProgram();

private:
    // A member rather than a local of initTestCase(), because the folder is deleted with the
    // object and the redirected settings have to exist for as long as tests run.
    QTemporaryDir m_settings;
};

// Sets up what is shared by the whole process. None of it depends on a fixture, and the handler
// names must be registered before the first setup XML is loaded.
void tst_TStpListPage::initTestCase()
{
    // Registers the icons that kivLoadPixmap() looks up. The explicit call matters when resources
    // sit in a static library, where the linker may drop their automatic registration.
    Q_INIT_RESOURCE(stpsetup);
    // QSignalSpy stores arguments as variants and needs the type to be known by then; run() reads
    // the argument of refreshUi back as this pointer.
    qRegisterMetaType<TKivPluginBase *>();
    registerHandlerFactories();
    TStpManager::registerHandlerFactory("messaging", &MessagingHandler::create);
    // Keeps the tests from depending on the settings of the machine they run on.
    redirectSystemSettings(m_settings.path());
}

// The globals are static and outlive a fixture, so a value set by one test would change the next:
// a leftover "tmp_path" would replace the root path in prepare(), and a leftover "stats" would ask
// for a report.
void tst_TStpListPage::init()
{
    TKivPluginBase::sGlobals->remove(QStringLiteral("tmp_path"));
    TKivPluginBase::sGlobals->remove(QStringLiteral("tmp_path_exist"));
    TKivPluginBase::sGlobals->remove(QStringLiteral("stats"));
}

// prepare() is called before any setup XML is loaded and has to succeed even then. The title is
// read after loading, since product and version come from the document.
void tst_TStpListPage::constructionAndView()
{
    SetupFixture f;
    PageHost host(f);
    QCOMPARE(host.page->objectName(), QStringLiteral("StpListPage"));
    QCOMPARE(host.page->listName(), QStringLiteral("Installation"));
    QVERIFY(host.page->prepare());
    QVERIFY(f.load(setupXml(QStringLiteral("<product>Gadget</product><version>2</version>"))));
    QCOMPARE(host.page->title(), QStringLiteral("Installing Gadget 2"));
    QVERIFY(host.build());
    QCOMPARE(host.page->paramString(QStringLiteral("pageTitle")),
             QStringLiteral("Gadget Setup is preparing to install the following software. Please wait..."));

    TStpListView *view = host.view();
    QVERIFY(view);
    // The hint is deliberately tiny, so that the size of the list comes from the layout and not
    // from the widget's own wishes.
    QCOMPARE(view->sizeHint(), QSize(10, 10));
    QVERIFY(view->isHeaderHidden());
    QCOMPARE(view->columnCount(), 1);
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    // The colour differs between palette groups by default, so a list that was transparent in the
    // active window alone would turn opaque when the window loses focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The comparison includes the colour channels as well as the alpha: white with alpha 0 is
        // expected, and Qt::transparent, which is black with alpha 0, would not match.
        for (QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
            QCOMPARE(view->palette().color(group, role), QColor(255, 255, 255, 0));
    }
}

void tst_TStpListPage::rows_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QStringList>("unscheduled");
    QTest::addColumn<QStringList>("rows");
    // The empty command lines do no harm here, because rows() builds the page without running it.
    const QString plain = exe(QStringLiteral("a"), QStringLiteral("-c true")) + exe(QStringLiteral("b"), QString())
        + exe(QStringLiteral("c"), QString());
    QTest::newRow("rows in component order") << plain << QStringList()
                                             << QStringList{"a tool", "b tool", "c tool"};
    QTest::newRow("unscheduled component") << plain << QStringList{"b"} << QStringList{"a tool", "c tool"};
    // Both spellings of the interface level are covered, as element text and as a style attribute.
    // Of the three components just the one with the full interface gets a row.
    QTest::newRow("quiet and silent components")
        << exe(QStringLiteral("q"), QString(), QStringLiteral("<ui>quiet</ui>"))
               + exe(QStringLiteral("s"), QString(), QStringLiteral("<ui style=\"silent\"/>"))
               + exe(QStringLiteral("f"), QString(), QStringLiteral("<ui>full</ui>"))
        << QStringList() << QStringList{"f tool"};
}

void tst_TStpListPage::rows()
{
    QFETCH(QString, components);
    QFETCH(QStringList, unscheduled);
    QFETCH(QStringList, rows);
    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    // Unscheduling has to come before build(), which decides then which handlers get a row.
    for (const QString &name : unscheduled)
        f.handlerNamed(name)->setScheduled(false);
    PageHost host(f);
    QVERIFY(host.build());
    TStpListView *view = host.view();
    QStringList shown;
    // Names and order are collected and compared in one go after the loop, so a failure shows the
    // whole list. Before a run each row has the icon for software not yet installed.
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        shown << view->topLevelItem(i)->text(0);
        QVERIFY(sameImage(view->topLevelItem(i)->icon(0), QStringLiteral("setup_uninstalled.png")));
    }
    QCOMPARE(shown, rows);
}

void tst_TStpListPage::rowsKeepTheirRoom_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    // The page's height as laid out, then less by a note of the window's.
    QTest::newRow("four rows, a page of 300") << 4 << 300;
    // With less height the rows still claim the same room, so the message view has to shrink
    // further.
    QTest::newRow("four rows, a page of 160") << 4 << 160;
    QTest::newRow("seven rows, a page of 300") << 7 << 300;
    QTest::newRow("seven rows, a page of 240") << 7 << 240;
}

// Runs components that each report a line, then measures whether the list has kept its full height
// beside the messages.
void tst_TStpListPage::rowsKeepTheirRoom()
{
    QFETCH(int, count);
    QFETCH(int, height);
    // Each component leaves a line below the list, as a package tool does.
    QString components;
    for (int i = 0; i < count; ++i)
        components += messaging(QStringLiteral("c%1").arg(i), STP::MessageInfo, QStringLiteral("warning: line %1").arg(i));
    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    PageHost host(f);
    QVERIFY(host.build());
    host.frame.resize(400, height);
    host.frame.show();
    // Geometry is settled only once the window is on screen, so the run starts after that.
    QVERIFY(QTest::qWaitForWindowExposed(&host.frame));
    QVERIFY(host.run(f));
    QTextBrowser *messages = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    // The messages may be put on view a little after the run is reported as finished, hence the
    // retry.
    QTRY_VERIFY(messages->isVisible());
    // Showing the message view changes the layout, and that is normally carried out by a later
    // event. Activating it here makes the sizes below the final ones.
    host.frame.layout()->activate();

    // Every row is shown whole, without scrolling; the messages give way.
    TStpListView *view = host.view();
    QCOMPARE(view->topLevelItemCount(), count);
    // The rectangle is in viewport coordinates, and bottom() is the last pixel row inside it. In a
    // viewport 100 pixels high a row that fits ends at 99 at most, which is why the comparison
    // below is strict.
    const QRect last = view->visualItemRect(view->topLevelItem(count - 1));
    QVERIFY2(last.bottom() < view->viewport()->height(),
             qPrintable(QStringLiteral("the last row ends at %1 in a view of %2")
                            .arg(last.bottom())
                            .arg(view->viewport()->height())));
    // A scroll range of zero shows that nothing is hidden above either, which the position of the
    // last row alone would not tell.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
}

// Success and moving on are separate columns because they can differ: a successful run stays on
// the page when the display status asks for it. A failed run stays in each row here.
void tst_TStpListPage::run_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QString>("displayStatus");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("movesOn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownMessages"); // below the rows
    QTest::addColumn<QString>("icon");

    const QString finished = QStringLiteral("Gadget Setup has finished installing the following software.");
    const QString failed = QStringLiteral("Gadget Setup failed to install the following software.");
    QTest::newRow("successful run") << exe(QStringLiteral("a"), QStringLiteral("-c \"exit 0\"")) << QString()
                                    << true << true << finished << QString() << QStringLiteral("setup_ok.png");
    QTest::newRow("installer fails") << exe(QStringLiteral("a"), QStringLiteral("-c \"exit 3\"")) << QString()
                                     << false << false << failed
                                     << QStringLiteral("a tool: the installer program ended with exit status 3")
                                     << QStringLiteral("setup_fail.png");
    QTest::newRow("failure after a success")
        << exe(QStringLiteral("a"), QStringLiteral("-c \"exit 0\"")) + exe(QStringLiteral("b"), QStringLiteral("-c \"exit 1\""))
        << QString() << false << false << failed
        << QStringLiteral("b tool: the installer program ended with exit status 1") << QStringLiteral("setup_fail.png");
    // The capitals check that the value is compared without regard to case. The run succeeds, yet
    // the page stays open for the user to read.
    QTest::newRow("display status always, in capitals")
        << exe(QStringLiteral("a"), QStringLiteral("-c \"exit 0\"")) << QStringLiteral("ALWAYS") << true << false
        << finished << QString() << QStringLiteral("setup_ok.png");
    // A value other than "always" acts like none, so the page moves on by itself.
    QTest::newRow("display status other") << exe(QStringLiteral("a"), QStringLiteral("-c \"exit 0\""))
                                          << QStringLiteral("never") << true << true << finished << QString()
                                          << QStringLiteral("setup_ok.png");
    // The expected messages are written as HTML and the message itself as plain text, so this row
    // also checks that angle brackets are shown and not taken for a tag.
    QTest::newRow("information message only")
        << messaging(QStringLiteral("a"), STP::MessageInfo, QStringLiteral("Read <me>")) << QString() << true << true
        << finished << QStringLiteral("Read &lt;me&gt;") << QStringLiteral("setup_ok.png");
    // The handler passes through StatusFailed and ends with StatusDone. The outcome follows the
    // last state, so this counts as a success.
    QTest::newRow("failed state replaced before the handler ends")
        << messaging(QStringLiteral("a"), 0, QString(), QString::number(STP::StatusFailed)) << QString() << true
        << true << finished << QString() << QStringLiteral("setup_ok.png");
    // Both handlers end with StatusDone, so the last row has the success icon, but the reported
    // error alone makes the whole installation a failure and keeps the page open.
    QTest::newRow("error message")
        << messaging(QStringLiteral("a"), STP::MessageInfo, QStringLiteral("first"))
               + messaging(QStringLiteral("b"), STP::MessageError, QStringLiteral("second"))
        << QString() << false << false << failed << QStringLiteral("first<br/>second")
        << QStringLiteral("setup_ok.png");
}

// Plays one row of the table through a full run and then checks everything the outcome touches:
// parameters, signals, title, messages, icons and the selected row.
void tst_TStpListPage::run()
{
    QFETCH(QString, components);
    QFETCH(QString, displayStatus);
    QFETCH(bool, success);
    QFETCH(bool, movesOn);
    QFETCH(QString, title);
    QFETCH(QString, shownMessages);
    QFETCH(QString, icon);

    SetupFixture f;
    QVERIFY(f.load(setupXml(QStringLiteral("<product>Gadget</product>") + components)));
    if (!displayStatus.isEmpty())
        f.manager->setParam(QStringLiteral("display_status"), displayStatus, false);
    PageHost host(f);
    QVERIFY(host.build());
    // The spies are created before the run because showing() begins by switching navigation off,
    // and the first recorded value is checked for that.
    QSignalSpy moveNext(host.page, &TKivPluginPage::moveNext);
    QSignalSpy enableNext(host.page, &TKivPluginPage::enableNext);
    QSignalSpy enableBack(host.page, &TKivPluginPage::enableBack);
    QSignalSpy refresh(&f.pluginManager, &TKivPluginManager::refreshUi);
    QSignalSpy background(host.page, &TKivPluginPage::background);
    QVERIFY(host.run(f));

    // The outcome is kept as a number on the action, so the bool is converted: 1 for success, 0
    // for failure.
    QCOMPARE(f.action->paramLong(QStringLiteral("install_success")), long(success));
    QCOMPARE(moveNext.count(), movesOn ? 1 : 0);
    // Navigation is off during the run; a page that stays offers Next only.
    QCOMPARE(enableNext.first().first().toBool(), false);
    // A page that moves on leaves Next disabled to the end, while one that stays has to give the
    // user a way forward.
    QCOMPARE(enableNext.last().first().toBool(), !movesOn);
    QCOMPARE(enableBack.last().first().toBool(), false);
    // An installer program with a full interface hides the window; it is
    // back for the outcome.
    QVERIFY(!background.isEmpty());
    QCOMPARE(background.last().first().toBool(), false);
    QCOMPARE(host.page->paramString(QStringLiteral("pageTitle")), title);
    QVERIFY(!refresh.isEmpty());
    QCOMPARE(refresh.last().first().value<TKivPluginBase *>(), host.page);
    // The messages stand below the rows, not in the footer.
    QTextBrowser *messages = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(messages);
    // The frame is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the view would appear if the frame did.
    QCOMPARE(messages->isVisibleTo(&host.frame), !shownMessages.isEmpty());
    if (!shownMessages.isEmpty()) {
        // The expected text goes through a document of its own, so entities and line breaks are
        // turned into plain text by the same rules as in the view. A br element and a separate
        // paragraph both come out as a newline.
        QTextDocument expected;
        expected.setHtml(shownMessages);
        QCOMPARE(messages->toPlainText(), expected.toPlainText());
    }
    QCOMPARE(host.page->paramString(QStringLiteral("pageFooter")), QString());
    // These two hold after a failure as well as after a success: the action may be finished from
    // here, and no page follows.
    QVERIFY(f.action->finishQuit());
    QVERIFY(host.page->lastPage());

    TStpListView *view = host.view();
    // The selection follows the component being run, so at the end it rests on the last row.
    QTreeWidgetItem *last = view->topLevelItem(view->topLevelItemCount() - 1);
    QVERIFY(sameImage(last->icon(0), icon));
    QCOMPARE(view->currentItem(), last);
}

void tst_TStpListPage::longMessages()
{
    // Two errors of many lines each: more than the page has room for.
    QStringList texts;
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
        // The message name and line number make each of the 60 lines unique, so a missing or
        // swapped one would show up in the comparison.
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("%1 package: dependency number %2 is missing").arg(name).arg(i);
        texts << lines.join(QLatin1Char('\n'));
    }
    SetupFixture f;
    // Line breaks in an attribute are character references.
    QString components = messaging(QStringLiteral("a"), STP::MessageError, texts.at(0))
        + messaging(QStringLiteral("b"), STP::MessageError, texts.at(1));
    // An XML parser turns a literal line break in an attribute into a space, while a character
    // reference survives. The replacement comes after messaging() has escaped the text, as the
    // ampersand would otherwise be escaped too and arrive as plain characters.
    QVERIFY(f.load(setupXml(components.replace(QLatin1Char('\n'), QLatin1String("&#10;")))));
    PageHost host(f);
    QVERIFY(host.build());
    host.frame.resize(400, 300);
    host.frame.show();
    QVERIFY(host.run(f));

    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    QVERIFY(view->isVisible());
    // Every line of both messages is there, and the view scrolls to them.
    QCOMPARE(view->toPlainText(), texts.join(QLatin1Char('\n')));
    // The document is laid out to the view's width with some delay, so the scroll range may still
    // be zero at first.
    QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
    QVERIFY(view->verticalScrollBar()->isVisible());
    // The view has to stay smaller than its content; growing to fit all the lines would push the
    // list off the page.
    QVERIFY(view->height() < view->document()->size().height());
}

// Each line has 37 characters and a line break, so the tool writes 120000 times 38, or 4,560,000
// characters. This has to pass through the pipe, the log and the page within the time that
// PageHost::run() waits.
void tst_TStpListPage::largeErrorOutput()
{
    // A package tool that writes 4 MB to its error output, line by line:
    // the page keeps the last 64 KiB and says how much it left out.
    SetupFixture f;
    QVERIFY(f.load(setupXml(QStringLiteral(
        "<product>Gadget</product><component name=\"c\"><handler>instrpm</handler>"
        "<display_name>Gadget files</display_name><installer>/bin/sh</installer>"
        "<command_line>-c \"seq -f 'error line %06g of the package tool' 1 120000 &gt;&amp;2\"</command_line>"
        "</component>"))));
    PageHost host(f);
    QVERIFY(host.build());
    host.frame.resize(400, 300);
    host.frame.show();
    QVERIFY(host.run(f));

    QTextBrowser *messages = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(messages);
    const QString text = messages->toPlainText();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The limit is 65536 characters of messages plus some room for the note, which stands above
    // them and is not part of the bound.
    QVERIFY2(text.size() < 66000, qPrintable(QString::number(text.size())));
    // The digit groups may be separated by commas, dots or spaces, depending on the locale the
    // test runs in.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[[0-9,.\\s]+ characters of earlier messages from Gadget files "
                                                "left out\\]$"))
                 .match(lines.first())
                 .hasMatch(),
             qPrintable(lines.first()));
    // The output's end is there, its beginning is not (the tool's chunks
    // may break a line).
    QVERIFY(QString(text).remove(QLatin1Char('\n')).endsWith(QStringLiteral("error line 120000 of the package tool")));
    QVERIFY(!text.contains(QStringLiteral("error line 000001 ")));
    // Left out: the output (38 characters a line) but what is shown.
    const qint64 leftOut = QLocale().toLongLong(lines.first().mid(1).section(QLatin1Char(' '), 0, 0));
    // Between 4,494,000 and 4,560,000 characters must be reported as left out: the whole output,
    // less at most what the page can still hold.
    QVERIFY2(leftOut > qint64(120000) * 38 - 66000 && leftOut < qint64(120000) * 38, qPrintable(lines.first()));
    // The log has the first messages and a line for the rest.
    QVERIFY(!f.log.startingWith(QStringLiteral("!!!! ExceptionMessage(1):error line 000001 ")).isEmpty());
    QVERIFY(!f.log.startingWith(QStringLiteral("!!!! ExceptionMessage: ")).isEmpty());
}

void tst_TStpListPage::messagesInArrivalOrder()
{
    // Package tools that cannot be found: each component's first message
    // comes when the run begins, its second when it is run.
    SetupFixture f;
    QVERIFY(f.load(setupXml(
        QStringLiteral("<root>nowhere</root><component name=\"a\"><handler>instrpm</handler><display_name>a package</display_name>"
                       "<installer>missing-a</installer></component>"
                       "<component name=\"b\"><handler>instrpm</handler><display_name>b package</display_name>"
                       "<installer>missing-b</installer></component>"))));
    PageHost host(f);
    QVERIFY(host.build());
    QVERIFY(host.run(f));
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    // The sequence has to be a, b, a, b. A page that gathered the messages by component would show
    // a, a, b, b and fail on the second line.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Could not locate rpm executable (missing-a)."));
    QCOMPARE(lines.at(1), QStringLiteral("Could not locate rpm executable (missing-b)."));
    // The second message ends with the system's own text for a missing file, so it proves that
    // starting the program was really attempted.
    QCOMPARE(lines.at(2), QStringLiteral("Could not launch rpm executable (missing-a). No such file or directory"));
    QCOMPARE(lines.at(3), QStringLiteral("Could not launch rpm executable (missing-b). No such file or directory"));
}

// For the last component each line takes 41 characters with its line break, so its 2700 lines make
// 110,700. That is more than the bound of 65536, and nothing of the 29 components before it can
// remain on the page.
void tst_TStpListPage::messagesBounded()
{
    // Components that each write 100 KiB of error output, named with
    // markup: the page shows the newest messages, in the order they came,
    // within its bound, under a note that names the components as they
    // are written.
    const int count = 30;
    QString components;
    // arg() fills the lowest place marker, %1, wherever it occurs, and leaves the %06g that seq
    // needs. The display name is escaped once for the XML, so the handler sees real angle brackets
    // and an ampersand.
    for (int i = 1; i <= count; ++i)
        components += QStringLiteral("<component name=\"c%1\"><handler>instrpm</handler>"
                                     "<display_name>&lt;b&gt;Tools&lt;/b&gt; &amp; more %1</display_name>"
                                     "<installer>/bin/sh</installer><command_line>-c \"seq -f 'tools %1 line "
                                     "%06g of the error output' 1 2700 &gt;&amp;2\"</command_line></component>")
                          .arg(i);
    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    PageHost host(f);
    QVERIFY(host.build());
    QVERIFY(host.run(f));

    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    const QString text = view->toPlainText();
    QVERIFY2(text.size() < 66000, qPrintable(QString::number(text.size())));
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString note = lines.takeFirst();
    // The note names the first three components and then an ellipsis, which keeps it short for any
    // number of them. The names appear with their tags as literal text, not in bold.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\[[0-9,.\\s]+ characters of earlier messages from <b>Tools</b> & more 1, <b>Tools</b> & more 2, "
        "<b>Tools</b> & more 3, \u2026 left out\\]$"));
    QVERIFY2(pattern.match(note).hasMatch(), qPrintable(note));
    // The newest lines, those of the last component, in the order it wrote
    // them (a chunk of output may end inside a line).
    QCOMPARE(lines.last(), QStringLiteral("tools %1 line 002700 of the error output").arg(count));
    static const QRegularExpression line(QStringLiteral("^tools (\\d+) line (\\d{6}) of the error output$"));
    // Holds the number of the last whole line seen, so that each further one has to be greater.
    // Gaps are accepted, since broken lines are passed over.
    int before = 0;
    for (const QString &shown : qAsConst(lines)) {
        const QRegularExpressionMatch match = line.match(shown);
        if (!match.hasMatch())
            continue;
        // A line of any other component here would mean that older text was kept in place of
        // newer.
        QCOMPARE(match.captured(1).toInt(), count);
        QVERIFY2(match.captured(2).toInt() > before, qPrintable(shown));
        before = match.captured(2).toInt();
    }
    // The end of the output has to be present, and at 41 characters a line the bound has room for
    // about 1598 lines, so fewer than 1000 would mean that too much was dropped.
    QVERIFY2(before == 2700 && lines.size() > 1000, qPrintable(QString::number(lines.size())));
}

void tst_TStpListPage::messagesShownInPlace()
{
    // Messages that come after others are added below them: what the view
    // shows already stays as it is until it is left out.
    SetupFixture f;
    // Type 0 gives a handler that reports nothing by itself. It is never run here; the test hands
    // its messages to the page directly.
    QVERIFY(f.load(setupXml(messaging(QStringLiteral("a"), 0, QString()))));
    TStpHandler *handler = f.handlerNamed(QStringLiteral("a"));
    PageHost host(f);
    QVERIFY(host.build());
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    // The error is stored in the handler first, because exceptionMessage() is given just the type
    // and the handler, not the text. The view is updated later, so callers wait for it.
    const auto say = [&](const QString &text) {
        handler->setError(STP::MessageInfo, text);
        host.page->exceptionMessage(STP::MessageInfo, handler);
    };
    say(QStringLiteral("first"));
    say(QStringLiteral("second <b>"));
    QTRY_COMPARE(shownText(view), QStringLiteral("first\nsecond <b>"));
    // A mark on the block of the second message.
    QTextDocument *document = view->document();
    // User data belongs to a block and vanishes with it. Setting the whole text anew would create
    // new blocks without the mark, even if the text came out the same. The document takes
    // ownership, so the pointer must not be used once the block has been removed.
    QTextBlockUserData *mark = new QTextBlockUserData;
    QTextBlock second = document->findBlockByNumber(1);
    QCOMPARE(second.text(), QStringLiteral("second <b>"));
    second.setUserData(mark);

    say(QStringLiteral("third"));
    QTRY_COMPARE(shownText(view), QStringLiteral("first\nsecond <b>\nthird"));
    QCOMPARE(document->findBlockByNumber(1).userData(), mark);

    // Enough to leave out the first two (64 KiB of rich text with the
    // third): the note takes their place.
    const QString large(65536 - 5, QLatin1Char('x'));
    say(large);
    QTRY_VERIFY(shownText(view).startsWith(QLatin1Char('[')));
    const QStringList lines = shownText(view).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // The count is of the characters as they were written: 5 in "first" and 10 in "second <b>",
    // not the longer escaped form that the bound is measured on.
    QCOMPARE(lines.at(0), QStringLiteral("[15 characters of earlier messages from a tool left out]"));
    QCOMPARE(lines.at(1), QStringLiteral("third"));
    QCOMPARE(lines.at(2), large);
}

void tst_TStpListPage::messageCutToBlanks()
{
    // The first message shown loses all but its trailing blanks to a
    // newer one: what it said goes from the view.
    SetupFixture f;
    QVERIFY(f.load(setupXml(messaging(QStringLiteral("a"), 0, QString()))));
    TStpHandler *handler = f.handlerNamed(QStringLiteral("a"));
    PageHost host(f);
    QVERIFY(host.build());
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    const auto say = [&](const QString &text) {
        handler->setError(STP::MessageInfo, text);
        host.page->exceptionMessage(STP::MessageInfo, handler);
    };
    say(QStringLiteral("gone    "));
    QTRY_VERIFY(shownText(view).startsWith(QLatin1String("gone")));
    // Leaves room for four more characters. The first message has eight, "gone" and four blanks,
    // so its last four, the blanks, are kept.
    const QString large(65536 - 4, QLatin1Char('x'));
    say(large);
    QTRY_VERIFY(shownText(view).startsWith(QLatin1Char('[')));
    const QStringList lines = shownText(view).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("[4 characters of earlier messages from a tool left out]"));
    // The blanks are still a line of their own between the note and the new message; how many of
    // them the view shows is left open.
    QCOMPARE(lines.at(1).trimmed(), QString());
    QCOMPARE(lines.at(2), large);
}

void tst_TStpListPage::messageCutToNothing_data()
{
    // The first message kept ends inside a character reference or a tag
    // where a newer message cuts it: all of it goes.
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("shownBefore"); // the view showed it before the cut
    QTest::addColumn<qint64>("leftOut");

    // An ampersand is stored as the five characters of its reference. With room for one, just the
    // semicolon would remain, which means nothing by itself. The note still counts one character,
    // the one that was written.
    QTest::newRow("a reference, shown before") << "&" << true << qint64(1);
    QTest::newRow("a reference, never shown") << "&" << false << qint64(1);
    // Stored, this is two letters and a reference. The last character is again the end of the
    // reference, so the letters and the bracket go together and three are counted.
    QTest::newRow("text and a reference, never shown") << "ab<" << false << qint64(3);
    // Here the one remaining character belongs to the tag for the line break, and the break counts
    // as a character of the message.
    QTest::newRow("a line and its end, shown before") << "ab\n" << true << qint64(3);
}

// Whether the first message was already on view matters, because then its block has to be taken
// out of the document again. Without the wait both messages arrive before the view is updated, and
// the first must never get a block.
void tst_TStpListPage::messageCutToNothing()
{
    QFETCH(QString, first);
    QFETCH(bool, shownBefore);
    QFETCH(qint64, leftOut);

    SetupFixture f;
    QVERIFY(f.load(setupXml(messaging(QStringLiteral("a"), 0, QString()))));
    TStpHandler *handler = f.handlerNamed(QStringLiteral("a"));
    PageHost host(f);
    QVERIFY(host.build());
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    const auto say = [&](const QString &text) {
        handler->setError(STP::MessageInfo, text);
        host.page->exceptionMessage(STP::MessageInfo, handler);
    };
    say(first);
    if (shownBefore)
        QTRY_VERIFY(!shownText(view).isEmpty());
    // One character short of the whole first message.
    const QString large(65536 - 1, QLatin1Char('x'));
    say(large);
    QTRY_VERIFY(shownText(view).startsWith(QLatin1Char('[')));
    QCOMPARE(shownText(view).split(QLatin1Char('\n')),
             QStringList({QStringLiteral("[%1 characters of earlier messages from a tool left out]").arg(leftOut),
                          large}));
    // Goes through the blocks themselves, so that a paragraph left behind by the removed message
    // is reported by its number.
    for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY2(!block.text().isEmpty(), qPrintable(QStringLiteral("block %1 is empty").arg(block.blockNumber())));
}

// The 32000 messages have 13 characters each. The bound therefore holds about 5041 of them, more
// than one batch and far fewer than all, so older ones are dropped while newer ones are still
// being shown.
void tst_TStpListPage::shortMessagesShownInSteps()
{
    // Thousands of short messages, a block each, come in batches while the
    // view shows them a few at a time: it ends up with the newest, in
    // order, under the note.
    SetupFixture f;
    QVERIFY(f.load(setupXml(messaging(QStringLiteral("a"), 0, QString()))));
    TStpHandler *handler = f.handlerNamed(QStringLiteral("a"));
    PageHost host(f);
    QVERIFY(host.build());
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    int said = 0;
    for (int batch = 0; batch < 8; ++batch) {
        // The end is fixed when the batch begins, and the counter runs on across batches, so the
        // numbers have no gaps. Nothing in this loop processes events, so a batch arrives as one
        // piece.
        for (const int end = said + 4000; said < end; ++said) {
            handler->setError(STP::MessageInfo, QStringLiteral("message %1").arg(said, 5, 10, QLatin1Char('0')));
            host.page->exceptionMessage(STP::MessageInfo, handler);
        }
        // A showing between the batches, which may show part of them.
        const QString before = view->toPlainText();
        // Waits for some change, not for a complete display, so that the next batch may arrive in
        // the middle of the showing.
        QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText() != before, 60000);
    }
    const QString last = QStringLiteral("message %1").arg(said - 1, 5, 10, QLatin1Char('0'));
    QTRY_VERIFY_WITH_TIMEOUT(view->toPlainText().endsWith(last), 60000);
    QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    QVERIFY2(lines.takeFirst().startsWith(QLatin1String("[")), "no note");
    // The first kept message may have lost its front; the others follow
    // it one by one.
    const int firstWhole = said - lines.size() + 1;
    QVERIFY2(lines.size() > 4000 && QStringLiteral("message %1").arg(firstWhole - 1, 5, 10, QLatin1Char('0')).endsWith(lines.first()),
             qPrintable(lines.first()));
    // Starts at the second line, as the first may be cut and was compared by its ending above.
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), QStringLiteral("message %1").arg(firstWhole + i - 1, 5, 10, QLatin1Char('0')));
}

void tst_TStpListPage::longWordsWrap_data()
{
    // A word of thousands of characters (a tool's line of one token) gets
    // places to wrap, so that the view lays it out in a time linear in its
    // length; it reads the same.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("places");

    // Places come after 1024, 2048, 3072 and 4096 characters; the next would be at 5120, past the
    // end.
    QTest::newRow("a word of 5000 characters") << QString(5000, QLatin1Char('x')) << 4;
    // The space after each word starts the count again, so 5000 characters in all need no place.
    QTest::newRow("words of 1000 characters") << (QString(1000, QLatin1Char('a')) + QLatin1Char(' ')).repeated(5) << 0;
    // The first place falls after the ampersand, in the middle of four characters that are stored
    // as references. It has to go between two of them, as inside one it would break the markup.
    // The word has 2127 characters, which makes two places.
    QTest::newRow("a reference where a place would fall")
        << QString(1023, QLatin1Char('y')) + QStringLiteral("&<>\"") + QString(1100, QLatin1Char('z')) << 2;
    // The character takes two UTF-16 units and counts as one, so it is the 1024th and the place
    // has to follow both units. The word counts 2124 characters, hence two places.
    QTest::newRow("a character outside the BMP where a place would fall")
        << QString(1023, QLatin1Char('y')) + QString::fromUtf8("\xf0\x9d\x84\x9e") + QString(1100, QLatin1Char('z')) << 2;
    // A line break ends a word as a space does.
    QTest::newRow("lines of a word each") << (QString(1000, QLatin1Char('b')) + QLatin1Char('\n')).repeated(3) << 0;
}

void tst_TStpListPage::longWordsWrap()
{
    QFETCH(QString, message);
    QFETCH(int, places);

    SetupFixture f;
    QVERIFY(f.load(setupXml(messaging(QStringLiteral("a"), 0, QString()))));
    TStpHandler *handler = f.handlerNamed(QStringLiteral("a"));
    PageHost host(f);
    QVERIFY(host.build());
    QTextBrowser *view = host.frame.findChild<QTextBrowser *>(QStringLiteral("messageView"));
    QVERIFY(view);
    handler->setError(STP::MessageInfo, message);
    host.page->exceptionMessage(STP::MessageInfo, handler);
    QTRY_VERIFY(!view->toPlainText().isEmpty());

    // Line breaks at the end of a message are not shown, so they are removed from the expected
    // text. Those in the middle stay.
    QString expected = message;
    while (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    QCOMPARE(shownText(view), expected);
    // Read from the view itself, because shownText() has taken the places out.
    QCOMPARE(view->toPlainText().count(QChar(0x200b)), places);
    // No word is longer than 1024 characters (a pair of units counting as one).
    static const QRegularExpression between(QStringLiteral("[\\x{200b}\\s]"));
    const QStringList words = view->toPlainText().split(between);
    for (const QString &word : words) {
        // This is the second half of the character used in the table. A word that starts with it
        // would have been split between the halves.
        QVERIFY2(!word.startsWith(QChar(0xdd1e)), "a place inside a surrogate pair");
        // Converting to UCS-4 makes a surrogate pair one element, which is the way the limit is
        // counted.
        QVERIFY2(word.toUcs4().size() <= 1024, qPrintable(QString::number(word.size())));
    }
}

// The programs do nothing, so nearly all the time goes into starting them and updating the page,
// and a repaint for each would stand out.
void tst_TStpListPage::statesShownAtAPace()
{
    // Many installer programs that end at once: the rows get their states
    // in a few repaints, not in one or more for each program.
    const int count = 150;
    QString components;
    for (int i = 0; i < count; ++i)
        components += QStringLiteral("<component name=\"c%1\"><handler>instexe</handler>"
                                     "<display_name>Component %1</display_name><installer>/bin/true</installer>"
                                     "</component>")
                          .arg(i);
    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    PageHost host(f);
    QVERIFY(host.build());
    host.frame.resize(400, 300);
    host.frame.show();
    // The first painting of the window is over after this, so it is not counted as part of the
    // run.
    QVERIFY(QTest::qWaitForWindowExposed(&host.frame));
    TStpListView *view = host.view();
    PaintCounter counter;
    // An item view paints its rows on the viewport, and the paint events go there, not to the
    // view.
    view->viewport()->installEventFilter(&counter);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(host.run(f));
    const qint64 elapsed = timer.elapsed();
    // Delivers a repaint that was requested at the end of the run and is still queued, so that it
    // is counted too.
    QCoreApplication::processEvents();

    // Ten times a second at most, and once more at the end.
    QVERIFY2(counter.paints <= 5 + elapsed / 100,
             qPrintable(QStringLiteral("%1 repaints in %2 ms").arg(counter.paints).arg(elapsed)));
    QCOMPARE(view->topLevelItemCount(), count);
    // Updating less often must not lose a state: in the end each row has the success icon,
    // including those that changed between two repaints.
    for (int i = 0; i < count; ++i)
        QVERIFY(sameImage(view->topLevelItem(i)->icon(0), QStringLiteral("setup_ok.png")));
    QCOMPARE(view->currentItem(), view->topLevelItem(count - 1));
}

// Uses a plain action without the fixture's setup manager. The page still has to prepare, build
// and finish its run, with an empty list. The outcome is a failure, so it stays where it is and
// offers Next.
void tst_TStpListPage::runWithoutSetupManager()
{
    LogCapture log;
    TKivPluginManager manager(nullptr, "bare");
    TKivPlugin *plugin = new TKivPlugin(&manager, nullptr, "Setup");
    TKivPluginAction *action = new TKivPluginAction(plugin, QStringLiteral("SetupInstallAction"));
    plugin->registerAction(action);
    TStpListPage *page = new TStpListPage(action);
    action->addPage(page);
    TKivFrame frame(nullptr, page);
    QVERIFY(page->prepare());
    QVERIFY(page->build(&frame));
    QCOMPARE(frame.findChild<TStpListView *>()->topLevelItemCount(), 0);
    QSignalSpy moveNext(page, &TKivPluginPage::moveNext);
    QSignalSpy enableNext(page, &TKivPluginPage::enableNext);
    page->showing();
    // The text includes the result, so a run that wrongly reported success would let this wait
    // expire.
    QTRY_VERIFY(log.contains(QStringLiteral("ListPage setting install success: 0")));
    QCOMPARE(moveNext.count(), 0);
    QCOMPARE(enableNext.last().first().toBool(), true);
    QCOMPARE(action->paramLong(QStringLiteral("install_success")), 0L);
}

void tst_TStpListPage::prepareRootPath_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("tmpPath");
    QTest::addColumn<QString>("rootPath");
    QTest::newRow("unpack folder set") << true << QStringLiteral("/tmp/unpacked") << QStringLiteral("/tmp/unpacked");
    QTest::newRow("unpack folder unset") << false << QString() << QStringLiteral("/opt/app");
    // An empty value must count as unset, since taking it over would leave the manager without a
    // root path.
    QTest::newRow("unpack folder empty") << true << QString() << QStringLiteral("/opt/app");
}

void tst_TStpListPage::prepareRootPath()
{
    QFETCH(bool, set);
    QFETCH(QString, tmpPath);
    QFETCH(QString, rootPath);
    SetupFixture f;
    // A root path is in place beforehand, so the rows without an unpack folder can tell that
    // prepare() left it alone.
    f.manager->setRootPath(QStringLiteral("/opt/app"));
    if (set)
        TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), tmpPath);
    PageHost host(f);
    QVERIFY(host.page->prepare());
    QCOMPARE(f.manager->rootPath(), rootPath);
}

void tst_TStpListPage::removeCreatedDirectories_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("gone");
    // Paths relative to a private folder that holds "base/keep",
    // "base/a/b/c" and "base/link" leading to "target" with "target/x"
    // (and "base/a/file" and "base/a/bc" where the row names them).
    QTest::newRow("two created levels") << "base" << "base/a/b/c" << QStringList{"base", "base/keep"}
                                        << QStringList{"base/a"};
    // The removal climbs from the given folder and stops at the first one that still has something
    // in it. Here "c" and "b" go, and "a" stays because of its file.
    QTest::newRow("up to a level that is not empty")
        << "base" << "base/a/b/c" << QStringList{"base/a", "base/a/file"} << QStringList{"base/a/b"};
    // When both paths are equal, nothing was created, so even an empty folder has to stay.
    QTest::newRow("existing folder given as the unpack folder") << "base/a/b/c" << "base/a/b/c"
                                                                << QStringList{"base/a/b/c"} << QStringList();
    QTest::newRow("unpack folder not below the existing one")
        << "base/keep" << "base/a/b/c" << QStringList{"base/a/b/c"} << QStringList();
    // The text begins with the existing folder, but the path leads up three levels and into
    // "base/keep". A comparison of the text alone would accept it and remove a folder outside.
    QTest::newRow("climbing out through ..") << "base/a/b/c" << "base/a/b/c/../../../keep"
                                             << QStringList{"base/keep", "base/a/b/c"} << QStringList();
    // Without a known existing folder there is no level at which to stop, so nothing is removed.
    QTest::newRow("no existing folder") << QString() << "base/a/b/c" << QStringList{"base/a/b/c"} << QStringList();
    // "base/a/bc" begins with the characters of "base/a/b" without being below it, so the
    // comparison has to respect whole path components.
    QTest::newRow("a sibling with a common prefix")
        << "base/a/b" << "base/a/bc" << QStringList{"base/a/b/c", "base/a/bc"} << QStringList();
    // Through the link, the path names "target/x", which lies outside the existing folder.
    QTest::newRow("a link among the levels") << "base" << "base/link/x"
                                             << QStringList{"base/link", "target/x", "base/a/b/c"} << QStringList();
}

void tst_TStpListPage::removeCreatedDirectories()
{
    QFETCH(QString, existing);
    QFETCH(QString, directory);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, gone);
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("base/keep")));
    QVERIFY(root.mkpath(QStringLiteral("base/a/b/c")));
    // Created just for the row that needs it, because an additional folder in "base/a" would stop
    // the climb in the other rows.
    if (directory.endsWith(QLatin1String("bc")))
        QVERIFY(root.mkpath(QStringLiteral("base/a/bc")));
    QVERIFY(root.mkpath(QStringLiteral("target/x")));
    // The first argument is what the link leads to and the second is the link itself.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("target")), root.filePath(QStringLiteral("base/link"))));
    if (remaining.contains(QStringLiteral("base/a/file")))
        QVERIFY(writeFile(root.filePath(QStringLiteral("base/a/file")), "x"));

    // The function is static, so it is tried without a page. An empty table entry is passed on as
    // a null string.
    TStpListPage::removeCreatedDirectories(root.filePath(directory),
                                           existing.isEmpty() ? QString() : root.filePath(existing));
    for (const QString &path : remaining)
        QVERIFY2(QFileInfo::exists(root.filePath(path)), qPrintable(path));
    for (const QString &path : gone)
        QVERIFY2(!QFileInfo::exists(root.filePath(path)), qPrintable(path));
    // The link's target is never touched.
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("target"))));
}

void tst_TStpListPage::unpackedFiles_data()
{
    QTest::addColumn<bool>("payload");
    QTest::addColumn<long>("keep");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("removed");
    QTest::newRow("payload, removal") << true << 0L << QStringLiteral("Removing temp files.") << true;
    QTest::newRow("payload, kept") << true << 1L << QStringLiteral("Not removing temp files.") << false;
    // Without a payload nothing was unpacked, so the folders stay and neither of the two lines is
    // logged.
    QTest::newRow("no payload") << false << 0L << QString() << false;
}

void tst_TStpListPage::unpackedFiles()
{
    QFETCH(bool, payload);
    QFETCH(long, keep);
    QFETCH(QString, logged);
    QFETCH(bool, removed);
    SetupFixture f;
    QVERIFY(f.load(setupXml(exe(QStringLiteral("a"), QStringLiteral("-c \"exit 0\"")))));
    QDir root(f.dir.path());
    // Two levels below the existing folder are made, so the removal has to climb past the unpack
    // folder to "created" as well.
    QVERIFY(root.mkpath(QStringLiteral("existing/created/unpack")));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path_exist"), root.filePath(QStringLiteral("existing")));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), root.filePath(QStringLiteral("existing/created/unpack")));
    // The action stores just the address, so the object has to outlive the run.
    TPayload archive{TStr(QStringLiteral("pAyLodE"))};
    if (payload)
        f.action->setPointer(QStringLiteral("__payload__"), &archive);
    if (keep)
        f.action->setParam(QStringLiteral("tmp_remove_files"), keep, false);
    PageHost host(f);
    QVERIFY(host.build());
    QVERIFY(host.run(f));

    // The two messages differ in the case of the "r", so the first is not contained in the second
    // and each check stands for itself.
    QCOMPARE(f.log.contains(QStringLiteral("Removing temp files.")), logged == QLatin1String("Removing temp files."));
    QCOMPARE(f.log.contains(QStringLiteral("Not removing temp files.")), logged == QLatin1String("Not removing temp files."));
    // "created" was made for unpacking and goes with the unpack folder, while "existing" was there
    // before and has to stay either way.
    QCOMPARE(QFileInfo::exists(root.filePath(QStringLiteral("existing/created"))), !removed);
    QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("existing"))));
    if (removed) {
        QVERIFY(f.log.contains(QStringLiteral("Extraction path: existing path - %1, added path - %2")
                                   .arg(root.filePath(QStringLiteral("existing")),
                                        root.filePath(QStringLiteral("existing/created/unpack")))));
    }
}

// Product and version are set and the variant is not, so the header is expected to keep the
// variant's placeholder as it stands.
void tst_TStpListPage::statistics()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml(QString())));
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Gadget"), false);
    f.action->setParam(QStringLiteral("version"), QStringLiteral("2.0"), false);
    TKivFreeDiskSpaceMonitorCollection collection;
    // Empties the collection of whatever it holds after construction, so that the report has lines
    // for the two scripted monitors alone. The pointers are dangling after the deletion, hence the
    // clear() that follows.
    qDeleteAll(collection);
    collection.clear();
    // One sample at the start of the run, one from the manager's progress,
    // one at the end.
    collection.append(new ScriptedMonitor(QStringLiteral("/mnt/data"), {30, 10, 20}));
    collection.append(new ScriptedMonitor(QStringLiteral("/mnt/none"), {}));
    f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    const QString stats = f.path(QStringLiteral("stats.txt"));
    TKivPluginBase::sGlobals->set(QStringLiteral("stats"), stats);

    PageHost host(f);
    QVERIFY(host.build());
    // The report's times have no milliseconds, so one written in the same second may read as
    // earlier than the exact start. A second of slack on both sides allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(host.run(f));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QFile file(stats);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    // A header, a line for each monitor, and an empty string after the final line break.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).startsWith(QLatin1String("# This file contains disk file usage statistics for Gadget 2.0 "
                                                  "{variant} # to generate this file,")),
             qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).endsWith(QLatin1String("# 7) number of samples #---------------------------------------")));
    const QStringList fields = lines.at(1).split(QLatin1Char(' '));
    QCOMPARE(fields.size(), 7);
    QCOMPARE(fields.at(0), QStringLiteral("/mnt/data"));
    // Fields 1 and 3 are times and can only be checked against a range; the others are compared
    // exactly below.
    for (int i : {1, 3}) {
        const QDateTime time = QDateTime::fromString(fields.at(i), QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
        QVERIFY2(time >= before && time <= after, qPrintable(fields.at(i)));
    }
    // After removing the place and the two times, what remains is the first value, the last value,
    // the lowest value and the number of samples. The list stands in parentheses because the macro
    // would split bare braces at the commas.
    QCOMPARE(fields.mid(2, 1) + fields.mid(4), QStringList({"30", "20", "10", "3"}));
    // Both times are empty for a monitor without samples, which leaves two spaces in a row. Split
    // at spaces, the line still has seven fields.
    QCOMPARE(lines.at(2), QStringLiteral("/mnt/none  0  0 0 0"));
    QCOMPARE(lines.at(3), QString());
    // The monitors were allocated by the test and are deleted by it, after the run that used them.
    qDeleteAll(collection);
}

void tst_TStpListPage::statisticsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << QStringLiteral("new") << true;
    QTest::newRow("existing file replaced") << QStringLiteral("existing") << true;
    // A link would lead the writing to another file, so the report is refused and the file behind
    // it has to keep its contents.
    QTest::newRow("symbolic link") << QStringLiteral("symlink") << false;
    QTest::newRow("hard link") << QStringLiteral("hardlink") << false;
    QTest::newRow("folder missing") << QStringLiteral("missing") << false;
    // Opening a pipe for writing blocks while nobody reads from it, so this row would hang if the
    // page simply opened the path.
    QTest::newRow("named pipe") << QStringLiteral("fifo") << false;
}

void tst_TStpListPage::statisticsFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, written);
    SetupFixture f;
    PageHost host(f);
    // This file is what the two kinds of link lead to. Its contents are compared at the end in
    // every row.
    const QString other = f.path(QStringLiteral("other.txt"));
    QVERIFY(writeFile(other, "precious\n"));
    QString path = f.path(QStringLiteral("stats.txt"));
    // A hard link needs the system call, because QFile::link() makes a symbolic link on this
    // platform. For a new file nothing is created at all.
    if (kind == QLatin1String("existing"))
        QVERIFY(writeFile(path, "old contents that are longer than the report\n"));
    else if (kind == QLatin1String("symlink"))
        QVERIFY(QFile::link(other, path));
    else if (kind == QLatin1String("hardlink"))
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    else if (kind == QLatin1String("missing"))
        path = f.path(QStringLiteral("nowhere/stats.txt"));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // An emptied collection gives a report of just the header, which is enough to see whether the
    // file was written.
    TKivFreeDiskSpaceMonitorCollection collection;
    qDeleteAll(collection);
    collection.clear();
    // Called directly, without building or running the page, so the result depends on the path
    // alone.
    QCOMPARE(host.page->reportStats(path, &collection), written);
    QFile report(path);
    if (written) {
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().startsWith("# This file contains disk file usage statistics"));
    }
    QFile untouched(other);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("precious\n"));
}

void tst_TStpListPage::postInstallPrompt()
{
    SetupFixture f;
    const QString program = f.path(QStringLiteral("post.sh"));
    QVERIFY(writeFile(program, "#!/bin/sh\n"));
    QVERIFY(f.load(setupXml(QStringLiteral("<post_install_launch><prolog>Before</prolog><prompt>Start it</prompt>"
                                           "<initial_state>off</initial_state><epilog>After</epilog>"
                                           "<path>%1</path></post_install_launch>")
                                .arg(program))));
    PageHost host(f);
    QVERIFY(host.build());
    // A prompt means the user decides, so the launch is offered through the check box.
    // postInstallProgram() has no prompt and expects 0 here.
    QCOMPARE(f.action->paramLong(QStringLiteral("postLaunchEnabled")), 1L);
    QCheckBox *box = host.frame.findChild<QCheckBox *>(QStringLiteral("postInstallCheckBox"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Start it"));
    // The configured initial state is "off", so the box must not start ticked.
    QVERIFY(!box->isChecked());
    QCOMPARE(host.frame.findChild<QLabel *>(QStringLiteral("postInstallProlog"))->text(), QStringLiteral("Before"));
    QCOMPARE(host.frame.findChild<QLabel *>(QStringLiteral("postInstallEpilog"))->text(), QStringLiteral("After"));

    // Leaving the page is what triggers the launch. The unticked case comes first, because the log
    // keeps its lines and the message of a launch would spoil the check afterwards.
    QVERIFY(host.page->hiding());
    QVERIFY(!f.log.contains(QStringLiteral("launchByFileAssoc: unsupported platform")));
    box->setChecked(true);
    QVERIFY(host.page->hiding());
    // The message comes from the attempt to launch, so here it shows that the ticked box was acted
    // on.
    QVERIFY(f.log.contains(QStringLiteral("launchByFileAssoc: unsupported platform")));
}

void tst_TStpListPage::postInstallProgram_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<bool>("started");
    QTest::newRow("parameter matches") << QStringLiteral("1") << true << true;
    QTest::newRow("parameter differs") << QStringLiteral("2") << true << false;
    // A null string stands for a parameter that is not set at all, which the test tells apart by
    // isNull().
    QTest::newRow("parameter unset") << QString() << true << false;
    // The parameter matches and the file can be found from the working directory, so the relative
    // path is the sole reason for not starting it.
    QTest::newRow("relative program path") << QStringLiteral("1") << false << false;
}

void tst_TStpListPage::postInstallProgram()
{
    QFETCH(QString, value);
    QFETCH(bool, absolute);
    QFETCH(bool, started);
    SetupFixture f;
    const QString marker = f.path(QStringLiteral("started"));
    // The space in the name shows whether the path is passed as one piece; split at the space, it
    // would name another program and an argument.
    const QString program = f.path(QStringLiteral("post program.sh"));
    // The script writes the number of its arguments to the marker, so the file proves both that it
    // ran and how it was called.
    QVERIFY(writeFile(program, QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toLocal8Bit()));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // A relative path names the same file from the working directory.
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process. It is put back right after hiding(),
    // ahead of the checks on the marker, so that a failure there does not leave it changed for
    // later tests.
    QDir::setCurrent(f.dir.path());
    const QString configured = absolute ? program : QStringLiteral("post program.sh");
    QVERIFY(f.load(setupXml(QStringLiteral("<post_install_launch><path>%1</path><eval_key>X</eval_key>"
                                           "<eval_value>1</eval_value></post_install_launch>")
                                .arg(configured))));
    // The parameter is removed explicitly, because init() does not clear this one.
    if (value.isNull())
        TKivPluginBase::sGlobals->remove(QStringLiteral("X"));
    else
        TKivPluginBase::sGlobals->set(QStringLiteral("X"), value);
    PageHost host(f);
    QVERIFY(host.build());
    QCOMPARE(f.action->paramLong(QStringLiteral("postLaunchEnabled")), 0L);
    QVERIFY(host.page->hiding());
    QDir::setCurrent(previous);
    TKivPluginBase::sGlobals->remove(QStringLiteral("X"));
    if (started) {
        // The whole path is the program, with no arguments.
        QTRY_VERIFY(QFileInfo(marker).size() > 0);
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("0\n"));
    } else {
        // There is no event that says a program was not started, so the test allows it some time
        // to leave its marker.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(marker));
    }
}

// Creates a QApplication, which the widgets need, and runs the slots. The moc output is included
// below because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(tst_TStpListPage)
#include "tst_tstplistpage.moc"
