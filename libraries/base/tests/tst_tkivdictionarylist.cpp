/*
 * Checks lookup and the filling of {name} placeholders over an ordered list of dictionaries.
 * interpolateString() takes a name from the first dictionary that has it and goes on to fill
 * placeholders inside the value, which is why circles and runaway growth have cases of their own.
 * The lists hold plain pointers and take no references. Each dictionary therefore has to outlive
 * the lists it is in, and the tests declare it before them.
 */
#include <QtTest>

#include "cputime.h"
#include "kivmarshal.h"
#include "kivmessage_p.h"
#include "logcapture.h"
#include "refcount.h"
#include "tkivdictionary.h"
#include "tkivdictionarylist.h"

class tst_TKivDictionaryList : public QObject
{
    Q_OBJECT

private slots:
    void search();
    void interpolate_data();
    void interpolate();
    void interpolateLogs();
    void interpolateRunaway();
    void listCopies();
};

void tst_TKivDictionaryList::search()
{
    TKivDictionary first(nullptr);
    TKivDictionary second(nullptr);
    first.set(QStringLiteral("a"), 1L);
    second.set(QStringLiteral("a"), 2L);
    second.set(QStringLiteral("b"), QStringLiteral("x"));
    TKivDictionaryList list;
    // The order of appending is the order of the search, so first hides the a of second.
    list.append(&first);
    list.append(&second);

    TKivDictionaryBase *found = nullptr;
    QCOMPARE(list.search(QStringLiteral("a"), &found).asLong(), 1L);
    QCOMPARE(found, static_cast<TKivDictionaryBase *>(&first));
    QCOMPARE(list.search(QStringLiteral("b"), &found).asString(), QStringLiteral("x"));
    QCOMPARE(found, static_cast<TKivDictionaryBase *>(&second));
    QVERIFY(list.search(QStringLiteral("c"), &found).isNull());
    // A miss resets the pointer, so a caller does not keep the dictionary of the search before.
    QCOMPARE(found, static_cast<TKivDictionaryBase *>(nullptr));
    // The second argument may be null when the caller does not need to know where the value came
    // from.
    QCOMPARE(list.search(QStringLiteral("b"), nullptr).asString(), QStringLiteral("x"));

    // A parent's keys count as contained.
    TKivDictionary child(&first);
    const TKivDictionaryList chain(QList<TKivDictionaryBase *>() << &child << &second);
    QCOMPARE(chain.search(QStringLiteral("a"), &found).asLong(), 1L);
    // The value 1 comes from the parent, but the dictionary reported is child, the member of the
    // list.
    QCOMPARE(found, static_cast<TKivDictionaryBase *>(&child));
}

void tst_TKivDictionaryList::interpolate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("first"); // name=value pairs
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("expected");

    // {a} becomes {b}, which is filled in turn and gives x. The {b} from the text gives the second
    // x.
    QTest::newRow("value is the next placeholder")
        << "{a}{b}" << (QStringList() << "a={b}" << "b=x") << QStringList() << "xx";
    QTest::newRow("unknown name stays") << "a {nope} b" << QStringList() << QStringList() << "a {nope} b";
    QTest::newRow("braces around nothing") << "{}" << QStringList() << QStringList() << "{}";
    // The key exists, but a blank cannot be part of a name, so the braces are ordinary text.
    QTest::newRow("name with a blank") << "{a b}" << QStringList("a b=x") << QStringList() << "{a b}";
    QTest::newRow("digits, dash and underscore") << "{x-1_y}" << QStringList("x-1_y=ok") << QStringList() << "ok";
    QTest::newRow("dot is no name character") << "{a.b}" << QStringList("a.b=x") << QStringList() << "{a.b}";
    QTest::newRow("case matters") << "{A}" << QStringList("a=x") << QStringList() << "{A}";
    QTest::newRow("first dictionary wins") << "{k}" << QStringList("k=one") << QStringList("k=two") << "one";
    QTest::newRow("later dictionary fills the gap") << "{k}{m}" << QStringList("k=one") << QStringList("m=two")
                                                    << "onetwo";
    // A name that exists with an empty value is replaced by nothing, while an unknown name stays
    // as it is.
    QTest::newRow("empty value removes the placeholder") << "[{e}]" << QStringList("e=") << QStringList() << "[]";
    QTest::newRow("unknown then known") << "{u}{k}" << QStringList("k=v") << QStringList() << "{u}v";
    // A list of one item is unpacked before it is inserted, and its !20 turns into a blank.
    QTest::newRow("escaped single item") << "{k}" << QStringList("k=#1:a!20b") << QStringList() << "a b";
    // The value is a list of three texts. With no translator the middle one is used.
    QTest::newRow("localizable string, no translator")
        << "{k}" << QStringList("k=" + marshalStringList(QStringList() << "ctx" << "Source text" << "note"))
        << QStringList() << "Source text";
    // Values that refer to themselves end, leaving the repeated placeholder.
    QTest::newRow("own placeholder") << "{a}" << QStringList("a={a}") << QStringList() << "{a}";
    // {a} becomes x{a}. While a is being filled its name is not filled again, so the inner {a}
    // stays and the result is <x{a}>.
    QTest::newRow("own placeholder with text") << "<{a}>" << QStringList("a=x{a}") << QStringList() << "<x{a}>";
    QTest::newRow("two names in a circle") << "{a}" << (QStringList() << "a={b}" << "b={a}") << QStringList()
                                           << "{a}";
    // Only a name that is still being filled counts as a circle. The first {b} is finished when
    // the second one is reached.
    QTest::newRow("one name twice, not a circle") << "{a}" << (QStringList() << "a={b}-{b}" << "b=y")
                                                  << QStringList() << "y-y";
    QTest::newRow("same name again after its expansion") << "{a}{a}" << QStringList("a=z") << QStringList()
                                                         << "zz";
    // Half of a surrogate pair is no valid character by itself, yet it has to pass through
    // unchanged.
    QTest::newRow("lone surrogate in the text") << QStringLiteral("{k}") + QChar(0xdfff) << QStringList("k=v")
                                                << QStringList() << QStringLiteral("v") + QChar(0xdfff);
}

