/*
 * Tests how TKivXmlNodeIterator walks the children of a node, using Qt Test. Two small trees are
 * built before each test run and freed after it: one under an element, where children are visited
 * by name and can be filtered, and one under a plain node, where they come in document order
 * whatever the name or filter. The table-driven tests turn a walk into a list of labels and
 * compare it with the expected list. The others step iterators by hand to check end state, casts,
 * equality, copying, retargeting and restarting.
 */
#include <QtTest>

#include "tkivxmldata.h"
#include "tkivxmlelement.h"
#include "tkivxmlnode.h"
#include "tkivxmlnodeiterator.h"
#include "xmltesttools.h"

class tst_TKivXmlNodeIterator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each row, so no test sees a tree changed by another.
    void init();
    void cleanup();
    void element_data();
    void element();
    void plainNode_data();
    void plainNode();
    void emptyNodes();
    void dereferenceAtEnd();
    void kinds();
    void equality();
    void copiesAreIndependent();
    void setNodeAndName();
    void reset();

private:
    static QString label(TKivXmlNode *node);
    static QStringList walk(TKivXmlNodeIterator it);

    TKivXmlElement *m_element = nullptr;
    TKivXmlNode *m_plain = nullptr;
};

QString tst_TKivXmlNodeIterator::label(TKivXmlNode *node)
{
    // Text nodes are quoted so they cannot be mistaken for elements. An element shows its name
    // plus its "n" attribute, so the second "a" reads a2 and one without "n" reads just as its
    // name.
    if (node->type() == 3)
        return QString("'%1'").arg(node->data());
    return node->name() + node->attribute("n");
}

// Takes the iterator by value, so the caller's own iterator stays where it was and can be used
// again after the walk. The walk begins at the current position, not at the first child.
QStringList tst_TKivXmlNodeIterator::walk(TKivXmlNodeIterator it)
{
    QStringList labels;
    const TKivXmlNodeIterator end = it.node()->endChildren();
    // The trees here have at most eight children, so the guard never cuts a proper walk short. An
    // iterator that failed to reach the end would yield 100 labels and a failed comparison rather
    // than a hang.
    for (int guard = 0; it != end && guard < 100; ++it, ++guard)
        labels.append(label(*it));
    return labels;
}

void tst_TKivXmlNodeIterator::init()
{
    // Document order: c a1 't1' Z a2 b 't2' a3
    m_element = new TKivXmlElement(nullptr, "e");
    // The creation order matters: the names are deliberately unsorted, and the three "a" elements
    // are separated by others, so a walk by name gives a different result from one in document
    // order.
    new TKivXmlElement(m_element, "c");
    (new TKivXmlElement(m_element, "a"))->setAttribute("n", "1");
    new TKivXmlData(m_element, "t1");
    new TKivXmlElement(m_element, "Z");
    TKivXmlElement *a2 = new TKivXmlElement(m_element, "a");
    a2->setAttribute("n", "2");
    a2->setAttribute("k", "x");
    (new TKivXmlElement(m_element, "b"))->setAttribute("k", "x");
    new TKivXmlData(m_element, "t2");
    TKivXmlElement *a3 = new TKivXmlElement(m_element, "a");
    a3->setAttribute("n", "3");
    a3->setAttribute("k", "x");

    // The same kinds of child under a plain node. "b" comes before "a", so sorting by name would
    // show up as a wrong order.
    m_plain = new TKivXmlNode(nullptr);
    (new TKivXmlElement(m_plain, "b"))->setAttribute("k", "x");
    new TKivXmlElement(m_plain, "a");
    new TKivXmlData(m_plain, "t");
}

void tst_TKivXmlNodeIterator::cleanup()
{
    freeTree(m_element);
    freeTree(m_plain);
}

void tst_TKivXmlNodeIterator::element_data()
{
    // The column names and types must match the QFETCH calls in element().
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("expected");
    // Names sort by character code: "Z" comes before "__data__", the name of text nodes, which
    // comes before the lowercase names. Children sharing a name keep document order, hence a1, a2,
    // a3.
    QTest::newRow("all names, sorted by name")
        << "" << "" << 0 << QStringList{"Z", "'t1'", "'t2'", "a1", "a2", "a3", "b", "c"};
    QTest::newRow("null name selects all") << QString() << "" << 0
                                           << QStringList{"Z", "'t1'", "'t2'", "a1", "a2", "a3", "b", "c"};
    QTest::newRow("one name, document order") << "a" << "" << 0 << QStringList{"a1", "a2", "a3"};
    QTest::newRow("text nodes by their name") << "__data__" << "" << 0 << QStringList{"'t1'", "'t2'"};
    QTest::newRow("one name, filtered") << "a" << "k=x" << 0 << QStringList{"a2", "a3"};
    QTest::newRow("all names, filter skips across names") << "" << "k=x" << 0 << QStringList{"a2", "a3", "b"};
    QTest::newRow("filter rejecting every child") << "a" << "k=y" << 0 << QStringList();
    QTest::newRow("name no child has") << "q" << "" << 0 << QStringList();
    QTest::newRow("name compared exactly") << "A" << "" << 0 << QStringList();
    QTest::newRow("start within the name") << "a" << "" << 1 << QStringList{"a2", "a3"};
    QTest::newRow("start at the last") << "a" << "" << 2 << QStringList{"a3"};
    QTest::newRow("start past the last") << "a" << "" << 3 << QStringList();
    // A negative start gives an empty walk; it does not count back from the last child.
    QTest::newRow("negative start") << "a" << "" << -1 << QStringList();
    // Start 1 lands on a2, skipping a1, the one child that matches n=1. Filtering first would
    // leave one match and also skip it, so the next row is needed to tell the two orders apart.
    QTest::newRow("start counts positions before the filter") << "a" << "n=1" << 1 << QStringList();
    // Position 1 is a2, which passes the filter, so both matches remain. Counting filtered
    // children instead would give only a3.
    QTest::newRow("start then filter") << "a" << "k=x" << 1 << QStringList{"a2", "a3"};
    // The start is counted within the first name in sorted order. That is "Z" with a single child,
    // so position 1 is already past it and the walk does not move on to the next name.
    QTest::newRow("all names, start within first name only") << "" << "" << 1 << QStringList();
}

