/*
 * Exercises the component page of a setup program as a user would: a small XML configuration is
 * loaded into a fixture, the page is built inside a frame, and rows are clicked or toggled by key.
 * The checks then compare three views of the same choice, namely the handlers' selected and
 * scheduled flags, the check boxes in the tree, and what the page reports through its footer
 * parameters and Next signals. Tests share the Page struct, whose steps have a fixed order: set
 * the parameters, load the configuration, create the page and frame, build, then wait until
 * filling ends. Tests that must change something before the rows exist load without building and
 * call the build step themselves.
 */
#include <QImage>
#include <QLayout>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include "kivresource.h"
#include "tkivfile.h"
#include "setuptestsupport.h"
#include "treetestsupport.h"
#include "tkivframe.h"
#include "tstpcomponentpage.h"
#include "tstplistview.h"

namespace {

// Makes one component element whose display name is the name in capitals, so a test can tell which
// of the two a text came from: "alpha" shows as "ALPHA". The four values go in through one arg()
// call, which replaces the markers in a single pass; a percent sign with a digit inside the body
// would therefore survive. Body and attributes are inserted as raw XML, unescaped.
QString component(const QString &name, const QString &body, const QString &attributes = QString())
{
    return QStringLiteral("<component name=\"%1\" %3><display_name>%2</display_name>%4</component>")
        .arg(name, name.toUpper(), attributes, body);
}

// Two grouped components, one without a group, one quiet one.
const QString kFour = component(QStringLiteral("alpha"), QStringLiteral("<group>Tools</group>"))
                      + component(QStringLiteral("beta"),
                                  QStringLiteral("<group>Tools</group><message>{display_name} has {extra}</message>"
                                                 "<extra>extras</extra>"))
                      + component(QStringLiteral("gamma"), QString())
                      + component(QStringLiteral("quiet"), QStringLiteral("<group>Tools</group><ui>quiet</ui>"));

// Flattens the tree to one string per top-level row, with the children's texts joined by commas,
// such as "Tools: ALPHA,BETA". Order is kept, so a comparison also checks the order of groups and
// of rows within them. Deeper levels are not visited.
QStringList treeText(QTreeWidget *tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        QStringList children;
        for (int j = 0; j < group->childCount(); ++j)
            children.append(group->child(j)->text(0));
        rows.append(group->text(0) + QStringLiteral(": ") + children.join(QLatin1Char(',')));
    }
    return rows;
}

// Counts the component rows and leaves out the group rows above them: two groups with two and one
// children give 3.
int rowCount(QTreeWidget *tree)
{
    int rows = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows += tree->topLevelItem(i)->childCount();
    return rows;
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the one of the same
// name ending in _data, calling the test once per data row. Renaming one of a pair without the
// other breaks that link.
class tst_TStpComponentPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void prepare_data();
    void prepare();
    void tree();
    void treeIsTransparent();
    void expandGroups_data();
    void expandGroups();
    void checkStates();
    void statusIcons_data();
    void statusIcons();
    void clickUpdatesFooterAndNext_data();
    void clickUpdatesFooterAndNext();
    void keyboardToggle();
    void dependencies();
    void clicksKeepProviders_data();
    void clicksKeepProviders();
    void nextCountsEveryHandler();
    void commitResetsFooter_data();
    void commitResetsFooter();
    void pageRequests();
    void sideBarImage_data();
    void sideBarImage();
    void manyRows_data();
    void manyRows();
    void clickWhileRowsCome();

private:
    // State of one test case, built up by load() and buildPage(). Members are destroyed in reverse
    // order, so the frame goes before the fixture whose action the page was created with; keep the
    // fixture first. The page and tree are plain pointers that this struct does not delete.
    struct Page
    {
        SetupFixture f;
        // Stays null until load() gets past parsing, or until a test creates the page itself.
        TStpComponentPage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
        // Set when the page has been built; null before that, as the tree is looked up inside the
        // frame.
        QTreeWidget *tree = nullptr;
    };
    // Loads the body as configuration and creates page and frame. Pass false for build to get the
    // state before any row exists, for example to set a status or a step limit first. A false
    // result means that loading or building failed, so callers wrap it in QVERIFY.
    bool load(Page &p, const QString &body, bool build = true);
    // Builds the page and waits for its rows.
    bool buildPage(Page &p);
    // Gives the tree row of the named component, or null when it has none: a quiet component gets
    // no row, and while the tree is filling a later component has none yet.
    QTreeWidgetItem *row(Page &p, const QString &name);
};

// Runs once before the first test, so the handler factories are registered by the time a fixture
// loads its configuration.
void tst_TStpComponentPage::initTestCase()
{
    registerHandlerFactories();
}

// Runs after each test function and each of its data rows, also after a failure. It undoes the
// application path that statusIcons() points at its fixture folder, which would otherwise leak
// into later tests such as sideBarImage(), whose expected paths depend on it.
void tst_TStpComponentPage::cleanup()
{
    kivSetAppPath(QString());
}

