/*
 * Tests the base setup handler as it comes out of setup.xml: the values read from a component, the
 * rules that decide which components are scheduled, file lookup, and messages and errors. A test
 * loads a short setup.xml into a fixture, takes handlers from its manager and compares their
 * state, signals or log lines. Selection rules run only over the handlers together, so those tests
 * change a selection and then call updateHandlerStates() before looking. The language is shared by
 * the whole process and is reset before each test.
 */
#include <QSignalSpy>
#include <QtTest>

#include "kivtranslation.h"
#include "setuptestsupport.h"

namespace {

// The row with the null text ends the table. {what} is a placeholder that lookupError() fills from
// the handler's parameters.
STP::sErrorText sTestErrors[] = {{7, "Disk {what} failed"}, {12, "Twelve"}, {0, nullptr}};

// Lets the table in selection_data() use short words. The placeholders stay in the text because
// the test compares it with paramString(), which gives the message unexpanded. An unknown word
// comes back as it is, so a typing error in a row shows up as a failed comparison.
QString stateText(const QString &key)
{
    if (key == QLatin1String("essential"))
        return QStringLiteral("{display_name} cannot be deselected because it is an essential component.");
    if (key == QLatin1String("required"))
        return QStringLiteral(
            "{display_name} cannot be deselected because it is required by {scheduled_requirement_list}.");
    if (key == QLatin1String("optional"))
        return QStringLiteral("{display_name} is optional.");
    if (key == QLatin1String("pure"))
        return QStringLiteral("{display_name} is installed only when another component requires it.");
    return key;
}

// The display name is derived from the name, so component("b", ...) is listed as "b-name" in
// requirement lists. The attributes go directly behind the closing quote of the name and need a
// leading blank, as in " pure=\"1\"". The three values are inserted in a single arg() call, so a
// percent sign in one is not taken for a place marker.
QString component(const QString &name, const QString &children, const QString &attributes = QString())
{
    return QStringLiteral("<component name=\"%1\"%3><display_name>%1-name</display_name>%2</component>")
        .arg(name, children, attributes);
}

} // namespace

class tst_TStpHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void elements_data();
    void elements();
    void localizedElements();
    void selection_data();
    void selection();
    void selectionFollowsChanges();
    void requirementList_data();
    void requirementList();
    void findFile_data();
    void findFile();
    void messagesAreEscaped_data();
    void messagesAreEscaped();
    void fatalMessageAbortsTheBaseHandler();
    void lookupError_data();
    void lookupError();
    void configActionStatus_data();
    void configActionStatus();
    void baseSetupFails();
};

void tst_TStpHandler::initTestCase()
{
    // The handler factories have to be known before the first setup.xml is loaded.
    registerHandlerFactories();
}

// Qt Test calls this before every test function and every data row, so the German set by
// localizedElements() cannot leak into other tests, even if that one stops early.
void tst_TStpHandler::init()
{
    kivSetLanguageCode(QStringLiteral("en_US"));
}

