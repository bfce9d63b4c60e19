// The setup pages' shared helpers, and the product texts of every compiled
// setup page: filled from the run's values, a missing one left out cleanly.
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include "setuptestsupport.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tstpbrowsepage.h"
#include "tstpcomponentpage.h"
#include "tstplistpage.h"
#include "tstprebootpage.h"
#include "tstprequirementspage.h"

#include <functional>

// Lets a page factory be a column of the test table: addColumn() and QFETCH need the type known to
// the meta-type system.
Q_DECLARE_METATYPE(std::function<TKivPluginPage *(TKivPluginAction *)>)

class tst_StpPage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once and init() before each row; a slot ending in _data fills the
    // table of the slot it is named after.
    void initTestCase();
    void init();
    void productText_data();
    void productText();
    void productTextWithoutManager();
    void pageTitles_data();
    void pageTitles();
};

void tst_StpPage::initTestCase()
{
    registerHandlerFactories();
}

void tst_StpPage::init()
{
    // Page parameters persist: start each case without the last one's.
    QSettings().clear();
}

void tst_StpPage::productText_data()
{
    QTest::addColumn<QString>("task");   // "name=value" items set on the task, joined by ";"
    QTest::addColumn<QString>("config"); // elements of setup.xml
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    const QString all = QStringLiteral("product=Foo;version=1.0;variant=Pro");
    // Here the variant is set but empty, while an empty task string sets no parameter at all.
    const QString noVariant = QStringLiteral("product=Foo;version=1.0;variant=");
    QTest::newRow("all given") << all << "" << "{product} {version} {variant} Installer" << "Foo 1.0 Pro Installer";
    // Dropping the placeholder alone would leave two blanks between "1.0" and "Installer"; one is
    // expected.
    QTest::newRow("no variant, inside") << noVariant << "" << "{product} {version} {variant} Installer"
                                        << "Foo 1.0 Installer";
    // No blank may be left before the full stop.
    QTest::newRow("no variant, before a full stop")
        << noVariant << "" << "Click Continue to install the {product} {version} {variant}."
        << "Click Continue to install the Foo 1.0.";
    QTest::newRow("no variant, at the end") << noVariant << "" << "Installing {product} {version} {variant}"
                                            << "Installing Foo 1.0";
    // Unlike before a full stop, the blank before a tag stays.
    QTest::newRow("no variant, before markup") << noVariant << "" << "the {variant} <p>next" << "the <p>next";
    QTest::newRow("no variant, before an ideographic full stop")
        << noVariant << "" << "安装 {product} {version} {variant}。" << "安装 Foo 1.0。";
    // Three missing values in a row must close up to a single blank.
    QTest::newRow("nothing given") << "" << "" << "Welcome to the {product} {version} {variant} installer."
                                   << "Welcome to the installer.";
    // At the start, the blank after the missing value has to go as well.
    QTest::newRow("no product, at the start") << "" << "" << "{product} Setup is preparing"
                                              << "Setup is preparing";
    QTest::newRow("from setup.xml when the task has none")
        << "" << "<product>Bar</product><version>3</version><variant>Lite</variant>"
        << "{product} {version} {variant}" << "Bar 3 Lite";
    QTest::newRow("the task's value first") << all << "<variant>Lite</variant>" << "{variant}" << "Pro";
    QTest::newRow("an empty task value falls back to setup.xml")
        << noVariant << "<variant>Lite</variant>" << "{variant}" << "Lite";
    QTest::newRow("other placeholders stay") << all << "" << "{display_name} of {product} in {where}"
                                             << "{display_name} of Foo in {where}";
    // Guards against replacing in several passes: the product's value is itself "{version}", and
    // as no version is given, a later pass would remove it and leave just "x".
    QTest::newRow("a value holding braces is taken as it is") << "product={version}" << "" << "{product} x"
                                                               << "{version} x";
}

void tst_StpPage::productText()
{
    QFETCH(QString, task);
    QFETCH(QString, config);
    QFETCH(QString, text);
    QFETCH(QString, result);
    SetupFixture f;
    // An empty config still gives a valid file with an empty setup element, so each row has a
    // loaded configuration behind the task's values.
    QVERIFY(f.load(setupXml(config)));
    // Skipping empty parts makes an empty task string yield no items, instead of one with an empty
    // name.
    for (const QString &item : task.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Cut at the first equals sign: "variant=" gives the name "variant" and an empty value.
        const int equals = item.indexOf(QLatin1Char('='));
        f.action->setParam(item.left(equals), item.mid(equals + 1), false);
    }
    QCOMPARE(stpProductText(text, f.manager), result);
}

void tst_StpPage::productTextWithoutManager()
{
    // With neither a task nor a configuration to ask, each product placeholder counts as missing
    // and its blank goes too.
    QCOMPARE(stpProductText(QStringLiteral("{product} {version} {variant} Installer"), nullptr),
             QStringLiteral("Installer"));
}