bool tst_TStpComponentPage::load(Page &p, const QString &body, bool build)
{
    // These three values are what tree() expects to find in the page title, "Widget 9 Pro".
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    p.f.action->setParam(QStringLiteral("version"), QStringLiteral("9"), false);
    p.f.action->setParam(QStringLiteral("variant"), QStringLiteral("Pro"), false);
    if (!p.f.load(setupXml(body)))
        return false;
    // Reached only after a successful load, because the page takes the action that the
    // configuration was loaded into.
    p.page = new TStpComponentPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    p.frame->resize(400, 300);
    // With build false the right side is not evaluated, and the result is true as soon as the
    // configuration has loaded.
    return !build || buildPage(p);
}

// Returns false if the page refuses to build, if no tree named "handlerlist" turns up in the
// frame, or if filling takes longer than two minutes. The wait runs the event loop and ends as
// soon as filling is over, so the long limit costs nothing on a fast machine.
bool tst_TStpComponentPage::buildPage(Page &p)
{
    if (!p.page->build(p.frame.data()))
        return false;
    p.tree = p.frame->findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
    // The rows come in steps of a few milliseconds each: on a slow or busy
    // machine even a few of them may take more than one.
    return p.tree && QTest::qWaitFor([&p] { return !p.page->isFilling(); }, 120000);
}

QTreeWidgetItem *tst_TStpComponentPage::row(Page &p, const QString &name)
{
    return p.page->itemForHandler(p.f.handlerNamed(name));
}

// The last row passes a null string, which prepare() reads as "load nothing". The middle row shows
// that components alone are not enough: neither of its two has a group, so the page is not
// offered, even though one asks for the full interface.
void tst_TStpComponentPage::prepare_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("shows");
    QTest::newRow("grouped components") << kFour << true;
    QTest::newRow("no component with a group")
        << component(QStringLiteral("a"), QString()) + component(QStringLiteral("b"), QStringLiteral("<ui>full</ui>"))
        << false;
    QTest::newRow("no configuration") << QString() << false;
}

// Checks whether the action offers the page as its next one. A page with nothing to group is
// passed over and nextPage() gives null; in both cases Next is reported as disabled exactly once.
void tst_TStpComponentPage::prepare()
{
    QFETCH(QString, xml);
    QFETCH(bool, shows);
    Page p;
    // isNull() differs from isEmpty() here: only the row made with QString() takes this branch,
    // which creates the page on an action without a configuration and leaves the frame unset.
    if (xml.isNull())
        p.page = new TStpComponentPage(p.f.action);
    else
        QVERIFY(load(p, xml, false));
    // The spy has to exist before addPage(), since it records only signals sent after its creation
    // and the count below covers both calls that follow.
    QSignalSpy next(&p.f.pluginManager, &TKivPluginManager::nextEnableChange);
    p.f.action->addPage(p.page);
    QCOMPARE(p.f.action->nextPage(), shows ? p.page : nullptr);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), false);
}

void tst_TStpComponentPage::tree()
{
    // Loaded without building so that the "where" parameter can be set on the plugin first; the
    // heading needs it for its {where} marker, while {product} is found from the action's
    // parameters.
    Page p;
    QVERIFY(load(p, QStringLiteral("<chooser><heading>Pick for {product} on {where}</heading></chooser>") + kFour,
                 false));
    p.f.plugin->setParam(QStringLiteral("where"), QStringLiteral("disk"), false);
    QCOMPARE(p.page->objectName(), QStringLiteral("StpComponentPage"));
    QCOMPARE(p.page->title(), QStringLiteral("Please choose components for Widget 9 Pro"));
    QCOMPARE(p.page->listName(), QStringLiteral("Configuration"));
    QVERIFY(buildPage(p));
    QVERIFY(p.tree->isHeaderHidden());
    QVERIFY(!p.tree->isSortingEnabled());
    QCOMPARE(p.tree->frameShape(), QFrame::NoFrame);
    QCOMPARE(p.frame->layout()->spacing(), 0);

    // Gamma has no group and lands under "all", which comes second because Tools was met first.
    // Quiet belongs to Tools but gets no row.
    QCOMPARE(treeText(p.tree), (QStringList{QStringLiteral("Tools: ALPHA,BETA"), QStringLiteral("all: GAMMA")}));
    QVERIFY(p.f.log.contains(QStringLiteral("not adding handler for QUIET since it is not available")));
    // The scan counts all four handlers, including the quiet one that is then left out of the
    // tree.
    QVERIFY(p.f.log.contains(QStringLiteral("component page scanning 4 handlers")));
    // The two lookups are inverse for component rows. A group row has no handler and a handler
    // without a row has no item; both give null instead of failing.
    QCOMPARE(p.page->handlerForItem(p.tree->topLevelItem(0)), nullptr);
    QCOMPARE(p.page->handlerForItem(row(p, QStringLiteral("beta"))), p.f.handlerNamed(QStringLiteral("beta")));
    QCOMPARE(p.page->itemForHandler(p.f.handlerNamed(QStringLiteral("quiet"))), nullptr);

    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Pick for Widget on disk"));
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), QStringLiteral("Choose components from the list above."));
}

