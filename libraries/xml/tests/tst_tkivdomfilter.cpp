/*
 * Checks how a filter text such as "k=v;n=2" becomes an ordered list of name and value conditions,
 * and how these are tested against a node's attributes. Parsing, matching and equality are table
 * driven: a _data slot fills the columns, and the slot of the same name fetches one row per run.
 * The helper items() turns a filter into plain pairs, so that parsing, copying and assignment are
 * compared by content. The tests share no state; they build their own filters and nodes.
 */
#include <QtTest>

#include "tkivdomfilter.h"
#include "tkivdomfilteritem.h"
#include "tkivxmldata.h"
#include "tkivxmlelement.h"

using Items = QList<QPair<QString, QString>>;
// Lets QTest carry the list in a QVariant, which test columns need. The alias keeps the template's
// comma from splitting the macro argument.
Q_DECLARE_METATYPE(Items)

class tst_TKivDomFilter : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void constructors();
    void listItemsAreNotSplit();
    void match_data();
    void match();
    void matchOtherNodes();
    void copyIsDeep();
    void equality_data();
    void equality();
    void emptyFilter();
};

// Goes by index, so the order of the conditions and repeated names count in the comparisons.
static Items items(const TKivDomFilter &filter)
{
    Items result;
    for (int i = 0; i < filter.count(); ++i)
        result.append(qMakePair(filter.at(i)->name(), filter.at(i)->value()));
    return result;
}

void tst_TKivDomFilter::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Items>("expected");
    // Cut at the semicolons this gives "k=v", "" and "x"; the last has no equals sign, so one
    // condition is left.
    QTest::newRow("empty part dropped, x skipped") << "k=v;;x" << Items{{"k", "v"}};
    QTest::newRow("empty text") << "" << Items();
    QTest::newRow("separators only") << ";;;" << Items();
    QTest::newRow("two items in order") << "b=2;a=1" << Items{{"b", "2"}, {"a", "1"}};
    QTest::newRow("empty value kept") << "a=" << Items{{"a", ""}};
    QTest::newRow("value keeps later equals signs") << "a=b=c" << Items{{"a", "b=c"}};
    QTest::newRow("value keeps blanks") << "a= x y " << Items{{"a", " x y "}};
    QTest::newRow("dash and underscore in name") << "x-y_z9=1" << Items{{"x-y_z9", "1"}};
    QTest::newRow("non-ASCII letters in name") << QString::fromUtf8("größe=1") << Items{{QString::fromUtf8("größe"), "1"}};
    QTest::newRow("leading blank does not match") << " a=1" << Items();
    QTest::newRow("blank before equals does not match") << "a =1" << Items();
    QTest::newRow("no name") << "=1" << Items();
    QTest::newRow("dot in name does not match") << "a.b=1;c=2" << Items{{"c", "2"}};
    QTest::newRow("repeated name kept twice") << "a=1;a=2" << Items{{"a", "1"}, {"a", "2"}};
    // The expected value holds the surrogate itself, not a replacement character.
    QTest::newRow("lone surrogate in the value") << QStringLiteral("k=v") + QChar(0xdc00)
                                                 << Items{{"k", QStringLiteral("v") + QChar(0xdc00)}};
    // A surrogate is no letter, so the first item fails as one with a dot in its name does; b=2
    // after it is still read.
    QTest::newRow("lone surrogate in the name") << QStringLiteral("k") + QChar(0xd800) + QStringLiteral("=1;b=2")
                                                << Items{{"b", "2"}};
}

void tst_TKivDomFilter::parse()
{
    QFETCH(QString, text);
    QFETCH(Items, expected);
    TKivDomFilter filter;
    filter.parse(text);
    QCOMPARE(items(filter), expected);

    // Parsing replaces what the filter held.
    TKivDomFilter reused("old=1;older=2");
    // The filter starts with two items, so a parse that appended would leave them ahead of the
    // expected list.
    reused.parse(text);
    QCOMPARE(items(reused), expected);
}

void tst_TKivDomFilter::constructors()
{
    const Items expected{{"k", "v"}, {"n", "2"}};
    QCOMPARE(items(TKivDomFilter(QString("k=v;n=2"))), expected);
    QCOMPARE(items(TKivDomFilter("k=v;n=2")), expected);
    // The list drops "" and "junk" just as the text form drops empty and malformed parts.
    QCOMPARE(items(TKivDomFilter(QStringList{"k=v", "", "junk", "n=2"})), expected);
    QCOMPARE(items(TKivDomFilter(static_cast<const char *>(nullptr))), Items());
    QCOMPARE(items(TKivDomFilter()), Items());
}

void tst_TKivDomFilter::listItemsAreNotSplit()
{
    // A list item is one condition: its value runs to the item's end.
    TKivDomFilter filter(QStringList{"a=1;b=2", "c=line\nbreak"});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(items(filter), (Items{{"a", "1;b=2"}, {"c", "line\nbreak"}}));
}

