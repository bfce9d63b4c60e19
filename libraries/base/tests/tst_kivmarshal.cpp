/*
 * Pins down the text form that strings, string lists, values and dictionaries are marshalled to,
 * and what malformed text reads back as. The forms nest: strings escape bytes with "!" and two hex
 * digits, lists put a count before comma-separated items, values begin with a type letter, and
 * dictionaries join key=value items with commas. Tests with a _data function run once per row and
 * fetch its columns by name. Dictionaries made with new or handed out by a call are reference
 * counted, so a test releases them.
 */
#include <QtTest>

#include "kivmarshal.h"
#include "logcapture.h"
#include "refcount.h"
#include "tkivdictionary.h"
#include "tkivvalue.h"

// Lets a test data column hold a TKivValue, as value_data() needs.
Q_DECLARE_METATYPE(TKivValue)

class tst_KivMarshal : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void badEscape_data();
    void badEscape();
    void roundTrip_data();
    void roundTrip();
    void escapedNul();
    void list_data();
    void list();
    void notAList_data();
    void notAList();
    void split_data();
    void split();
    void value_data();
    void value();
    void badValue_data();
    void badValue();
    void dictionary();
    void nestedDictionary();
    void dictionaryLeavesParentOut();
    void badDictionaryItems();
};

// Escapes stand for UTF-8 bytes, not characters: a blank is the byte 20, so "a b" becomes a!20b,
// while é is the two bytes c3 a9 and becomes !c3!a9.
void tst_KivMarshal::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("blank") << "a b" << "a!20b";
    QTest::newRow("two-byte letter") << QString::fromUtf8("é") << "!c3!a9";
    QTest::newRow("plain characters") << "Az09-_" << "Az09-_";
    // These characters give lists, dictionaries and escapes their structure. Left as they are,
    // they would be taken for separators when the text is read back.
    QTest::newRow("separators") << ",=:#!" << "!2c!3d!3a!23!21";
    QTest::newRow("white space") << "\t\n" << "!09!0a";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("three-byte") << QString::fromUtf8("日") << "!e6!97!a5";
    // QString holds this character as two UTF-16 units, yet it must come out as one four-byte
    // sequence and not as two separately encoded halves.
    QTest::newRow("four-byte") << QString::fromUtf8("\xf0\x9f\x98\x80") << "!f0!9f!98!80";
}

void tst_KivMarshal::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(marshalString(text), escaped);
    QCOMPARE(unmarshalString(escaped), text);
    if (text == QString::fromUtf8("é"))
        QCOMPARE(unmarshalString(QStringLiteral("!C3!A9")), text); // digits in either case
}

// "decoded" is the text up to the bad escape. "digits" is what follows its "!", two characters at
// most, as the log message quotes it.
void tst_KivMarshal::badEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("digits");
    QTest::newRow("ends with escape mark") << "abc!" << "abc" << "";
    QTest::newRow("no hex digits") << "!zz" << "" << "zz";
    QTest::newRow("one digit left") << "a!4" << "a" << "4";
    // Number parsers such as QString::toInt() accept a sign or a leading blank, so this row and
    // the next make sure that only real hex digits count.
    QTest::newRow("sign is no digit") << "x!-1y" << "x" << "-1";
    QTest::newRow("blank is no digit") << "x! 1y" << "x" << " 1";
    // The first escape gives a blank, the second ends the decoding: b is kept, and the c after the
    // bad escape is dropped.
    QTest::newRow("good escape before the bad one") << "a!20b!g0c" << "a b" << "g0";
}

void tst_KivMarshal::badEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, digits);
    // Has to exist before the decoding call, or the message would not reach the captured file.
    LogCapture log;
    QCOMPARE(unmarshalString(text), decoded);
    const QStringList lines = log.messages();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(QStringLiteral(":Error  Could not decode escape in string: %1 (%2)").arg(text, digits)),
             qPrintable(lines.first()));
}