// Paints the frame in a colour no default style is likely to use, grabs it, and looks at one pixel
// where the list has no row. Green there means that the list did not paint a background of its
// own.
void tst_TStpComponentPage::treeIsTransparent()
{
    // The page's background shows through the list, as on the install
    // list page: the list view of the setup pages, not a plain tree.
    Page p;
    QVERIFY(load(p, kFour));
    QVERIFY(qobject_cast<TStpListView *>(p.tree));
    QPalette green = p.frame->palette();
    green.setColor(QPalette::Window, QColor(0, 160, 0));
    p.frame->setPalette(green);
    // Without this the frame would not fill itself with the palette's window colour.
    p.frame->setAutoFillBackground(true);
    p.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.frame.data()));
    const QImage image = p.frame->grab().toImage();
    // Below the last row, inside the list.
    const QRect list = p.tree->geometry();
    // Two pixels above the list's lower edge, in frame coordinates. The check after it maps the
    // point to the viewport, which is what itemAt() expects, and makes sure that no row reaches
    // down there; a row would make the pixel meaningless.
    const QPoint empty(list.left() + list.width() / 2, list.bottom() - 2);
    QVERIFY(p.tree->itemAt(p.tree->viewport()->mapFrom(p.frame.data(), empty)) == nullptr);
    QCOMPARE(image.pixelColor(empty), QColor(0, 160, 0));
}

// Groups open when the element is missing or says "true" in whatever case the second row uses;
// "yes" is not taken as true and leaves them closed.
void tst_TStpComponentPage::expandGroups_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("expanded");
    QTest::newRow("absent") << "" << true;
    QTest::newRow("true in capitals") << "<expand_groups_on_load>TRUE</expand_groups_on_load>" << true;
    QTest::newRow("any other text") << "<expand_groups_on_load>yes</expand_groups_on_load>" << false;
}

// Checks both groups, the configured one and the one made for components without a group, as the
// setting covers the two alike.
void tst_TStpComponentPage::expandGroups()
{
    QFETCH(QString, element);
    QFETCH(bool, expanded);
    Page p;
    QVERIFY(load(p, element + kFour));
    QCOMPARE(p.tree->topLevelItem(0)->isExpanded(), expanded);
    QCOMPARE(p.tree->topLevelItem(1)->isExpanded(), expanded);
}

// Covers the ways a configuration can preset a box. A box can be locked through default_check
// "disabled" or through the attribute disabled="True"; either way the component is checked,
// selected and out of the user's reach.
void tst_TStpComponentPage::checkStates()
{
    Page p;
    QVERIFY(load(p, component(QStringLiteral("on"), QStringLiteral("<group>g</group>"))
                        + component(QStringLiteral("off"), QStringLiteral("<group>g</group><default_check>unchecked"
                                                                          "</default_check>"))
                        + component(QStringLiteral("must"), QStringLiteral("<group>g</group><default_check>disabled"
                                                                           "</default_check>"))
                        + component(QStringLiteral("locked"), QStringLiteral("<group>g</group>"),
                                    QStringLiteral("disabled=\"True\""))));
    struct Expected
    {
        const char *name;
        Qt::CheckState state;
        bool enabled;
        bool selected;
    };
    // Columns are name, box state, whether the row is enabled, and whether the handler is
    // selected. Only "off" starts deselected, and it stays clickable; the last two rows are
    // checked but locked.
    const Expected rows[] = {{"on", Qt::Checked, true, true},
                             {"off", Qt::Unchecked, true, false},
                             {"must", Qt::Checked, false, true},
                             {"locked", Qt::Checked, false, true}};
    for (const Expected &e : rows) {
        QTreeWidgetItem *item = row(p, QString::fromLatin1(e.name));
        QVERIFY(item);
        QCOMPARE(item->checkState(0), e.state);
        QCOMPARE(bool(item->flags() & Qt::ItemIsEnabled), e.enabled);
        QCOMPARE(p.f.handlerNamed(QString::fromLatin1(e.name))->isSelected(), e.selected);
    }

    // A click elsewhere mirrors the states again; the configured lock stays.
    p.frame->show();
    // Clicking "on" makes the page refresh the rows from the handlers. A refresh that derived the
    // enabled flag from dependencies alone would unlock "locked" and "must", which nothing
    // requires.
    clickBox(p.tree, row(p, QStringLiteral("on")));
    QCOMPARE(row(p, QStringLiteral("on"))->checkState(0), Qt::Unchecked);
    QVERIFY(!(row(p, QStringLiteral("locked"))->flags() & Qt::ItemIsEnabled));
    QVERIFY(!(row(p, QStringLiteral("must"))->flags() & Qt::ItemIsEnabled));
}

