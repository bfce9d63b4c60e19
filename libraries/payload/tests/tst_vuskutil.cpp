/*
 * Exercises the C string, hash map, path and file functions of vuskutil.h under Qt Test. A slot
 * whose name ends in _data fills a table, and the slot of the same name without that ending runs
 * once per row, fetching the columns by name. Expected text comes from Qt's own conversions or is
 * written out by hand, so the library is not checked against itself. String handles are released
 * by the Str wrapper, while maps, iterators and allocated buffers are released by hand in the test
 * that made them. The tests share no state except the comparison counter and saved callback near
 * the end, which one test resets before use.
 */
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

#include "vuskutil.h"

// The plain utility layer, through its own handles (no wrapper).
class tst_VuskUtil : public QObject
{
    Q_OBJECT

private slots:
    void encodingsAgree_data();
    void encodingsAgree();
    void malformedInput_data();
    void malformedInput();
    void nullHandles();
    void elements_data();
    void elements();
    void joining();
    void copiesAndBuffers();
    void hash_data();
    void hash();
    void mapOrderAndReplace();
    void mapCopiesKeys();
    void mapOfSimilarNames();
    void paths_data();
    void paths();
    void fileOperations();
};

namespace {

// Owns one handle and releases it at scope end, also when a failed QCOMPARE returns early. Copying
// is deleted because two owners would release the same handle twice. The handle may be null, as
// when a shift finds no element.
struct Str {
    str_t *h;
    explicit Str(str_t *handle) : h(handle) {}
    explicit Str(const char *utf8) : h(str_from_utf8(utf8)) {}
    ~Str() { str_uninit(h); }
    Str(const Str &) = delete;
    operator str_t *() const { return h; }
    // Stops at the first NUL, since this QByteArray constructor measures the text itself; a null
    // pointer gives an empty array.
    QByteArray bytes() const { return QByteArray(str_buffer(h, 0)); }
};

// Builds the expected bytes with Qt alone, with neither a byte-order mark nor a terminator. UTF-16
// without a suffix and UTF-32 (the default branch) come out in the host's byte order.
QByteArray encode(const QString &text, int encoding)
{
    QByteArray out;
    switch (encoding) {
    case STR_ENCODING_ASCII:
        return text.toLatin1();
    case STR_ENCODING_UTF8:
        return text.toUtf8();
    case STR_ENCODING_UTF16:
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    case STR_ENCODING_UTF16BE:
    case STR_ENCODING_UTF16LE:
        // Walks UTF-16 code units, not characters, so U+1F600 is written as its two surrogates: D8
        // 3D DE 00 in big-endian order.
        for (QChar c : text) {
            const ushort u = c.unicode();
            if (encoding == STR_ENCODING_UTF16BE)
                out.append(char(u >> 8)).append(char(u & 0xFF));
            else
                out.append(char(u & 0xFF)).append(char(u >> 8));
        }
        return out;
    default: {
        const QVector<uint> ucs4 = text.toUcs4();
        return QByteArray(reinterpret_cast<const char *>(ucs4.constData()), ucs4.size() * 4);
    }
    }
}

int unitOf(int encoding)
{
    // Relies on the numeric order of the constants: the three UTF-16 forms lie at or above
    // STR_ENCODING_UTF16, and ASCII and UTF-8 lie below it.
    return encoding == STR_ENCODING_UTF32 ? 4 : encoding >= STR_ENCODING_UTF16 ? 2 : 1;
}

} // namespace

void tst_VuskUtil::encodingsAgree_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    // Mixes characters of one, two, three and four UTF-8 bytes. ASCII cannot hold them, so its row
    // gets a plain text instead.
    const QString wide = QString::fromUtf8("Grüße, 東京 \xF0\x9F\x98\x80!");
    const char *names[] = {"ascii", "utf-8", "utf-16", "utf-16be", "utf-16le", "utf-32"};
    // The index is also the encoding value, so the names must stay in the order of the constants 0
    // to 5.
    for (int e = 0; e <= 5; e++) {
        const QString text = e == STR_ENCODING_ASCII ? QString("plain text") : wide;
        QTest::newRow(names[e]) << text << e;
    }
    // With no text at all, the terminator still has to be counted and written: two bytes here.
    QTest::newRow("empty utf-16") << QString() << int(STR_ENCODING_UTF16);
}

