/*
 * Checks the page that warns about too little disk space. load() sets product parameters and a
 * configuration, and a collection of free-space monitors is then handed to the action as a
 * pointer. prepare() weighs the needs for install, system and temporary volumes against those
 * monitors and decides whether the page appears. build() makes the widgets, and showing() keeps
 * them current through a shared timer until hiding(). Needs are made certain to fail with an
 * enormous peak or with "/proc", which has no free space.
 */
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "kivutils.h"
#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tkivfreediskspacemonitor.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tpayload.h"
#include "tstprequirementspage.h"

namespace {

// Far beyond any volume.
const char *const kHuge = "1e18";

// The needs are strings, so that rows can pass words or placeholders, and a need left out is "0".
// The arg() call with several values replaces them in one pass, so a percent sign inside one is
// not expanded again.
QString requirements(const QString &install, const QString &system = QStringLiteral("0"),
                     const QString &temp = QStringLiteral("0"))
{
    return QStringLiteral("<requirements><storage><install><peak>%1</peak></install><system><peak>%2</peak>"
                          "</system><temp><peak>%3</peak></temp></storage></requirements>")
        .arg(install, system, temp);
}

// The texts are compared letter for letter, double blanks included. A message is put together from
// the line of each need that is short, in the order install, system, temporary, and then the
// closing.
const QString kInstallLine = QStringLiteral("\n%1 of disk space are required for installation of the software and "
                                            "there are no volumes on this system  that have enough free space "
                                            "available. ");
// The parentheses hold blanks only, because the path of the system volume is empty here, as
// identity() checks.
const QString kSystemLine = QStringLiteral("\n%1 of disk space are required on the system volume (  ) ");
const QString kTempLine = QStringLiteral("\n%1 of disk space are required on the temporary volume ( %2 ) ");
const QString kClosing = QStringLiteral("\n\nIf you free space now, this page will be updated to show the results. "
                                        "Note that due to rounding errors and other factors the installation "
                                        "system may require more disk space than requested here. You can continue "
                                        "the installation without addressing these requirements but the "
                                        "installation may fail as a result.");

// A collection of monitors at the given locations, which need not be mount
// points: the monitors measure the file system that holds them.
class Monitors : public TKivFreeDiskSpaceMonitorCollection
{
public:
    // Drops whatever the base constructor may have put in, so that the collection holds just the
    // given locations, in the given order.
    explicit Monitors(const QStringList &locations)
    {
        qDeleteAll(*this);
        clear();
        for (const QString &location : locations)
            append(new TKivFreeDiskSpaceMonitor(location));
    }
    // The collection owns its monitors. One that is taken out has to be deleted by the caller, as
    // recheckWhileShown() does.
    ~Monitors() override { qDeleteAll(*this); }
};

} // namespace

class tst_TStpRequirementsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void identity();
    void shownOnlyWhenShort_data();
    void shownOnlyWhenShort();
    void customDataBeatsConfiguration_data();
    void customDataBeatsConfiguration();
    void message_data();
    void message();
    void rows();
    void temporaryNeedOnTheVolumeHoldingIt();
    void recheckWhileShown();

private:
    // The frame is declared last and destroyed first, before the fixture whose action the page was
    // made on.
    struct Page
    {
        SetupFixture f;
        TStpRequirementsPage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
    };
    bool load(Page &p, const QString &body);
    // Found once in initTestCase(). The expected texts use it because the directory differs
    // between machines.
    QString m_temp;
};

void tst_TStpRequirementsPage::initTestCase()
{
    registerHandlerFactories();
    m_temp = kivTempFilesystem();
    // A failure here makes QtTest skip the cases, which could not state their expected texts
    // without the directory.
    QVERIFY(!m_temp.isEmpty());
}

void tst_TStpRequirementsPage::init()
{
    // Page parameters persist: start each case without the last one's.
    QSettings().clear();
}

// A null body loads no configuration at all, whereas an empty string would still load the product
// part. On false, page and frame are left null.
bool tst_TStpRequirementsPage::load(Page &p, const QString &body)
{
    // The variant is empty here but "Pro" in the configuration, and the headings are expected to
    // read "Widget 9 Pro". The parameter "big" exists for the row that gives its peak as {big}.
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    p.f.action->setParam(QStringLiteral("version"), QStringLiteral("9"), false);
    p.f.action->setParam(QStringLiteral("variant"), QStringLiteral(""), false);
    p.f.action->setParam(QStringLiteral("big"), QString::fromLatin1(kHuge), false);
    if (!body.isNull() && !p.f.load(setupXml(QStringLiteral("<product>Widget</product><version>9</version><variant>Pro</variant>") + body)))
        return false;
    p.page = new TStpRequirementsPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    return true;
}