void tst_TStpHandler::elements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("group");
    // Roles and styles travel as int, which QTest can store and print without the enums being
    // registered as meta types.
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("uiStyle");
    QTest::addColumn<int>("defaultCheck");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<QStringList>("provides");
    QTest::addColumn<bool>("canSelect");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("shortCircuit");

    const int product = TStpHandler::RoleProduct;
    const int full = TStpHandler::UiStyleFull;
    const int checked = TStpHandler::DefaultChecked;

    // The baseline for the other rows: with nothing given, a component is a product with full ui,
    // checked, not optional, selectable and not disabled.
    QTest::newRow("no optional element")
        << "<component name=\"c\"/>" << "" << "" << product << full << checked << false << QStringList() << true
        << false << false;
    // Each word differs from its default, so an element that was not read would show. This is the
    // only row with "unchecked" and also the only one expected to be optional.
    QTest::newRow("every word")
        << "<component name=\"c\"><display_name>Shown</display_name><group>Tools</group><role>system</role>"
           "<ui>quiet</ui><default_check>unchecked</default_check><fail>short</fail></component>"
        << "Shown" << "Tools" << int(TStpHandler::RoleSystem) << int(TStpHandler::UiStyleQuiet)
        << int(TStpHandler::DefaultUnchecked) << true << QStringList() << false << false << true;
    // The style attribute counts as much as text inside the element. Like the system role and the
    // role none, the support role makes the component one that cannot be selected.
    QTest::newRow("ui style attribute")
        << "<component name=\"c\"><ui style=\"quiet\"/><role>support</role></component>" << "" << ""
        << int(TStpHandler::RoleSupport) << int(TStpHandler::UiStyleQuiet) << checked << false << QStringList()
        << false << false << false;
    QTest::newRow("silent, role none")
        << "<component name=\"c\"><ui>silent</ui><role>none</role></component>" << "" << ""
        << int(TStpHandler::RoleNone) << int(TStpHandler::UiStyleSilent) << checked << false << QStringList()
        << false << false << false;
    // Unknown words fall back to the defaults without an error, so "System" gives the product
    // role. The disabled attribute is just as strict: "true" has no effect here, "True" in the
    // next row does.
    QTest::newRow("capital letters are other words")
        << "<component name=\"c\" disabled=\"true\"><ui>Quiet</ui><role>System</role><fail>Short</fail></component>"
        << "" << "" << product << full << checked << false << QStringList() << true << false << false;
    // Being disabled does not change canSelectForInstallation(), which stays true; the two are
    // separate answers.
    QTest::newRow("check attribute, disabled")
        << "<component name=\"c\" disabled=\"True\"><default_check check=\"disabled\"/><ui>none</ui></component>"
        << "" << "" << product << int(TStpHandler::UiStyleNone) << int(TStpHandler::DefaultDisabled) << false
        << QStringList() << true << true << false;
    // A comma and a blank both separate features, alone or together, which is why "one, two three"
    // gives three names.
    QTest::newRow("three features")
        << "<component name=\"c\"><provides>one, two three</provides></component>" << "" << "" << product << full
        << checked << false << QStringList{"one", "two", "three"} << true << false << false;
    QTest::newRow("leading separator gives no empty feature")
        << "<component name=\"c\"><provides>, one</provides></component>" << "" << "" << product << full << checked
        << false << QStringList{"one"} << true << false << false;
    QTest::newRow("blanks around the list give no empty feature")
        << "<component name=\"c\"><provides>\n  one\n  two, \n</provides></component>" << "" << "" << product
        << full << checked << false << QStringList{"one", "two"} << true << false << false;
    // One placeholder from each source: {kind} is an attribute, {product} a parameter of the task
    // and {mode} another child element. {mode} becomes "short", so even an element read as a
    // keyword is expanded before it is compared.
    QTest::newRow("placeholders of the element")
        << "<component name=\"c\" kind=\"Docs\"><display_name>{kind} for {product}</display_name>"
           "<fail>{mode}</fail><mode>short</mode></component>"
        << "Docs for Widget" << "" << product << full << checked << false << QStringList() << true << false << true;
}

// Loads one component per row and compares each getter with its column, then the values that are
// the same for every row.
void tst_TStpHandler::elements()
{
    QFETCH(QString, xml);
    SetupFixture f;
    // Set before loading, so that {product} can be resolved whenever the handler expands its
    // elements.
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    QVERIFY(f.load(setupXml(xml)));
    QCOMPARE(f.manager->handlerCount(), 1);
    TStpHandler *h = f.manager->handler(0);

    QTEST(h->displayName(), "displayName");
    QTEST(h->group(), "group");
    QTEST(int(h->role()), "role");
    QTEST(int(h->uiStyle()), "uiStyle");
    QTEST(int(h->defaultCheck()), "defaultCheck");
    QTEST(h->isOptional(), "optional");
    QTEST(h->provides(), "provides");
    QTEST(h->canSelectForInstallation(), "canSelect");
    QTEST(h->componentDisabled(), "disabled");
    QTEST(h->short_circuit(), "shortCircuit");
    // None of the rows names a handler, so each component gets the one registered as "default",
    // with a status nobody has set yet.
    QCOMPARE(h->objectName(), QStringLiteral("default"));
    QCOMPARE(h->registrationName(), QStringLiteral("default"));
    QCOMPARE(h->status(), STP::StatusUnknown);
}