// Unavailable and ready share one picture, and an unknown status has an empty name, meaning no
// icon at all.
void tst_TStpComponentPage::statusIcons_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("image");
    QTest::newRow("unavailable") << int(STP::StatusUnavailable) << "setup_uninstalled.png";
    QTest::newRow("ready") << int(STP::StatusReady) << "setup_uninstalled.png";
    QTest::newRow("installing") << int(STP::StatusInstalling) << "setup_installing.png";
    QTest::newRow("pending") << int(STP::StatusPending) << "setup_pending.png";
    QTest::newRow("done") << int(STP::StatusDone) << "setup_ok.png";
    QTest::newRow("failed") << int(STP::StatusFailed) << "setup_fail.png";
    QTest::newRow("not evaluated") << int(STP::StatusUnknown) << "";
}

// Checks the mapping from status to file name first, then that a row built with that status really
// carries a picture. Only the expected file is written, so a wrong name would leave the icon null.
void tst_TStpComponentPage::statusIcons()
{
    QFETCH(int, status);
    QFETCH(QString, image);
    QCOMPARE(TStpComponentPage::statusImageName(status), image);

    Page p;
    // The pictures come from the resources folder of the application.
    kivSetAppPath(p.f.dir.path());
    QVERIFY(QDir().mkpath(p.f.path(QStringLiteral("resources"))));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    if (!image.isEmpty())
        QVERIFY(picture.save(p.f.path(QStringLiteral("resources/") + image)));
    // The picture for the group row. In the "not evaluated" case it is the sole picture the test
    // writes, which separates the group's icon from the component's.
    QVERIFY(picture.save(p.f.path(QStringLiteral("resources/setup_box.png"))));
    QVERIFY(load(p, component(QStringLiteral("a"), QStringLiteral("<group>g</group>")), false));
    // The status is set between loading and building, because the icon is checked on the row as it
    // was first created.
    p.f.handlerNamed(QStringLiteral("a"))->setStatus(STP::eStatus(status));
    QVERIFY(buildPage(p));

    QVERIFY(!p.tree->topLevelItem(0)->icon(0).isNull());
    QCOMPARE(row(p, QStringLiteral("a"))->icon(0).isNull(), image.isEmpty());
}

// Three sources of the footer text: gamma has no message of its own and takes the chooser's,
// beta's own message fills in {display_name} and {extra}, and alpha, with neither, falls back to a
// sentence about its state.
void tst_TStpComponentPage::clickUpdatesFooterAndNext_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("footer");
    QTest::newRow("the component's state message") << "" << "alpha" << "ALPHA is optional.";
    QTest::newRow("the component's own message") << "" << "beta" << "BETA has extras";
    QTest::newRow("the chooser's message")
        << "<chooser><message>Chose {display_name}</message></chooser>" << "gamma" << "Chose GAMMA";
}

// Follows one click through to the handler, the box, the footer and the signals, then clicks again
// to undo it.
void tst_TStpComponentPage::clickUpdatesFooterAndNext()
{
    QFETCH(QString, chooser);
    QFETCH(QString, name);
    QFETCH(QString, footer);
    Page p;
    QVERIFY(load(p, chooser + kFour));
    p.frame->show();
    // Both spies start after the page has been built, so the counts below cover the clicks and not
    // the signals sent while loading.
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QSignalSpy refresh(&p.f.pluginManager, &TKivPluginManager::refreshUi);
    TStpHandler *h = p.f.handlerNamed(name);
    QVERIFY(h->isSelected());

    clickBox(p.tree, row(p, name));
    QVERIFY(!h->isSelected());
    QVERIFY(!h->isScheduled());
    QCOMPARE(row(p, name)->checkState(0), Qt::Unchecked);
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), footer);
    QVERIFY(!next.isEmpty());
    // Next stays enabled because the other three components are still chosen.
    QCOMPARE(next.last().at(0).toBool(), true);
    // The window is told once: the footer changed once.
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(refresh.at(0).at(0).value<TKivPluginBase *>(), static_cast<TKivPluginBase *>(p.page));

    clickBox(p.tree, row(p, name));
    QVERIFY(h->isSelected());
    QCOMPARE(row(p, name)->checkState(0), Qt::Checked);
    // The second click yields the same footer text as the first, so the window is not told again
    // and the count stays at 1.
    QCOMPARE(refresh.count(), 1);

    // A group row is no component.
    const QString before = p.page->paramString(QStringLiteral("pageFooter"));
    // Called directly, since a null item cannot be produced by clicking. Both calls must leave the
    // footer as it was.
    p.page->itemActivated(p.tree->topLevelItem(0));
    p.page->itemActivated(nullptr);
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), before);
}