// Without a configuration the title takes its product and version from the action's parameters.
void tst_TStpRequirementsPage::identity()
{
    Page p;
    QVERIFY(load(p, QString()));
    QCOMPARE(p.page->objectName(), QStringLiteral("StpRequirementsPage"));
    QCOMPARE(p.page->title(), QStringLiteral("System Requirements for Widget 9"));
    QCOMPARE(p.page->listName(), QStringLiteral("Introduction"));
    QCOMPARE(p.page->paramString(QStringLiteral("temp_volume_path")), m_temp);
    QCOMPARE(p.page->paramString(QStringLiteral("system_volume_path")), QString());
}

// An empty "installPeak" means that the parameter is expected to be unset, which differs from a
// need of zero, shown as "0 byte".
void tst_TStpRequirementsPage::shownOnlyWhenShort_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("monitors");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("installPeak");

    QTest::newRow("no requirements") << "<product>x</product>" << true << false << "";
    QTest::newRow("peaks 0") << requirements(QStringLiteral("0")) << true << false << "0 byte";
    QTest::newRow("peaks absent") << "<requirements/>" << true << false << "0 byte";
    // Text that is no finite number counts as a need of zero, so neither "nan" nor "inf" can bring
    // up the page.
    QTest::newRow("peaks not numbers") << requirements(QStringLiteral("lots"), QStringLiteral("nan"),
                                                       QStringLiteral("inf"))
                                       << true << false << "0 byte";
    // 1e18 divided by 1024 four times is about 909494.7, and the fraction is cut off, not rounded
    // up.
    QTest::newRow("a huge install peak") << requirements(QString::fromLatin1(kHuge)) << true << true
                                         << "909494 terabytes";
    QTest::newRow("a huge peak from a placeholder") << requirements(QStringLiteral("{big}")) << true << true
                                                    << "909494 terabytes";
    // Just the Linux peak may count: 536870912 / 1048576 gives 512 megabytes. The row needs that
    // much free space on "/".
    QTest::newRow("512 MiB for another platform only")
        << "<requirements><storage><install><peak platform=\"win32\">1e18</peak><peak platform=\"linux\">"
           "536870912</peak></install></storage></requirements>"
        << true << false << "512 megabytes";
    // With no collection set the page cannot judge the need, so it stays away and leaves the
    // parameter unset, however large the peak.
    QTest::newRow("a huge peak without monitors") << requirements(QString::fromLatin1(kHuge)) << false << false
                                                  << "";
}

void tst_TStpRequirementsPage::shownOnlyWhenShort()
{
    QFETCH(QString, xml);
    QFETCH(bool, monitors);
    QFETCH(bool, shown);
    QFETCH(QString, installPeak);
    Page p;
    QVERIFY(load(p, xml));
    Monitors collection{QStringList{QStringLiteral("/")}};
    if (monitors)
        p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    // Goes through the wizard's own search, which asks the page's prepare(); a page that declines
    // leaves no next page.
    p.f.action->addPage(p.page);
    QCOMPARE(p.f.action->nextPage(), shown ? p.page : nullptr);
    QCOMPARE(p.page->paramString(QStringLiteral("install_peak")), installPeak.isEmpty() ? QString() : installPeak);
}

// Custom data replaces the configuration only if it is XML with a requirements element. In the
// last three rows it is not, so the configuration's huge need still brings up the page.
void tst_TStpRequirementsPage::customDataBeatsConfiguration_data()
{
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("shown");
    const QString huge = requirements(QString::fromLatin1(kHuge));
    const QString none = requirements(QStringLiteral("0"));
    QTest::newRow("custom data short, configuration met") << huge << none << true;
    QTest::newRow("custom data met, configuration short") << none << huge << false;
    QTest::newRow("custom data without requirements") << "<other/>" << huge << true;
    QTest::newRow("custom data that is no XML") << "requirements" << huge << true;
    QTest::newRow("custom data empty") << "" << huge << true;
}