// Checks the order of lookup for translated texts: the child in the locale of the current
// language, then the element's own child, then the default passed in. The French locale stands
// first, so taking simply the first locale would fail.
void tst_TStpHandler::localizedElements()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    SetupFixture f;
    QVERIFY(f.load(setupXml(
        "<component name=\"c\"><display_name>Documentation</display_name><group>Extras</group>"
        "<description></description>"
        "<locale name=\"fr_FR\"><display_name>Documentation FR</display_name></locale>"
        "<locale name=\"de_DE\"><display_name>Dokumentation</display_name><requires>de-only</requires></locale>"
        "<requires>everywhere</requires></component>")));
    TStpHandler *h = f.manager->handler(0);
    QCOMPARE(h->displayName(), QStringLiteral("Dokumentation"));
    // The locale lacks it: the element's own child.
    QCOMPARE(h->group(), QStringLiteral("Extras"));
    // The list in the locale replaces the general one; the two are not merged, or "everywhere"
    // would be in it too.
    QCOMPARE(h->requires(), QStringList(QStringLiteral("de-only")));
    // Present but empty is empty, not the default.
    QVERIFY(!h->translatableData(QStringLiteral("description"), QStringLiteral("def")).isNull());
    QCOMPARE(h->translatableData(QStringLiteral("description"), QStringLiteral("def")), QString());
    QCOMPARE(h->translatableData(QStringLiteral("missing"), QStringLiteral("def")), QStringLiteral("def"));
    // Without a default, an element that is absent gives a null string, which callers can tell
    // from one that is present but empty.
    QVERIFY(h->translatableData(QStringLiteral("missing")).isNull());
    // Untranslated reads take the element's own child only.
    QCOMPARE(h->untranslatableData(QStringLiteral("display_name")), QStringLiteral("Documentation"));
    QCOMPARE(h->untranslatableData(QStringLiteral("requires"), QStringLiteral("x")), QStringLiteral("everywhere"));
}