void tst_TKivDomFilter::match_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<bool>("matches");
    QTest::newRow("k=v on k=v") << "k=v;;x" << QStringList{"k", "v"} << true;
    QTest::newRow("k=v without k") << "k=v;;x" << QStringList{"other", "v"} << false;
    QTest::newRow("k=v on k=w") << "k=v" << QStringList{"k", "w"} << false;
    QTest::newRow("case sensitive value") << "k=v" << QStringList{"k", "V"} << false;
    QTest::newRow("case sensitive name") << "k=v" << QStringList{"K", "v"} << false;
    // With the next row: "k=" fails on an empty attribute and on a missing one, so it cannot serve
    // as a test for absence.
    QTest::newRow("empty value never matches") << "k=" << QStringList{"k", ""} << false;
    QTest::newRow("empty value on missing attribute") << "k=" << QStringList() << false;
    QTest::newRow("every item needed") << "a=1;b=2" << QStringList{"a", "1"} << false;
    QTest::newRow("every item met") << "a=1;b=2" << QStringList{"b", "2", "a", "1", "c", "3"} << true;
    // An attribute has one value, so a=1 and a=2 cannot both hold.
    QTest::newRow("contradicting items") << "a=1;a=2" << QStringList{"a", "1"} << false;
    QTest::newRow("empty filter on bare element") << "" << QStringList() << true;
    QTest::newRow("value with blanks compared whole") << "a=x y" << QStringList{"a", "x y"} << true;
}

void tst_TKivDomFilter::match()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, attributes);
    QFETCH(bool, matches);
    TKivXmlElement element(nullptr, "e");
    // The list alternates names and values: {"b", "2", "a", "1"} sets b to 2, then a to 1.
    for (int i = 0; i + 1 < attributes.size(); i += 2)
        element.setAttribute(attributes.at(i), attributes.at(i + 1));
    QCOMPARE(TKivDomFilter(filter).match(&element), matches);
}

void tst_TKivDomFilter::matchOtherNodes()
{
    TKivXmlNode plain(nullptr);
    TKivXmlData text(nullptr, "k=v");
    const TKivDomFilter condition("k=v");
    // Nodes other than elements have no attributes.
    QVERIFY(!condition.match(&plain));
    // The node's own text reads "k=v", which must not pass for an attribute.
    QVERIFY(!condition.match(&text));
    QVERIFY(!condition.match(TKivXmlNode::nullNode()));
    QVERIFY(!condition.match(nullptr));
    QVERIFY(TKivDomFilter::null().match(&plain));
    QVERIFY(TKivDomFilter::null().match(&text));
    QVERIFY(TKivDomFilter::null().match(TKivXmlNode::nullNode()));
}

void tst_TKivDomFilter::copyIsDeep()
{
    TKivDomFilter original("a=1;b=2");
    TKivDomFilter copy(original);
    TKivDomFilter assigned;
    assigned = original;
    // Changed after both copies were made: items shared with the original would show c=3 in them.
    original.parse("c=3");
    QCOMPARE(items(copy), (Items{{"a", "1"}, {"b", "2"}}));
    QCOMPARE(items(assigned), (Items{{"a", "1"}, {"b", "2"}}));
    original.clear();
    QVERIFY(original.isEmpty());
    QCOMPARE(copy.count(), 2);

    // Self-assignment through a reference: an operator that cleared its items before copying them
    // would lose both.
    TKivDomFilter &self = copy;
    copy = self;
    QCOMPARE(items(copy), (Items{{"a", "1"}, {"b", "2"}}));
}

void tst_TKivDomFilter::equality_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("equal");
    // The empty part and "junk" vanish in parsing, so both sides hold the same two conditions.
    QTest::newRow("same items") << "a=1;b=2" << "a=1;;b=2;junk" << true;
    QTest::newRow("other order") << "a=1;b=2" << "b=2;a=1" << false;
    QTest::newRow("other value") << "a=1" << "a=2" << false;
    QTest::newRow("other name") << "a=1" << "b=1" << false;
    QTest::newRow("prefix") << "a=1" << "a=1;b=2" << false;
    QTest::newRow("both empty") << "" << "x" << true;
}

void tst_TKivDomFilter::equality()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(bool, equal);
    QCOMPARE(TKivDomFilter(left) == TKivDomFilter(right), equal);
    // Asked both ways round, so that a prefix differs from the longer filter whichever side it is
    // on.
    QCOMPARE(TKivDomFilter(right) == TKivDomFilter(left), equal);
}

void tst_TKivDomFilter::emptyFilter()
{
    QVERIFY(TKivDomFilter::null().isEmpty());
    QVERIFY(TKivDomFilter::null() == TKivDomFilter());
    // No condition: whatever attributes a node has, it matches.
    TKivXmlElement element(nullptr, "e");
    element.setAttribute("k", "v");
    element.setAttribute("other", "");
    QVERIFY(TKivDomFilter::null().match(&element));
    QVERIFY(TKivDomFilter(";;junk").match(&element));
}

QTEST_GUILESS_MAIN(tst_TKivDomFilter)
#include "tst_tkivdomfilter.moc"