void tst_TStpRequirementsPage::customDataBeatsConfiguration()
{
    QFETCH(QString, custom);
    QFETCH(QString, config);
    QFETCH(bool, shown);
    Page p;
    QVERIFY(load(p, config));
    TPayload payload(PAYLOAD_MARKER);
    // The payload is handed to the action even when it carries no custom data, which is a case of
    // its own.
    if (!custom.isEmpty())
        payload.SetCustomData(TStr(custom), 0);
    p.f.action->setPointer(QStringLiteral("__payload__"), &payload);
    Monitors collection{QStringList{QStringLiteral("/")}};
    p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    QCOMPARE(p.page->prepare(), shown);
    // The page keeps what it found.
    payload.FreeCustomData();
    // Reading again would change the answer: in the row with custom data met, the freed data would
    // leave the configuration's huge need and the page would appear.
    QCOMPARE(p.page->prepare(), shown);
}

void tst_TStpRequirementsPage::message_data()
{
    QTest::addColumn<QStringList>("locations"); // TMP: the temporary directory
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");

    const QString huge = QString::fromLatin1(kHuge);
    QTest::newRow("install only") << QStringList{QStringLiteral("/")} << requirements(huge)
                                  << kInstallLine.arg(QStringLiteral("909494 terabytes")) + kClosing;
    // An empty collection is not the same as none: no volume can meet a need, so all three are
    // reported. The row also fixes where units change, as 1024 stays "1024 bytes" and 2048 becomes
    // "2 kilobytes".
    QTest::newRow("every need, no monitors")
        << QStringList() << requirements(huge, QStringLiteral("1024"), QStringLiteral("2048"))
        << kInstallLine.arg(QStringLiteral("909494 terabytes")) + kSystemLine.arg(QStringLiteral("1024 bytes"))
               + kTempLine.arg(QStringLiteral("2 kilobytes"), QStringLiteral("TMP")) + kClosing;
    // The temporary directory does not lie below "/proc", so no monitor can serve even a need of
    // one byte.
    QTest::newRow("temporary directory on no monitor's volume")
        << QStringList{QStringLiteral("/proc")} << requirements(QStringLiteral("0"), QStringLiteral("0"),
                                                                QStringLiteral("1"))
        << kTempLine.arg(QStringLiteral("1 byte"), QStringLiteral("TMP")) + kClosing;
}

void tst_TStpRequirementsPage::message()
{
    QFETCH(QStringList, locations);
    QFETCH(QString, xml);
    QFETCH(QString, message);
    message.replace(QLatin1String("TMP"), m_temp);
    Page p;
    QVERIFY(load(p, xml));
    Monitors collection(locations);
    p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    QVERIFY(p.page->prepare());
    // The text is ready after prepare(), before a widget exists; build() just puts it into the
    // label.
    QCOMPARE(p.page->messageText(), message);
    QCOMPARE(p.page->headingText(), QStringLiteral("Widget 9 Pro cannot be installed at this time because the "
                                                   "following resources on this computer are not sufficient:"));

    QVERIFY(p.page->build(p.frame.data()));
    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QLabel *head = p.frame->findChild<QLabel *>(QStringLiteral("fpHead"));
    QLabel *msg = p.frame->findChild<QLabel *>(QStringLiteral("methodMsg"));
    QVERIFY(head && msg);
    QVERIFY(head->wordWrap() && msg->wordWrap());
    QCOMPARE(msg->text(), message);
    // Emptied on purpose, so that the comparison below proves that showing() writes the text
    // again.
    msg->clear();
    QVERIFY(p.page->showing());
    QCOMPARE(msg->text(), message);
}