void tst_TStpHandler::selection_data()
{
    // expected: "name|scheduled|enabled|state message|requirement list|last log reason"
    QTest::addColumn<QString>("components");
    // Names of the components whose selection is taken away before the states are worked out; the
    // others keep what loading gave them.
    QTest::addColumn<QStringList>("unselected");
    QTest::addColumn<QStringList>("expected");

    // b needs F and only a has it, so a is scheduled (1) but its choice is locked (0), while b
    // stays free. The requirement list of a names b by its display name.
    QTest::newRow("single provider")
        << component("a", "<provides>F</provides>") + component("b", "<requires>F</requires>") << QStringList()
        << QStringList{"a|1|0|required|b-name|scheduled and disabled because only provider",
                       "b|1|1|optional||scheduled as selected and enabled by default"};
    // Taking the selection away from an only provider has no effect: the result for a is the same
    // as in the row above.
    QTest::newRow("single provider, deselected")
        << component("a", "<provides>F</provides>") + component("b", "<requires>F</requires>") << QStringList{"a"}
        << QStringList{"a|1|0|required|b-name|scheduled and disabled because only provider"};
    // With a deselected, c is the last selected provider of F and is locked. a stays enabled so
    // that it can be chosen again, and its list still names b although a is not scheduled.
    QTest::newRow("alternate provider")
        << component("a", "<provides>F</provides>") + component("c", "<provides>F</provides>")
               + component("b", "<requires>F</requires>")
        << QStringList{"a"}
        << QStringList{"a|0|1|optional|b-name|scheduled as selected and enabled because alternate provider",
                       "c|1|0|required|b-name|scheduled and disabled because only selected provider"};
    QTest::newRow("alternate provider deselected forces the other")
        << component("a", "<provides>F</provides>") + component("c", "<provides>F</provides>")
               + component("b", "<requires>F</requires>")
        << QStringList{"c"}
        << QStringList{"a|1|0|required|b-name|scheduled and disabled because only selected provider",
                       "c|0|1|optional|b-name|scheduled as selected and enabled because alternate provider"};
    // A pure component is installed only on behalf of others. Nobody requires F, so a is neither
    // scheduled nor open to choice.
    QTest::newRow("pure, not required")
        << component("a", "<provides>F</provides>", " pure=\"True\"") << QStringList()
        << QStringList{"a|0|0|pure||not scheduled and disabled because pure"};
    QTest::newRow("pure written 1, required")
        << component("a", "<provides>F</provides>", " pure=\"1\"") + component("b", "<requires>F</requires>")
        << QStringList() << QStringList{"a|1|0|required|b-name|scheduled and disabled because only provider"};
    // Only "True" and "1" turn the attribute on in these rows; any other spelling leaves an
    // ordinary component, here one that is scheduled and free.
    QTest::newRow("pure in lower case is not pure")
        << component("a", "<provides>F</provides>", " pure=\"true\"") << QStringList()
        << QStringList{"a|1|1|optional||scheduled as selected and enabled by default"};
    // Only a scheduled component counts as a requirer. b is pure and needed by nobody, so its need
    // for F does not hold a, which may stay deselected with an empty list.
    QTest::newRow("required only by an unscheduled component")
        << component("a", "<provides>F</provides>") + component("b", "<requires>F</requires>", " pure=\"True\"")
        << QStringList{"a"}
        << QStringList{"a|0|1|optional||scheduled as selected and enabled by default",
                       "b|0|0|pure||not scheduled and disabled because pure"};
    // The default "disabled" is decided before any requirement is looked at: b needs F, but a is
    // reported as essential, and the dash says that no requirement list was set at all.
    QTest::newRow("essential")
        << component("a", "<provides>F</provides><default_check>disabled</default_check>")
               + component("b", "<requires>F</requires>")
        << QStringList{"a"} << QStringList{"a|1|0|essential|-|scheduled and disabled because of config default"};
    // Requirers are gathered over all features a component provides: b through F and c through G.
    // Two names are joined by a comma only.
    QTest::newRow("requirers of two features")
        << component("a", "<provides>F G</provides>") + component("b", "<requires>F</requires>")
               + component("c", "<requires>G</requires>")
        << QStringList() << QStringList{"a|1|0|required|b-name, c-name|scheduled and disabled because only provider"};
    // From three names on, the last one is joined by "and". The names come from two features, two
    // through F and one through G.
    QTest::newRow("three requirers")
        << component("a", "<provides>F,G</provides>") + component("b", "<requires>F</requires>")
               + component("c", "<requires>F</requires>") + component("d", "<requires>G</requires>")
        << QStringList()
        << QStringList{"a|1|0|required|b-name, c-name and d-name|scheduled and disabled because only provider"};
    // Blanks tie nothing: the pure component provides what nobody needs.
    QTest::newRow("pretty-printed lists, pure component not required")
        << component("a", "<provides>\n  core\n</provides>") + component("b", "<requires> core </requires>")
               + component("p", "<provides> extra </provides>", " pure=\"True\"")
        << QStringList()
        << QStringList{"a|1|0|required|b-name|scheduled and disabled because only provider",
                       "p|0|0|pure||not scheduled and disabled because pure"};
    // The first feature has another provider; the second has none: that
    // one decides, whatever the order.
    QTest::newRow("a later feature only this one provides")
        << component("core", "<provides>gfx base</provides>") + component("other", "<provides>gfx</provides>")
               + component("alt", "<requires>gfx base</requires>")
        << QStringList{"core"}
        << QStringList{"core|1|0|required|alt-name|scheduled and disabled because only provider",
                       "other|1|1|optional|alt-name|scheduled as selected and enabled because alternate provider"};
    // b is met once through F and once through G, but must be listed a single time.
    QTest::newRow("a requirer of two features is named once")
        << component("a", "<provides>F G</provides>") + component("b", "<requires>G, F</requires>")
        << QStringList() << QStringList{"a|1|0|required|b-name|scheduled and disabled because only provider"};
}

