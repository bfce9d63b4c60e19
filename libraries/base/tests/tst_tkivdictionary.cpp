/*
 * Checks what the dictionary promises: the defaults for missing keys, the kinds the setters store,
 * the fallback to a parent, dotted keys that lead into nested dictionaries, and the reference
 * counts. The fixture is a child dictionary with a parent, made anew for each test function and
 * data row. A dictionary made with new starts with one reference for its creator. Each value that
 * stores it, each child that has it as parent and each getDictionary() call adds one. A test has
 * to release what it created or fetched, and refCount() shows whether the sums are right.
 */
#include <QtTest>

#include "logcapture.h"
#include "refcount.h"
#include "tkivdictionary.h"

class tst_TKivDictionary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingKeyDefaults();
    void setters_data();
    void setters();
    void oneLinePerWrite_data();
    void oneLinePerWrite();
    void parentFallback();
    void typedGettersSkipOtherKinds();
    void typeOfIsLocal();
    void dottedKeys();
    void dottedKeyIntoParentsDictionary();
    void dottedKeyWithoutDictionary();
    void keysAndValues();
    void append();
    void update();
    void assignment();
    void assignmentFromNestedDictionary();
    void copy();
    void storedCopy();
    void referenceCounts();
    void removeReleasesAndKeepsParent();

private:
    // The fixture owns one reference; m_child adds a second for as long as this is its parent.
    TKivDictionary *m_parent = nullptr;
    TKivDictionary *m_child = nullptr;
};

void tst_TKivDictionary::init()
{
    m_parent = new TKivDictionary(nullptr);
    m_child = new TKivDictionary(m_parent);
}

void tst_TKivDictionary::cleanup()
{
    // The child goes first because it holds a reference to the parent. In the other order the
    // parent's release() could not return 0.
    m_child->release();
    // Any other count means that a test left a reference to the parent behind, perhaps through a
    // dictionary it forgot to release.
    QCOMPARE(m_parent->release(), 0L);
}

void tst_TKivDictionary::missingKeyDefaults()
{
    TKivDictionary d(nullptr);
    const QString key = QStringLiteral("missing");
    QVERIFY(d.getString(key).isNull());
    QVERIFY(d.get(key).isNull());
    // Unlike the subscript of a non-const QMap, this must not insert the key. The isEmpty() check
    // at the end would notice.
    QVERIFY(d[key].isNull());
    QCOMPARE(d.getLong(key), 0L);
    QCOMPARE(d.getDouble(key), 0.0);
    QCOMPARE(d.getBool(key), false);
    QCOMPARE(d.getStringList(key), QStringList());
    QVERIFY(d.getValue(key).isNull());
    QCOMPARE(d.getObject(key), static_cast<QObject *>(nullptr));
    QCOMPARE(d.getPointer(key), static_cast<void *>(nullptr));
    QCOMPARE(d.getDictionary(key), static_cast<TKivDictionary *>(nullptr));
    QVERIFY(!d.exists(key));
    QVERIFY(!d.contains(key));
    QCOMPARE(d.typeOf(key), int(TKivValue::TypeEmpty));
    QVERIFY(d.isEmpty());
}

void tst_TKivDictionary::setters_data()
{
    // Selects the case in the switch of setters().
    QTest::addColumn<int>("setter");
    // The kinds are written as plain numbers and not taken from the enum, so a change in the
    // numbering of TKivValue shows up here.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << 0 << 7 << "abc";
    QTest::newRow("latin-1 text") << 1 << 7 << QString::fromUtf8("é");
    QTest::newRow("long") << 2 << 3 << "-5";
    QTest::newRow("bool") << 3 << 2 << "true";
    QTest::newRow("double") << 4 << 4 << "0.25";
    // A pointer has no text form, so getString() gives an empty text although the key exists.
    QTest::newRow("pointer") << 5 << 6 << QString();
    // The text of a list starts with the number of its items: a and b become "#2:a,b".
    QTest::newRow("list") << 6 << 9 << "#2:a,b";
    QTest::newRow("value") << 7 << 3 << "9";
    // Setting a key without a value still makes an entry: exists() is true and isEmpty() false,
    // only the text is empty.
    QTest::newRow("empty") << 8 << 1 << QString();
}

