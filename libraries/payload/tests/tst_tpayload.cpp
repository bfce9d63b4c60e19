/*
 * Exercises a string class, an archive class and a shared buffer class through their C++
 * interface, using Qt Test. The archive tests write a file into a temporary directory, load it
 * with TPayload and compare counts, contents and the numeric code from lastResult() with expected
 * values. Archives come either from the package() helper or from TPayload itself, so reading and
 * writing are checked against each other. Functions ending in _data supply rows that the function
 * of the same name fetches by column name.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "payloadtestutil.h"
#include "tpayload.h"

using namespace PayloadTest;

class tst_TPayload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so tests can
    // reuse names such as a.bin without seeing earlier output.
    void init();

    void strRoundTrip_data();
    void strRoundTrip();
    void strConstructionsAgree();
    void strCachedForm();
    void strElements();
    void strNull();

    void loadAndQueries();
    void unpackRemembersDirectory();
    void unpackData_data();
    void unpackData();
    void customDataString_data();
    void customDataString();
    void setCustomDataText_data();
    void setCustomDataText();
    void packageAndUpdate();
    void bufferSharing();

private:
    // Gives a name inside the current temporary directory; nothing is created there.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_TPayload::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its directory and
    // contents.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_TPayload::strRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QString("setup.xml");
    QTest::newRow("latin") << QString::fromUtf8("Größe");
    // The space ends the last hex escape; a b directly after it would be read as another hex
    // digit. The text has 5 code points but 6 UTF-16 units, because the first character needs a
    // surrogate pair.
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x93\xA6 box");
    QTest::newRow("CJK") << QString::fromUtf8("安装程序");
}

void tst_TPayload::strRoundTrip()
{
    QFETCH(QString, text);
    const TStr fromUnits(text); // UTF-16 units
    TStr fromUtf8;
    fromUtf8 = text; // UTF-8 bytes
    QCOMPARE(QString(fromUnits), text);
    QCOMPARE(QString(fromUtf8), text);
    QVERIFY(fromUnits == fromUtf8);
    // The length counts code points, not UTF-16 units or bytes: the row outside the BMP must give
    // 5 where text.size() is 6.
    QCOMPARE(fromUnits.length(), long(text.toUcs4().size()));
    QCOMPARE(QByteArray(static_cast<const char *>(fromUnits)), text.toUtf8());
    // Equal strings must hash equally whichever encoding they were built from.
    QCOMPARE(str_hash(fromUnits), str_hash(fromUtf8));
}

void tst_TPayload::strConstructionsAgree()
{
    // 7 code points, 8 UTF-16 units and 12 UTF-8 bytes, so a mix-up of the three counts shows.
    const QString text = QString::fromUtf8("Grüße \xF0\x9F\x98\x80");
    const QVector<uint> ucs4 = text.toUcs4();
    TStr utf32;
    QVERIFY(utf32.setUtf32(ucs4.constData(), ucs4.size()));
    TStr utf16;
    QVERIFY(utf16.setUtf16(text.utf16(), text.size()));
    TStr utf8;
    // The temporary byte array is gone after this statement, so the comparison below relies on the
    // string having its own copy.
    QVERIFY(utf8.setUtf8(text.toUtf8().data()));
    const TStr bytes(text.toUtf8().constData(), text.toUtf8().size(), STR_ENCODING_UTF8);
    const TStr cstr(text.toUtf8().constData());
    // Pointers keep the loop on the original objects; a list of TStr values would compare copies.
    for (const TStr *s : std::initializer_list<const TStr *>{&utf16, &utf8, &bytes, &cstr})
        QVERIFY(*s == utf32);

    ushort le[16];
    QVERIFY(!utf8.utf16le(le, 8)); // 8 units and the terminator need 9
    QVERIFY(utf8.utf16le(le, 9));
    QCOMPARE(QString::fromUtf16(le), text);
    char ascii[16];
    // 16 bytes would hold the 7 characters, so the refusal comes from the characters outside
    // ASCII, not from the size.
    QVERIFY(!utf8.ascii(ascii, sizeof ascii));
    TStr plain;
    QVERIFY(plain.setAscii("plain"));
    QVERIFY(plain.ascii(ascii, sizeof ascii));
    QCOMPARE(QByteArray(ascii), QByteArray("plain"));
    QVERIFY(!plain.setAscii("pl\xe4in"));

    // a handle: duplicated, the original stays the caller's
    str_t *handle = str_from_cstr("handle");
    void *raw = handle;
    TStr copied(raw);
    // Releasing the original before the comparison shows that the copy does not depend on it.
    str_uninit(handle);
    QCOMPARE(QString(copied), QString("handle"));
    TStr assigned;
    assigned = copied;
    // Self-assignment must not release the contents before copying them.
    assigned = assigned;
    QCOMPARE(QString(assigned), QString("handle"));
    QVERIFY(assigned != TStr("other"));
    QCOMPARE(QString(TStr("a") + TStr("b")), QString("ab"));
    TStr grown("x");
    grown += TStr("y");
    QCOMPARE(QString(grown), QString("xy"));
    // U+00E9 is 233, which as a signed char becomes 233 - 256 = -23; at() is expected to return
    // that narrowed value.
    QCOMPARE(TStr(QString::fromUtf8("é")).at(0), static_cast<signed char>(0xE9));
}

void tst_TPayload::strCachedForm()
{
    TStr s("first");
    // The pointer refers to a block tied to the string, so it must not be used once s changes; the
    // checks below convert again after each change.
    const char *a = s;
    QCOMPARE(QByteArray(a), QByteArray("first"));
    QCOMPARE(static_cast<const char *>(s), a); // current: the same block
    // Appending after a conversion must make the cached bytes out of date, or the next conversion
    // would still give "first".
    s.cat(TStr(QString::fromUtf8(" und zwëite")));
    QCOMPARE(QByteArray(static_cast<const char *>(s)), QString::fromUtf8("first und zwëite").toUtf8());
    s = QString("third");
    QCOMPARE(QByteArray(static_cast<const char *>(s)), QByteArray("third"));
    s.clear();
    QCOMPARE(QByteArray(static_cast<const char *>(s)), QByteArray());
    QCOMPARE(s.length(), 0L);
}

void tst_TPayload::strElements()
{
    TStr list("a:b:c");
    // Taking "a" from the front leaves "b:c", and taking "c" from the back leaves "b". With no
    // separator left, the next pop returns the whole rest and empties the list.
    QCOMPARE(QString(list.shift(":")), QString("a"));
    QCOMPARE(QString(list.pop(":")), QString("c"));
    QCOMPARE(QString(list), QString("b"));
    QCOMPARE(QString(list.pop(":")), QString("b"));
    QCOMPARE(QString(list.pop(":")), QString()); // nothing left
    TStr words("one, two, three");
    // The two-character separator goes as a unit: "one" leaves "two, three", then "three" leaves
    // "two", with no stray comma or space.
    QCOMPARE(QString(words.shiftString(", ")), QString("one"));
    QCOMPARE(QString(words.popString(", ")), QString("three"));
    // Chaining works because push() hands back the string itself; on a returned copy, the "zero"
    // would be missing from words.
    words.push(TStr("four"), "/").unshift(TStr("zero"), "/");
    QCOMPARE(QString(words), QString("zero/two/four"));
}

void tst_TPayload::strNull()
{
    // The same object is returned on each call, so its address can be compared.
    QVERIFY(&TStr::null() == &TStr::null());
    QCOMPARE(TStr::null().length(), 0L);
    QVERIFY(TStr::null() == TStr());
    QVERIFY(TStr(QString()) == TStr::null());
}

void tst_TPayload::loadAndQueries()
{
    QCOMPARE(package(m_dir->path(), plainStub(), standardGroups(), standardFiles(), QByteArray(),
                     path("a.bin")),
             0);
    TPayload payload(PAYLOAD_MARKER);
    QCOMPARE(payload.lastResult(), qint64(0));
    // A failed load leaves the object unloaded with code 1006, and the same object can then load
    // another file, which sets the code back to 0.
    QVERIFY(!payload.load(TStr(path("missing.bin"))));
    QCOMPARE(payload.lastResult(), qint64(1006));
    QVERIFY(!payload.loaded());
    QVERIFY(payload.load(QString(path("a.bin"))));
    QVERIFY(payload.loaded());
    QCOMPARE(payload.lastResult(), qint64(0));
    QCOMPARE(payload.fileCount(), qint64(3));
    QCOMPARE(payload.groupCount(), qint64(2));
    QCOMPARE(payload.groupFileCount("top"), qint64(2));
    // The second argument is the unit of the result: 3000 bytes in units of 1000 give 3. A unit of
    // 0 gives 0 instead of a division by zero.
    QCOMPARE(payload.size("two.bin", 1000), qint64(3));
    QCOMPARE(payload.size("two.bin", 0), qint64(0));
    QCOMPARE(QString(payload.symbolForPath("top/sub/two.bin")), QString("two.bin"));
    QCOMPARE(QString(payload.symbolForPath("top/none")), QString());
    // The loaded archive already has a group called top, and adding it again is refused with 1005.
    QVERIFY(!payload.addGroup("top", TStr(), TStr(), 0, 0));
    QCOMPARE(payload.lastResult(), qint64(1005));

    FILE *f = fopen(QFile::encodeName(path("a.bin")).constData(), "r");
    TPayload fromStream(PAYLOAD_MARKER);
    QVERIFY(fromStream.loadHandle(f));
    // The caller opens and closes the stream. The count is asked for after closing, so it has to
    // come from what loading already read.
    fclose(f);
    QCOMPARE(fromStream.fileCount(), qint64(3));
}

void tst_TPayload::unpackRemembersDirectory()
{
    QCOMPARE(package(m_dir->path(), plainStub(), standardGroups(), standardFiles(), QByteArray(),
                     path("a.bin")),
             0);
    QDir().mkpath(path("first"));
    QDir().mkpath(path("second"));
    TPayload payload(PAYLOAD_MARKER);
    QVERIFY(payload.load(TStr(path("a.bin"))));
    QVERIFY(payload.unpack(TStr::null(), TStr(path("first"))));
    QVERIFY(payload.unpack(TStr("sub"), TStr())); // the remembered one
    // Three files and two directories. Unpacking sub a second time adds no entry, since it lands
    // in the same place.
    QCOMPARE(tree(path("first")).size(), 5);
    QVERIFY(payload.clean(TStr::null(), TStr()));
    QCOMPARE(tree(path("first")), QStringList());

    QVERIFY(payload.unpack(TStr("one.txt"), TStr(path("second"))));
    // An unknown name fails with 1001 and leaves the directory as the previous call left it.
    QVERIFY(!payload.unpack(TStr("nope"), TStr()));
    QCOMPARE(payload.lastResult(), qint64(1001));
    QCOMPARE(tree(path("second")), QStringList({"top/", "top/one.txt"}));
}

void tst_TPayload::unpackData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QByteArray>("bytes"); // empty: invalid buffer
    QTest::newRow("file") << "two.bin" << false << binaryContent(3000);
    QTest::newRow("unknown name") << "nope" << false << QByteArray();
    QTest::newRow("empty file") << "empty" << false << QByteArray();
    QTest::newRow("archive cut after loading") << "two.bin" << true << QByteArray();
}

void tst_TPayload::unpackData()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    QFETCH(QByteArray, bytes);
    QList<FileEntry> files = standardFiles();
    // Appended last so that files[0] stays the first standard file, which the cut below counts on.
    files.append({"empty", "", "top", 0644, ""});
    QCOMPARE(package(m_dir->path(), plainStub(), standardGroups(), files, QByteArray(),
                     path("a.bin")),
             0);
    TPayload payload(PAYLOAD_MARKER);
    QVERIFY(payload.load(TStr(path("a.bin"))));
    if (cut) {
        QFile f(path("a.bin"));
        // Keeps the stub, the first file and 1500 bytes more, too little for the 3000 bytes of
        // two.bin. Cutting after load() makes the failure happen in unpackData() and not while
        // loading.
        QVERIFY(f.resize(plainStub().size() + files[0].content.size() + 1500));
    }
    const TPayloadBuffer buffer = payload.unpackData(TStr(name));
    QCOMPARE(buffer.isValid(), !bytes.isEmpty());
    QCOMPARE(buffer.byteLength(), qint64(bytes.size()));
    if (buffer.isValid())
        QCOMPARE(QByteArray(buffer.data(), int(buffer.byteLength())), bytes);
}

void tst_TPayload::customDataString_data()
{
    QTest::addColumn<QByteArray>("custom");
    QTest::addColumn<QString>("text");
    // The explicit size, 15 characters plus 3 NULs, is needed because the constructor would
    // otherwise stop at the first NUL.
    QTest::newRow("text padded with NULs") << QByteArray("<requirements/>\0\0\0", 18)
                                           << "<requirements/>";
    QTest::newRow("no NUL at all") << QByteArray("abc") << "abc";
    QTest::newRow("UTF-8") << QString::fromUtf8("Größe").toUtf8() << QString::fromUtf8("Größe");
    QTest::newRow("none") << QByteArray() << "";
}

void tst_TPayload::customDataString()
{
    QFETCH(QByteArray, custom);
    QFETCH(QString, text);
    QCOMPARE(package(m_dir->path(), plainStub(), {}, {}, custom, path("c.bin")), 0);
    TPayload payload(PAYLOAD_MARKER);
    QVERIFY(payload.load(TStr(path("c.bin"))));
    QCOMPARE(payload.customDataString(), text);
    void *data = nullptr;
    // Starting at -1 shows that the length is written even when there is no custom data and the
    // answer is 0.
    long length = -1;
    QCOMPARE(payload.customData(&data, &length), long(custom.size()));
    QCOMPARE(length, long(custom.size()));
}

// The expected size is the larger of the minimum and the UTF-8 byte count plus one for the NUL.
// "short" needs 5 + 1 = 6 and is padded to 64; five é take 10 + 1 = 11 bytes, above the minimum of
// 6.
void tst_TPayload::setCustomDataText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<long>("size");
    QTest::newRow("padded to the minimum") << "short" << 64 << 64L;
    QTest::newRow("longer than the minimum keeps its NUL") << QString(100, 'x') << 10 << 101L;
    QTest::newRow("exactly the minimum keeps its NUL") << QString(10, 'x') << 10 << 11L;
    QTest::newRow("UTF-8 longer than its characters")
        << QString::fromUtf8("ééééé") << 6 << 11L;
    QTest::newRow("empty") << "" << 0 << 1L;
}

void tst_TPayload::setCustomDataText()
{
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(long, size);
    TPayload payload(PAYLOAD_MARKER);
    payload.SetCustomData(TStr(text), minimum);
    void *data = nullptr;
    long length = 0;
    QCOMPARE(payload.customData(&data, &length), size);
    const QByteArray area(static_cast<const char *>(data), int(length));
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(area.left(utf8.size()), utf8);
    // Everything behind the text must be zero, for example 64 - 5 = 59 bytes in the first row.
    QCOMPARE(area.mid(utf8.size()), QByteArray(int(size) - utf8.size(), '\0'));
    QCOMPARE(payload.customDataString(), text);
    payload.FreeCustomData();
    QCOMPARE(payload.customData(&data, &length), 0L);
}

void tst_TPayload::packageAndUpdate()
{
    writeFile(path("stub"), plainStub());
    writeFile(path("data/readme.txt"), "read me");
    TPayload out(PAYLOAD_MARKER);
    // The stub and the source file are given by relative names, which are found through the search
    // path set next.
    out.setStubFile(TStr("stub"));
    out.setSearchPath(TStr(m_dir->path()));
    QVERIFY(out.addGroup(TStr("docs"), TStr("data"), TStr(), 0, 0));
    QVERIFY(out.addFile(TStr("readme"), TStr("data/readme.txt"), TStr("docs"), 0));
    out.setCommand(TStr("docs"), TStr("run me"));
    out.SetCustomData(TStr("<requirements/>"), 256);
    QVERIFY(out.package(TStr(path("setup.bin"))));

    TPayload in(PAYLOAD_MARKER);
    QVERIFY(in.load(TStr(path("setup.bin"))));
    QCOMPARE(in.customDataString(), QString("<requirements/>"));
    // The lookup path joins the group and the file's symbol, not the source path data/readme.txt.
    const TPayloadBuffer readme = in.unpackData(in.symbolForPath("docs/readme"));
    QCOMPARE(QByteArray(readme.data(), int(readme.byteLength())), QByteArray("read me"));
    Archive a;
    a.bytes = readFile(path("setup.bin"));
    // Reads the command from the raw bytes of the first group record, independently of the loading
    // code.
    QCOMPARE(text256(a.bytes, a.groupRecord(0) + 536), QByteArray("run me"));

    TPayload update(PAYLOAD_MARKER);
    update.SetCustomData(TStr("<requirements><disk/></requirements>"), 256);
    // This object has loaded no archive; it carries just the new custom data, which is written
    // over the 256-byte area reserved when packaging.
    QCOMPARE(update.updateCustomData(TStr(path("setup.bin"))), 0L);
    QVERIFY(in.load(TStr(path("setup.bin"))));
    QCOMPARE(in.customDataString(), QString("<requirements><disk/></requirements>"));
    // 300 characters and the NUL need 301 bytes, more than the 256 reserved, so the update is
    // refused with 1006.
    update.SetCustomData(TStr(QString(300, 'x')), 0);
    QCOMPARE(update.updateCustomData(TStr(path("setup.bin"))), 1006L);
    // Mode r+ allows writing without truncating the archive. The stream is closed before reloading
    // so that buffered writes reach the file.
    FILE *f = fopen(QFile::encodeName(path("setup.bin")).constData(), "r+");
    update.SetCustomData(TStr("<again/>"), 0);
    QCOMPARE(update.updateCustomDataHandle(f), 0L);
    fclose(f);
    QVERIFY(in.load(TStr(path("setup.bin"))));
    QCOMPARE(in.customDataString(), QString("<again/>"));
}

void tst_TPayload::bufferSharing()
{
    TPayloadBuffer a(16);
    QVERIFY(a.isValid());
    memset(a.data(), 'a', 16);
    // A copy shares the block instead of duplicating it, so both report the same address.
    TPayloadBuffer b(a);
    const void *bytes = a.data();
    QCOMPARE(static_cast<const void *>(b.data()), bytes);
    TPayloadBuffer c(0);
    QVERIFY(!c.isValid());
    QVERIFY(!c.data());
    c = b;
    c = c;
    QCOMPARE(static_cast<const void *>(c.data()), bytes);
    {
        TPayloadBuffer d(8);
        // The assignment drops d's own 8-byte block and joins the shared one; leaving the scope
        // must then give up just d's share.
        d = a;
    }
    a = TPayloadBuffer(4);
    QCOMPARE(a.byteLength(), qint64(4));
    QCOMPARE(QByteArray(c.data(), 16), QByteArray(16, 'a')); // still held by b and c
    QVERIFY(!TPayloadBuffer(-5).isValid());
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(tst_TPayload)
#include "tst_tpayload.moc"