// Loads the components, takes away the selections of the row, works out the states once more and
// compares one handler per expected line. Components a row does not list go unchecked.
void tst_TStpHandler::selection()
{
    QFETCH(QString, components);
    QFETCH(QStringList, unselected);
    QFETCH(QStringList, expected);

    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    for (const QString &name : unselected) {
        // Fails the row if a name is misspelt, instead of calling through a null pointer in the
        // next line.
        QVERIFY(f.handlerNamed(name));
        f.handlerNamed(name)->setSelected(false);
    }
    // setSelected() alone does not settle the other components; the states are worked out over all
    // handlers in this call.
    f.manager->updateHandlerStates();

    for (const QString &line : expected) {
        // Empty parts are kept, so "a|1|1|optional||scheduled..." still has six fields, with an
        // empty requirement list in the fifth.
        const QStringList e = line.split(QLatin1Char('|'));
        TStpHandler *h = f.handlerNamed(e.at(0));
        QVERIFY2(h, qPrintable(e.at(0)));
        QCOMPARE(h->isScheduled(), e.at(1) == QLatin1String("1"));
        QCOMPARE(h->isEnabled(), e.at(2) == QLatin1String("1"));
        QCOMPARE(h->paramString(QStringLiteral("state_message")), stateText(e.at(3)));
        // A dash asks for a parameter that was never given a value, which is stricter than an
        // empty list.
        if (e.at(4) == QLatin1String("-"))
            QCOMPARE(h->typeOf(QStringLiteral("scheduled_requirement_list")), int(TKivValue::TypeEmpty));
        else
            QCOMPARE(h->getString(QStringLiteral("scheduled_requirement_list")), e.at(4));
        // The blank after the name keeps other names with the same beginning out, such as "alt"
        // for "a". Only the last line is compared, since an earlier pass may have logged another
        // reason.
        const QStringList lines = f.log.startingWith(QStringLiteral("Component: %1 ").arg(e.at(0)));
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("Component: %1 %2").arg(e.at(0), e.at(5)));
    }
}

// Runs several passes over the same handlers, to show that a state from an earlier pass, such as a
// lock or a requirement list, is undone when its cause is gone.
void tst_TStpHandler::selectionFollowsChanges()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml(component("a", "<provides>F</provides>") + component("c", "<provides>F</provides>")
                            + component("b", "<requires>F</requires>"))));
    TStpHandler *a = f.handlerNamed("a");
    TStpHandler *b = f.handlerNamed("b");
    TStpHandler *c = f.handlerNamed("c");
    // Both providers selected: each follows the user's choice.
    QVERIFY(a->isScheduled() && a->isEnabled());
    QVERIFY(c->isScheduled() && c->isEnabled());

    // Leaves a as the only selected provider of F, so the next pass must lock it, although it was
    // free a moment ago.
    c->setSelected(false);
    f.manager->updateHandlerStates();
    QVERIFY(a->isScheduled() && !a->isEnabled());
    QVERIFY(!c->isScheduled());

    // Without a scheduled requirer the provider is free again.
    b->setSelected(false);
    f.manager->updateHandlerStates();
    QVERIFY(!b->isScheduled());
    QVERIFY(a->isScheduled() && a->isEnabled());
    QCOMPARE(a->paramString(QStringLiteral("state_message")), stateText("optional"));
    // Not just unlocked: the name of b must also be gone from the list left by the previous pass.
    QVERIFY(a->getString(QStringLiteral("scheduled_requirement_list")).isEmpty());
}

void tst_TStpHandler::requirementList_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"A"} << "A";
    // Two names get no "and", unlike three or more: the word only joins the last name once there
    // are at least two before it.
    QTest::newRow("two") << QStringList{"A", "B"} << "A, B";
    QTest::newRow("three") << QStringList{"A", "B", "C"} << "A, B and C";
    QTest::newRow("four") << QStringList{"A", "B", "C", "D"} << "A, B, C and D";
}

