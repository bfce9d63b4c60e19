/*
 * Checks a value class that can hold one of ten kinds of content, from null to a string list.
 * Tables of rows cover the conversions, the log lines of the setters and equality, while separate
 * tests follow pointers, self-assignment and reference counts. Dictionaries are the delicate kind:
 * a value shares them by counted reference, so copying, overwriting, clearing and destroying a
 * value must each keep the count right.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "logcapture.h"
#include "refcount.h"
#include "tkivdictionary.h"
#include "tkivvalue.h"

// Needed before TKivValue can be a column type in addColumn() and QFETCH. The rows store copies,
// so the type must stay default-constructible and copyable.
Q_DECLARE_METATYPE(TKivValue)

class tst_TKivValue : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void doubleToLongEdges_data();
    void doubleToLongEdges();
    void pointerConversions();
    void objectText();
    void setterLogLines_data();
    void setterLogLines();
    void equality_data();
    void equality();
    void selfAssignment();
    void dictionaryReferences();
    void listKeepsKindWhenCopied();
};

// A new dictionary starts with one reference and the value adds a second, so release() takes the
// count from 2 to 1. The dictionary then lives as long as the returned value or a copy of it. Each
// call creates a different dictionary, which equality_data() relies on.
static TKivValue dictionaryValue()
{
    TKivDictionary *dictionary = new TKivDictionary(nullptr);
    dictionary->set(QStringLiteral("a"), 1L);
    TKivValue value(dictionary);
    dictionary->release(); // the value holds the only reference
    return value;
}

// The type column holds plain numbers instead of enumerators, so that renumbering the enum makes
// these rows fail.
void tst_TKivValue::conversions_data()
{
    QTest::addColumn<TKivValue>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<long>("asLong");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<QStringList>("asList");

    // A default-constructed value is null; set() without arguments makes it empty, which is a kind
    // of its own.
    TKivValue empty;
    empty.set();
    int pointee = 0;
    // Static because the rows are used after this function has returned, and the object must still
    // exist then.
    static QObject object;
    // The address is written in hex, padded on the left with spaces to 32 characters.
    const QString objectText = QStringLiteral("QObject instance at %1").arg(quintptr(&object), 32, 16, QLatin1Char(' '));

    QTest::newRow("null") << TKivValue() << 0 << false << 0L << 0.0 << QString() << QStringList();
    QTest::newRow("empty") << empty << 1 << false << 0L << 0.0 << QString() << QStringList();
    QTest::newRow("bool true") << TKivValue(true) << 2 << true << 1L << 1.0 << "true" << QStringList("true");
    QTest::newRow("bool false") << TKivValue(false) << 2 << false << 0L << 0.0 << "false" << QStringList("false");
    QTest::newRow("long") << TKivValue(42L) << 3 << true << 42L << 42.0 << "42" << QStringList("42");
    QTest::newRow("long zero") << TKivValue(0L) << 3 << false << 0L << 0.0 << "0" << QStringList("0");
    QTest::newRow("long negative") << TKivValue(-7L) << 3 << true << -7L << -7.0 << "-7" << QStringList("-7");
    // Conversion to long cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
    QTest::newRow("double") << TKivValue(2.9) << 4 << true << 2L << 2.9 << "2.9" << QStringList("2.9");
    QTest::newRow("double negative") << TKivValue(-2.9) << 4 << true << -2L << -2.9 << "-2.9" << QStringList("-2.9");
    // The text has six significant digits, so 1234567 becomes "1.23457e+06", while the conversion
    // to long still returns all seven.
    QTest::newRow("double six digits") << TKivValue(1234567.0) << 4 << true << 1234567L << 1234567.0
                                       << "1.23457e+06" << QStringList("1.23457e+06");
    QTest::newRow("double zero") << TKivValue(0.0) << 4 << false << 0L << 0.0 << "0" << QStringList("0");
    QTest::newRow("object") << TKivValue(&object) << 5 << true << 0L << 0.0 << objectText << QStringList(objectText);
    // A null object pointer keeps the object kind and does not turn the value into null. It is
    // false, and its text ends in 31 spaces and "0", again 32 characters.
    QTest::newRow("null object") << TKivValue(static_cast<QObject *>(nullptr)) << 5 << false << 0L << 0.0
                                 << QStringLiteral("QObject instance at %1").arg(QString(31, QLatin1Char(' ')) + "0")
                                 << QStringList(QStringLiteral("QObject instance at %1").arg(QString(31, QLatin1Char(' ')) + "0"));
    QTest::newRow("pointer") << TKivValue(static_cast<void *>(&pointee)) << 6 << true << 0L << 0.0 << QString() << QStringList();
    QTest::newRow("text number") << TKivValue(QStringLiteral("12")) << 7 << true << 12L << 12.0 << "12" << QStringList("12");
    // Text must be a whole number to convert to long: "2.5" gives 0, whereas the double 2.9 above
    // gives 2.
    QTest::newRow("text fraction") << TKivValue(QStringLiteral("2.5")) << 7 << true << 0L << 2.5 << "2.5" << QStringList("2.5");
    QTest::newRow("text word") << TKivValue(QStringLiteral("abc")) << 7 << true << 0L << 0.0 << "abc" << QStringList("abc");
    // For text, truth depends on being null, not on being empty: "" is true and QString() is
    // false.
    QTest::newRow("text empty is true") << TKivValue(QLatin1String("")) << 7 << true << 0L << 0.0 << "" << QStringList("");
    // The list still has one item, the null string, unlike the empty list of a null value.
    QTest::newRow("text null is false") << TKivValue(QString()) << 7 << false << 0L << 0.0 << QString() << QStringList(QString());
    // Plain char text is read as Latin-1, where the byte e9 is "é". Read as UTF-8 it would be
    // invalid.
    QTest::newRow("latin-1 text") << TKivValue("caf\xe9") << 7 << true << 0L << 0.0 << QString::fromUtf8("café")
                                  << QStringList(QString::fromUtf8("café"));
    // As text a dictionary lists its entries, but as a list it gives just the fixed item "Value
    // Table".
    QTest::newRow("dictionary") << dictionaryValue() << 8 << true << 0L << 0.0 << "a=d1" << QStringList("Value Table");
    // The text form is the marshalled list: the number of items, then the items separated by
    // commas, with the space in "b c" escaped as "!20".
    QTest::newRow("string list") << TKivValue(QStringList() << "a" << "b c") << 9 << true << 0L << 0.0
                                 << "#2:a,b!20c" << (QStringList() << "a" << "b c");
}

void tst_TKivValue::conversions()
{
    QFETCH(TKivValue, value);
    QFETCH(int, type);
    QFETCH(bool, asBool);
    QFETCH(long, asLong);
    QFETCH(double, asDouble);
    QFETCH(QString, asString);
    QFETCH(QStringList, asList);

    QCOMPARE(value.type(), type);
    QCOMPARE(value.isNull(), type == TKivValue::TypeNull);
    // Emptiness refers to the kind, not the content: the row with the text "" has kind 7 and must
    // not count as empty.
    QCOMPARE(value.isEmpty(), type == TKivValue::TypeEmpty);
    QCOMPARE(value.asBool(), asBool);
    QCOMPARE(value.asLong(), asLong);
    QCOMPARE(value.asDouble(), asDouble);
    QCOMPARE(value.asString(), asString);
    // QString() and "" compare as equal, so the line above cannot tell them apart; this check
    // does.
    QCOMPARE(value.asString().isNull(), asString.isNull());
    QCOMPARE(value.asStringList(), asList);
    // The operators are the same conversions.
    QCOMPARE(bool(value), asBool);
    QCOMPARE(long(value), asLong);
    QCOMPARE(QString(value), asString);
    QCOMPARE(QStringList(value), asList);
}

// Casting a double that does not fit into a long is undefined in C++, so the conversion has to
// limit it: too large gives the maximum, too small the minimum, and NaN gives 0. NaN is
// nevertheless true as a bool.
void tst_TKivValue::doubleToLongEdges_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<long>("expected");
    QTest::addColumn<bool>("asBool");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0L << true;
    QTest::newRow("huge") << 1e300 << std::numeric_limits<long>::max() << true;
    QTest::newRow("huge negative") << -1e300 << std::numeric_limits<long>::min() << true;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<long>::max() << true;
    // Doubles just below 2^63 are 1024 apart, so the largest one that fits is 2^63 - 1024 =
    // 9223372036854774784. It must come through exactly and not be raised to the maximum. The
    // literal assumes a 64-bit long.
    QTest::newRow("just inside") << 9.2233720368547748e18 << 9223372036854774784L << true;
}

void tst_TKivValue::doubleToLongEdges()
{
    QFETCH(double, value);
    QFETCH(long, expected);
    QFETCH(bool, asBool);
    const TKivValue v(value);
    QCOMPARE(v.asLong(), expected);
    QCOMPARE(v.asBool(), asBool);
}

// Each pointer conversion answers only for its own kind and otherwise gives null; even an object
// is not handed out as a void pointer.
void tst_TKivValue::pointerConversions()
{
    QObject object;
    int pointee = 0;
    TKivDictionary *dictionary = new TKivDictionary(nullptr);
    const TKivValue objectValue(&object);
    const TKivValue pointerValue(static_cast<void *>(&pointee));
    const TKivValue dictionaryValue(dictionary);
    const TKivValue text(QStringLiteral("x"));

    QCOMPARE(static_cast<QObject *>(objectValue), &object);
    QCOMPARE(static_cast<void *>(objectValue), static_cast<void *>(nullptr));
    QCOMPARE(static_cast<void *>(pointerValue), static_cast<void *>(&pointee));
    QCOMPARE(static_cast<QObject *>(pointerValue), static_cast<QObject *>(nullptr));
    QCOMPARE(static_cast<TKivDictionary *>(dictionaryValue), dictionary);
    QCOMPARE(dictionaryValue.asDictionary(), dictionary);
    QCOMPARE(static_cast<TKivDictionary *>(text), static_cast<TKivDictionary *>(nullptr));
    QCOMPARE(text.asVoidPointer(), static_cast<void *>(nullptr));
    // One reference belongs to this function and one to the value. A pointer obtained by
    // conversion is borrowed and must not be released.
    QCOMPARE(refCount(dictionary), 2L); // the conversions added no reference
    dictionary->release();
}

void tst_TKivValue::objectText()
{
    QObject object;
    const QString text = TKivValue(&object).asString();
    QVERIFY(text.startsWith(QLatin1String("QObject instance at ")));
    // 20 is the length of "QObject instance at ", so what remains is the padded address.
    const QString address = text.mid(20);
    QCOMPARE(address.size(), 32);
    QCOMPARE(address.trimmed(), QString::number(quintptr(&object), 16));
}

// The numbers in the first column select the setter in the switch of setterLogLines(). The lines
// are compared literally, including the "%1" in the first row.
void tst_TKivValue::setterLogLines_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << 0 << QStringList("Setting value at %1 to empty");
    QTest::newRow("bool") << 1 << QStringList("Setting value at 1 to bool 1");
    QTest::newRow("long") << 2 << QStringList("Setting value at 42 to long 42");
    QTest::newRow("double") << 3 << QStringList("Setting value at 2.5 to double 2.5");
    // A "%2" inside the text must be logged as it is and not be taken for a placeholder of the
    // message.
    QTest::newRow("string") << 4 << QStringList("Setting value at a %2 to string a %2");
    QTest::newRow("string list") << 5 << QStringList("Setting value at a,b to stringlist a,b");
    QTest::newRow("void*") << 6 << QStringList("Setting value at 1234 to void* 1234");
    // Pointers are logged in hex without a prefix, padded with spaces to four characters: 0xa
    // becomes three spaces and "a".
    QTest::newRow("short void*") << 7 << QStringList("Setting value at    a to void*    a");
    QTest::newRow("object writes nothing") << 8 << QStringList();
}

void tst_TKivValue::setterLogLines()
{
    QFETCH(int, setter);
    QFETCH(QStringList, lines);
    TKivValue value;
    LogCapture log;
    switch (setter) {
    case 0: value.set(); break;
    case 1: value.set(true); break;
    case 2: value.set(42L); break;
    case 3: value.set(2.5); break;
    case 4: value.set(QStringLiteral("a %2")); break;
    case 5: value.set(QStringList() << "a" << "b"); break;
    // These addresses are made up. They may be stored and printed but not dereferenced.
    case 6: value.set(reinterpret_cast<void *>(0x1234)); break;
    case 7: value.set(reinterpret_cast<void *>(0xa)); break;
    case 8: value.set(static_cast<QObject *>(this)); break;
    }
    QCOMPARE(log.messages(), lines);
}

// Two values are equal when both kind and content match, and nothing is converted: the text "1"
// differs from the long 1, which differs from true. Dictionaries are compared by identity, not by
// their entries.
void tst_TKivValue::equality_data()
{
    QTest::addColumn<TKivValue>("a");
    QTest::addColumn<TKivValue>("b");
    QTest::addColumn<bool>("equal");
    TKivValue empty;
    empty.set();
    static int pointee = 0;
    static QObject object;
    const TKivValue dictionary = dictionaryValue();
    QTest::newRow("null, null") << TKivValue() << TKivValue() << true;
    QTest::newRow("empty, empty") << empty << empty << true;
    QTest::newRow("null, empty") << TKivValue() << empty << false;
    QTest::newRow("equal texts") << TKivValue(QStringLiteral("a")) << TKivValue(QStringLiteral("a")) << true;
    QTest::newRow("different texts") << TKivValue(QStringLiteral("a")) << TKivValue(QStringLiteral("b")) << false;
    QTest::newRow("text, long") << TKivValue(QStringLiteral("1")) << TKivValue(1L) << false;
    QTest::newRow("long, bool") << TKivValue(1L) << TKivValue(true) << false;
    QTest::newRow("equal longs") << TKivValue(5L) << TKivValue(5L) << true;
    QTest::newRow("equal doubles") << TKivValue(0.5) << TKivValue(0.5) << true;
    QTest::newRow("equal bools") << TKivValue(false) << TKivValue(false) << true;
    QTest::newRow("equal lists") << TKivValue(QStringList("x")) << TKivValue(QStringList("x")) << true;
    QTest::newRow("different lists") << TKivValue(QStringList("x")) << TKivValue(QStringList("y")) << false;
    // The address is the same on both sides, so only the kind makes them differ.
    QTest::newRow("object, pointer at one address")
        << TKivValue(&object) << TKivValue(static_cast<void *>(&object)) << false;
    QTest::newRow("same pointer") << TKivValue(static_cast<void *>(&pointee))
                                  << TKivValue(static_cast<void *>(&pointee)) << true;
    QTest::newRow("same dictionary") << dictionary << dictionary << true;
    QTest::newRow("equal contents, other dictionary") << dictionary << dictionaryValue() << false;
}

void tst_TKivValue::equality()
{
    QFETCH(TKivValue, a);
    QFETCH(TKivValue, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Equality must not depend on which side a value stands.
    QCOMPARE(b == a, equal);
}

// An assignment that cleared the old content before reading the new would destroy its own source
// here. The dictionary is the critical case: with a single owner, releasing first would take the
// count to 0 and delete it.
void tst_TKivValue::selfAssignment()
{
    TKivValue text(QStringLiteral("text"));
    TKivValue &sameText = text;
    text = sameText;
    QCOMPARE(text.type(), int(TKivValue::TypeString));
    QCOMPARE(text.asString(), QStringLiteral("text"));

    TKivValue list(QStringList() << "a" << "b");
    TKivValue &sameList = list;
    list = sameList;
    QCOMPARE(list.type(), int(TKivValue::TypeStringList));
    QCOMPARE(list.asStringList(), QStringList() << "a" << "b");

    TKivDictionary *dictionary = new TKivDictionary(nullptr);
    dictionary->set(QStringLiteral("k"), QStringLiteral("v"));
    TKivValue held(dictionary);
    dictionary->release(); // held is now the only owner
    TKivValue &sameHeld = held;
    held = sameHeld;
    QCOMPARE(refCount(held.asDictionary()), 1L);
    QCOMPARE(held.asDictionary()->getString(QStringLiteral("k")), QStringLiteral("v"));

    // Setting a value from its own contents keeps them too.
    text.set(text.asString());
    QCOMPARE(text.asString(), QStringLiteral("text"));
    // asDictionary() adds no reference, so set() receives a pointer kept alive by this very value.
    // It must not give up the old reference before it has secured the new one.
    held.set(held.asDictionary());
    QCOMPARE(held.asDictionary()->getString(QStringLiteral("k")), QStringLiteral("v"));
}

// Follows the count through a value's life. The 1 that remains whenever no value holds the
// dictionary is this function's own reference, which keeps the pointer valid for the checks.
void tst_TKivValue::dictionaryReferences()
{
    TKivDictionary *dictionary = new TKivDictionary(nullptr);
    {
        TKivValue value(dictionary);
        QCOMPARE(refCount(dictionary), 2L);
        {
            const TKivValue copy(value);
            QCOMPARE(refCount(dictionary), 3L);
            TKivValue assigned;
            assigned = value;
            QCOMPARE(refCount(dictionary), 4L);
        }
        // Both the copy and the assigned value have been destroyed, taking the count from 4 back
        // to 2.
        QCOMPARE(refCount(dictionary), 2L);
        value.set(dictionary); // the same dictionary again
        // Setting the dictionary it already holds must leave the count unchanged; an extra
        // reference would leak it.
        QCOMPARE(refCount(dictionary), 2L);
        value.set(42L);
        // Changing to another kind gives up the dictionary, just as clear() does below.
        QCOMPARE(refCount(dictionary), 1L);
        value.set(dictionary);
        value.clear();
        QCOMPARE(value.type(), int(TKivValue::TypeNull));
        QCOMPARE(refCount(dictionary), 1L);
        // Set once more so that the end of the block tests the destructor: the count goes from 2
        // to 1.
        value.set(dictionary);
    }
    QCOMPARE(refCount(dictionary), 1L);
    // release() returns the remaining count. At 0 the dictionary is gone and the pointer must not
    // be used again.
    QCOMPARE(dictionary->release(), 0L);
}

void tst_TKivValue::listKeepsKindWhenCopied()
{
    // The items include a ":", which the marshalled form uses after the item count, an empty
    // string and a non-ASCII character. A copy must return them unchanged and remain a list
    // instead of becoming text.
    const QStringList items = QStringList() << "a:b" << "" << QString::fromUtf8("ü");
    const TKivValue list(items);
    TKivValue copy;
    copy = list;
    QCOMPARE(copy.type(), int(TKivValue::TypeStringList));
    QCOMPARE(copy.asStringList(), items);
    QVERIFY(copy == list);
}

QTEST_GUILESS_MAIN(tst_TKivValue)
#include "tst_tkivvalue.moc"