void tst_TKivDictionary::setters()
{
    QFETCH(int, setter);
    QFETCH(int, type);
    QFETCH(QString, text);
    TKivDictionary d(nullptr);
    const QString key = QStringLiteral("k");
    int pointee = 0;
    switch (setter) {
    case 0: d.set(key, QStringLiteral("abc")); break;
    // Needs an overload for const char *, since C++ would otherwise prefer turning the pointer
    // into a bool over building a QString. The single byte 0xe9 is é in Latin-1.
    case 1: d.set(key, "\xe9"); break;
    case 2: d.set(key, -5L); break;
    case 3: d.set(key, true); break;
    case 4: d.set(key, 0.25); break;
    case 5: d.set(key, static_cast<void *>(&pointee)); break;
    case 6: d.set(key, QStringList() << "a" << "b"); break;
    case 7: d.set(key, TKivValue(9L)); break;
    case 8: d.set(key); break;
    }
    QCOMPARE(d.typeOf(key), type);
    // typeOf() and the value that getValue() hands out must agree on the kind.
    QCOMPARE(d.getValue(key).type(), type);
    QCOMPARE(d.getString(key), text);
    QVERIFY(d.exists(key));
    QVERIFY(!d.isEmpty());
    // A second write replaces the first, whatever its kind.
    d.set(key, 1L);
    // Still one key, so the second write replaced the entry and did not add another.
    QCOMPARE(d.keys(), QStringList(key));
    QCOMPARE(d.typeOf(key), int(TKivValue::TypeLong));
}

void tst_TKivDictionary::oneLinePerWrite_data()
{
    // The numbers belong to the switch in oneLinePerWrite(). It has no pointer case, so from 5 on
    // they differ from those in setters().
    QTest::addColumn<int>("setter");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::newRow("text") << 0 << "k" << "Setting value at abc to string abc";
    QTest::newRow("latin-1 text") << 1 << "k" << QString::fromUtf8("Setting value at é to string é");
    QTest::newRow("long") << 2 << "k" << "Setting value at -5 to long -5";
    QTest::newRow("bool") << 3 << "k" << "Setting value at 1 to bool 1";
    QTest::newRow("double") << 4 << "k" << "Setting value at 0.25 to double 0.25";
    QTest::newRow("list") << 5 << "k" << "Setting value at a,b to stringlist a,b";
    QTest::newRow("value") << 6 << "k" << "Setting value at 9 to long 9";
    // A TKivValue that holds a text must log the same words as a plain text, with no extra line
    // for the wrapper.
    QTest::newRow("text value") << 7 << "k" << "Setting value at t to string t";
    QTest::newRow("empty") << 8 << "k" << "Setting value at %1 to empty";
    // Two dictionaries take part in a dotted write, the outer one and the nested one, yet only one
    // line may appear.
    QTest::newRow("text into a nested dictionary") << 0 << "n.k" << "Setting value at abc to string abc";
    QTest::newRow("long into a nested dictionary") << 2 << "n.k" << "Setting value at -5 to long -5";
    QTest::newRow("text value into a nested dictionary") << 7 << "n.k" << "Setting value at t to string t";
    QTest::newRow("replacing a key") << 2 << "old" << "Setting value at -5 to long -5";
}