static void fill(TKivDictionary &dictionary, const QStringList &pairs)
{
    for (const QString &pair : pairs) {
        // The first '=' divides the pair, so a value may contain more of them. Each pair needs at
        // least one.
        const int eq = pair.indexOf(QLatin1Char('='));
        dictionary.set(pair.left(eq), pair.mid(eq + 1));
    }
}

void tst_TKivDictionaryList::interpolate()
{
    QFETCH(QString, text);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, expected);
    TKivDictionary a(nullptr);
    TKivDictionary b(nullptr);
    fill(a, first);
    fill(b, second);
    // The order matters for "first dictionary wins": a is asked before b.
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &a << &b);
    QCOMPARE(list.interpolateString(text, nullptr), expected);
}

void tst_TKivDictionaryList::interpolateLogs()
{
    TKivDictionary d(nullptr);
    d.set(QStringLiteral("k"), QStringLiteral("v"));
    TKivDictionaryList list;
    list.append(&d);
    LogCapture log;
    QCOMPARE(list.interpolateString(QStringLiteral("{k}{u}"), nullptr), QStringLiteral("v{u}"));
    const QStringList lines = log.messages();
    QVERIFY(lines.contains(QStringLiteral("looking for interpolation k")));
    QVERIFY(lines.contains(QStringLiteral("looking for interpolation u")));
    bool found = false;
    // Only the end of the line is compared; what stands before the colon is left open.
    for (const QString &line : lines)
        found = found || line.endsWith(QStringLiteral(":found rep: v for k"));
    QVERIFY(found);
}

// Twelve values that each hold the next one twice: filled in full, 3.6 KB
// would give 4096 times the last one.
void tst_TKivDictionaryList::interpolateRunaway()
{
    TKivDictionary d(nullptr);
    // Sets xa to xl: xa holds {xb}{xb}, and so on up to xl, which holds {xm}{xm}. Each level
    // doubles the text.
    for (char name = 'a'; name < 'm'; ++name)
        d.set(QStringLiteral("x%1").arg(QLatin1Char(name)), QStringLiteral("{x%1}{x%1}").arg(QLatin1Char(name + 1)));
    // Twelve doublings of 3500 characters would make 4096 * 3500 = 14336000.
    d.set(QStringLiteral("xm"), QString(3500, QLatin1Char('L')));
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &d);
    // Measures processor time of this thread and not the clock, so a busy machine does not make
    // the check fail.
    const qint64 started = threadCpuMs();
    const QString result = list.interpolateString(QStringLiteral("{xa}"), nullptr);
    QVERIFY2(result.size() <= kivMaxFilledLength, qPrintable(QString::number(result.size())));
    // One value has 3500 characters, so 3501 in a row show that filling went on past the first
    // copy before the limit took hold.
    QVERIFY(result.startsWith(QString(3501, QLatin1Char('L'))));
    QVERIFY2(threadCpuMs() - started < 5000, qPrintable(QString::number(threadCpuMs() - started)));
}

void tst_TKivDictionaryList::listCopies()
{
    TKivDictionary d(nullptr);
    d.set(QStringLiteral("k"), QStringLiteral("v"));
    TKivDictionaryList list;
    list.append(&d);
    TKivDictionaryList copy(list);
    TKivDictionaryList assigned;
    assigned = copy;
    QCOMPARE(assigned.interpolateString(QStringLiteral("{k}"), nullptr), QStringLiteral("v"));
    // Assigning a plain list replaces the contents. With no dictionary left, the placeholder stays
    // in the text.
    assigned = QList<TKivDictionaryBase *>();
    QCOMPARE(assigned.interpolateString(QStringLiteral("{k}"), nullptr), QStringLiteral("{k}"));
    QCOMPARE(refCount(&d), 1L); // the lists took no reference
}

QTEST_GUILESS_MAIN(tst_TKivDictionaryList)
#include "tst_tkivdictionarylist.moc"