void tst_VuskUtil::encodingsAgree()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    const QByteArray bytes = encode(text, encoding);
    Str s(str_from(bytes.constData(), bytes.size(), encoding));
    Str canonical(text.toUtf8().constData());

    QCOMPARE(str_cmp(s, canonical), 0);
    QCOMPARE(str_hash(s), str_hash(canonical));
    QCOMPARE(s.bytes(), text.toUtf8());
    // The length counts code points. The mixed text has 12, although it takes 13 UTF-16 units and
    // 21 UTF-8 bytes.
    QCOMPARE(str_len(s), long(text.toUcs4().size()));

    // a map keyed by the UTF-8 form finds the string from any encoding
    hashmap_t *map = hashmap_str_ptr_init(17);
    // The map hands back this very address, so the variable has to outlive the lookups.
    int value = 42;
    QCOMPARE(hashmap_insert(map, canonical, &value), 0);
    QCOMPARE(hashmap_get(map, s), static_cast<void *>(&value));
    hashmap_str_ptr_uninit(map);

    // and gives the same bytes back, with a terminator of one unit
    const long need = str_encoding_requires_bytes(s, encoding);
    QCOMPARE(need, long(bytes.size() + unitOf(encoding)));
    // Filled with 'x' so that a terminator byte left unwritten would show in the comparison below.
    QByteArray out(int(need), 'x');
    // A buffer one byte short must be refused rather than filled with cut text; the exact size
    // must then succeed.
    QVERIFY(!str_get(s, out.data(), need - 1, encoding));
    QVERIFY(str_get(s, out.data(), need, encoding));
    QCOMPARE(out, bytes + QByteArray(unitOf(encoding), '\0'));

    // set on an existing string replaces its text
    Str other("something else");
    QVERIFY(str_set(other, bytes.constData(), bytes.size(), encoding));
    QCOMPARE(str_cmp(other, canonical), 0);
}

void tst_VuskUtil::malformedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    const QChar bad(0xFFFD);
    QTest::newRow("ascii above 0x7f") << QByteArray("a\xe9") << 0 << QString("a") + bad;
    QTest::newRow("utf-8 cut short") << QByteArray("a\xc3") << 1 << QString("a") + bad;
    // Each rejected byte yields its own U+FFFD: two for this pair, and four in the next row, where
    // the valid 'z' after them survives.
    QTest::newRow("utf-8 overlong") << QByteArray("\xc0\xaf") << 1 << QString(2, bad);
    QTest::newRow("utf-8 beyond the range") << QByteArray("\xf5\x80\x80\x80z") << 1
                                            << QString(4, bad) + "z";
    // The explicit length is needed because the literal contains NULs. D800 has no partner and is
    // replaced, while the 'A' after it is kept.
    QTest::newRow("utf-16 lone surrogate")
        << QByteArray("\x00\xd8\x41\x00", 4) << int(STR_ENCODING_UTF16LE) << bad + QString("A");
    // The literal is split so that B is not read as part of the hex escape. Three bytes make one
    // whole unit, and the left-over byte is dropped without a replacement character.
    QTest::newRow("utf-16 odd byte count")
        << QByteArray("A\x00" "B", 3) << int(STR_ENCODING_UTF16LE) << QString("A");
    // On a little-endian host these bytes read as 0x110000, one past the last code point,
    // 0x10FFFF.
    QTest::newRow("utf-32 beyond the range")
        << QByteArray("\x00\x00\x11\x00", 4) << int(STR_ENCODING_UTF32) << QString(bad);
}

void tst_VuskUtil::malformedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    Str s(str_init());
    // Failure does not mean the string is left empty: it still receives the repaired text.
    // str_from returns a handle and no status, so only its text can be compared.
    QVERIFY(!str_set(s, bytes.constData(), bytes.size(), encoding));
    QCOMPARE(QString::fromUtf8(s.bytes()), text);
    Str from(str_from(bytes.constData(), bytes.size(), encoding));
    QCOMPARE(QString::fromUtf8(from.bytes()), text);
}