void tst_TKivDictionary::oneLinePerWrite()
{
    QFETCH(int, setter);
    QFETCH(QString, key);
    QFETCH(QString, line);
    TKivDictionary d(nullptr);
    TKivDictionary *nested = new TKivDictionary(nullptr);
    d.set(QStringLiteral("n"), nested);
    // The value stored under n keeps the dictionary alive from here on.
    nested->release();
    d.set(QStringLiteral("old"), QStringLiteral("x"));
    const TKivValue nine(9L);
    const TKivValue text(QStringLiteral("t"));

    // Capturing starts after the set-up writes, as their lines would also match the filter below.
    LogCapture log;
    switch (setter) {
    case 0: d.set(key, QStringLiteral("abc")); break;
    case 1: d.set(key, "\xe9"); break;
    case 2: d.set(key, -5L); break;
    case 3: d.set(key, true); break;
    case 4: d.set(key, 0.25); break;
    case 5: d.set(key, QStringList() << "a" << "b"); break;
    case 6: d.set(key, nine); break;
    case 7: d.set(key, text); break;
    case 8: d.set(key); break;
    }
    // Comparing with a list of one element checks the wording and, at the same time, that there
    // was no second line.
    QCOMPARE(log.messages().filter(QStringLiteral("Setting value at")), QStringList(line));
    QVERIFY(d.exists(key));
}

void tst_TKivDictionary::parentFallback()
{
    const QString key = QStringLiteral("k");
    m_parent->set(key, QStringLiteral("parent"));
    // The child has no entry of its own, so the read goes on to the parent. exists() and
    // contains() follow the same path.
    QCOMPARE(m_child->getString(key), QStringLiteral("parent"));
    QVERIFY(m_child->exists(key));
    QVERIFY(m_child->contains(key));
    QVERIFY(m_child->isEmpty()); // the parent is not consulted
    QCOMPARE(m_child->getValue(key).asString(), QStringLiteral("parent"));

    m_child->set(key, QStringLiteral("child")); // shadows the parent
    QCOMPARE(m_child->getString(key), QStringLiteral("child"));
    QCOMPARE(m_parent->getString(key), QStringLiteral("parent"));

    // Removes only the child's entry, which uncovers the parent's value again.
    m_child->remove(key);
    QCOMPARE(m_child->getString(key), QStringLiteral("parent"));
    m_child->remove(key); // parents are never changed
    QCOMPARE(m_parent->getString(key), QStringLiteral("parent"));

    // A grandchild reaches the top of the chain.
    TKivDictionary grandchild(m_child);
    // Neither grandchild nor m_child has the key by now, so the read climbs two levels.
    QCOMPARE(grandchild.getString(key), QStringLiteral("parent"));
    QCOMPARE(grandchild.parent(), m_child);
}

void tst_TKivDictionary::typedGettersSkipOtherKinds()
{
    QObject object;
    int pointee = 0;
    TKivDictionary *table = new TKivDictionary(nullptr);
    m_parent->set(QStringLiteral("o"), &object);
    m_parent->set(QStringLiteral("p"), static_cast<void *>(&pointee));
    m_parent->set(QStringLiteral("d"), table);
    // The child gets entries of other kinds under the same three keys. The getters for objects,
    // pointers and dictionaries have to pass over them and go on to the parent.
    m_child->set(QStringLiteral("o"), QStringLiteral("text"));
    m_child->set(QStringLiteral("p"), 3L);
    m_child->set(QStringLiteral("d"), QStringLiteral("text"));

    QCOMPARE(m_child->getObject(QStringLiteral("o")), &object);
    QCOMPARE(m_child->getPointer(QStringLiteral("p")), static_cast<void *>(&pointee));
    TKivDictionary *found = m_child->getDictionary(QStringLiteral("d"));
    QCOMPARE(found, table);
    QCOMPARE(refCount(table), 3L); // creator, value, caller of getDictionary
    // getDictionary() hands its caller a reference, which has to be given back.
    found->release();
    // The other getters take the local value.
    QCOMPARE(m_child->getString(QStringLiteral("o")), QStringLiteral("text"));
    QCOMPARE(m_child->getLong(QStringLiteral("p")), 3L);
    // Drops the creator's reference only. The value in m_parent keeps the table until cleanup().
    table->release();
}