void tst_TKivXmlNodeIterator::element()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(int, start);
    QFETCH(QStringList, expected);
    QCOMPARE(walk(TKivXmlNodeIterator(m_element, name, TKivDomFilter(filter), start)), expected);
    if (start == 0) {
        QCOMPARE(walk(TKivXmlNodeIterator(m_element, name, TKivDomFilter(filter))), expected);
        QCOMPARE(walk(m_element->children(name, TKivDomFilter(filter))), expected);
    }
    // child() answers the first of the walk, findChild() the same from 0.
    const QString first = expected.isEmpty() ? QString("__node__") : expected.first();
    // With no match, child() returns the null node, whose label is "__node__", so the label can be
    // read without a pointer check.
    QCOMPARE(label(m_element->child(name, TKivDomFilter(filter), start)), first);
    QCOMPARE(m_element->child(name, TKivDomFilter(filter), start)->isNull(), expected.isEmpty());
}

void tst_TKivXmlNodeIterator::plainNode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("expected");
    // On a plain node name and filter are ignored: document order.
    QTest::newRow("all") << "" << "" << 0 << QStringList{"b", "a", "'t'"};
    QTest::newRow("name ignored") << "a" << "" << 0 << QStringList{"b", "a", "'t'"};
    QTest::newRow("missing name ignored") << "q" << "" << 0 << QStringList{"b", "a", "'t'"};
    QTest::newRow("filter ignored") << "" << "k=y" << 0 << QStringList{"b", "a", "'t'"};
    QTest::newRow("start") << "q" << "" << 2 << QStringList{"'t'"};
    QTest::newRow("start past the end") << "" << "" << 3 << QStringList();
}

void tst_TKivXmlNodeIterator::plainNode()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(int, start);
    QFETCH(QStringList, expected);
    QCOMPARE(walk(TKivXmlNodeIterator(m_plain, name, TKivDomFilter(filter), start)), expected);
}

void tst_TKivXmlNodeIterator::emptyNodes()
{
    TKivXmlElement bare(nullptr, "bare");
    TKivXmlData text(nullptr, "t");
    TKivXmlNode plain(nullptr);
    QList<TKivXmlNode *> nodes{&bare, &text, &plain, TKivXmlNode::nullNode(), nullptr};
    for (TKivXmlNode *node : nodes) {
        const TKivXmlNodeIterator it(node, QString(), TKivDomFilter::null());
        // Both operators are checked, since != could disagree with ==. The end compared against
        // belongs to another node, so ends must match across nodes.
        QVERIFY(it == m_element->endChildren());
        QVERIFY(!(it != m_element->endChildren()));
        QVERIFY((*it)->isNull());
        QVERIFY(it.node());
    }
    QVERIFY(TKivXmlNodeIterator(nullptr, "a", TKivDomFilter::null()).node()->isNull());
}

void tst_TKivXmlNodeIterator::dereferenceAtEnd()
{
    TKivXmlNodeIterator it = m_element->children("b", TKivDomFilter::null());
    QCOMPARE((*it)->name(), QString("b"));
    ++it;
    QVERIFY(it == m_element->endChildren());
    QVERIFY((*it)->isNull());
    // Moving on from the end stays at the end.
    ++it;
    QVERIFY(it == m_element->endChildren());
    QVERIFY(it.asNode()->isNull());
    QVERIFY(!it.asElement());
    QVERIFY(!it.asData());
}

void tst_TKivXmlNodeIterator::kinds()
{
    TKivXmlNodeIterator it = m_element->children(QString(), TKivDomFilter::null());
    // Elements and text are told apart by the casts: the sorted walk starts at the element Z and
    // then reaches the text t1.
    QCOMPARE(it.asElement(), static_cast<TKivXmlNode *>(*it));
    QVERIFY(!it.asData());
    ++it;
    QCOMPARE(it.asData(), static_cast<TKivXmlNode *>(*it));
    QCOMPARE(it.asData()->data(), QString("t1"));
    QVERIFY(!it.asElement());
    QCOMPARE(it.asNode(), *it);
}