// A null handle reads as an empty string, refuses changes by returning false, and may be passed to
// the release functions. The Str wrapper depends on that last rule.
void tst_VuskUtil::nullHandles()
{
    Str empty(str_init());
    QCOMPARE(str_len(nullptr), 0L);
    QVERIFY(str_empty(nullptr));
    QCOMPARE(str_cmp(nullptr, empty), 0);
    QCOMPARE(str_buffer(nullptr, 0), static_cast<const char *>(nullptr));
    QVERIFY(!str_cat(nullptr, empty));
    QVERIFY(!str_set(nullptr, "a", 1, STR_ENCODING_UTF8));
    QVERIFY(!str_shift(nullptr, ":"));
    str_clear(nullptr);
    str_uninit(nullptr);
    memory_free(nullptr);
    // Duplicating null gives a real, empty string rather than null, so the result has an owner and
    // must be released.
    Str dup(str_dup(nullptr));
    QVERIFY(dup.h && str_empty(dup));
    // Two bytes are the UTF-16 terminator alone. An encoding outside the known ones gives -1,
    // which cannot be mistaken for a size.
    QCOMPARE(str_encoding_requires_bytes(nullptr, STR_ENCODING_UTF16), 2L);
    QCOMPARE(str_encoding_requires_bytes(empty, 9), -1L);
    hashmapiter_uninit(nullptr);
    QVERIFY(hashmapiter_is_end(nullptr));
}

void tst_VuskUtil::elements_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("element"); // "-": none
    QTest::addColumn<QString>("rest");
    QTest::newRow("shift first") << "shift" << "a:b:c" << ":" << "a" << "b:c";
    // For shift and pop the separator is a set of characters, any of which ends the element; the
    // _str forms match it as one whole text.
    QTest::newRow("shift any of several") << "shift" << "a;b:c" << ":;" << "a" << "b:c";
    // An empty element differs from none: here the call returns a handle to an empty string, while
    // shifting from an empty string returns null, shown as "-".
    QTest::newRow("shift empty first element") << "shift" << ":a" << ":" << "" << "a";
    QTest::newRow("shift the only element") << "shift" << "abc" << ":" << "abc" << "";
    QTest::newRow("shift nothing") << "shift" << "" << ":" << "-" << "";
    QTest::newRow("shift a text separator") << "shift_str" << "a::b::c" << "::" << "a" << "b::c";
    // A single colon does not match "::", so the whole text is taken and nothing remains.
    QTest::newRow("shift_str without the separator") << "shift_str" << "a:b" << "::" << "a:b" << "";
    QTest::newRow("pop last") << "pop" << "a:b:c" << ":" << "c" << "a:b";
    QTest::newRow("pop the only element") << "pop" << "abc" << ":" << "abc" << "";
    QTest::newRow("pop a text separator") << "pop_str" << "a--b--c" << "--" << "c" << "a--b";
    // Both letters take two bytes in UTF-8, so a cut at a wrong byte offset would show up in the
    // text or in the character count.
    QTest::newRow("pop keeps characters whole")
        << "pop" << QString::fromUtf8("é:ü") << ":" << QString::fromUtf8("ü")
        << QString::fromUtf8("é");
}

void tst_VuskUtil::elements()
{
    QFETCH(QString, op);
    QFETCH(QString, input);
    QFETCH(QString, separator);
    QFETCH(QString, element);
    QFETCH(QString, rest);
    Str s(input.toUtf8().constData());
    const QByteArray sep = separator.toUtf8();
    // An op matching none of the three names falls through to str_pop_str, so a mistyped op in the
    // table would run that.
    str_t *e = op == "shift"       ? str_shift(s, sep.constData())
               : op == "shift_str" ? str_shift_str(s, sep.constData())
               : op == "pop"       ? str_pop(s, sep.constData())
                                   : str_pop_str(s, sep.constData());
    // The element is a new handle that belongs to the caller. It may be null, which is why e is
    // tested before its bytes are read.
    Str taken(e);
    QCOMPARE(e ? QString::fromUtf8(taken.bytes()) : QString("-"), element);
    QCOMPARE(QString::fromUtf8(s.bytes()), rest);
    QCOMPARE(str_len(s), long(rest.toUcs4().size()));
}