void tst_TStpHandler::requirementList()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    SetupFixture f;
    // The component only supplies a handler to call; the names are passed in directly and need not
    // belong to any component.
    QVERIFY(f.load(setupXml("<component name=\"c\"/>")));
    const QString answer = f.manager->handler(0)->scheduledRequirementList(names);
    QCOMPARE(answer, text);
    // The row without names expects a null string, which QCOMPARE alone would not tell from an
    // empty one.
    QCOMPARE(answer.isNull(), text.isNull());
}

void tst_TStpHandler::findFile_data()
{
    // Paths: TMP the fixture's folder, ROOT the manager's root path in it,
    // CWD the working directory during the search.
    QTest::addColumn<QString>("rootChild"); // "-": none
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // "-": a null string
    QTest::addColumn<bool>("browse"); // a browse path is set

    QTest::newRow("absolute path") << "-" << QStringList{"TMP/abs.txt"} << "TMP/abs.txt" << "TMP/abs.txt" << true;
    // A file found below the manager's root path is returned with its full path.
    QTest::newRow("in the root path") << "-" << QStringList{"ROOT/tool"} << "tool" << "ROOT/tool" << true;
    // Without a root element the path below the root is returned even though no file is there.
    // With one, as in the next row, a missing file gives a null string.
    QTest::newRow("missing, no root element") << "-" << QStringList() << "tool" << "ROOT/tool" << true;
    QTest::newRow("missing, root element") << "elsewhere" << QStringList() << "tool" << "-" << true;
    // An absolute root element is used as it stands, while a relative one, as in the next row, is
    // taken below the manager's root path.
    QTest::newRow("in the configured root") << "TMP/conf" << QStringList{"TMP/conf/tool"} << "tool"
                                            << "TMP/conf/tool" << true;
    QTest::newRow("configured root inside the root path")
        << "sub" << QStringList{"ROOT/sub/tool"} << "tool" << "ROOT/sub/tool" << true;
    // The configured root has no such file, so the search goes on to the browse path.
    QTest::newRow("in the browse path") << "elsewhere" << QStringList{"TMP/browse/tool"} << "tool"
                                        << "TMP/browse/tool" << true;
    QTest::newRow("empty name") << "-" << QStringList() << "" << "-" << true;
    // An unset browse path must be skipped. Joined with the name it would otherwise be a relative
    // path and hit the file in the working directory.
    QTest::newRow("only in the working directory, no browse path")
        << "elsewhere" << QStringList{"CWD/tool"} << "tool" << "-" << false;
    // The same trap for the root element: "rel" means ROOT/rel, and the file in CWD/rel must not
    // be found.
    QTest::newRow("relative root only in the working directory")
        << "rel" << QStringList{"CWD/rel/tool"} << "tool" << "-" << true;
}

// Lays out the files of the row, points the manager at its folders, and searches from a working
// directory that holds decoys in some rows.
void tst_TStpHandler::findFile()
{
    QFETCH(QString, rootChild);
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, browse);

    SetupFixture f;
    const QString tmp = f.dir.path();
    const QString root = f.path(QStringLiteral("root"));
    const QString cwd = f.path(QStringLiteral("cwd"));
    // Takes its text by value, because replace() changes the string it is called on and the
    // fetched values are used again later.
    auto expand = [&](QString text) {
        return text.replace(QLatin1String("TMP"), tmp)
            .replace(QLatin1String("ROOT"), root)
            .replace(QLatin1String("CWD"), cwd);
    };
    for (const QString &file : files) {
        const QString path = expand(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(writeFile(path, "x"));
    }
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(cwd));
    f.manager->setRootPath(root);
    f.manager->setDefaultBrowsePath(browse ? f.path(QStringLiteral("browse")) : QString());
    const QString rootElement = rootChild == QLatin1String("-") ? QString()
                                                                : QStringLiteral("<root>%1</root>").arg(expand(rootChild));
    QVERIFY(f.load(setupXml(rootElement + "<component name=\"c\"/>")));

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd));
    const QString found = f.manager->handler(0)->findFile(expand(name));
    // Goes back before anything is compared: a failing check returns at once, and the process
    // would stay in a folder that belongs to this fixture.
    QDir::setCurrent(previous);
    // A search that finds nothing has to give a null string; an empty but non-null one would not
    // pass.
    if (expected == QLatin1String("-"))
        QVERIFY2(found.isNull(), qPrintable(found));
    else
        QCOMPARE(found, expand(expected));
}

