/*
 * Loads packaged files, whole and damaged, through the payload C interface and checks the result
 * code, the error text and what the queries answer afterwards. The first step packages one
 * standard archive into a temporary folder and keeps its bytes in memory; the damage tests change
 * copies of those bytes, other tests load the packaged file by path. That file is shared by the
 * whole run, so a test that deletes or alters an archive works on a file of its own. Each test
 * creates its own contexts, loads into them, queries them and releases them last.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "payloadtestutil.h"

using namespace PayloadTest;

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the test of the same name. A new test that writes files needs a name in m_dir that no
// other test relies on; standard.bin has to stay as packaged.
class tst_PayloadReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void load_data();
    void load();
    void loadMissingFile();
    void loadAgainForgetsEverything();
    void notificationsOfALoad();
    void copiedLoad();
    void queries();
    void symbolForPath_data();
    void symbolForPath();
    void fileData();
    void groupChainsVisitOwnFiles();
    void damagedBytesNeverCrash();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Deleted with its content when the test object goes, so the tests may leave their files here.
    QTemporaryDir m_dir;
    Archive m_archive;
};

// A failed check here makes Qt Test skip all the tests, so none of them runs without the standard
// archive.
void tst_PayloadReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two groups and three files go in, with 64 bytes of custom data; the expected counts of 2 and
    // 3 and the length of 64 in later tests come from this call.
    QCOMPARE(package(m_dir.path(), plainStub(), standardGroups(), standardFiles(), customBytes(64),
                     path("standard.bin")),
             0);
    m_archive.bytes = readFile(path("standard.bin"));
    QVERIFY(!m_archive.bytes.isEmpty());
}

// Mutations of the standard archive, by name.
static QByteArray mutated(const Archive &good, const QString &how)
{
    // The QByteArray inside the copy is shared until the first write and then detached, so the
    // good archive stays whole. The names match the how column of load_data. A name that matches
    // nothing returns the valid bytes, so a misspelt row that expects an error fails instead of
    // passing unnoticed.
    Archive a = good;
    const qint64 info = a.infoOffset();
    const qint64 one = a.fileRecord(0), two = a.fileRecord(1);
    const qint64 top = a.groupRecord(0);
    if (how == "valid")
        return a.bytes;
    if (how == "empty")
        return QByteArray();
    if (how == "tiny")
        return a.bytes.left(100);
    // One missing byte shifts the end of the file, and a reader that measures back from the end no
    // longer meets the marker where it looks. Bytes appended after the info block have the same
    // effect.
    if (how == "cut")
        return a.bytes.left(a.bytes.size() - 1);
    if (how == "trailing")
        return a.bytes + "trailing bytes";
    // The running test program is a real executable that was never packaged: large enough, but
    // without an info block at its end.
    if (how == "program")
        return readFile(QCoreApplication::applicationFilePath());
    // The remaining cases change one field each and keep the length of the file. For example, a
    // group offset of minus the directory size, counted from the info block, lands on the first
    // file record, and 256 letters fill a name field with no room for a terminating zero.
    if (how == "marker")
        a.bytes[int(info)] = 'P';
    else if (how == "info size")
        a.setField(info + 8, 345);
    else if (how == "version")
        a.setField(info + 16, 2);
    else if (how == "directory too large")
        a.setField(info + 48, a.bytes.size());
    else if (how == "directory negative")
        a.setField(info + 48, -840);
    else if (how == "huge file count")
        a.setField(info + 32, qint64(1) << 40);
    else if (how == "huge group count")
        a.setField(info + 40, 0xFFFFFFFFll);
    else if (how == "custom negative")
        a.setField(info + 80, -64);
    else if (how == "counts disagree")
        a.setField(info + 32, 2);
    else if (how == "groups after info")
        a.setField(info + 64, 100);
    else if (how == "group on a file record")
        a.setField(info + 64, -a.directorySize());
    else if (how == "group record size")
        a.setField(top, 1369);
    else if (how == "file record size")
        a.setField(one, 841);
    else if (how == "group file count")
        a.setField(top + 808, 3);
    else if (how == "group file count negative")
        a.setField(top + 808, -1);
    else if (how == "first file outside")
        a.setField(top + 792, 1000000);
    else if (how == "next file outside")
        a.setField(one + 560, -1000000);
    else if (how == "next group outside")
        a.setField(top + 800, 1000000000);
    else if (how == "data in directory")
        a.setField(two + 536, a.directoryStart());
    else if (how == "data length negative")
        a.setField(two + 544, -5);
    else if (how == "data overlaps directory")
        a.setField(two + 544, 1000000);
    else if (how == "data offset huge")
        a.setField(two + 536, std::numeric_limits<qint64>::max() - 10);
    else if (how == "data total negative")
        a.setField(info + 56, -1);
    else if (how == "data total large")
        a.setField(info + 56, a.directoryStart() + 1);
    else if (how == "name fills field")
        a.bytes.replace(int(one + 24), 256, QByteArray(256, 'n'));
    else if (how == "name not utf-8")
        a.bytes.replace(int(one + 24), 4, QByteArray("o\xff\xfe\0", 4));
    return a.bytes;
}

// The rows that fail all give 1004, so the message is what proves that the intended check fired.
// The last two rows load without error: a name needs neither a terminating zero nor valid UTF-8.
void tst_PayloadReader::load_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // part of the error text; empty: no error

    QTest::newRow("valid") << "valid" << 0 << "";
    QTest::newRow("empty file") << "empty" << 1004 << "File is not big enough to contain a payload";
    QTest::newRow("shorter than an info block") << "tiny" << 1004 << "File is not big enough";
    QTest::newRow("info block cut short") << "cut" << 1004 << "Could not find payload info";
    QTest::newRow("bytes after the info block") << "trailing" << 1004 << "Could not find payload info";
    QTest::newRow("program never packaged") << "program" << 1004 << "Could not find payload info";
    QTest::newRow("other marker") << "marker" << 1004 << "Could not find payload info";
    QTest::newRow("wrong info size") << "info size" << 1004 << "Payload information has size";
    QTest::newRow("unknown version") << "version" << 1004 << "version 2";
    QTest::newRow("directory larger than the file")
        << "directory too large" << 1004 << "does not fit the file";
    QTest::newRow("negative directory size") << "directory negative" << 1004 << "does not fit";
    QTest::newRow("huge file count") << "huge file count" << 1004 << "counts do not match";
    QTest::newRow("huge group count") << "huge group count" << 1004 << "counts do not match";
    QTest::newRow("negative custom length") << "custom negative" << 1004 << "counts do not match";
    // The archive holds three files and is made to claim 2. A plausible number is refused too when
    // the sizes do not add up.
    QTest::newRow("counts disagree with the size") << "counts disagree" << 1004 << "counts";
    QTest::newRow("group records after the info block")
        << "groups after info" << 1004 << "start outside the directory";
    QTest::newRow("group records start on a file record")
        << "group on a file record" << 1004 << "Invalid group record 0";
    QTest::newRow("wrong group record size") << "group record size" << 1004 << "Invalid group";
    QTest::newRow("wrong file record size") << "file record size" << 1004 << "Invalid file record";
    // top holds two files and is made to claim 3; with the one file of sub the groups would then
    // count 4 files where the archive has 3.
    QTest::newRow("group counts too many files")
        << "group file count" << 1004 << "counts more files";
    QTest::newRow("negative group file count")
        << "group file count negative" << 1004 << "counts more files";
    // The number in the message is the position of the broken record: a bad first link fails at
    // record 0, a bad link out of the first file at record 1.
    QTest::newRow("first file outside") << "first file outside" << 1004 << "Invalid file record 0";
    QTest::newRow("next file outside") << "next file outside" << 1004 << "Invalid file record 1";
    QTest::newRow("next group outside") << "next group outside" << 1004 << "Invalid group record 1";
    // File data has to lie wholly before the directory, so data that starts at the directory's
    // first byte is already refused.
    QTest::newRow("file data inside the directory")
        << "data in directory" << 1004 << "points outside the file data";
    QTest::newRow("negative file length") << "data length negative" << 1004 << "points outside";
    QTest::newRow("file data runs into the directory")
        << "data overlaps directory" << 1004 << "points outside";
    // The offset is the largest qint64 minus 10. Adding the 3000 bytes of two.bin to it overflows,
    // so the bounds check must not rely on that sum.
    QTest::newRow("file offset near the top of the range")
        << "data offset huge" << 1004 << "points outside";
    QTest::newRow("negative data total") << "data total negative" << 1004 << "Payload data size";
    // One byte more than there are bytes before the directory, the smallest total that is
    // certainly too large.
    QTest::newRow("data total beyond the data area") << "data total large" << 1004 << "Payload data size";
    QTest::newRow("name fills its field") << "name fills field" << 0 << "";
    QTest::newRow("name not UTF-8") << "name not utf-8" << 0 << "";
}

// Checks the queries as well as the result, since a failed load has to leave the context as if
// nothing had been loaded.
void tst_PayloadReader::load()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QString, message);

    QVERIFY(writeFile(path("case.bin"), mutated(m_archive, how)));
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("case.bin"))), result);
    const QString error = QString::fromUtf8(payload_last_error(p));
    if (message.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(bool(payload_loaded(p)), result == 0);
    void *custom = nullptr;
    // Starts at -1, so the 0 expected after a failed load shows that the call really wrote the
    // length.
    int64_t length = -1;
    payload_get_custom_data(p, &custom, &length);
    if (result != 0) {
        QCOMPARE(payload_file_count(p), qint64(0));
        QCOMPARE(payload_group_count(p), qint64(0));
        QCOMPARE(length, int64_t(0));
        // Even index 0 is past the end when nothing is loaded.
        QCOMPARE(payload_file_entry(p, 0, nullptr, nullptr, nullptr, nullptr), 1001);
    } else {
        QCOMPARE(length, int64_t(64));
        QCOMPARE(payload_group_count(p), qint64(2));
        TStr name;
        QCOMPARE(payload_file_entry(p, 0, name, nullptr, nullptr, nullptr), 0);
        // The name field runs from offset 24 to 280, where the group name starts. A result longer
        // than 256 would mean that the reader ran on into that next field.
        if (how == "name fills field")
            QCOMPARE(name.length(), 256L);
        // The field now begins with o, FF, FE and zero. Each malformed byte becomes one
        // replacement character, and the zero hides what is left of the old name.
        if (how == "name not utf-8")
            QCOMPARE(QString(name), QString("o") + QChar(0xFFFD) + QChar(0xFFFD));
    }
    payload_uninit(p);
}

// A file that cannot be opened gives 1006, unlike the 1004 for content that was read and refused.
// A null stream is answered with 1004 too.
void tst_PayloadReader::loadMissingFile()
{
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    // the file's name and the system's reason; a folder is no payload file
    QCOMPARE(payload_load(p, TStr(path("missing.bin"))), 1006);
    QCOMPARE(QString(payload_last_error(p)),
             QString("Could not open payload file %1: No such file or directory").arg(path("missing.bin")));
    // On Linux fopen succeeds on a folder in read mode and the first read fails, yet the caller
    // has to get the same kind of open error as for a missing file.
    QCOMPARE(payload_load(p, TStr(m_dir.path())), 1006);
    QCOMPARE(QString(payload_last_error(p)), QString("Could not open payload file %1: Is a directory").arg(m_dir.path()));
    QCOMPARE(payload_load_handle(p, nullptr), 1004);
    QCOMPARE(QByteArray(payload_last_error(p)), QByteArray("Payload file stream is null"));
    QVERIFY(!payload_loaded(p));
    payload_uninit(p);
}

// A load replaces the earlier one even when it fails. The plain stub carries no payload, so after
// the second call the files and the custom data of the first must be gone.
void tst_PayloadReader::loadAgainForgetsEverything()
{
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("standard.bin"))), 0);
    QVERIFY(writeFile(path("other.bin"), plainStub()));
    QCOMPARE(payload_load(p, TStr(path("other.bin"))), 1004);
    QVERIFY(!payload_loaded(p));
    QCOMPARE(payload_file_length(p, TStr("one.txt")), int64_t(0));
    void *custom = nullptr;
    QCOMPARE(payload_get_custom_data(p, &custom, nullptr), int64_t(0));
    QVERIFY(!custom);
    payload_uninit(p);
}

void tst_PayloadReader::notificationsOfALoad()
{
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    QCOMPARE(payload_load(p, TStr(path("standard.bin"))), 0);
    const QStringList texts = r.texts(0);
    QVERIFY(texts.first().startsWith("trying to load payload from " + path("standard.bin")));
    QVERIFY(texts.contains("reading the group list"));
    QVERIFY(texts.contains("reading file records for group:sub"));
    QVERIFY(texts.contains("read file record for file:two.bin"));
    QVERIFY(texts.contains("Loaded directory."));
    // codes() leaves out the plain texts of code 0. A load sends such texts but no numbered
    // progress.
    QVERIFY(r.codes().isEmpty());
    payload_uninit(p);
}

// Everything a load leaves, as text, for comparing two contexts.
static QStringList loadedState(payload_t *p)
{
    // Both loops stop at the first index that answers an error, so the entry calls decide how many
    // lines there are, and the counts are listed separately. File content goes in as hex, which
    // keeps binary data intact in the text.
    QStringList state;
    state << QString::number(payload_loaded(p)) << QString::number(payload_file_count(p))
          << QString::number(payload_group_count(p));
    TStr name, directory, parent, group;
    int64_t count = 0, bytes = 0, mode = 0;
    for (int i = 0; payload_group_entry(p, i, name, directory, parent, &count, &bytes) == 0; ++i)
        state << QString("group %1 %2 %3 %4 %5").arg(QString(name), QString(directory), QString(parent))
                     .arg(count).arg(bytes);
    for (int i = 0; payload_file_entry(p, i, name, group, &bytes, &mode) == 0; ++i) {
        QByteArray data(int(bytes), 0);
        payload_file_data(p, name, data.data(), bytes);
        state << QString("file %1 %2 %3 %4 %5").arg(QString(name), QString(group)).arg(bytes).arg(mode)
                     .arg(QString::fromLatin1(data.toHex()));
    }
    void *custom = nullptr;
    int64_t length = 0;
    payload_get_custom_data(p, &custom, &length);
    state << QString::fromLatin1(QByteArray(static_cast<const char *>(custom), int(length)).toHex());
    return state;
}

void tst_PayloadReader::copiedLoad()
{
    // The source has unpacked once, so its records carry unpack marks.
    const QString file = path("standard.bin");
    payload_t *source = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(source, TStr(file)), 0);
    QVERIFY(QDir().mkpath(path("first")));
    QCOMPARE(payload_unpack(source, TStr(), TStr(path("first"))), 0);

    // A plain load of the same file gives the state that the copies are measured against.
    payload_t *loaded = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(loaded, TStr(file)), 0);
    payload_t *copied = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load_copy(copied, source, TStr(file)), 0);
    QVERIFY(QByteArray(payload_last_error(copied)).isEmpty());
    QCOMPARE(loadedState(copied), loadedState(loaded));

    // The copy reads its own file and removes exactly what it unpacked.
    QVERIFY(QDir().mkpath(path("second")));
    QCOMPARE(payload_unpack(copied, TStr(), TStr(path("second"))), 0);
    QCOMPARE(tree(path("second")), tree(path("first")));
    QCOMPARE(payload_clean(copied, TStr(), TStr(path("second"))), 0);
    QCOMPARE(tree(path("second")), QStringList());

    // A context that is told what a load does reads the file, as a load.
    payload_t *told = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(told);
    QCOMPARE(payload_load_copy(told, source, TStr(file)), 0);
    // This text is sent while records are read, so it shows that the directory was read from the
    // file again and not taken over from source.
    QVERIFY(r.texts(0).contains("reading file records for group:sub"));
    QCOMPARE(loadedState(told), loadedState(loaded));
    // Nor is a source that holds nothing copied.
    payload_t *empty = payload_init(TStr(PAYLOAD_MARKER));
    payload_t *fresh = payload_init(TStr(PAYLOAD_MARKER));
    // missing.bin does not exist, so 1006 shows that the call went on to open the file.
    QCOMPARE(payload_load_copy(fresh, empty, TStr(path("missing.bin"))), 1006);
    QVERIFY(!payload_loaded(fresh));

    for (payload_t *p : {source, loaded, copied, told, empty, fresh})
        payload_uninit(p);
}

// Before a load these queries answer 0 and not an error, and an unknown name gives 0 as well. A
// caller cannot tell a missing name from an empty one by the number alone.
void tst_PayloadReader::queries()
{
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_size(p, TStr(), 1), int64_t(0)); // not loaded
    QCOMPARE(payload_group_file_count(p, TStr("top")), int64_t(0));
    QCOMPARE(payload_load(p, TStr(path("standard.bin"))), 0);
    const QList<FileEntry> files = standardFiles();
    const int64_t total = files[0].content.size() + files[1].content.size()
        + files[2].content.size();
    QCOMPARE(payload_file_count(p), int64_t(3));
    QCOMPARE(payload_group_count(p), int64_t(2));
    QCOMPARE(payload_group_file_count(p, TStr("top")), int64_t(2));
    QCOMPARE(payload_group_file_count(p, TStr("nope")), int64_t(0));
    QCOMPARE(payload_file_length(p, TStr("two.bin")), int64_t(3000));
    QCOMPARE(payload_file_length(p, TStr("nope")), int64_t(0));
    // An empty name stands for the whole payload, a group name for the group's own files. top
    // therefore adds up one.txt and three.sh and leaves out two.bin, although sub lies inside top.
    QCOMPARE(payload_size(p, TStr(), 1), total);
    // The last argument divides the size: 3000 / 1000 is 3, and a negative divisor gives -3. A
    // divisor of 0 is answered with 0.
    QCOMPARE(payload_size(p, TStr("two.bin"), 1000), int64_t(3));
    QCOMPARE(payload_size(p, TStr("two.bin"), -1000), int64_t(-3));
    QCOMPARE(payload_size(p, TStr("top"), 1),
             int64_t(files[0].content.size() + files[2].content.size()));
    QCOMPARE(payload_size(p, TStr("nope"), 1), int64_t(0));
    QCOMPARE(payload_size(p, TStr(), 0), int64_t(0));

    TStr name, directory, parent, group;
    int64_t count = 0, bytes = 0, mode = 0;
    QCOMPARE(payload_group_entry(p, 1, name, directory, parent, &count, &bytes), 0);
    QCOMPARE(QString(name), QString("sub"));
    QCOMPARE(QString(directory), QString("sub"));
    QCOMPARE(QString(parent), QString("top"));
    QCOMPARE(count, int64_t(1));
    QCOMPARE(bytes, int64_t(3000));
    QCOMPARE(payload_group_entry(p, 2, name, nullptr, nullptr, nullptr, nullptr), 1001);
    // two.bin was packaged second but has index 2, because entries are listed group by group and
    // the two files of top come first.
    QCOMPARE(payload_file_entry(p, 2, name, group, &bytes, &mode), 0);
    QCOMPARE(QString(name), QString("two.bin"));
    QCOMPARE(QString(group), QString("sub"));
    QCOMPARE(mode & 07777, int64_t(0600));
    QCOMPARE(payload_file_entry(p, -1, name, nullptr, nullptr, nullptr), 1001);
    payload_uninit(p);
}

// The last component is the symbol, and each component before it must be a known group. The
// nesting is not compared with the archive, so sub/top/one.txt is accepted although sub lies
// inside top.
void tst_PayloadReader::symbolForPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("symbol"); // "-": none
    QTest::newRow("file below groups") << "top/sub/two.bin" << "two.bin";
    QTest::newRow("parents are not checked") << "sub/top/one.txt" << "one.txt";
    QTest::newRow("file alone") << "one.txt" << "one.txt";
    QTest::newRow("group alone") << "top" << "top";
    QTest::newRow("group below a group") << "top/sub" << "sub";
    QTest::newRow("file in the middle") << "top/one.txt/two.bin" << "-";
    QTest::newRow("unknown last component") << "top/nope" << "-";
    QTest::newRow("unknown first component") << "nope/one.txt" << "-";
    QTest::newRow("leading slash") << "/top/one.txt" << "-";
    QTest::newRow("empty") << "" << "-";
}

void tst_PayloadReader::symbolForPath()
{
    QFETCH(QString, path);
    QFETCH(QString, symbol);
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    // QFETCH declares a local variable named path that hides the method, hence the this->.
    QCOMPARE(payload_load(p, TStr(this->path("standard.bin"))), 0);
    TStr given(path);
    str_t *found = payload_symbol_for_path(p, given);
    QCOMPARE(found ? QString(TStr(found)) : QString("-"), symbol);
    QCOMPARE(QString(given), path); // the caller's string stays
    str_uninit(found);
    payload_uninit(p);
}

void tst_PayloadReader::fileData()
{
    // A copy, since it is deleted below and standard.bin serves the other tests.
    QVERIFY(QFile::copy(path("standard.bin"), path("moving.bin")));
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("moving.bin"))), 0);
    const QByteArray two = standardFiles()[1].content;
    // Larger than the file and filled with x: the last 1000 of the 4000 bytes must still be x
    // afterwards, so nothing was written past the content.
    QByteArray buffer(4000, 'x');
    // Without a buffer the call answers the full length, which lets a caller size its buffer
    // first.
    QCOMPARE(payload_file_data(p, TStr("two.bin"), nullptr, 0), int64_t(3000));
    QCOMPARE(payload_file_data(p, TStr("two.bin"), buffer.data(), buffer.size()), int64_t(3000));
    QCOMPARE(buffer.left(3000), two);
    QCOMPARE(buffer.mid(3000), QByteArray(1000, 'x'));
    QByteArray small(100, 'x');
    QCOMPARE(payload_file_data(p, TStr("two.bin"), small.data(), small.size()), int64_t(100));
    QCOMPARE(small, two.left(100));
    QCOMPARE(payload_file_data(p, TStr("nope"), buffer.data(), buffer.size()), int64_t(0));

    // Content is read from the package path when it is asked for and not kept by the load, so a
    // deleted file gives 0 and an error.
    QVERIFY(QFile::remove(path("moving.bin")));
    QCOMPARE(payload_file_data(p, TStr("two.bin"), buffer.data(), buffer.size()), int64_t(0));
    QVERIFY(QString(payload_last_error(p)).startsWith("Could not open package file for read:"));
    payload_uninit(p);
}

void tst_PayloadReader::groupChainsVisitOwnFiles()
{
    // five files whose groups alternate in the file records
    QList<FileEntry> files;
    // f0, f2 and f4 go to even, f1 and f3 to odd. Neighbouring files never share a group, so each
    // link of a chain has to skip a file of the other group.
    for (int i = 0; i < 5; i++)
        files.append({QString("f%1").arg(i), QByteArray(i + 1, 'a' + i), i % 2 ? "odd" : "even",
                      0644, ""});
    QCOMPARE(package(m_dir.path(), plainStub(), {{"even", "e", ""}, {"odd", "o", ""}}, files,
                     QByteArray(), path("alternate.bin")),
             0);
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    QCOMPARE(payload_load(p, TStr(path("alternate.bin"))), 0);
    QStringList seen;
    TStr name, group;
    for (int i = 0; payload_file_entry(p, i, name, group, nullptr, nullptr) == 0; i++)
        seen.append(QString(group) + ":" + QString(name));
    // the map follows the chains: each group's own files, in order
    QCOMPARE(seen, QStringList({"even:f0", "even:f2", "even:f4", "odd:f1", "odd:f3"}));
    payload_uninit(p);
}

void tst_PayloadReader::damagedBytesNeverCrash()
{
    // every prefix, and every byte of the directory and info block set to
    // two hostile values: a result, never a crash (the sanitizer build
    // checks the memory accesses)
    const QByteArray good = m_archive.bytes;
    // One context takes all the loads, so each starts from whatever the one before left, whether
    // that succeeded or failed.
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    int loaded = 0;
    // The Qt Test macros return from a void function and do not fit a lambda that returns bool, so
    // the verdict goes back to the caller.
    auto tryLoad = [&](QByteArray bytes) {
        // fmemopen may refuse a length of 0, so the empty prefix is tried as a null stream.
        FILE *f = bytes.isEmpty() ? nullptr : fmemopen(bytes.data(), size_t(bytes.size()), "r");
        const int result = payload_load_handle(p, f);
        if (f)
            fclose(f);
        // Damage that still loads is followed by a lookup and a size query, which work on the
        // loaded directory after the stream is closed.
        if (result == 0) {
            loaded++;
            str_uninit(payload_symbol_for_path(p, TStr("top/sub/two.bin")));
            payload_size(p, TStr("top"), 1);
        }
        return result == 0 || result == 1004 || result == 1006;
    };
    // The length grows by 97 while more than 3000 bytes are missing and by 1 after that, so cuts
    // near the end are tried at every length.
    for (int n = 0; n < good.size(); n += n < good.size() - 3000 ? 97 : 1)
        QVERIFY2(tryLoad(good.left(n)), qPrintable(QString("prefix %1").arg(n)));
    const int start = int(m_archive.directoryStart());
    for (int i = start; i < good.size(); i++) {
        // In the top byte of a signed 64-bit field either value makes the number negative; in a
        // lower byte it changes a size, count or offset by less.
        for (char value : {char(0xFF), char(0x80)}) {
            QByteArray bytes = good;
            bytes[i] = value;
            QVERIFY2(tryLoad(bytes), qPrintable(QString("byte %1").arg(i)));
        }
    }
    QVERIFY(loaded > 0); // bytes that no reader checks (texts, reserved fields)
    payload_uninit(p);
}

QTEST_GUILESS_MAIN(tst_PayloadReader)
#include "tst_payloadreader.moc"