// The separator goes between two texts only: pushing onto or unshifting into an empty string adds
// none.
void tst_VuskUtil::joining()
{
    Str s(str_init());
    Str a("a"), b("b");
    str_push(s, a, "/");
    QCOMPARE(s.bytes(), QByteArray("a"));
    str_push(s, b, "/");
    QCOMPARE(s.bytes(), QByteArray("a/b"));
    str_unshift(s, b, "::");
    QCOMPARE(s.bytes(), QByteArray("b::a/b"));
    // Source and target are the same handle here and in the str_cat below, so the text must be
    // read as it was before the call, not as it grows.
    str_push(s, s, "+"); // itself
    QCOMPARE(s.bytes(), QByteArray("b::a/b+b::a/b"));
    str_cat(s, s);
    QCOMPARE(s.bytes(), QByteArray("b::a/b+b::a/bb::a/b+b::a/b"));
    // "b::a/b" has 6 characters; pushing it onto itself with "+" gives 6 + 1 + 6 = 13, and str_cat
    // doubles that to 26.
    QCOMPARE(str_len(s), 26L);
    Str u(str_init());
    str_unshift(u, a, "/");
    QCOMPARE(u.bytes(), QByteArray("a"));
}

void tst_VuskUtil::copiesAndBuffers()
{
    Str s(QString::fromUtf8("aé€\xF0\x9F\x98\x80").toUtf8().constData()); // 1+2+3+4 bytes
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    // Size 3 leaves two bytes beside the terminator: 'a' takes one and é needs two, so the copy
    // stops after 'a'. The return value leaves out the terminator.
    QCOMPARE(str_utf8_cstrn(s, buffer, 3), 1L); // é does not fit whole
    QCOMPARE(QByteArray(buffer), QByteArray("a"));
    QCOMPARE(str_cstrn(s, buffer, 4), 3L);
    QCOMPARE(QByteArray(buffer), QString::fromUtf8("aé").toUtf8());
    QCOMPARE(str_cstrn(s, buffer, 11), 10L);
    QCOMPARE(str_cstrn(s, buffer, 0), 0L);
    // The size is read as the capacity and written back as the full need: 5 in, 11 out (10 bytes
    // and a NUL). Only "aé", 3 bytes, fits, as the euro sign would need three more.
    long size = 5;
    QCOMPARE(str_cstr(s, buffer, &size), 3L);
    QCOMPARE(size, 11L);

    QCOMPARE(str_at(s, 0), static_cast<signed char>('a'));
    // Positions count characters, and the result is a single Latin-1 byte. Zero stands both for a
    // character above that range and for an index outside the text, so it cannot tell the two
    // apart.
    QCOMPARE(str_at(s, 1), static_cast<signed char>(0xE9));
    QCOMPARE(str_at(s, 2), static_cast<signed char>(0)); // above Latin-1
    QCOMPARE(str_at(s, 4), static_cast<signed char>(0));
    QCOMPARE(str_at(s, -1), static_cast<signed char>(0));

    QCOMPARE(str_encoding_requires_bytes(s, STR_ENCODING_ASCII), -1L);
    // 'a', é and the euro sign take one unit each, the emoji a surrogate pair, and the terminator
    // one more unit: 12 bytes.
    QCOMPARE(str_encoding_requires_bytes(s, STR_ENCODING_UTF16BE), 1 * 2 + 2 + 2 + 4 + 2L);
    QCOMPARE(str_encoding_requires_bytes(s, STR_ENCODING_UTF32), 5 * 4L);
    QVERIFY(!str_get(s, buffer, sizeof buffer, STR_ENCODING_ASCII));

    // The units are big-endian whatever the host, hence the conversion before comparing. Units 3
    // and 4 are the surrogate pair and unit 5 is the terminator; the caller frees the buffer.
    uint16_t *be = str_utf16be_alloc(s);
    QVERIFY(be);
    QCOMPARE(qFromBigEndian(be[0]), uint16_t('a'));
    QCOMPARE(qFromBigEndian(be[3]), uint16_t(0xD83D));
    QCOMPARE(be[5], uint16_t(0));
    memory_free(be);
    char *utf8 = str_utf8_alloc(s);
    QCOMPARE(QByteArray(utf8), s.bytes());
    memory_free(utf8);

    const char *held = str_buffer(s, 100);
    QCOMPARE(QByteArray(held), QString::fromUtf8("aé€\xF0\x9F\x98\x80").toUtf8());
    Str copy(str_init());
    QCOMPARE(str_cpy(copy, s), copy.h);
    QCOMPARE(str_cmp(copy, s), 0);
    // Clearing the source after the copy shows that the copy holds its own text.
    str_clear(s);
    QVERIFY(str_empty(s));
    QVERIFY(!str_empty(copy));
    QVERIFY(str_cmp(s, copy) < 0);
    Str b("b");
    Str ab("ab");
    // Order follows content, not length: the shorter "b" sorts after "ab".
    QVERIFY(str_cmp(b, ab) > 0);
}