// The space key has to do the same as a click on the box. The tree needs the focus and a current
// row first, because the key acts on the current item.
void tst_TStpComponentPage::keyboardToggle()
{
    Page p;
    QVERIFY(load(p, kFour));
    p.frame->show();
    TStpHandler *h = p.f.handlerNamed(QStringLiteral("alpha"));
    p.tree->setFocus();
    p.tree->setCurrentItem(row(p, QStringLiteral("alpha")));
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);

    QTest::keyClick(p.tree, Qt::Key_Space);
    QCOMPARE(row(p, QStringLiteral("alpha"))->checkState(0), Qt::Unchecked);
    QVERIFY(!h->isSelected());
    QVERIFY(!h->isScheduled());
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), QStringLiteral("ALPHA is optional."));
    // One key press, one signal: handling both the key and the resulting change of the item would
    // show up here as 2.
    QCOMPARE(next.count(), 1);

    QTest::keyClick(p.tree, Qt::Key_Space);
    QCOMPARE(row(p, QStringLiteral("alpha"))->checkState(0), Qt::Checked);
    QVERIFY(h->isSelected());
    QVERIFY(h->isScheduled());
}

// A required component follows its requirer. The library is unchecked by default, yet starts
// checked and locked because the program needs it; deselecting the program returns it to its
// default and unlocks it, and selecting the program again locks it once more.
void tst_TStpComponentPage::dependencies()
{
    // The library is the only provider of what the program requires.
    Page p;
    QVERIFY(load(p, component(QStringLiteral("program"), QStringLiteral("<group>g</group><requires>lib</requires>"))
                        + component(QStringLiteral("library"),
                                    QStringLiteral("<group>g</group><provides>lib</provides>"
                                                   "<default_check>unchecked</default_check>"))));
    p.frame->show();
    QTreeWidgetItem *library = row(p, QStringLiteral("library"));
    QCOMPARE(library->checkState(0), Qt::Checked);
    QVERIFY(!(library->flags() & Qt::ItemIsEnabled));

    clickBox(p.tree, row(p, QStringLiteral("program")));
    QCOMPARE(library->checkState(0), Qt::Unchecked);
    QVERIFY(library->flags() & Qt::ItemIsEnabled);

    clickBox(p.tree, row(p, QStringLiteral("program")));
    QCOMPARE(library->checkState(0), Qt::Checked);
    QVERIFY(!(library->flags() & Qt::ItemIsEnabled));
    // A disabled box ignores the user.
    clickBox(p.tree, library);
    QCOMPARE(library->checkState(0), Qt::Checked);
}

// Each row lists clicks and the components still scheduled after them. In the first set, app needs
// engine from alt, and alt needs gfx and base, so core cannot go: a click on it changes nothing in
// the end.
void tst_TStpComponentPage::clicksKeepProviders_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QStringList>("clicks");    // rows clicked in turn
    QTest::addColumn<QStringList>("scheduled"); // at the end

    const auto grouped = [](const char *name, const char *body, const char *attributes = "") {
        return component(QString::fromLatin1(name), QStringLiteral("<group>g</group>") + QString::fromLatin1(body),
                         QString::fromLatin1(attributes));
    };
    // The pure alt needs gfx, which two give, and base, which core alone gives.
    const QString shared = grouped("core", "<provides>gfx base</provides>") + grouped("other", "<provides>gfx</provides>")
                           + component(QStringLiteral("alt"),
                                       QStringLiteral("<provides>engine</provides><requires>gfx base</requires>"),
                                       QStringLiteral("pure=\"True\""))
                           + grouped("app", "<requires>engine</requires>");
    QTest::newRow("deselecting the only provider of a later feature") << shared << QStringList{"core"}
                                                                       << QStringList{"core", "other", "alt", "app"};
    // Other gives only gfx, which core gives as well, so it may be dropped.
    QTest::newRow("deselecting the alternate provider") << shared << QStringList{"other"}
                                                        << QStringList{"core", "alt", "app"};
    // Once app is gone nothing needs engine, so alt drops out without a click, and core and other
    // can then be deselected too.
    QTest::newRow("deselecting the requirer frees the providers")
        << shared << QStringList{"app", "core", "other"} << QStringList();
    // Bringing app back pulls in alt and then core, which covers both gfx and base. Other stays
    // off, as it is no longer needed.
    QTest::newRow("requirer back after the providers went")
        << shared << QStringList{"app", "core", "other", "app"} << QStringList{"core", "alt", "app"};

    // Two features, each with one other provider that the user drops.
    const QString pairs = grouped("both", "<provides>x y</provides>") + grouped("px", "<provides>x</provides>")
                          + grouped("py", "<provides>y</provides>") + grouped("user", "<requires>x y</requires>");
    QTest::newRow("both alternates dropped") << pairs << QStringList{"px", "py"} << QStringList{"both", "user"};
    // With "both" dropped, px is the last provider of x, so the click on it must not take it away.
    // The names are sorted before comparing, so their order here does not matter.
    QTest::newRow("shared provider dropped first") << pairs << QStringList{"both", "px"}
                                                   << QStringList{"py", "user", "px"};
}