void tst_TStpRequirementsPage::rows()
{
    // "/proc" has no room for anything; "/" has room for one byte.
    Page p;
    // The second element carries a message and no storage. The system need of one byte from the
    // first one still has to apply, as "/proc" is reported short below.
    QVERIFY(load(p, requirements(QStringLiteral("0"), QStringLiteral("1"))
                        + QStringLiteral("<requirements><message>Checking...</message></requirements>")));
    Monitors collection{QStringList{QStringLiteral("/proc"), QStringLiteral("/")}};
    p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    // The system need is met on the second volume; the first is short.
    QVERIFY(!p.page->prepare());
    // The page is built although prepare() declined it, since the rows of the volumes are what
    // this case is about.
    QVERIFY(p.page->build(p.frame.data()));
    // isVisible() is true only if the ancestors are shown as well, so the frame must be shown
    // before the rows are checked.
    p.frame->show();

    // There is one bar for each monitor, in the order of the collection, and the parent of a bar
    // is the row of its volume.
    const QList<QProgressBar *> bars = p.frame->findChildren<QProgressBar *>();
    QCOMPARE(bars.size(), 2);
    QWidget *procRow = bars.at(0)->parentWidget();
    QWidget *rootRow = bars.at(1)->parentWidget();
    QCOMPARE(procRow->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("/proc"));
    QVERIFY(procRow->isVisible());
    QVERIFY(!rootRow->isVisible());
    QLabel *procFree = procRow->findChild<QLabel *>(QStringLiteral("freeSpace"));
    QCOMPARE(procFree->palette().color(QPalette::Active, procFree->foregroundRole()), QColor(0xFF, 0, 0));
    // The red must hold in the disabled colour group too, so that the warning keeps its colour
    // there.
    QCOMPARE(procFree->palette().color(QPalette::Disabled, procFree->foregroundRole()), QColor(0xFF, 0, 0));
    QCOMPARE(procFree->text(), QStringLiteral("0 byte free"));
    // A volume without size keeps its bar where it was.
    QCOMPARE(bars.at(0)->value(), bars.at(0)->minimum() - 1);

    TKivFreeDiskSpaceMonitor *root = collection.at(1);
    // The bar shows the part in use: with 25 of 100 units free, 0.25 * -100 + 100 gives 75.
    QCOMPARE(bars.at(1)->value(), int(root->latest() / root->maximum() * -100.0 + 100.0));
    const QString free = rootRow->findChild<QLabel *>(QStringLiteral("freeSpace"))->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+ (byte|kilobyte|megabyte|gigabyte|terabyte)s? free$"))
                 .match(free)
                 .hasMatch(),
             qPrintable(free));
    // One volume with enough room is sufficient, so the heading is positive although the row of
    // "/proc" is shown as short.
    QCOMPARE(p.page->headingText(),
             QStringLiteral("The system meets the requirements for installing Widget 9 Pro."));
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("methodMsg"))->text(), QString());
}

void tst_TStpRequirementsPage::temporaryNeedOnTheVolumeHoldingIt()
{
    // The temporary directory lies below both locations; the closer one
    // serves its need, though neither is the directory itself.
    const QString parent = QFileInfo(m_temp).absolutePath();
    Page p;
    QVERIFY(load(p, requirements(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"))));
    Monitors collection{QStringList{QStringLiteral("/"), parent}};
    p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    // The parent directory's volume has the one byte needed, so the page is not required and is
    // built just to read its rows.
    QVERIFY(!p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    QStringList titles;
    for (QLabel *label : p.frame->findChildren<QLabel *>(QStringLiteral("title")))
        titles.append(label->text());
    // Only the closer location is labelled as the temporary one; "/" keeps its plain path as
    // title.
    QCOMPARE(titles, (QStringList{QStringLiteral("/"), QStringLiteral("Temporary (%1)").arg(parent)}));
}

void tst_TStpRequirementsPage::recheckWhileShown()
{
    Page p;
    QVERIFY(load(p, requirements(QStringLiteral("0"), QStringLiteral("1"))));
    // With "/proc" alone the need of one byte cannot be met, so the page starts out with the
    // warning.
    Monitors collection{QStringList{QStringLiteral("/proc")}};
    p.f.action->setPointer(QStringLiteral("FreeSpaceMonitors"), &collection);
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    // The label is looked up once and reused, so the checks below also require that the page
    // updates it in place and does not rebuild it.
    QLabel *head = p.frame->findChild<QLabel *>(QStringLiteral("fpHead"));
    QVERIFY(head->text().contains(QLatin1String("cannot be installed")));

    // Room appears (a volume comes in) while the page is shown and the
    // shared timer runs: the next check finds the need met.
    TKivResourceMonitor::setInterval(10);
    QVERIFY(p.page->showing());
    // The page reads the collection through the pointer it was given, so a monitor added later
    // counts at the next check without another call to prepare().
    collection.append(new TKivFreeDiskSpaceMonitor(QStringLiteral("/")));
    QTRY_COMPARE(head->text(), QStringLiteral("The system meets the requirements for installing Widget 9 Pro."));
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("methodMsg"))->text(), QString());

    // Once hidden, the timer no longer reaches the page.
    QVERIFY(p.page->hiding());
    // Leaves "/proc" alone again, so the need is short once more. A page still tied to the timer
    // would go back to the warning during the following wait.
    delete collection.takeLast();
    QTest::qWait(50);
    QVERIFY(head->text().startsWith(QLatin1String("The system meets")));
}

QTEST_MAIN(tst_TStpRequirementsPage)
#include "tst_tstprequirementspage.moc"