void tst_VuskUtil::hash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<quint64>("hash");
    QTest::newRow("empty") << "" << Q_UINT64_C(0);
    QTest::newRow("one byte") << "a" << Q_UINT64_C(0x61);
    QTest::newRow("two bytes") << "ab" << Q_UINT64_C(0x6162);
    // Up to eight bytes, the first byte ends up highest. The nine-byte row below reverses that
    // order and leaves the ninth byte out, so longer keys with the same first eight bytes hash
    // alike.
    QTest::newRow("eight bytes") << "abcdefgh" << Q_UINT64_C(0x6162636465666768);
    QTest::newRow("nine bytes: first eight, little-endian")
        << "abcdefghi" << Q_UINT64_C(0x6867666564636261);
    // In UTF-8, é is C3 A9. A9 widened with its sign is FF...A9, and ORing it over the shifted C3
    // leaves no trace of the C3.
    QTest::newRow("high bytes widen with their sign")
        << QString::fromUtf8("é") << Q_UINT64_C(0xFFFFFFFFFFFFFFA9);
}

void tst_VuskUtil::hash()
{
    QFETCH(QString, key);
    QFETCH(quint64, hash);
    Str s(key.toUtf8().constData());
    QCOMPARE(quint64(str_hash(s)), hash);
    // Unlike str_len, str_length counts the terminator: 2 for "é", and 1 for an empty string.
    QCOMPARE(str_length(s), long(key.toUcs4().size() + 1));
}

void tst_VuskUtil::mapOrderAndReplace()
{
    hashmap_t *map = hashmap_str_ptr_init(17);
    QVERIFY(map);
    QVERIFY(hashmap_info(map));
    QCOMPARE(hashmap_info(map)->load, 16L);
    QCOMPARE(hashmap_info(map)->growth, 1L);
    // many keys that share their first eight bytes, so they share a hash
    static int values[2000];
    // Names are inserted in falling order, file1999 first, so a walk sorted by name could not pass
    // for insertion order. Each key handle is released at the end of its turn while the entry
    // stays in the map.
    for (int i = 0; i < 2000; i++) {
        Str key(QString("group/file%1").arg(1999 - i).toUtf8().constData());
        QCOMPARE(hashmap_insert(map, key, &values[i]), 0);
    }
    QCOMPARE(hashmap_count(map), 2000L);
    Str again("group/file1999");
    int replacement = 0;
    // Inserting an existing key succeeds, overwrites its value and leaves the count alone. The
    // replace below proves the overwrite by reporting &replacement as the previous value.
    QCOMPARE(hashmap_insert(map, again, &replacement), 0);
    QCOMPARE(hashmap_count(map), 2000L);
    void *previous = nullptr;
    QCOMPARE(hashmap_replace(map, again, &replacement, &previous), 0);
    QCOMPARE(previous, static_cast<void *>(&replacement));
    Str fresh("another key");
    // Replacing an absent key adds it and sets previous to null, which was not null before the
    // call.
    QCOMPARE(hashmap_replace(map, fresh, &replacement, &previous), 0);
    QVERIFY(!previous);
    QCOMPARE(hashmap_count(map), 2001L);

    // walks follow insertion order; the replaced value keeps its place
    hashmapiter_t *it = hashmap_begin(map);
    hashmapiter_t *end = hashmap_end(map);
    QCOMPARE(hashmapiter_dereference(it), static_cast<void *>(&replacement));
    int n = 0;
    for (; hashmapiter_not_equal(it, end); hashmapiter_next(it), n++) {
        // Entry 0 now holds the replacement and entry 2000 is "another key", so only 1 to 1999
        // still match the array.
        if (n > 0 && n < 2000)
            QCOMPARE(hashmapiter_dereference(it), static_cast<void *>(&values[n]));
    }
    QCOMPARE(n, 2001);
    QVERIFY(hashmapiter_is_end(it));
    QVERIFY(hashmapiter_equal(it, end));
    QVERIFY(!hashmapiter_dereference(it));
    hashmapiter_uninit(it);
    hashmapiter_uninit(end);

    // "group/file" hashes like the numbered names, so only a comparison of the full keys can show
    // that it is absent.
    Str present("group/file7"), absent("group/file");
    hashmapiter_t *found = hashmap_find(map, present);
    QCOMPARE(hashmapiter_dereference(found), static_cast<void *>(&values[1999 - 7]));
    // A miss returns an iterator at the end rather than null, so it needs releasing too.
    hashmapiter_t *missing = hashmap_find(map, absent);
    QVERIFY(hashmapiter_is_end(missing));
    QVERIFY(hashmapiter_not_equal(found, missing));
    hashmapiter_uninit(found);
    hashmapiter_uninit(missing);
    QVERIFY(hashmap_has(map, present));
    QVERIFY(!hashmap_has(map, absent));
    // Indexes follow insertion order and run from 0 to 2000 here; the first index past them gives
    // null.
    QCOMPARE(hashmap_value_at(map, 1), static_cast<void *>(&values[1]));
    QVERIFY(!hashmap_value_at(map, 2001));

    hashmap_clear(map);
    QCOMPARE(hashmap_count(map), 0L);
    QVERIFY(!hashmap_has(map, present));
    QCOMPARE(hashmap_insert(map, present, &values[0]), 0);
    QCOMPARE(hashmap_get(map, present), static_cast<void *>(&values[0]));
    hashmap_str_ptr_uninit(map);
}