// Texts that a plain trip through UTF-8 can damage: toUtf8() replaces a surrogate without its
// partner, fromUtf8() drops a leading byte-order mark, and a NUL ends a C string.
void tst_KivMarshal::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    const QChar nul(0);
    QTest::newRow("NUL alone") << QString(nul);
    QTest::newRow("NUL inside") << (QStringLiteral("x") + nul + QStringLiteral("y"));
    QTest::newRow("NUL before a non-ASCII letter") << (QString(nul) + QString::fromUtf8("é"));
    QTest::newRow("lone low surrogate") << (QStringLiteral(":") + QChar(0xde82));
    QTest::newRow("lone high surrogate at the end") << (QStringLiteral("a") + QChar(0xd83d));
    QTest::newRow("high surrogate before a letter") << (QString(QChar(0xd83d)) + QStringLiteral("a"));
    // In this order the two units form no pair, so each has to survive as a lone surrogate.
    QTest::newRow("low before high surrogate") << (QString(QChar(0xde00)) + QChar(0xd83d));
    QTest::newRow("surrogate pair") << QString::fromUtf8("\xf0\x9f\x98\x80");
    // A decoder may use this character to signal an error; here it is genuine content and must
    // come back as such.
    QTest::newRow("replacement character") << QString(QChar(0xfffd));
    // Two marks in a row, so losing just the first one shows up as a difference.
    QTest::newRow("leading byte-order mark") << (QString(QChar(0xfeff)) + QChar(0xfeff) + QStringLiteral("B"));
    QTest::newRow("byte-order mark after a lone surrogate") << (QString(QChar(0xdc00)) + QChar(0xfeff));
}

// Every text reads back equal on its own, as a list item, as a text value,
// and as key and value of a nested dictionary.
void tst_KivMarshal::roundTrip()
{
    QFETCH(QString, text);
    QCOMPARE(unmarshalString(marshalString(text)), text);
    // The second item shows that the odd text does not blur the border to the item after it.
    QCOMPARE(unmarshalStringList(marshalStringList(QStringList() << text << "b")), QStringList() << text << "b");
    QCOMPARE(TKivValue::unmarshal(TKivValue(text).marshal()).asString(), text);

    TKivDictionary *inner = new TKivDictionary(nullptr);
    inner->set(text, text);
    TKivDictionary outer(nullptr);
    outer.set(QStringLiteral("inner"), inner);
    // outer keeps a reference of its own, so inner stays valid for the marshal() call below.
    inner->release();
    TKivDictionary *back = TKivDictionary::unmarshal(outer.marshal());
    TKivDictionary *nested = back->getDictionary(QStringLiteral("inner"));
    QVERIFY(nested);
    QCOMPARE(nested->keys(), QStringList(text));
    QCOMPARE(nested->values(), QStringList(text));
    // getDictionary() gave this test a reference, to be released apart from the one on back.
    nested->release();
    back->release();
}

void tst_KivMarshal::escapedNul()
{
    // The explicit length of 3 matters: without it the expected text would end at the NUL and be
    // just "a".
    QCOMPARE(unmarshalString(QStringLiteral("a!00b")), QString::fromLatin1("a\0b", 3));
    QCOMPARE(unmarshalStringList(QStringLiteral("#1:!00")), QStringList(QString(QChar(0))));
}

// The count tells apart lists whose items look the same: an empty list and a list of one empty
// item both have nothing after the colon, but read #0: and #1:.
void tst_KivMarshal::list_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("text");
    QTest::newRow("two items") << (QStringList() << "a" << "b,c") << "#2:a,b!2cc";
    QTest::newRow("empty list") << QStringList() << "#0:";
    QTest::newRow("one empty item") << QStringList("") << "#1:";
    QTest::newRow("empty last item") << (QStringList() << "a" << "") << "#2:a,";
    QTest::newRow("empty first item") << (QStringList() << "" << "a") << "#2:,a";
    QTest::newRow("empty middle item") << (QStringList() << "a" << "" << "b") << "#3:a,,b";
    QTest::newRow("three empty items") << (QStringList() << "" << "" << "") << "#3:,,";
    // Item text cannot pass for list syntax: in "#1:x" the "#" becomes !23 and the ":" becomes
    // !3a, which gives !231!3ax.
    QTest::newRow("list characters in items") << (QStringList() << "#1:x" << "a:b") << "#2:!231!3ax,a!3ab";
    QTest::newRow("non-ascii") << (QStringList() << QString::fromUtf8("Größe")) << "#1:Gr!c3!b6!c3!9fe";
}

void tst_KivMarshal::list()
{
    QFETCH(QStringList, list);
    QFETCH(QString, text);
    QCOMPARE(marshalStringList(list), text);
    QCOMPARE(unmarshalStringList(text), list);
}