void tst_TStpHandler::messagesAreEscaped_data()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("markup and a line end") << QStringLiteral("<b>bold</b> & <img src=\"x\">\nnext");
    // The apostrophe stays as it is, as in Qt's own escaping. The two letters at the end have the
    // low bytes 0x3C and 0x22, the codes of "<" and the double quote, so a comparison that looks
    // at only one byte of each character would wrongly escape them.
    QTest::newRow("nothing to escape") << QStringLiteral("plain words, = ? $ # ' and \u013c \u0122");
    QTest::newRow("empty") << QString();
    // 128 characters in all, with the only one to replace in the very last place.
    QTest::newRow("a line of error output") << QString(127, QLatin1Char('x')) + QLatin1Char('\n');
    // Many characters are looked at together: one to escape wherever it
    // lies among them.
    for (const char *special : {"<", ">", "&", "\"", "\n"}) {
        // Each message has 41 characters with the special one at the given index. The places lie
        // at both ends and on either side of 16 and 32, where a search that takes characters in
        // blocks would pass from one block to the next.
        for (int at : {0, 14, 15, 16, 17, 31, 32, 40}) {
            const QString message = QString(at, QLatin1Char('a')) + QLatin1String(special) + QString(40 - at, QLatin1Char('b'));
            // The line end is spelt out as \n so that the name of the row stays on one line in the
            // test output.
            QTest::addRow("\"%s\" at %d", special[0] == '\n' ? "\\n" : special, at) << message;
        }
    }
}

void tst_TStpHandler::messagesAreEscaped()
{
    // The pages show messages as rich text that reads as the text given:
    // escaped as the toolkit escapes, with each line end a line break.
    QFETCH(QString, message);
    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"c\"/>")));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy messages(h, &TStpHandler::exceptionMessage);
    h->setError(STP::MessageInfo, message);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::MessageInfo);
    QCOMPARE(messages.at(0).at(1).value<TStpHandler *>(), h);
    // Line ends are replaced after escaping; the other way round, the brackets of the break tag
    // would be escaped as well.
    QCOMPARE(h->lastMessage(), message.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>")));
    // Information does not abort.
    QCOMPARE(h->status(), STP::StatusUnknown);
}

// A fatal message changes the status to failed and announces it once through aborting(), while
// stateChange() stays silent. Information, as tested above, leaves the status alone.
void tst_TStpHandler::fatalMessageAbortsTheBaseHandler()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"c\"/>")));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy aborting(h, &TStpHandler::aborting);
    QSignalSpy states(h, &TStpHandler::stateChange);
    h->setError(STP::MessageFatal, QStringLiteral("gone"));
    QCOMPARE(aborting.count(), 1);
    QCOMPARE(h->status(), STP::StatusFailed);
    QCOMPARE(states.count(), 0);
}

void tst_TStpHandler::lookupError_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // {what} is given as "C:" by the test, which turns "Disk {what} failed" into "Disk C: failed".
    QTest::newRow("known code") << "full" << 7 << "Disk C: failed";
    // Shows that the search goes on past the first row of the table.
    QTest::newRow("second row") << "full" << 12 << "Twelve";
    QTest::newRow("unknown code") << "full" << 9 << "Unknown error code: (9)";
    // Code 7 is in the table, but with the quiet style none of its rows applies, so the answer is
    // the same as for an unknown code.
    QTest::newRow("quiet passes every row over") << "quiet" << 7 << "Unknown error code: (7)";
}