// Holds one rule after each click and not just at the end: a scheduled component must not lack a
// provider. An intermediate state that breaks the rule is reported with the click that caused it.
void tst_TStpComponentPage::clicksKeepProviders()
{
    QFETCH(QString, components);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, scheduled);
    Page p;
    QVERIFY(load(p, components));
    p.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.frame.data()));

    // Every feature a scheduled component requires has a scheduled provider.
    const auto unmet = [&p]() {
        QStringList missing;
        for (int i = 0; i < p.f.manager->handlerCount(); ++i) {
            TStpHandler *h = p.f.manager->handler(i);
            if (!h->isScheduled())
                continue;
            for (const QString &feature : h->requires()) {
                bool met = false;
                for (TStpHandler *provider : p.f.manager->listProvidersForFeature(feature))
                    met = met || provider->isScheduled();
                if (!met)
                    missing << QStringLiteral("%1 needs %2").arg(h->componentName(), feature);
            }
        }
        return missing;
    };
    // The defaults have to satisfy the rule before the first click.
    QCOMPARE(unmet(), QStringList());
    for (const QString &name : qAsConst(clicks)) {
        QTreeWidgetItem *item = row(p, name);
        QVERIFY2(item, qPrintable(name));
        clickBox(p.tree, item);
        QVERIFY2(unmet().isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(name, unmet().join(", "))));
    }
    QStringList names;
    for (int i = 0; i < p.f.manager->handlerCount(); ++i) {
        TStpHandler *h = p.f.manager->handler(i);
        if (h->isScheduled())
            names << h->componentName();
        // The boxes show what is scheduled.
        QCOMPARE(row(p, h->componentName())->checkState(0), h->isScheduled() ? Qt::Checked : Qt::Unchecked);
    }
    // Handlers come in configuration order and the data rows in another, so both lists are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    std::sort(scheduled.begin(), scheduled.end());
    QCOMPARE(names, scheduled);
}

// Next depends on the selected handlers, not on the visible rows. With the one visible component
// deselected the silent one still counts, so selectedCount() is 1 and Next remains enabled.
void tst_TStpComponentPage::nextCountsEveryHandler()
{
    Page p;
    QVERIFY(load(p, component(QStringLiteral("only"), QStringLiteral("<group>g</group>"))
                        + component(QStringLiteral("hidden"), QStringLiteral("<ui>silent</ui>"))));
    p.frame->show();
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    QCOMPARE(next.last().at(0).toBool(), true);
    clickBox(p.tree, row(p, QStringLiteral("only")));
    QCOMPARE(p.page->selectedCount(), 1);
    QCOMPARE(next.last().at(0).toBool(), true);

    // The handler is changed behind the page's back, so showing() is called again to have the page
    // count anew and report Next as disabled.
    p.f.handlerNamed(QStringLiteral("hidden"))->setSelected(false);
    QVERIFY(p.page->showing());
    QCOMPARE(next.last().at(0).toBool(), false);
}

void tst_TStpComponentPage::commitResetsFooter_data()
{
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("footer");
    QTest::newRow("configured message") << "<chooser><message>Done choosing</message></chooser>" << "Done choosing";
    QTest::newRow("none") << "" << "";
}

// A click leaves the component's message in the footer; commit() replaces it with the chooser's
// message, or with nothing when there is none. In the first data row beta's own message still wins
// over the chooser's until then.
void tst_TStpComponentPage::commitResetsFooter()
{
    QFETCH(QString, chooser);
    QFETCH(QString, footer);
    Page p;
    QVERIFY(load(p, chooser + kFour));
    p.frame->show();
    clickBox(p.tree, row(p, QStringLiteral("beta")));
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), QStringLiteral("BETA has extras"));
    QVERIFY(p.page->hiding());
    p.page->commit();
    QCOMPARE(p.page->paramString(QStringLiteral("pageFooter")), footer);
}

// Pages asked for by handlers are handed on through the page's list of next pages. The docs
// component uses a handler that needs pages of its own; the second fixture has none like it, so
// its list stays empty.
void tst_TStpComponentPage::pageRequests()
{
    Page p;
    QVERIFY(load(p, kFour + QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                                           "<srcdir>src</srcdir><size>1</size></component>")));
    const QStringList pages = p.f.manager->handlersPageList();
    QVERIFY(!pages.isEmpty());
    p.page->makePageRequests();
    QCOMPARE(p.page->nextPageList(), pages);

    Page q;
    QVERIFY(load(q, kFour));
    q.page->makePageRequests();
    QVERIFY(q.page->nextPageList().isEmpty());
}

