/*
 * Checks the packaged file format byte by byte, along with the payload calls that write, patch and
 * search for such files. Tests put small inputs in a temporary folder, run the calls, then look at
 * the result in two ways: raw, through the offsets of Archive, and again through payload_load and
 * the query calls. The raw view catches a layout change on which writer and loader would still
 * agree. Tests share only the folder pointer, which init() replaces each time, so none can lean on
 * files left by another. Sizes and offsets stand as plain numbers on purpose of comparison: a
 * changed record layout must fail here.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "payloadtestutil.h"
#include "testfiles.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace PayloadTest;

// QtTest runs the private slots as tests. A slot named after a test with _data added only fills a
// table, and the test then runs once per row. Helpers stay outside the slots section, or they
// would be taken for tests.
class tst_PayloadFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void layout();
    void emptyArchive_data();
    void emptyArchive();
    void groupWithoutFiles();
    void defaultGroupAndDuplicates();
    void textsTooLongAreRefused();
    void markerPatched_data();
    void markerPatched();
    void packagingErrors_data();
    void packagingErrors();
    void outputNotARegularFile_data();
    void outputNotARegularFile();
    void cancelledPackaging();
    void packagingNotices_data();
    void packagingNotices();
    void temporaryFileMadeAfresh_data();
    void temporaryFileMadeAfresh();
    void repackagingLoadedArchive();
    void updateCustomData_data();
    void updateCustomData();
    void findFile_data();
    void findFile();
    void oneMarkerCopyInProgram();

private:
    // Usable only after init() has filled m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    Archive standardArchive(const QByteArray &stub, const QByteArray &custom);

    // Held by pointer so that it can be replaced; deleting a QTemporaryDir also removes the folder
    // and its content.
    QScopedPointer<QTemporaryDir> m_dir;
};

// QtTest calls this before each test function and again before each data row, so every row starts
// in an empty folder.
void tst_PayloadFormat::init()
{
    // The new folder is made before the old one is deleted, so the two never have the same path.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Packages the standard groups and files onto stub and returns the bytes of out.bin. The stub
// stays behind as stub.bin and the sources below src, which repackagingLoadedArchive() relies on.
Archive tst_PayloadFormat::standardArchive(const QByteArray &stub, const QByteArray &custom)
{
    Archive a;
    QString error;
    int result = package(m_dir->path(), stub, standardGroups(), standardFiles(), custom,
                         path("out.bin"), &error);
    // Only a warning, because QVERIFY and QCOMPARE leave with a plain return, which does not
    // compile in a function that returns a value. The caller's comparisons then fail on the
    // missing bytes.
    if (result != PAYLOAD_OK)
        qWarning("packaging failed: %d %s", result, qPrintable(error));
    a.bytes = readFile(path("out.bin"));
    return a;
}

// Pins down the whole layout: stub, file data, file records, group records, custom data, info
// block. With the standard files the data is 11 + 3000 + 21 = 3032 bytes, so the file has 4096 +
// 3032 + 2520 + 2736 + 64 + 344 = 12792 bytes and the info block starts at 12448.
void tst_PayloadFormat::layout()
{
    const QByteArray stub = plainStub(4096);
    const QByteArray custom = customBytes(64);
    const QList<FileEntry> files = standardFiles();
    Archive a = standardArchive(stub, custom);

    qint64 data = 0;
    for (const FileEntry &f : files)
        data += f.content.size();
    QCOMPARE(qint64(a.bytes.size()), stub.size() + data + 3 * 840 + 2 * 1368 + 64 + 344);
    // This stub holds no marker, so packaging must copy it unchanged.
    QCOMPARE(a.bytes.left(stub.size()), stub);

    // info block
    const qint64 info = a.infoOffset();
    QCOMPARE(a.bytes.mid(int(info), 8), QByteArray("pAyLodE\0", 8));
    QCOMPARE(a.info(8), qint64(344));
    QCOMPARE(a.info(16), qint64(1));
    QCOMPARE(a.info(24), qint64(0));
    QCOMPARE(a.info(32), qint64(3));
    QCOMPARE(a.info(40), qint64(2));
    // The directory size counts the custom data too: 2520 + 2736 + 64 = 5320. Archive finds the
    // first file record by going back this far from the info block, here to 7128.
    QCOMPARE(a.info(48), qint64(3 * 840 + 2 * 1368 + 64));
    QCOMPARE(a.info(56), data);
    // Positions in the info block are relative to its own start and thus negative: the group
    // records begin 2736 + 64 = 2800 bytes before it, the custom data 64 bytes before it.
    QCOMPARE(a.info(64), -qint64(2 * 1368 + 64));
    QCOMPARE(a.info(72), qint64(-64));
    QCOMPARE(a.info(80), qint64(64));
    // Compares all 256 bytes; text256() would stop at the first NUL and miss leftovers behind it.
    QCOMPARE(a.bytes.mid(int(info) + 88, 256), QByteArray(256, '\0'));

    // file records in map order, data right after the stub
    const QList<QByteArray> groupOf{"top", "sub", "top"};
    // Data positions are absolute, counted from the start of the file, unlike the links between
    // records. Here they are 4096, 4107 and 7107.
    qint64 offset = stub.size();
    for (int i = 0; i < 3; i++) {
        const qint64 r = a.fileRecord(i);
        QCOMPARE(a.field(r), qint64(840));
        QCOMPARE(a.field(r + 8), qint64(1));
        QCOMPARE(a.field(r + 16), qint64(0));
        QCOMPARE(text256(a.bytes, r + 24), files[i].name.toUtf8());
        QCOMPARE(text256(a.bytes, r + 280), groupOf[i]);
        QCOMPARE(a.field(r + 536), offset);
        QCOMPARE(a.field(r + 544), qint64(files[i].content.size()));
        QCOMPARE(a.field(r + 552), qint64(0));
        QCOMPARE(a.field(r + 568), qint64(0));
        // The stored mode holds the file type bits as well as the permissions.
        QCOMPARE(a.field(r + 576), qint64(S_IFREG | files[i].mode));
        // The record keeps the full path the file was packaged from, in the encoding of file
        // names, not just its name in the archive.
        QCOMPARE(text256(a.bytes, r + 584), QFile::encodeName(path("src/" + files[i].name)));
        QCOMPARE(a.bytes.mid(int(offset), files[i].content.size()), files[i].content);
        offset += files[i].content.size();
    }
    // the files of "top" interleave with "sub": one.txt -> three.sh
    QCOMPARE(a.field(a.fileRecord(0) + 560), a.fileRecord(2) - a.fileRecord(0));
    // A link of 0 ends the chain: two.bin is the only file of "sub", and three.sh is the last of
    // "top".
    QCOMPARE(a.field(a.fileRecord(1) + 560), qint64(0));
    QCOMPARE(a.field(a.fileRecord(2) + 560), qint64(0));

    // group records
    const qint64 top = a.groupRecord(0), sub = a.groupRecord(1);
    // Fields that are alike in both groups; those that differ follow below.
    for (qint64 g : {top, sub}) {
        QCOMPARE(a.field(g), qint64(1368));
        QCOMPARE(a.field(g + 8), qint64(1));
        QCOMPARE(a.field(g + 16), qint64(0));
        QCOMPARE(a.bytes.mid(int(g) + 280, 256), QByteArray(256, '\0'));
        QCOMPARE(a.bytes.mid(int(g) + 536, 256), QByteArray(256, '\0'));
        QCOMPARE(a.field(g + 816), qint64(0));
        QCOMPARE(a.field(g + 832), qint64(0));
        // The group was added with mode 0. The value stored instead is octal 100755, the same bits
        // as S_IFREG | 0755. defaultGroupAndDuplicates() shows that a mode other than 0 is stored
        // as given.
        QCOMPARE(a.field(g + 1352), qint64(0x81ED));
        QCOMPARE(a.field(g + 1360), qint64(0));
    }
    QCOMPARE(text256(a.bytes, top + 24), QByteArray("top"));
    // The link to a group's first file is relative to the group record. File records come first,
    // so it is negative: -2520 for "top", and 840 - (2520 + 1368) = -3048 for "sub".
    QCOMPARE(a.field(top + 792), a.fileRecord(0) - top);
    // Distance to the next group record; 0 in the last group.
    QCOMPARE(a.field(top + 800), qint64(1368));
    QCOMPARE(a.field(top + 808), qint64(2));
    // The byte total covers just the group's own files, 11 + 21 = 32. The 3000 bytes of "sub" are
    // not added to its parent.
    QCOMPARE(a.field(top + 824), qint64(files[0].content.size() + files[2].content.size()));
    QCOMPARE(text256(a.bytes, top + 840), QByteArray("top"));
    QCOMPARE(text256(a.bytes, top + 1096), QByteArray());
    QCOMPARE(text256(a.bytes, sub + 24), QByteArray("sub"));
    QCOMPARE(a.field(sub + 792), a.fileRecord(1) - sub);
    QCOMPARE(a.field(sub + 800), qint64(0));
    QCOMPARE(a.field(sub + 808), qint64(1));
    QCOMPARE(a.field(sub + 824), qint64(3000));
    QCOMPARE(text256(a.bytes, sub + 840), QByteArray("sub"));
    // The parent is stored by name, not as a link.
    QCOMPARE(text256(a.bytes, sub + 1096), QByteArray("top"));

    // custom data right before the info block
    QCOMPARE(a.bytes.mid(int(info - 64), 64), custom);
}

void tst_PayloadFormat::emptyArchive_data()
{
    QTest::addColumn<int>("customLength");
    QTest::newRow("custom data only") << 40;
    QTest::newRow("nothing at all") << 0;
}

// An archive without files or groups must still load. With 40 custom bytes it is 4096 + 40 + 344 =
// 4480 bytes long.
void tst_PayloadFormat::emptyArchive()
{
    QFETCH(int, customLength);
    const QByteArray custom = customBytes(customLength);
    QCOMPARE(package(m_dir->path(), plainStub(), {}, {}, custom, path("out.bin")), 0);
    Archive a;
    a.bytes = readFile(path("out.bin"));
    QCOMPARE(qint64(a.bytes.size()), qint64(plainStub().size() + customLength + 344));
    QCOMPARE(a.info(40), qint64(0));
    // With no records left, the group position and the custom data position fall together.
    QCOMPARE(a.info(64), qint64(-customLength));
    QCOMPARE(a.info(72), qint64(-customLength));
    QCOMPARE(a.info(80), qint64(customLength));

    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("out.bin"))), 0);
    QCOMPARE(payload_group_count(p), qint64(0));
    QCOMPARE(payload_file_count(p), qint64(0));
    void *data = nullptr;
    // Starts at -1 so that a length the call leaves unset cannot pass for the empty case.
    int64_t length = -1;
    QCOMPARE(payload_get_custom_data(p, &data, &length), int64_t(customLength));
    // In the row without custom data this holds whether data is null or not, as both give an empty
    // array of length 0.
    QCOMPARE(QByteArray(static_cast<char *>(data), int(length)), custom);
    payload_uninit(p);
}

// A group without files gets a record like the others, and readers must go by its count.
void tst_PayloadFormat::groupWithoutFiles()
{
    QList<GroupEntry> groups = standardGroups();
    groups.append({"empty", "nothing", ""});
    QCOMPARE(package(m_dir->path(), plainStub(), groups, standardFiles(), QByteArray(),
                     path("out.bin")),
             0);
    Archive a;
    a.bytes = readFile(path("out.bin"));
    const qint64 g = a.groupRecord(2);
    QCOMPARE(text256(a.bytes, g + 24), QByteArray("empty"));
    QCOMPARE(a.field(g + 808), qint64(0));
    QCOMPARE(a.field(g + 824), qint64(0));
    // With no file to point to, the link leads to the first file record, which belongs to "top".
    // It means nothing while the count is 0, so following it unchecked would list a foreign file.
    QCOMPARE(g + a.field(g + 792), a.directoryStart());
    QCOMPARE(a.field(g + 800), qint64(0));
    // "sub" was the last group in layout() with a 0 here; a third group gives it a link.
    QCOMPARE(a.field(a.groupRecord(1) + 800), qint64(1368));
}

// A file added without a group goes to "default", which is made on first use. File names must be
// unique in the whole archive, not just in their group, and group names must be unique too; a
// second use answers 1005.
void tst_PayloadFormat::defaultGroupAndDuplicates()
{
    writeFile(path("a"), "A");
    writeFile(path("b"), "B");
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_add_file(p, TStr("a"), TStr(path("a")), TStr(), 0), 0);
    QCOMPARE(payload_add_file(p, TStr("b"), TStr(path("b")), TStr(), 0), 0);
    QCOMPARE(payload_add_group(p, TStr("default"), TStr("x"), TStr(), 0, 0), 1005);
    QCOMPARE(payload_add_group(p, TStr("g"), TStr("g"), TStr(), 0700, 0), 0);
    QCOMPARE(payload_add_group(p, TStr("g"), TStr("other"), TStr(), 0, 0), 1005);
    // a refused file still adds the missing group it names
    QCOMPARE(payload_add_file(p, TStr("a"), TStr(path("b")), TStr("late"), 0), 1005);

    // The stub may be any file that is not empty; here it is the single byte "A".
    payload_set_stub_file(p, TStr(path("a")));
    QCOMPARE(payload_package(p, TStr(path("out.bin"))), 0);
    payload_uninit(p);

    p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("out.bin"))), 0);
    // The groups are "default", "g" and "late", in the order they came up.
    QCOMPARE(payload_group_count(p), qint64(3));
    QCOMPARE(payload_group_file_count(p, TStr("default")), qint64(2));
    QCOMPARE(payload_group_file_count(p, TStr("late")), qint64(0));
    QCOMPARE(payload_file_length(p, TStr("a")), int64_t(1)); // the first "a" stays
    TStr directory;
    // Index 1 is "g"; its directory shows that the refused second "g" changed nothing.
    QCOMPARE(payload_group_entry(p, 1, nullptr, directory, nullptr, nullptr, nullptr), 0);
    QCOMPARE(QString(directory), QString("g"));
    payload_uninit(p);
    Archive a;
    a.bytes = readFile(path("out.bin"));
    QCOMPARE(a.field(a.groupRecord(1) + 1352), qint64(0700));
}

// A 256-byte field keeps one byte for the NUL, so 255 bytes of text is the limit, counted in UTF-8
// bytes and not in characters.
void tst_PayloadFormat::textsTooLongAreRefused()
{
    writeFile(path("a"), "A");
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    const QString longest(255, 'n');
    QCOMPARE(payload_add_file(p, TStr(longest), TStr(path("a")), TStr("g"), 0), 0);
    QCOMPARE(payload_add_file(p, TStr(longest + "x"), TStr(path("a")), TStr("g"), 0), 1006);
    // 128 two-byte characters are 256 bytes: no room for the NUL
    QCOMPARE(payload_add_group(p, TStr(QString(128, QChar(0xE9))), TStr(), TStr(), 0, 0), 1006);
    // 127 characters of two bytes make 254 bytes, which fit.
    QCOMPARE(payload_add_group(p, TStr(QString(127, QChar(0xE9))), TStr(), TStr(), 0, 0), 0);
    // A call that succeeds leaves no message from the refusal before it.
    QVERIFY(QByteArray(payload_last_error(p)).isEmpty());
    QCOMPARE(payload_add_group(p, TStr("d"), TStr(QString(300, 'd')), TStr(), 0, 0), 1006);
    QVERIFY(QByteArray(payload_last_error(p)).contains("longer than a payload record field"));
    payload_uninit(p);
}

// The stub is copied 16 MiB at a time, so the marker is placed around that boundary in each way
// that could break a search working chunk by chunk. The patched field begins 17 bytes into the
// marker and is 8 bytes long.
void tst_PayloadFormat::markerPatched_data()
{
    QTest::addColumn<qint64>("stubSize");
    QTest::addColumn<qint64>("markerAt"); // -1: no marker in the stub
    QTest::addColumn<QByteArray>("before");

    const qint64 chunk = 16 * 1024 * 1024;
    QTest::newRow("no marker") << qint64(5000) << qint64(-1) << QByteArray();
    QTest::newRow("inside the first chunk") << qint64(5000) << qint64(1000) << QByteArray();
    // The first 6 bytes of the text end one chunk and the rest starts the next.
    QTest::newRow("text across the chunk boundary")
        << chunk + 4096 << chunk - 6 << QByteArray();
    // The text is complete in the first chunk, but the field runs from chunk - 3 to chunk + 4: 3
    // bytes on one side and 5 on the other.
    QTest::newRow("offset bytes across the boundary")
        << chunk + 4096 << chunk - 20 << QByteArray();
    // The field starts at chunk - 17 + 17, the first byte of the next chunk.
    QTest::newRow("offset starts the next chunk") << chunk + 4096 << chunk - 17 << QByteArray();
    QTest::newRow("after an extra underscore") << qint64(5000) << qint64(1000) << QByteArray("_");
    // The five bytes sit at chunk - 8 and the real marker at chunk - 3. A search that gives up on
    // the false start must still take up the true one and carry it across the boundary.
    QTest::newRow("after a partial match across the boundary")
        << chunk + 4096 << chunk - 3 << QByteArray("__iNt");
}

// Packaging must write the position of the info block into the marker's field and leave every
// other stub byte alone.
void tst_PayloadFormat::markerPatched()
{
    QFETCH(qint64, stubSize);
    QFETCH(qint64, markerAt);
    QFETCH(QByteArray, before);

    QByteArray stub = plainStub(int(stubSize));
    // The '0' that ends the text is also the first byte of the field, so 7 zero bytes complete it:
    // 17 + 8 = 25 bytes in all.
    const QByteArray marker = markerText() + QByteArray(7, '\0');
    if (markerAt >= 0) {
        // Both replacements keep the length, so the stub size and the marker position stay as the
        // row gives them.
        stub.replace(int(markerAt), marker.size(), marker);
        stub.replace(int(markerAt - before.size()), before.size(), before);
    }
    QCOMPARE(package(m_dir->path(), stub, standardGroups(), standardFiles(), customBytes(8),
                     path("out.bin")),
             0);
    Archive a;
    a.bytes = readFile(path("out.bin"));
    QByteArray expected = stub;
    // Without a marker the stub must come through unchanged, and expected stays equal to it.
    if (markerAt >= 0)
        setLe64(expected, markerAt + 17, a.infoOffset());
    QCOMPARE(a.bytes.size() > stub.size(), true);
    QVERIFY2(a.bytes.left(stub.size()) == expected, "only the 8 offset bytes may change");
    if (markerAt >= 0) {
        // Follows the patched field as a reader would: an absolute position that must land on the
        // start of the info block.
        const qint64 offset = le64(a.bytes, markerAt + 17);
        QCOMPARE(a.bytes.mid(int(offset), 8), QByteArray("pAyLodE\0", 8));
    }
    QFile::remove(path("stub.bin"));
}

void tst_PayloadFormat::packagingErrors_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing stub") << "stub" << "Could not find stub file";
    QTest::newRow("empty stub") << "empty stub" << "Could not copy stub file";
    QTest::newRow("missing source") << "source" << "Could not find payload file";
    QTest::newRow("source is a folder") << "folder" << "error copying file";
    QTest::newRow("output folder missing") << "output" << "Could not open temp file for write";
}

// Each row spoils one input and leaves the others good, so the message can be tied to its cause.
// All of them answer 1006.
void tst_PayloadFormat::packagingErrors()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    writeFile(path("stub"), what == "empty stub" ? QByteArray() : plainStub());
    writeFile(path("data"), "data");
    QDir().mkpath(path("folder"));
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    payload_set_stub_file(p, TStr(what == "stub" ? path("nostub") : path("stub")));
    const QString source = what == "source" ? path("nodata") : what == "folder" ? path("folder")
                                                                               : path("data");
    // Adding succeeds even for a missing source or a folder; the source is looked at only while
    // packaging.
    QCOMPARE(payload_add_file(p, TStr("f"), TStr(source), TStr(), 0), 0);
    const QString out = what == "output" ? path("no/such/out.bin") : path("out.bin");
    QCOMPARE(payload_package(p, TStr(out)), 1006);
    QVERIFY2(QString(payload_last_error(p)).contains(message), payload_last_error(p));
    // The message must also reach the notification function, under code 0, and exactly once.
    QVERIFY(r.texts(0).filter(message).size() == 1);
    QVERIFY(!QFile::exists(out));
    payload_uninit(p);
}

void tst_PayloadFormat::outputNotARegularFile_data()
{
    addNotRegularFileRows();
}

// The package is renamed over its output, which would destroy what else
// stands there or lose a link: refused before anything is written, the
// message naming the output, and left as it was.
void tst_PayloadFormat::outputNotARegularFile()
{
    QFETCH(QString, there);
    writeFile(path("stub"), plainStub());
    writeFile(path("data"), "data");
    writeFile(path("victim"), "victim");
    const QString out = path("out.bin");
    const QByteArray name = QFile::encodeName(out);
    // Checked before the helper runs, so that a missing right gives a skipped row and not a
    // failure.
    if (there == "device" && ::geteuid() != 0)
        QSKIP("making a device node needs the super-user");
    // The answer is an error text, empty on success.
    const QString made = makeNotRegularFile(there, out, path("victim"));
    QVERIFY2(made.isEmpty(), qPrintable(made));
    struct stat before;
    // lstat looks at a link itself; stat would follow it and miss that the link was replaced.
    QCOMPARE(::lstat(name.constData(), &before), 0);

    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    payload_set_stub_file(p, TStr(path("stub")));
    QCOMPARE(payload_add_file(p, TStr("f"), TStr(path("data")), TStr(), 0), 0);
    QCOMPARE(payload_package(p, TStr(out)), 1006);
    QCOMPARE(QString(payload_last_error(p)).trimmed(),
             QStringLiteral("Output file %1 exists and is not a regular file").arg(out));
    payload_uninit(p);

    struct stat after;
    QCOMPARE(::lstat(name.constData(), &after), 0);
    // An unchanged inode shows that nothing was renamed over the name, even by something of the
    // same kind.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QVERIFY(!QFileInfo::exists(out + ".tmp"));
    QCOMPARE(readFile(path("victim")), QByteArray("victim"));
}

// Cancels from inside the notification function, in the middle of a run, and checks that the
// context can be used again.
void tst_PayloadFormat::cancelledPackaging()
{
    writeFile(path("stub"), plainStub());
    writeFile(path("data"), "data");
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    // The recorder cancels once and then clears cancelOn, so the second run below gets through.
    r.cancelOn = 202; // during the copy of the stub
    payload_set_stub_file(p, TStr(path("stub")));
    QCOMPARE(payload_add_file(p, TStr("f"), TStr(path("data")), TStr(), 0), 0);
    QCOMPARE(payload_package(p, TStr(path("out.bin"))), 1009);
    QVERIFY(!QFile::exists(path("out.bin"))); // no half-written package
    QCOMPARE(payload_package(p, TStr(path("out.bin"))), 0); // the flag was cleared
    payload_uninit(p);
    p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("out.bin"))), 0);
    QCOMPARE(payload_file_length(p, TStr("f")), int64_t(4));
    payload_uninit(p);
}

void tst_PayloadFormat::packagingNotices_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("chunks"); // the texts of 202 after the stub's
    const int buffer = 16 * 1024 * 1024;
    QTest::newRow("empty and small files") << QList<int>({0, 5, 4096}) << QStringList({"5", "4096"});
    // Exactly one full buffer gives a single notice, with no empty one after it.
    QTest::newRow("one copy buffer") << QList<int>({buffer}) << QStringList({"16777216"});
    QTest::newRow("past one copy buffer")
        << QList<int>({3, buffer + 5, 2 * 1024 * 1024})
        << QStringList({"3", "16777216", "5", "2097152"});
}

// What a packaging run tells its notification function about each file:
// where it streams from, one 202 per copy buffer's worth of its bytes and
// one for the rest, and what it added, as the copy between streams does.
void tst_PayloadFormat::packagingNotices()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, chunks);
    writeFile(path("stub"), plainStub());
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    payload_set_stub_file(p, TStr(path("stub")));
    // The copy of the stub comes first and allocates the buffer; each file after it reuses that
    // buffer.
    QStringList expected{"copy file", "Allocated a copy buffer of 16777216 bytes"};
    for (int i = 0; i < sizes.size(); i++) {
        const QString source = path(QString("src/f%1").arg(i));
        QVERIFY(writeFile(source, binaryContent(sizes[i])));
        QCOMPARE(payload_add_file(p, TStr(QString("f%1").arg(i)), TStr(source), TStr(), 0), 0);
        expected << "streaming file: " + source << "copy file" << "Using preallocated buffer of 16777216"
                 << QString("added file: %1 of %2 bytes").arg(source).arg(sizes[i]);
    }
    QCOMPARE(payload_package(p, TStr(path("out.bin"))), 0);
    payload_uninit(p);
    // Compares the full list, so an extra, missing or reordered text under code 0 fails.
    QCOMPARE(r.texts(0), expected);
    QCOMPARE(r.texts(202), QStringList(QString::number(plainStub().size())) + chunks);
}

void tst_PayloadFormat::temporaryFileMadeAfresh_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a symbolic link") << "symbolic link";
    QTest::newRow("a hard link") << "hard link";
    QTest::newRow("a file of an earlier run") << "file";
}

// The temporary file beside the output is made new: whatever stands at
// its name is removed first, so packaging never writes through a link
// planted there into another file.
void tst_PayloadFormat::temporaryFileMadeAfresh()
{
    // The victim stands for another file that a planted link leads to.
    QFETCH(QString, planted);
    const QByteArray victim = "not to be written\n";
    QVERIFY(writeFile(path("victim"), victim));
    const QString temporary = path("out.bin.tmp");
    // The plain file of 100000 bytes is longer than the package, 4096 + 3032 + 2520 + 2736 + 8 +
    // 344 = 12736 bytes. If it were overwritten in place, its old tail would stand behind the info
    // block.
    if (planted == "symbolic link")
        QVERIFY(QFile::link(path("victim"), temporary));
    else if (planted == "hard link")
        QCOMPARE(::link(QFile::encodeName(path("victim")).constData(),
                        QFile::encodeName(temporary).constData()),
                 0);
    else
        QVERIFY(writeFile(temporary, QByteArray(100000, 'x')));
    QCOMPARE(package(m_dir->path(), plainStub(), standardGroups(), standardFiles(), customBytes(8),
                     path("out.bin")),
             0);
    QCOMPARE(readFile(path("victim")), victim);
    // The victim must still be a regular file itself, not only read the same.
    QVERIFY(QFileInfo(path("victim")).isFile() && !QFileInfo(path("victim")).isSymLink());
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("out.bin"))), 0);
    QCOMPARE(payload_file_count(p), int64_t(3));
    payload_uninit(p);
}

// Packages a context that was loaded and not built up by adding files. Links and flags must be
// worked out anew, not copied from the records that were read.
void tst_PayloadFormat::repackagingLoadedArchive()
{
    Archive a = standardArchive(plainStub(), customBytes(16));
    // a damaged but loadable link on the last file of "top", and a
    // created-by-unpack flag written into every record
    a.setField(a.fileRecord(2) + 560, 12345);
    for (int i = 0; i < 3; i++)
        a.setField(a.fileRecord(i) + 552, PAYLOAD_FLAG_CREATED);
    for (int i = 0; i < 2; i++)
        a.setField(a.groupRecord(i) + 816, PAYLOAD_FLAG_CREATED);
    QVERIFY(writeFile(path("damaged.bin"), a.bytes));

    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("damaged.bin"))), 0);
    QDir().mkpath(path("target"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(path("target"))), 0); // flags set in memory now
    // This is the stub that standardArchive() left in the folder.
    payload_set_stub_file(p, TStr(path("stub.bin")));
    QCOMPARE(payload_package(p, TStr(path("again.bin"))), 0);
    payload_uninit(p);

    Archive b;
    b.bytes = readFile(path("again.bin"));
    // The same size shows that the 16 bytes of custom data came along, though they were not set
    // again.
    QCOMPARE(b.bytes.size(), a.bytes.size());
    // Loading gathers the files by group, so three.sh is now record 1 and the link is 840, where
    // the first archive had 1680. The damaged 12345 is gone as well.
    QCOMPARE(b.field(b.fileRecord(0) + 560), b.fileRecord(1) - b.fileRecord(0)); // one -> three
    QCOMPARE(b.field(b.fileRecord(1) + 560), qint64(0));
    QCOMPARE(b.field(b.fileRecord(2) + 560), qint64(0));
    for (int i = 0; i < 3; i++)
        QCOMPARE(b.field(b.fileRecord(i) + 552), qint64(0));
    for (int i = 0; i < 2; i++)
        QCOMPARE(b.field(b.groupRecord(i) + 816), qint64(0));

    // the loaded map lists the group's files together: one, three, two
    p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("again.bin"))), 0);
    QCOMPARE(payload_group_file_count(p, TStr("top")), qint64(2));
    QCOMPARE(payload_group_file_count(p, TStr("sub")), qint64(1));
    QCOMPARE(payload_file_length(p, TStr("two.bin")), int64_t(3000));
    payload_uninit(p);
}

// 1004 stands for a file that does not end in a valid info block, 1006 for an area that is too
// small or a file that is not there.
void tst_PayloadFormat::updateCustomData_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("newLength");
    QTest::addColumn<int>("result");
    QTest::newRow("shorter text") << "archive" << 40 << 0;
    QTest::newRow("same size") << "archive" << 64 << 0;
    QTest::newRow("longer than the area") << "archive" << 65 << 1006;
    QTest::newRow("bytes after the info block") << "trailing" << 10 << 1004;
    QTest::newRow("plain file") << "plain" << 10 << 1004;
    QTest::newRow("shorter than an info block") << "tiny" << 10 << 1004;
    QTest::newRow("missing file") << "missing" << 10 << 1006;
}

// The custom data is overwritten in place: the area keeps its size, and a refused update must
// leave the file untouched.
void tst_PayloadFormat::updateCustomData()
{
    QFETCH(QString, file);
    QFETCH(int, newLength);
    QFETCH(int, result);

    const QByteArray original = standardArchive(plainStub(), customBytes(64)).bytes;
    QByteArray bytes = original;
    if (file == "trailing")
        bytes.append("tail");
    else if (file == "plain")
        bytes = plainStub();
    else if (file == "tiny")
        bytes = "tiny";
    if (file != "missing")
        QVERIFY(writeFile(path("target.bin"), bytes));

    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QByteArray custom(newLength, 'z');
    // The context is handed memory from memory_allocate, as package() does it, and the test does
    // not free it.
    void *area = memory_allocate(size_t(newLength));
    memcpy(area, custom.constData(), size_t(newLength));
    payload_set_custom_data(p, area, newLength);
    QCOMPARE(payload_update_custom_data(p, TStr(path("target.bin"))), result);
    if (file == "archive" && result == 1006)
        QCOMPARE(QByteArray(payload_last_error(p)), QByteArray("File custom data area is too small"));
    payload_uninit(p);

    const QByteArray after = readFile(path("target.bin"));
    if (result != PAYLOAD_OK) {
        // readFile() answers an empty array for a file that is not there, so this also shows that
        // none was created.
        QCOMPARE(after, file == "missing" ? QByteArray() : bytes);
        return;
    }
    QByteArray expected = original;
    // The area starts 344 + 64 bytes before the end. In the row with 40 bytes, the last 24 keep
    // their old content.
    expected.replace(original.size() - 344 - 64, newLength, custom);
    QCOMPARE(after, expected);
    p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("target.bin"))), 0);
    void *data = nullptr;
    int64_t length = 0;
    payload_get_custom_data(p, &data, &length);
    // The stored length stays that of the area, 64, even after a shorter update, so a reader
    // cannot tell from it where the new text ends.
    QCOMPARE(length, int64_t(64));
    QVERIFY(QByteArray(static_cast<char *>(data), newLength) == custom);
    payload_uninit(p);
}

// "@" stands for the temporary folder, which is made anew for each row, so its path cannot be
// written into the table.
void tst_PayloadFormat::findFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("searchPath");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("found");
    // the working directory holds "here"; "a" holds "x", "b" holds "x" and "y"
    QTest::newRow("empty name") << "" << "a" << 1001 << "";
    QTest::newRow("absolute") << "@/b/y" << "a" << 0 << "@/b/y";
    QTest::newRow("first element wins") << "x" << "a:b" << 0 << "a/x";
    QTest::newRow("later element") << "y" << "a:b" << 0 << "b/y";
    QTest::newRow("working directory before later elements") << "here" << "a:b" << 0 << "here";
    // An empty element must not turn the name into "/y".
    QTest::newRow("empty elements are skipped") << "y" << "::b" << 0 << "b/y";
    QTest::newRow("empty search path") << "here" << "" << 0 << "here";
    QTest::newRow("not found") << "none" << "a:b" << 1001 << "";
    // "x" exists in "a" and "b", but without a search path neither is looked at.
    QTest::newRow("not found without a path") << "x" << "" << 1001 << "";
}

// Found paths are the path element and the name joined, and stay relative, as in "a/x".
void tst_PayloadFormat::findFile()
{
    QFETCH(QString, name);
    QFETCH(QString, searchPath);
    QFETCH(int, result);
    QFETCH(QString, found);
    writeFile(path("a/x"), "x");
    writeFile(path("b/x"), "x");
    writeFile(path("b/y"), "y");
    writeFile(path("here"), "h");
    const QString previous = QDir::currentPath();
    // Relative elements and the working directory itself are resolved against the current folder,
    // so it has to be the temporary one during the call.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    name.replace("@", m_dir->path());
    found.replace("@", m_dir->path());
    TStr out;
    const int r = payload_find_file(TStr(name), TStr(searchPath), out);
    // Put back before any comparison, since a failing QCOMPARE returns at once and would leave
    // later tests in a folder that gets deleted.
    QDir::setCurrent(previous);
    QCOMPARE(r, result);
    if (result == PAYLOAD_OK)
        QCOMPARE(QString(out), found);
}

// Searches the test program's own file for the marker text. A second copy would leave two places
// that look like the field to patch, so exactly one is allowed.
void tst_PayloadFormat::oneMarkerCopyInProgram()
{
    const QByteArray self = readFile(QCoreApplication::applicationFilePath());
    QVERIFY(!self.isEmpty());
    // The text is put together at run time from 17 bytes and a '0', so the test adds no copy of
    // its own to the program.
    const QByteArray marker = markerText();
    QCOMPARE(self.count(marker), 1);
}

// Makes a QCoreApplication without a GUI, which applicationFilePath() needs. The moc file is
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_PayloadFormat)
#include "tst_payloadformat.moc"