void tst_TKivDictionary::typeOfIsLocal()
{
    m_parent->set(QStringLiteral("k"), 1L);
    QCOMPARE(m_parent->typeOf(QStringLiteral("k")), int(TKivValue::TypeLong));
    // No fallback here: the child reports an empty kind although getLong() would find the parent's
    // 1. This tells a dictionary's own entries from inherited ones.
    QCOMPARE(m_child->typeOf(QStringLiteral("k")), int(TKivValue::TypeEmpty));
    m_child->set(QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(m_child->typeOf(QStringLiteral("k")), int(TKivValue::TypeString));
}

void tst_TKivDictionary::dottedKeys()
{
    TKivDictionary *nested = new TKivDictionary(nullptr);
    m_child->set(QStringLiteral("a"), nested);
    // The part before the dot names a dictionary, so b is written into nested. The child itself
    // gets no key "a.b", as keys() shows below.
    m_child->set(QStringLiteral("a.b"), QStringLiteral("value"));
    QCOMPARE(nested->getString(QStringLiteral("b")), QStringLiteral("value"));
    QCOMPARE(m_child->getString(QStringLiteral("a.b")), QStringLiteral("value"));
    QCOMPARE(m_child->typeOf(QStringLiteral("a.b")), int(TKivValue::TypeString));
    QCOMPARE(m_child->keys(), QStringList("a"));
    m_child->set(QStringLiteral("a.n"), 4L);
    QCOMPARE(nested->typeOf(QStringLiteral("n")), int(TKivValue::TypeLong));

    // Removal follows the dots too: b leaves nested, while the entry a stays.
    m_child->remove(QStringLiteral("a.b"));
    QVERIFY(!nested->exists(QStringLiteral("b")));
    QVERIFY(!m_child->exists(QStringLiteral("a.b")));
    QVERIFY(m_child->exists(QStringLiteral("a")));

    // Deeper levels, and the nested dictionary's own parent chain.
    TKivDictionary *deeper = new TKivDictionary(m_parent);
    m_parent->set(QStringLiteral("inherited"), QStringLiteral("i"));
    nested->set(QStringLiteral("c"), deeper);
    // Resolved one part at a time: a leads to nested, c to deeper, and d is stored there.
    m_child->set(QStringLiteral("a.c.d"), 7L);
    QCOMPARE(deeper->getLong(QStringLiteral("d")), 7L);
    QCOMPARE(m_child->getLong(QStringLiteral("a.c.d")), 7L);
    // The last part is looked up like any other key, so it falls back to the parent of deeper,
    // which is m_parent.
    QCOMPARE(m_child->getString(QStringLiteral("a.c.inherited")), QStringLiteral("i"));
    // deeper holds a reference to m_parent. Without this release the parent would survive and the
    // count in cleanup() would fail.
    deeper->release();
    nested->release();
}

void tst_TKivDictionary::dottedKeyIntoParentsDictionary()
{
    TKivDictionary *nested = new TKivDictionary(nullptr);
    m_parent->set(QStringLiteral("a"), nested);
    // The child has no a of its own, so the first part is found in the parent. The write then
    // changes a dictionary that the parent holds.
    m_child->set(QStringLiteral("a.b"), QStringLiteral("into parent's"));
    QCOMPARE(nested->getString(QStringLiteral("b")), QStringLiteral("into parent's"));
    QVERIFY(m_child->isEmpty());
    QCOMPARE(m_parent->getString(QStringLiteral("a.b")), QStringLiteral("into parent's"));
    nested->release();
}

void tst_TKivDictionary::dottedKeyWithoutDictionary()
{
    // No dictionary is found under a, neither here nor in the parent, so the whole text "a.b"
    // becomes the key.
    m_child->set(QStringLiteral("a.b"), QStringLiteral("literal"));
    QCOMPARE(m_child->keys(), QStringList("a.b"));
    // Reads resolve the dots, so the literal key is not found.
    QVERIFY(m_child->getString(QStringLiteral("a.b")).isNull());
    // Has to come before a is set in the parent. Once a is a dictionary, the same call would write
    // into it.
    m_parent->set(QStringLiteral("a.b"), QStringLiteral("parent literal"));
    TKivDictionary *nested = new TKivDictionary(nullptr);
    nested->set(QStringLiteral("b"), QStringLiteral("parent nested"));
    m_parent->set(QStringLiteral("a"), nested);
    nested->release();
    // Both literal "a.b" keys, the child's and the parent's, are passed over; the value comes from
    // the dictionary under a.
    QCOMPARE(m_child->getString(QStringLiteral("a.b")), QStringLiteral("parent nested"));

    // A text under the first part is no dictionary: the whole key is stored.
    TKivDictionary d(nullptr);
    d.set(QStringLiteral("x"), QStringLiteral("text"));
    d.set(QStringLiteral("x.y"), 1L);
    QCOMPARE(d.keys(), QStringList() << "x" << "x.y");
    QCOMPARE(d.getString(QStringLiteral("x")), QStringLiteral("text"));
}

void tst_TKivDictionary::keysAndValues()
{
    m_parent->set(QStringLiteral("p"), 1L);
    m_child->set(QStringLiteral("b"), 2L);
    m_child->set(QStringLiteral("a"), QStringLiteral("x"));
    m_child->set(QStringLiteral("B"), true);
    // Sorted by character code, so capitals come before small letters. The parent's p is not
    // listed.
    QCOMPARE(m_child->keys(), QStringList() << "B" << "a" << "b");
    // The values come as text in the order of the keys: B is true, a is x, b is 2.
    QCOMPARE(m_child->values(), QStringList() << "true" << "x" << "2");
}

void tst_TKivDictionary::append()
{
    const QString key = QStringLiteral("k");
    // With nothing there yet the separator is left out; otherwise the text would start with ";".
    m_child->append(key, QStringLiteral("v"), QStringLiteral(";"));
    QCOMPARE(m_child->getString(key), QStringLiteral("v"));
    m_child->append(key, QStringLiteral("v"), QStringLiteral(";"));
    QCOMPARE(m_child->getString(key), QStringLiteral("v;v"));

    m_parent->set(QStringLiteral("p"), QStringLiteral("base"));
    // Reads the inherited "base" but stores "base,more" in the child, so the parent keeps its own
    // text.
    m_child->append(QStringLiteral("p"), QStringLiteral("more"), QStringLiteral(","));
    QCOMPARE(m_child->getString(QStringLiteral("p")), QStringLiteral("base,more"));
    QCOMPARE(m_parent->getString(QStringLiteral("p")), QStringLiteral("base"));
}

void tst_TKivDictionary::update()
{
    TKivDictionary other(nullptr);
    other.set(QStringLiteral("a"), 1L);
    other.set(QStringLiteral("b"), QStringLiteral("x"));
    m_child->set(QStringLiteral("b"), QStringLiteral("old"));
    m_child->set(QStringLiteral("c"), true);
    // Merges: a is added with its kind, b is overwritten, and c, which other lacks, stays. The
    // parent is not taken over.
    m_child->update(other);
    QCOMPARE(m_child->keys(), QStringList() << "a" << "b" << "c");
    QCOMPARE(m_child->getString(QStringLiteral("b")), QStringLiteral("x"));
    QCOMPARE(m_child->typeOf(QStringLiteral("a")), int(TKivValue::TypeLong));
    QCOMPARE(m_child->parent(), m_parent);

    m_child->update(*m_child); // with itself: nothing changes
    QCOMPARE(m_child->keys(), QStringList() << "a" << "b" << "c");
}

void tst_TKivDictionary::assignment()
{
    TKivDictionary *otherParent = new TKivDictionary(nullptr);
    otherParent->set(QStringLiteral("q"), QStringLiteral("other parent"));
    TKivDictionary *other = new TKivDictionary(otherParent);
    other->set(QStringLiteral("a"), 1L);
    m_child->set(QStringLiteral("gone"), 1L);

    *m_child = *other;
    // Assignment replaces everything, unlike update(): "gone" has vanished and the parent is now
    // that of the other dictionary.
    QCOMPARE(m_child->keys(), QStringList("a"));
    QCOMPARE(m_child->parent(), otherParent);
    QCOMPARE(m_child->getString(QStringLiteral("q")), QStringLiteral("other parent"));
    // Held by its creator here, by other and now by m_child.
    QCOMPARE(refCount(otherParent), 3L);
    QCOMPARE(refCount(m_parent), 1L); // the old parent was released
    other->release();
    otherParent->release();

    // Assigns the dictionary to itself. Clearing the target before reading the source would lose
    // the entries.
    TKivDictionary &same = *m_child;
    *m_child = same; // keeps its entries
    QCOMPARE(m_child->keys(), QStringList("a"));
    QCOMPARE(m_child->getLong(QStringLiteral("a")), 1L);

    // Give the fixture its parent back for cleanup.
    TKivDictionary restore(m_parent);
    *m_child = restore;
    // The assignment above also frees otherParent, whose last reference was held by m_child.
    QCOMPARE(m_child->parent(), m_parent);
}

void tst_TKivDictionary::assignmentFromNestedDictionary()
{
    TKivDictionary *outer = new TKivDictionary(nullptr);
    TKivDictionary *nested = new TKivDictionary(nullptr);
    nested->set(QStringLiteral("inner"), QStringLiteral("kept"));
    outer->set(QStringLiteral("n"), nested);
    nested->release(); // only outer's value holds it now
    // Clearing outer frees nested, the source of the assignment.
    *outer = *nested;
    // The entries must be secured before the old ones are dropped, since nested goes away together
    // with outer's value.
    QCOMPARE(outer->keys(), QStringList("inner"));
    QCOMPARE(outer->getString(QStringLiteral("inner")), QStringLiteral("kept"));
    QCOMPARE(outer->release(), 0L);
}

void tst_TKivDictionary::copy()
{
    TKivDictionary *shared = new TKivDictionary(nullptr);
    m_child->set(QStringLiteral("d"), shared);
    m_child->set(QStringLiteral("t"), QStringLiteral("text"));
    {
        TKivDictionary copy(*m_child);
        QCOMPARE(copy.parent(), m_parent);
        // The fixture, m_child and the copy, which shares the parent.
        QCOMPARE(refCount(m_parent), 3L);
        QCOMPARE(copy.keys(), m_child->keys());
        QCOMPARE(copy.getString(QStringLiteral("t")), QStringLiteral("text"));
        TKivDictionary *fromCopy = copy.getDictionary(QStringLiteral("d"));
        QCOMPARE(fromCopy, shared); // shared, not copied in depth
        fromCopy->release();
        // The entries themselves are separate, so a write to the copy does not reach the original.
        copy.set(QStringLiteral("t"), QStringLiteral("changed"));
        QCOMPARE(m_child->getString(QStringLiteral("t")), QStringLiteral("text"));
        // The creator and one value in each of the two dictionaries; the reference from
        // getDictionary() has already been given back.
        QCOMPARE(refCount(shared), 3L);
    }
    // The copy has been destroyed at the end of the block and has released its value and the
    // parent.
    QCOMPARE(refCount(shared), 2L);
    QCOMPARE(refCount(m_parent), 2L);
    shared->release();
}

void tst_TKivDictionary::storedCopy()
{
    TKivDictionary source(nullptr);
    source.set(QStringLiteral("x"), 1L);
    // The cast selects the overload that stores a copy. A pointer would be shared, as in copy(),
    // but source lives on the stack and ends before m_child does.
    m_child->set(QStringLiteral("copy"), static_cast<const TKivDictionary &>(source));
    TKivDictionary *stored = m_child->getDictionary(QStringLiteral("copy"));
    QVERIFY(stored != &source);
    QCOMPARE(stored->getLong(QStringLiteral("x")), 1L);
    QCOMPARE(refCount(stored), 2L); // the value and this test
    stored->release();
    source.set(QStringLiteral("x"), 2L);
    // The stored copy keeps the 1 from the time of the call, although source has moved on to 2.
    QCOMPARE(m_child->getLong(QStringLiteral("copy.x")), 1L);
}

void tst_TKivDictionary::referenceCounts()
{
    QCOMPARE(refCount(m_parent), 2L); // creator and child
    TKivDictionary *table = new TKivDictionary(nullptr);
    m_child->set(QStringLiteral("a"), table);
    m_child->set(QStringLiteral("b"), table);
    QCOMPARE(refCount(table), 3L);
    // The same dictionary is both the old and the new value, so one reference is gained and one
    // dropped.
    m_child->set(QStringLiteral("a"), table); // again: no change
    QCOMPARE(refCount(table), 3L);
    m_child->set(QStringLiteral("b"), 1L);
    QCOMPARE(refCount(table), 2L);
    m_child->clear();
    QVERIFY(m_child->isEmpty());
    // Only the creator's reference is left, as clear() released the value under a.
    QCOMPARE(refCount(table), 1L);
    QCOMPARE(m_child->parent(), m_parent); // clear keeps the parent

    // A value that is the only holder survives being set again.
    m_child->set(QStringLiteral("a"), table);
    // From here on the value in m_child is the only holder.
    table->release();
    // The value read from a goes back under the same key. If the old entry were released before
    // the new one is held, the count could reach 0 in between.
    m_child->set(QStringLiteral("a"), m_child->getValue(QStringLiteral("a")));
    TKivDictionary *again = m_child->getDictionary(QStringLiteral("a"));
    QCOMPARE(refCount(again), 2L);
    again->release();
    TKivDictionary *onlyHeldHere = m_child->getDictionary(QStringLiteral("a"));
    // The pointer stays valid after this, because the value under a still holds the dictionary.
    onlyHeldHere->release();
    // Here only the value about to be replaced keeps the dictionary alive. set() has to take the
    // new reference before it drops the old one.
    m_child->set(QStringLiteral("a"), onlyHeldHere); // replaces its own holder
    QCOMPARE(m_child->typeOf(QStringLiteral("a")), int(TKivValue::TypeDictionary));
    QCOMPARE(refCount(onlyHeldHere), 1L);

    // Destroying a dictionary releases its values.
    TKivDictionary *holder = new TKivDictionary(nullptr);
    TKivDictionary *held = new TKivDictionary(nullptr);
    holder->set(QStringLiteral("h"), held);
    QCOMPARE(refCount(held), 2L);
    holder->release();
    QCOMPARE(refCount(held), 1L);
    held->release();
}

void tst_TKivDictionary::removeReleasesAndKeepsParent()
{
    TKivDictionary *table = new TKivDictionary(nullptr);
    m_child->set(QStringLiteral("t"), table);
    m_parent->set(QStringLiteral("t"), 5L);
    m_child->remove(QStringLiteral("t"));
    QCOMPARE(refCount(table), 1L);
    // With the child's entry gone, the parent's number shows through under the same key.
    QCOMPARE(m_child->getLong(QStringLiteral("t")), 5L);
    // Nothing is found under "no", and the call simply has no effect.
    m_child->remove(QStringLiteral("no.such.key"));
    // The child no longer has a t of its own, so this must leave the parent's 5 alone.
    m_child->remove(QStringLiteral("t"));
    QCOMPARE(m_parent->getLong(QStringLiteral("t")), 5L);
    table->release();
}

QTEST_GUILESS_MAIN(tst_TKivDictionary)
#include "tst_tkivdictionary.moc"