// DIR and APP are markers that the test replaces, as the fixture folder is known only at run time.
// The expected answer may name a file that does not exist, as in the "missing" row.
void tst_TStpComponentPage::sideBarImage_data()
{
    QTest::addColumn<QString>("sidebar"); // DIR: the fixture folder
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("image");
    QTest::newRow("no sidebar") << "" << "DIR" << "";
    QTest::newRow("an existing file") << "DIR/side.png" << "" << "DIR/side.png";
    QTest::newRow("under the root") << "pics/side.png" << "DIR" << "DIR/pics/side.png";
    QTest::newRow("under the root path when there is no root") << "pics/side.png" << "" << "DIR/pics/side.png";
    QTest::newRow("missing under the root") << "pics/none.png" << "DIR"
                                            << "APP/DIR/pics/none.png";
    // The working directory is the fixture folder.
    QTest::newRow("a name in the working directory") << "side.png" << "DIR" << "DIR/side.png";
    // The file rel/pics/side.png does exist in the working directory, yet the expected path starts
    // at the application's folder: a relative root is not resolved against the working directory.
    QTest::newRow("a relative root in the working directory") << "pics/side.png" << "rel"
                                                              << "APP/rel/pics/side.png";
}

// Creates the files, sets the manager's parameters and compares the path that the page answers.
// The files hold a single letter, because the comparison is about names and not about pictures.
void tst_TStpComponentPage::sideBarImage()
{
    QFETCH(QString, sidebar);
    QFETCH(QString, root);
    QFETCH(QString, image);
    Page p;
    QVERIFY(load(p, QStringLiteral("<sidebar>PNG: 00</sidebar>") + kFour, false));
    const QString dir = p.f.dir.path();
    sidebar.replace(QLatin1String("DIR"), dir);
    root.replace(QLatin1String("DIR"), dir);
    // The longer markers are replaced first; doing plain DIR earlier would destroy the "APP/DIR"
    // text. absoluteFilePath() returns an absolute argument unchanged, so that marker becomes the
    // fixture folder itself.
    image.replace(QLatin1String("APP/DIR"), QDir(TKivFile::appPath()).absoluteFilePath(dir));
    image.replace(QLatin1String("APP/rel"), QDir(TKivFile::appPath()).absoluteFilePath(QStringLiteral("rel")));
    image.replace(QLatin1String("DIR"), dir);
    QVERIFY(QDir().mkpath(p.f.path(QStringLiteral("pics"))));
    QVERIFY(writeFile(p.f.path(QStringLiteral("side.png")), "x"));
    QVERIFY(writeFile(p.f.path(QStringLiteral("pics/side.png")), "x"));
    QVERIFY(QDir().mkpath(p.f.path(QStringLiteral("rel/pics"))));
    QVERIFY(writeFile(p.f.path(QStringLiteral("rel/pics/side.png")), "x"));
    // The root path is what a relative sidebar falls back to when the root parameter is empty.
    p.f.manager->setRootPath(dir);
    p.f.manager->setParam(QStringLiteral("sidebar"), sidebar, false);
    p.f.manager->setParam(QStringLiteral("root"), root, false);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir));
    // The configuration's sidebar element plays no part here.
    const QString answer = p.page->sideBarImageName();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests in the fixture folder.
    QDir::setCurrent(previous);
    QCOMPARE(answer, image);
}

// 5000 components in groups of 100 make 50 groups; a group size of 0 makes two, "even" and "odd",
// whose rows alternate and so go back and forth between the groups. With 7 as third value,
// components 0, 7, 14 and so on start unchecked.
void tst_TStpComponentPage::manyRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("groupSize");      // 0: the components take turns in two groups
    QTest::addColumn<int>("uncheckedEvery"); // every n-th component is unchecked by default; 0: none
    QTest::addColumn<int>("stepLimit");      // handlers in one step at most; 0: the step's time alone
    QTest::newRow("groups of a hundred, steps of a hundred") << 5000 << 100 << 0 << 100;
    QTest::newRow("two groups taking turns, some unchecked, steps of a hundred") << 5000 << 0 << 7 << 100;
    // How many rows a step of time holds depends on the machine: only the
    // outcome is the same everywhere.
    QTest::newRow("groups of a hundred, steps by time") << 5000 << 100 << 0 << 0;
}