void tst_StpPage::pageTitles_data()
{
    using Make = std::function<TKivPluginPage *(TKivPluginAction *)>;
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("version"); // of setup.xml and the task
    QTest::addColumn<QString>("config");  // beside the product texts
    QTest::addColumn<QString>("title");  // title()
    QTest::addColumn<QString>("heading"); // the page's "fpHead" once built, or "pageTitle" when it has none
    QTest::newRow("browse page")
        << Make([](TKivPluginAction *a) { return new TStpBrowsePage(a); }) << "2.0"
        << "<browser><heading>Pick a file for {product} {version} {variant}.</heading></browser>"
        << "Gadget 2.0 Installer" << "Pick a file for Gadget 2.0.";
    // The empty element states no peaks, so no space is short; the heading is checked all the
    // same.
    QTest::newRow("requirements page")
        << Make([](TKivPluginAction *a) { return new TStpRequirementsPage(a); }) << "2.0" << "<requirements/>"
        << "System Requirements for Gadget 2.0"
        << "Gadget 2.0 cannot be installed at this time because the following resources on this computer are not "
           "sufficient:";
    // The prefix "pageTitle:" tells pageTitles() to compare the page's parameter instead of a
    // heading label.
    QTest::newRow("components page")
        << Make([](TKivPluginAction *a) { return new TStpComponentPage(a); }) << "2.0"
        << "<chooser><heading>Choose the parts of {product} {version} {variant}</heading></chooser>"
        << "Please choose components for Gadget 2.0" << "pageTitle:Choose the parts of Gadget 2.0";
    QTest::newRow("list page") << Make([](TKivPluginAction *a) { return new TStpListPage(a); }) << "2.0" << ""
                               << "Installing Gadget 2.0"
                               << "pageTitle:Gadget Setup is preparing to install the following software. Please "
                                  "wait...";
    QTest::newRow("reboot page")
        << Make([](TKivPluginAction *a) { return new TStpRebootPage(a); }) << "2.0" << ""
        << "Reboot Required"
        << "One of the setup components of Gadget 2.0 needs to have the system rebooted in order to complete "
           "installation. Please reboot your computer.";
    // Without a version the sentence must close up to "Gadget needs", with a single blank.
    QTest::newRow("reboot page without a version")
        << Make([](TKivPluginAction *a) { return new TStpRebootPage(a); }) << "" << ""
        << "Reboot Required"
        << "One of the setup components of Gadget needs to have the system rebooted in order to complete "
           "installation. Please reboot your computer.";
}

void tst_StpPage::pageTitles()
{
    using Make = std::function<TKivPluginPage *(TKivPluginAction *)>;
    QFETCH(Make, make);
    QFETCH(QString, version);
    QFETCH(QString, config);
    QFETCH(QString, title);
    QFETCH(QString, heading);

    // setup.xml gives no variant; the task holds what the install task's
    // script copies from it.
    SetupFixture f;
    // For an empty version the element is left out altogether, not written empty.
    const QString versionElement = version.isEmpty() ? QString() : QStringLiteral("<version>%1</version>").arg(version);
    QVERIFY(f.load(setupXml(QStringLiteral("<product>Gadget</product>") + versionElement + config)));
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Gadget"), false);
    f.action->setParam(QStringLiteral("version"), version, false);
    f.action->setParam(QStringLiteral("variant"), QStringLiteral(""), false);
    TKivPluginPage *page = make(f.action);
    f.action->addPage(page);
    QCOMPARE(page->title(), title);
    const QString pageTitle = page->paramString(QStringLiteral("pageTitle"));
    // Read before prepare() and build(), so no raw placeholder may be in the title at this point
    // either.
    QVERIFY2(!pageTitle.contains(QLatin1Char('{')), qPrintable(pageTitle));

    // Declared after the fixture and so destroyed before it, while the action the page was added
    // to still exists.
    TKivFrame frame(nullptr, page);
    // The result is not checked, because the requirements page asks to be shown only when space is
    // short, and its texts are to be tested without that.
    page->prepare();
    QVERIFY(page->build(&frame));
    // Rows with the prefix are for pages without an "fpHead" label, where findChild() would return
    // null and text() must not be called.
    const QString shown = heading.startsWith(QLatin1String("pageTitle:"))
        ? page->paramString(QStringLiteral("pageTitle"))
        : frame.findChild<QLabel *>(QStringLiteral("fpHead"))->text();
    // 10 is the length of "pageTitle:", so only the expected text is compared.
    QCOMPARE(shown, heading.startsWith(QLatin1String("pageTitle:")) ? heading.mid(10) : heading);
}

// Creates the application object that the labels and frames need before the first test runs.
QTEST_MAIN(tst_StpPage)
#include "tst_stppage.moc"