void tst_KivMarshal::notAList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("plain text") << "hello" << QStringList("hello");
    QTest::newRow("hash inside") << "a#b" << QStringList("a#b");
    QTest::newRow("colon only first") << ":abc" << QStringList(":abc");
    // A count that disagrees with the items makes the text no list: #3:a,b announces three but
    // holds two, so it comes back whole as a single item.
    QTest::newRow("count too high") << "#3:a,b" << QStringList("#3:a,b");
    QTest::newRow("count too low") << "#1:a,b" << QStringList("#1:a,b");
    QTest::newRow("count not a number") << "#x:a" << QStringList("#x:a");
    QTest::newRow("negative count") << "#-1:" << QStringList("#-1:");
    QTest::newRow("items after zero count") << "#0:a" << QStringList("#0:a");
    // The first character is not checked, so X2:a,b reads just as #2:a,b does.
    QTest::newRow("any first character") << "X2:a,b" << (QStringList() << "a" << "b");
    // The count settles what a last comma means. In "#2:a," it stands before an empty second item;
    // here a and b already make two, and it adds nothing.
    QTest::newRow("trailing separator") << "#2:a,b," << (QStringList() << "a" << "b");
}

void tst_KivMarshal::notAList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    QCOMPARE(unmarshalStringList(text), list);
}

// Unlike QString::split(), a separator at the end adds no empty item, while one at the start or in
// the middle does. Empty text gives no items at all.
void tst_KivMarshal::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("inner empty item") << "a,,b" << (QStringList() << "a" << "" << "b");
    QTest::newRow("trailing separator") << "a," << QStringList("a");
    QTest::newRow("leading separator") << ",a" << (QStringList() << "" << "a");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("no separator") << "abc" << QStringList("abc");
}

void tst_KivMarshal::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(stringSplit(text, QStringLiteral(",")), items);

    // A copy, because stringPopFront() takes the text it may shorten, and the original is still
    // needed for comparison.
    QString rest = text;
    const QString front = stringPopFront(rest, QStringLiteral(","));
    // With nothing to pop the result is null and rest stays as it was. items is empty in this row,
    // so items.first() must not be reached.
    if (text.isEmpty()) {
        QVERIFY(front.isNull());
        QCOMPARE(rest, text);
    } else {
        QCOMPARE(front, items.first());
    }
}

void tst_KivMarshal::value_data()
{
    QTest::addColumn<TKivValue>("value");
    QTest::addColumn<QString>("text");
    TKivValue empty;
    empty.set();
    QTest::newRow("long") << TKivValue(42L) << "d42";
    QTest::newRow("negative long") << TKivValue(-3L) << "d-3";
    QTest::newRow("bool true") << TKivValue(true) << "ctrue";
    QTest::newRow("bool false") << TKivValue(false) << "cfalse";
    QTest::newRow("text") << TKivValue(QStringLiteral("a b")) << "ha!20b";
    QTest::newRow("empty text") << TKivValue(QLatin1String("")) << "h";
    // The body after the type letter is escaped like other text, so the decimal point, byte 2e,
    // turns 1.5 into 1!2e5.
    QTest::newRow("double") << TKivValue(1.5) << "e1!2e5";
    // The list form #2:x,y is escaped once more as the body of the value: "#" gives !23, ":" gives
    // !3a and "," gives !2c.
    QTest::newRow("string list") << TKivValue(QStringList() << "x" << "y") << "j!232!3ax!2cy";
    QTest::newRow("list with empty last item") << TKivValue(QStringList() << "x" << "") << "j!232!3ax!2c";
}

void tst_KivMarshal::value()
{
    QFETCH(TKivValue, value);
    QFETCH(QString, text);
    QCOMPARE(value.marshal(), text);
    const TKivValue back = TKivValue::unmarshal(text);
    // Checked apart from the comparison below, so the test does not depend on operator== telling
    // types apart.
    QCOMPARE(back.type(), value.type());
    QVERIFY(back == value);
}

// "type" is the number type() returns, 0 where no value could be read. "logged" tells whether an
// error is expected as well: empty text fails silently.
void tst_KivMarshal::badValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("logged");
    QTest::newRow("empty text") << "" << 0 << false;
    QTest::newRow("empty value") << "b" << 0 << true;
    QTest::newRow("null value") << "a" << 0 << true;
    QTest::newRow("object") << "fQObject" << 0 << true;
    QTest::newRow("pointer") << "g" << 0 << true;
    QTest::newRow("unknown letter") << "zfoo" << 0 << true;
    // The letter d alone settles the type. The body is no number, so the value is 0, and no error
    // is logged.
    QTest::newRow("long that is no number") << "dabc" << 3 << false;
}

void tst_KivMarshal::badValue()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(bool, logged);
    LogCapture log;
    const TKivValue value = TKivValue::unmarshal(text);
    QCOMPARE(value.type(), type);
    QCOMPARE(value.asLong(), 0L);
    const QString error = QStringLiteral(":Error  could not unmarshal data value %1").arg(text);
    bool found = false;
    for (const QString &line : log.messages())
        found = found || line.endsWith(error);
    // Checks both directions: a row without an expected error fails if the message does appear.
    QCOMPARE(found, logged);
}