void tst_VuskUtil::mapCopiesKeys()
{
    hashmap_t *map = hashmap_str_ptr_init(1);
    Str key("key");
    int value = 1;
    QCOMPARE(hashmap_insert(map, key, &value), 0);
    // Changing the handle after the insertion must not touch the entry: the old text still finds
    // it and the new text does not.
    str_utf8_set(key, "changed");
    Str original("key");
    QCOMPARE(hashmap_get(map, original), static_cast<void *>(&value));
    QVERIFY(!hashmap_get(map, key));
    hashmap_str_ptr_uninit(map);
}

namespace {

long sComparisons = 0;
int (*sEqual)(const void *, const void *) = nullptr;

// The callback has no parameter for context, so the counter and the real function live in
// file-level variables. sEqual must be set before a map using this callback compares keys.
int countedEqual(const void *a, const void *b)
{
    ++sComparisons;
    return sEqual(a, b);
}

} // namespace

void tst_VuskUtil::mapOfSimilarNames()
{
    // Names that share their first 8 bytes, as package files of one product
    // do: placing them by str_hash alone would put them all in one chain
    // and make n insertions cost n*n/2 key comparisons. The string map's
    // own placement is used, with its comparisons counted.
    hashmap_t *plain = hashmap_str_ptr_init(16);
    // Copied by value because the pointer comes from a map that is released on the next line.
    hashmap_info_t counted = *hashmap_info(plain);
    hashmap_str_ptr_uninit(plain);
    // The real function has to be saved before the field is overwritten; otherwise countedEqual
    // would call itself without end.
    sEqual = counted.equal;
    counted.equal = &countedEqual;
    sComparisons = 0;

    const int count = 40000;
    hashmap_t *map = hashmap_init(16, &counted);
    static int value;
    for (int i = 0; i < count; ++i) {
        Str key(QByteArray("component_").append(QByteArray::number(i)).append(".rpm").constData());
        QCOMPARE(hashmap_insert(map, key, &value), 0);
    }
    QCOMPARE(hashmap_count(map), long(count));
    Str last(QByteArray("component_").append(QByteArray::number(count - 1)).append(".rpm").constData());
    QVERIFY(hashmap_has(map, last));
    hashmap_uninit(map, &counted);
    // A comparison for the one lookup of a key that is there, and a few
    // for keys whose full hashes happen to collide.
    QVERIFY2(sComparisons < count / 100, qPrintable(QString("%1 key comparisons").arg(sComparisons)));
}