void tst_TStpHandler::lookupError()
{
    QFETCH(QString, ui);
    QFETCH(int, code);
    SetupFixture f;
    QVERIFY(f.load(setupXml(QStringLiteral("<component name=\"c\"><ui>%1</ui></component>").arg(ui))));
    TStpHandler *h = f.manager->handler(0);
    h->addErrorTable(sTestErrors);
    // The parameter is set on the handler itself after loading; it is needed only when the text is
    // looked up.
    h->setParam(QStringLiteral("what"), QStringLiteral("C:"), false);
    QTEST(h->lookupError(ulong(code)), "text");
}

void tst_TStpHandler::configActionStatus_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<QString>("deflt");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("fatalMessages");

    // The default is the opposite word, so this row passes only if the element itself is used. The
    // next row does the same the other way round.
    QTest::newRow("install") << "<action>install</action>" << "hold" << int(STP::StatusReady)
                             << "Installing \"c-name\" as directed. (why)" << 0;
    QTest::newRow("hold") << "<action>hold</action>" << "install" << int(STP::StatusDone)
                          << "Not Installing \"c-name\" as directed. (why)" << 0;
    // With no element the default decides, and the log line is the same as for a word that was
    // written down.
    QTest::newRow("missing tag, default install") << "" << "install" << int(STP::StatusReady)
                                                  << "Installing \"c-name\" as directed. (why)" << 0;
    QTest::newRow("missing tag, default hold") << "" << "hold" << int(STP::StatusDone)
                                               << "Not Installing \"c-name\" as directed. (why)" << 0;
    // A word that is neither install nor hold fails the component and does not fall back to the
    // default, although that is "install" here. A default with such a word, as in the next row,
    // fails in the same way.
    QTest::newRow("other word") << "<action>maybe</action>" << "install" << int(STP::StatusFailed)
                                << "Failing \"c-name\" as directed. (why)" << 1;
    QTest::newRow("missing tag, other default") << "" << "later" << int(STP::StatusFailed)
                                                << "Failing \"c-name\" as directed. (why)" << 1;
}

// Checks the three effects of one call: the status returned, the log line with the reason in
// brackets, and a fatal message only when the word is not understood.
void tst_TStpHandler::configActionStatus()
{
    QFETCH(QString, children);
    QFETCH(QString, deflt);
    QFETCH(QString, logLine);
    QFETCH(int, fatalMessages);

    SetupFixture f;
    // Needed for {product} in the failure text, which then reads "Widget cannot use c-name"; the
    // second name comes from the component's own element.
    f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    QVERIFY(f.load(setupXml(component("c", children))));
    TStpHandler *h = f.manager->handler(0);
    QSignalSpy messages(h, &TStpHandler::exceptionMessage);
    QTEST(int(h->configActionStatus(QStringLiteral("action"), deflt, QStringLiteral("why"),
                                    QStringLiteral("{product} cannot use {display_name}"))),
          "status");
    QVERIFY2(f.log.contains(logLine), qPrintable(f.log.messages().join('\n')));
    QCOMPARE(messages.count(), fatalMessages);
    // The first message is read only where one is expected, since there is nothing to index in the
    // other rows.
    if (fatalMessages) {
        QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
        QCOMPARE(h->lastMessage(), QStringLiteral("Widget cannot use c-name"));
    }
}

// The base handler installs nothing itself: setup() and remove() report failure and it adds no
// progress steps. A component left with the default handler therefore does not pass as installed.
void tst_TStpHandler::baseSetupFails()
{
    SetupFixture f;
    QVERIFY(f.load(setupXml("<component name=\"c\"/>")));
    TStpHandler *h = f.manager->handler(0);
    QVERIFY(!h->setup());
    QVERIFY(!h->remove());
    QCOMPARE(h->estimatedProgressMax(), 0);
}

QTEST_MAIN(tst_TStpHandler)
#include "tst_tstphandler.moc"