void tst_KivMarshal::dictionary()
{
    TKivDictionary source(nullptr);
    source.set(QStringLiteral("a"), 1L);
    source.set(QStringLiteral("b"), QStringLiteral("x"));
    QCOMPARE(source.marshal(), QStringLiteral("a=d1,b=hx"));
    QCOMPARE(source.marshalItem(QStringLiteral("b")), QStringLiteral("b=hx"));
    // A missing key gives a null string and not an item with an empty value.
    QVERIFY(source.marshalItem(QStringLiteral("missing")).isNull());

    TKivDictionary *back = TKivDictionary::unmarshal(source.marshal());
    QCOMPARE(back->keys(), QStringList() << "a" << "b");
    QCOMPARE(back->typeOf(QStringLiteral("a")), int(TKivValue::TypeLong));
    QCOMPARE(back->getLong(QStringLiteral("a")), 1L);
    QCOMPARE(back->typeOf(QStringLiteral("b")), int(TKivValue::TypeString));
    QCOMPARE(back->getString(QStringLiteral("b")), QStringLiteral("x"));
    QCOMPARE(back->parent(), static_cast<TKivDictionary *>(nullptr));
    // release() returns the count that is left, so 0 shows that this test held the only reference.
    QCOMPARE(back->release(), 0L);
}

// The inner texts contain the very separators that the outer form uses, so a missing level of
// escaping would split them in the wrong place.
void tst_KivMarshal::nestedDictionary()
{
    TKivDictionary *inner = new TKivDictionary(nullptr);
    inner->set(QStringLiteral("list"), QStringList() << "p,q" << "r=s");
    inner->set(QStringLiteral("text"), QStringLiteral("a=b,c"));
    TKivDictionary outer(nullptr);
    outer.set(QStringLiteral("inner"), inner);
    inner->release();
    outer.set(QStringLiteral("n"), 2.25);

    const QString text = outer.marshal();
    QCOMPARE(text.count(QLatin1Char(',')), 1); // the nested form is escaped
    TKivDictionary *back = TKivDictionary::unmarshal(text);
    QCOMPARE(back->typeOf(QStringLiteral("inner")), int(TKivValue::TypeDictionary));
    // A dotted key reaches into the nested dictionary: "inner.list" is the entry "list" of
    // "inner".
    QCOMPARE(back->getStringList(QStringLiteral("inner.list")), QStringList() << "p,q" << "r=s");
    QCOMPARE(back->getString(QStringLiteral("inner.text")), QStringLiteral("a=b,c"));
    QCOMPARE(back->getDouble(QStringLiteral("n")), 2.25);
    TKivDictionary *nested = back->getDictionary(QStringLiteral("inner"));
    QCOMPARE(refCount(nested), 2L); // held by the value and by this test
    nested->release();
    // Marshalling the copy must give the same text again, so nothing was lost or changed on the
    // way.
    QCOMPARE(back->marshal(), text);
    back->release();
}

void tst_KivMarshal::dictionaryLeavesParentOut()
{
    TKivDictionary *parent = new TKivDictionary(nullptr);
    parent->set(QStringLiteral("p"), 1L);
    TKivDictionary child(parent);
    parent->release();
    child.set(QStringLiteral("c"), 2L);
    // Only the child's own entry is written; p, which belongs to the parent, does not appear.
    QCOMPARE(child.marshal(), QStringLiteral("c=d2"));
}

void tst_KivMarshal::badDictionaryItems()
{
    // An item needs exactly one "=": text with none, text with two and empty text are refused, and
    // k=hv is taken.
    TKivDictionary probe(nullptr);
    QVERIFY(!probe.unmarshalItem(QStringLiteral("junk")));
    QVERIFY(!probe.unmarshalItem(QStringLiteral("a=b=c")));
    QVERIFY(!probe.unmarshalItem(QString()));
    QVERIFY(probe.unmarshalItem(QStringLiteral("k=hv")));
    QVERIFY(probe.isEmpty() == false);

    // Bad items are passed over without giving up the rest: junk, the empty item and x=y=z drop
    // out, while a before them and b after them are kept.
    TKivDictionary *back = TKivDictionary::unmarshal(QStringLiteral("a=d1,junk,,x=y=z,b=hx"));
    QCOMPARE(back->keys(), QStringList() << "a" << "b");
    back->release();
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_KivMarshal)
#include "tst_kivmarshal.moc"