void tst_VuskUtil::paths_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("result"); // removed component, "-" for none
    QTest::addColumn<QString>("after");
    QTest::newRow("push onto empty") << "push" << "" << "a" << "" << "a";
    QTest::newRow("push") << "push" << "a" << "b" << "" << "a/b";
    QTest::newRow("push after a slash") << "push" << "a/" << "b" << "" << "a/b";
    QTest::newRow("push onto the root") << "push" << "/" << "b" << "" << "/b";
    // An absolute component is joined below the path and does not replace it, with a single slash
    // between them.
    QTest::newRow("push an absolute component") << "push" << "a" << "/b" << "" << "a/b";
    QTest::newRow("pop") << "pop" << "a/b/c" << "" << "c" << "a/b";
    // The root's slash is not a component: "/a" gives up "a" and keeps "/", and popping "/" itself
    // returns none and changes nothing.
    QTest::newRow("pop below the root") << "pop" << "/a" << "" << "a" << "/";
    QTest::newRow("pop a trailing slash") << "pop" << "a/b/" << "" << "b" << "a";
    QTest::newRow("pop the root") << "pop" << "/" << "" << "-" << "/";
    QTest::newRow("pop nothing") << "pop" << "" << "" << "-" << "";
    QTest::newRow("shift") << "shift" << "a/b/c" << "" << "a" << "b/c";
    // The part before the leading slash counts as an empty first component, so the result is an
    // empty string and not "-".
    QTest::newRow("shift an absolute path") << "shift" << "/a" << "" << "" << "a";
    QTest::newRow("localise") << "localise" << "a\\b\\c" << "" << "" << "a/b/c";
}

void tst_VuskUtil::paths()
{
    QFETCH(QString, op);
    QFETCH(QString, input);
    QFETCH(QString, argument);
    QFETCH(QString, result);
    QFETCH(QString, after);
    Str p(input.toUtf8().constData());
    Str arg(argument.toUtf8().constData());
    str_t *removed = nullptr;
    // Push and localise return the path's own handle, so it is only compared; storing it in
    // removed would release it twice.
    if (op == "push")
        QCOMPARE(path_push(p, arg), p.h);
    else if (op == "pop")
        removed = path_pop(p);
    else if (op == "shift")
        removed = path_shift(p);
    else
        QCOMPARE(path_localise(p), p.h);
    Str taken(removed);
    if (op == "pop" || op == "shift")
        QCOMPARE(removed ? QString::fromUtf8(taken.bytes()) : QString("-"), result);
    QCOMPARE(QString::fromUtf8(p.bytes()), after);
}

void tst_VuskUtil::fileOperations()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Str folder(QFile::encodeName(dir.filePath("d")).constData());
    Str file(QFile::encodeName(dir.filePath("d/f")).constData());
    QVERIFY(path_is_absolute(folder));
    Str relative("d/f");
    QVERIFY(!path_is_absolute(relative));
    QVERIFY(!path_exists(folder));
    QCOMPARE(path_mkdir(folder, 0700), 0);
    QCOMPARE(path_mkdir(folder, 0700), -1);
    FILE *f = path_fopen(file, "w");
    QVERIFY(f);
    fputs("x", f);
    // Closing flushes the buffered byte, without which the size checked below could still be 0.
    fclose(f);
    // Set explicitly because the mode of a newly created file depends on the umask. The 07777 mask
    // below drops the file type bits that st_mode also carries.
    QCOMPARE(path_chmod(file, 0640), 0);
    struct stat st;
    QVERIFY(path_stat(file, &st));
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(st.st_size, off_t(1));
    // A directory with content is refused, so the file has to be unlinked before the second
    // attempt can succeed.
    QCOMPARE(path_rmdir(folder), -1); // not empty
    QCOMPARE(path_unlink(file), 0);
    QVERIFY(!path_stat(file, &st));
    QCOMPARE(path_rmdir(folder), 0);
    QVERIFY(!path_fopen(file, "r"));
}

// Supplies main() with a core application only, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_VuskUtil)
#include "tst_vuskutil.moc"