// Builds the configuration and the expected tree in the same loop, then checks the states that
// matter while the tree fills: selections right after build(), the first batch of rows, and the
// finished tree.
void tst_TStpComponentPage::manyRows()
{
    QFETCH(int, count);
    QFETCH(int, groupSize);
    QFETCH(int, uncheckedEvery);
    QFETCH(int, stepLimit);
    // With groups of 100, component 250 falls into "g2". The test for 0 comes first, as it would
    // otherwise be a division by zero; the next lambda guards its remainder in the same way.
    const auto groupOf = [groupSize](int i) {
        return groupSize ? QStringLiteral("g%1").arg(i / groupSize) : QString::fromLatin1(i % 2 ? "odd" : "even");
    };
    const auto unchecked = [uncheckedEvery](int i) { return uncheckedEvery && i % uncheckedEvery == 0; };
    QString body;
    QMap<QString, QStringList> groups;
    // Keeps the groups in order of first appearance. The map alone would not do, as it sorts its
    // keys as text and would put "g10" before "g2".
    QStringList order;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        body += component(name, QStringLiteral("<group>%1</group>%2")
                                    .arg(groupOf(i), unchecked(i) ? QStringLiteral("<default_check>unchecked"
                                                                                   "</default_check>")
                                                                  : QString()));
        if (!groups.contains(groupOf(i)))
            order << groupOf(i);
        groups[groupOf(i)] << name.toUpper();
    }
    QStringList expected;
    for (const QString &group : qAsConst(order))
        expected << group + QStringLiteral(": ") + groups.value(group).join(QLatin1Char(','));

    Page p;
    QVERIFY(load(p, body, false));
    // The limit has to be set before build(), which starts the filling.
    p.page->setStepLimit(stepLimit);
    QVERIFY(p.page->build(p.frame.data()));
    p.tree = p.frame->findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
    // What the user chooses from is settled before the rows come: Next and
    // the install see every default.
    for (int i = 0; i < count; ++i)
        QCOMPARE(p.f.manager->handler(i)->isSelected(), !unchecked(i));
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    QCOMPARE(next.last().at(0).toBool(), true);

    // The first rows come at once, and the window gets to handle its
    // events while the others come.
    int rowsAtFirstTurn = -1;
    // A zero timer fires on the next turn of the event loop and so samples the tree as it is when
    // the window first gets to run. With a limit of 100, between 1 and 100 rows must be there;
    // more would mean that filling kept the events waiting.
    QTimer::singleShot(0, p.page, [&] { rowsAtFirstTurn = rowCount(p.tree); });
    QVERIFY(QTest::qWaitFor([&] { return rowsAtFirstTurn >= 0 && !p.page->isFilling(); }, 120000));
    if (stepLimit)
        QVERIFY2(rowsAtFirstTurn > 0 && rowsAtFirstTurn <= stepLimit,
                 qPrintable(QStringLiteral("%1 of %2 rows before the first event").arg(rowsAtFirstTurn).arg(count)));

    QCOMPARE(treeText(p.tree), expected);
    // Looks up the item for each handler and back again, so a row linked to the wrong handler is
    // found even if its text is right.
    for (int i = 0; i < count; ++i) {
        TStpHandler *h = p.f.manager->handler(i);
        QCOMPARE(p.page->handlerForItem(p.page->itemForHandler(h)), h);
        QCOMPARE(p.page->itemForHandler(h)->checkState(0), unchecked(i) ? Qt::Unchecked : Qt::Checked);
    }
}

// Clicks a component while most rows are still to come. Dependencies work on the handlers, which
// exist from the start, so a row added later has to show the state of that moment and not the one
// from when filling began.
void tst_TStpComponentPage::clickWhileRowsCome()
{
    // The program needs the library, which comes last and would be
    // unchecked by default.
    QString body = component(QStringLiteral("program"), QStringLiteral("<group>g</group><requires>lib</requires>"));
    // At 100 handlers a step, 5000 fillers keep the library's row many steps behind the program's.
    for (int i = 0; i < 5000; ++i)
        body += component(QStringLiteral("c%1").arg(i), QStringLiteral("<group>g</group>"));
    body += component(QStringLiteral("library"), QStringLiteral("<group>g</group><provides>lib</provides>"
                                                               "<default_check>unchecked</default_check>"));
    Page p;
    QVERIFY(load(p, body, false));
    p.page->setStepLimit(100);
    QVERIFY(p.page->build(p.frame.data()));
    p.tree = p.frame->findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
    p.frame->show();
    // These three lines make sure that the test hits the intended moment: the program can be
    // clicked and the library has no row yet.
    QVERIFY(p.page->isFilling());
    QVERIFY(row(p, QStringLiteral("program")));
    QVERIFY(!row(p, QStringLiteral("library")));
    TStpHandler *library = p.f.handlerNamed(QStringLiteral("library"));
    // Already scheduled through the program's requirement, despite its default and without a row.
    QVERIFY(library->isScheduled());

    // Without the program the library is free again, and its row shows so
    // when it comes.
    clickBox(p.tree, row(p, QStringLiteral("program")));
    QCOMPARE(row(p, QStringLiteral("program"))->checkState(0), Qt::Unchecked);
    QVERIFY(!library->isScheduled());
    QVERIFY(QTest::qWaitFor([&] { return !p.page->isFilling(); }, 120000));
    // The 5000 fillers plus program and library: the click must not make the filling lose or
    // repeat a row.
    QCOMPARE(rowCount(p.tree), 5002);
    QCOMPARE(row(p, QStringLiteral("library"))->checkState(0), Qt::Unchecked);
    QVERIFY(row(p, QStringLiteral("library"))->flags() & Qt::ItemIsEnabled);
    QCOMPARE(row(p, QStringLiteral("program"))->checkState(0), Qt::Unchecked);
}

// Supplies main() with an application object, which the widgets need. The include after it brings
// in the meta-object code that a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(tst_TStpComponentPage)
#include "tst_tstpcomponentpage.moc"