void tst_TKivXmlNodeIterator::equality()
{
    const TKivDomFilter none = TKivDomFilter::null();
    TKivXmlNodeIterator a(m_element, "a", none);
    TKivXmlNodeIterator same(m_element, "a", none);
    QVERIFY(a == same);
    ++same;
    QVERIFY(a != same);
    ++a;
    QVERIFY(a == same);

    // Same child reached under another filter or another name.
    const TKivXmlNodeIterator started(m_element, "a", none, 1);
    const TKivXmlNodeIterator filtered(m_element, "a", TKivDomFilter("k=x"));
    // Both stand on a2, one through start 1 and the other by skipping a1, yet they differ because
    // the filter counts in the comparison.
    QCOMPARE(*started, *filtered);
    QVERIFY(started != filtered);
    TKivXmlNodeIterator all(m_element, QString(), none);
    while (*all != *started)
        ++all;
    QVERIFY(all != started);

    // Every end is the same end.
    TKivXmlNodeIterator plain(m_plain, "", none, 3);
    QVERIFY(plain == m_element->endChildren());
    QVERIFY(plain == TKivXmlNodeIterator(m_element, "q", none));
    QVERIFY(plain != TKivXmlNodeIterator(m_element, "a", none));

    // On a plain node, name and filter play no part.
    QVERIFY(TKivXmlNodeIterator(m_plain, "x", none) == TKivXmlNodeIterator(m_plain, "y", TKivDomFilter("k=1")));
}

void tst_TKivXmlNodeIterator::copiesAreIndependent()
{
    TKivXmlNodeIterator it(m_element, "a", TKivDomFilter::null());
    ++it;
    TKivXmlNodeIterator copy(it);
    QVERIFY(copy == it);
    ++copy;
    QCOMPARE(label(*it), QString("a2"));
    QCOMPARE(label(*copy), QString("a3"));

    TKivXmlNodeIterator assigned(m_plain, QString(), TKivDomFilter::null());
    assigned = copy;
    QVERIFY(assigned == copy);
    QCOMPARE(assigned.node(), static_cast<TKivXmlNode *>(m_element));
    QCOMPARE(assigned.name(), QString("a"));
    // The copy was on a3, the last "a", so one step takes the assigned iterator to the end while
    // the copy must stay on a3.
    ++assigned;
    QVERIFY(assigned == m_element->endChildren());
    QCOMPARE(label(*copy), QString("a3"));

    TKivXmlNodeIterator &self = assigned;
    assigned = self;
    QVERIFY(assigned == m_element->endChildren());
}

void tst_TKivXmlNodeIterator::setNodeAndName()
{
    TKivXmlNodeIterator it(m_element, "a", TKivDomFilter("k=x"));
    QCOMPARE(it.name(), QString("a"));
    it.setName("b");
    QCOMPARE(it.name(), QString("b"));
    // Changing the name restarts the walk at the first matching child of the new name.
    QCOMPARE(walk(it), QStringList{"b"});

    // The filter stays; the new node's children of the name are walked.
    TKivXmlElement other(nullptr, "other");
    TKivXmlElement b1(&other, "b");
    TKivXmlElement b2(&other, "b");
    b2.setAttribute("k", "x");
    b2.setAttribute("n", "2");
    it.setNode(&other);
    QCOMPARE(it.node(), static_cast<TKivXmlNode *>(&other));
    QCOMPARE(walk(it), QStringList{"b2"});
    it.setNode(m_plain);
    // The k=x filter is still set but has no effect on a plain node, so all three children appear.
    QCOMPARE(walk(it), (QStringList{"b", "a", "'t'"}));

    // Made for all names, it keeps walking all names.
    TKivXmlNodeIterator all(m_element, QString(), TKivDomFilter("k=x"));
    all.setName("a");
    QCOMPARE(walk(all), (QStringList{"a2", "a3", "b"}));
}

void tst_TKivXmlNodeIterator::reset()
{
    TKivXmlNodeIterator it(m_element, "a", TKivDomFilter("k=x"));
    ++it;
    QCOMPARE(label(*it), QString("a3"));
    it.reset(false);
    // Without skipping, the first child of the name even if rejected.
    QCOMPARE(label(*it), QString("a1"));
    it.reset(true);
    QCOMPARE(label(*it), QString("a2"));

    // Start 2 puts the iterator on a3, but reset() goes back to the first child of the name: the
    // start position is not kept.
    TKivXmlNodeIterator started(m_element, "a", TKivDomFilter::null(), 2);
    started.reset(true);
    QCOMPARE(label(*started), QString("a1"));
}

QTEST_GUILESS_MAIN(tst_TKivXmlNodeIterator)
#include "tst_tkivxmlnodeiterator.moc"
