/*
 * Unpacks small archives into a temporary folder and removes the result again, checking files,
 * modes, notifications, result codes and error texts. Before each test row init makes a new folder
 * with an empty target, an outside folder beside it and standard.bin. Most tests then load an
 * archive into m_payload, unpack it and compare the target with an expected listing. Hostile
 * archives are made by rewriting fields of a good one. Cleaning relies on marks that an unpack
 * leaves in the context, so both calls have to use the same context.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "payloadtestutil.h"

using namespace PayloadTest;

class tst_PayloadUnpack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unpackAll();
    void modes_data();
    void modes();
    void unpackByName_data();
    void unpackByName();
    void unpackFromStream();
    void unpackFromMemoryStream();
    void copyFile_data();
    void copyFile();
    void smallFilesBesideLargeOnes_data();
    void smallFilesBesideLargeOnes();
    void notificationOrder();
    void cancel_data();
    void cancel();
    void failedFiles_data();
    void failedFiles();
    void hostileEntries_data();
    void hostileEntries();
    void cleanRemovesWhatWasCreated();
    void cleanNamedFileOrGroup();
    void cleanNestedDirectoriesDeepestFirst();
    void cleanFindsFilesAsUnpackPlacesThem();
    void cleanReportsFailedRemovals_data();
    void cleanReportsFailedRemovals();
    void flagsInArchiveAreIgnored();
    void emptyTargetMeansTmp();
    void nothingLoaded();
    void emptyFileStaysEmpty();
    void copyBufferIsReused();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString target() const { return path("work/target"); }
    payload_t *loadedPayload(const QString &archive);
    bool makeArchive(const QString &out, const QList<GroupEntry> &groups,
                     const QList<FileEntry> &files);

    // Replaced for each test; the reset deletes the previous folder with all that was unpacked
    // into it.
    QScopedPointer<QTemporaryDir> m_dir;
    // The context of the running test. cleanup() frees it, so a test that loads through
    // loadedPayload() may return early from a failed check.
    payload_t *m_payload = nullptr;
};

// target and outside are siblings in work, so a path that climbs one level out of the target lands
// where the tests look. The archive comes last because packaging needs the folder.
void tst_PayloadUnpack::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(target()));
    QVERIFY(QDir().mkpath(path("work/outside")));
    QVERIFY(makeArchive(path("standard.bin"), standardGroups(), standardFiles()));
}

// Qt Test calls this after a failed or skipped test too. The pointer is cleared so that
// loadedPayload() in the next test does not free the same context again.
void tst_PayloadUnpack::cleanup()
{
    payload_uninit(m_payload);
    m_payload = nullptr;
}

bool tst_PayloadUnpack::makeArchive(const QString &out, const QList<GroupEntry> &groups,
                                    const QList<FileEntry> &files)
{
    // init has already packaged the standard files from src, so what is left there goes before
    // another set is packaged.
    QDir(path("src")).removeRecursively();
    return package(m_dir->path(), plainStub(), groups, files, customBytes(16), out) == 0;
}

payload_t *tst_PayloadUnpack::loadedPayload(const QString &archive)
{
    // A second call within one test replaces the context, and the pointer from the first call is
    // then no longer valid.
    payload_uninit(m_payload);
    m_payload = payload_init(TStr(PAYLOAD_MARKER));
    // A warning and not a failed check, since the QVERIFY macros need a function that returns
    // nothing. The caller gets the context either way and can ask payload_loaded().
    if (payload_load(m_payload, TStr(archive)) != 0)
        qWarning("could not load %s: %s", qPrintable(archive), payload_last_error(m_payload));
    return m_payload;
}

static const QStringList kStandardTree{"top/", "top/one.txt", "top/sub/", "top/sub/two.bin",
                                       "top/three.sh"};

void tst_PayloadUnpack::unpackAll()
{
    payload_t *p = loadedPayload(path("standard.bin"));
    // The umask is fixed so that the result does not depend on the surrounding shell. It is
    // restored before the first check, because a failed check leaves the function at once and
    // would pass the changed umask on to later tests.
    const mode_t previous = umask(022);
    const int result = payload_unpack(p, TStr(), TStr(target()));
    umask(previous);
    QCOMPARE(result, 0);
    QCOMPARE(tree(target()), kStandardTree);
    const QList<FileEntry> files = standardFiles();
    // In the order of standardFiles(), so index i means the same file in both lists.
    const QStringList where{"top/one.txt", "top/sub/two.bin", "top/three.sh"};
    for (int i = 0; i < 3; i++) {
        QCOMPARE(readFile(target() + "/" + where[i]), files[i].content);
        QCOMPARE(modeOf(target() + "/" + where[i]), files[i].mode);
    }
    QCOMPARE(modeOf(target() + "/top"), 0755); // the default group mode 0x81ED
}

// Under the umask of 022 that modes() sets, a file created with 0666 would end up as 0644, and an
// existing file would keep its 0600. The rows hold only if the mode is set explicitly and not just
// asked for when the file is created.
void tst_PayloadUnpack::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("existing"); // the file is there before, with mode 0600
    QTest::newRow("kept by the umask") << 0644 << false;
    QTest::newRow("cleared by the umask") << 0666 << false;
    QTest::newRow("set-user-id") << 04755 << false;
    QTest::newRow("no permissions") << 0 << false;
    QTest::newRow("existing file gets the mode") << 0644 << true;
    QTest::newRow("existing file loses permissions") << 0400 << true;
}

void tst_PayloadUnpack::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, existing);
    QVERIFY(makeArchive(path("modes.bin"), {{"g", "", ""}}, {{"f", "data", "g", 0644, ""}}));
    Archive a; // the mode as the archive gives it, whatever the source had
    a.bytes = readFile(path("modes.bin"));
    // The field takes the file type together with the permission bits.
    a.setField(a.fileRecord(0) + 576, S_IFREG | mode);
    QVERIFY(writeFile(path("modes.bin"), a.bytes));
    // The old content has 16 bytes and the new one 4, so an output file that is not truncated
    // would show a tail.
    if (existing)
        QVERIFY(writeFile(target() + "/f", "older and longer", 0600));
    payload_t *p = loadedPayload(path("modes.bin"));
    const mode_t previous = umask(022);
    const int result = payload_unpack(p, TStr(), TStr(target()));
    umask(previous);
    QCOMPARE(result, 0);
    QCOMPARE(modeOf(target() + "/f"), mode);
    QVERIFY(QFile::setPermissions(target() + "/f", QFile::ReadOwner)); // readable when not root
    QCOMPARE(readFile(target() + "/f"), QByteArray("data"));
}

// A group name covers the group's own files and not those of groups inside it, so top leaves out
// two.bin. Folders of parent groups are made all the same: sub creates top first. An unknown name
// leaves the target untouched.
void tst_PayloadUnpack::unpackByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one file") << "one.txt" << 0 << QStringList({"top/", "top/one.txt"});
    QTest::newRow("file of a nested group")
        << "two.bin" << 0 << QStringList({"top/", "top/sub/", "top/sub/two.bin"});
    QTest::newRow("group") << "top" << 0 << QStringList({"top/", "top/one.txt", "top/three.sh"});
    QTest::newRow("nested group")
        << "sub" << 0 << QStringList({"top/", "top/sub/", "top/sub/two.bin"});
    QTest::newRow("unknown") << "nope" << 1001 << QStringList();
}

void tst_PayloadUnpack::unpackByName()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(QStringList, expected);
    payload_t *p = loadedPayload(path("standard.bin"));
    QCOMPARE(payload_unpack(p, TStr(name), TStr(target())), result);
    QCOMPARE(tree(target()), expected);
}

void tst_PayloadUnpack::unpackFromStream()
{
    payload_t *p = loadedPayload(path("standard.bin"));
    // The load remembered the old path. With the file renamed, the next two calls can succeed only
    // through the stream.
    QVERIFY(QFile::rename(path("standard.bin"), path("renamed.bin")));
    FILE *stream = fopen(QFile::encodeName(path("renamed.bin")).constData(), "r");
    QVERIFY(stream);
    QCOMPARE(payload_unpack_handle(p, TStr(), TStr(target()), stream), 0);
    // The same stream serves a second call, although the first one moved its position, so the
    // library has to seek for itself.
    QCOMPARE(payload_unpack_file_handle(p, TStr("one.txt"), TStr(path("work/outside")), stream), 0);
    fclose(stream);
    QCOMPARE(tree(target()), kStandardTree);
    QCOMPARE(tree(path("work/outside")), QStringList({"top/", "top/one.txt"}));
    // without a stream the package path is opened, and it is gone
    QCOMPARE(payload_unpack_group(p, TStr("top"), TStr(target())), 1006);
}

void tst_PayloadUnpack::unpackFromMemoryStream()
{
    // The stream reads straight from this buffer, so bytes has to outlive it. A memory stream has
    // no file descriptor behind it, and a copy that works on descriptors needs another way for it.
    QByteArray bytes = readFile(path("standard.bin"));
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    // Handed over before the first check, so cleanup() frees the context whichever check fails.
    m_payload = p;
    FILE *stream = fmemopen(bytes.data(), size_t(bytes.size()), "r");
    QVERIFY(stream);
    QCOMPARE(payload_load_handle(p, stream), 0);
    QCOMPARE(payload_unpack_handle(p, TStr(), TStr(target()), stream), 0);
    fclose(stream);
    QCOMPARE(tree(target()), kStandardTree);
    QCOMPARE(readFile(target() + "/top/sub/two.bin"), standardFiles()[1].content);
}

void tst_PayloadUnpack::copyFile_data()
{
    // The input has 5000 bytes. With 100 of them read before, 4900 remain, and asking for 9000
    // gives those 4900 and no error.
    QTest::addColumn<int>("skip");   // bytes read from the input before
    QTest::addColumn<int>("length"); // 0: to the end
    QTest::addColumn<bool>("memory");
    QTest::addColumn<int>("copied");
    QTest::newRow("whole file") << 0 << 0 << false << 5000;
    QTest::newRow("part of it") << 0 << 1234 << false << 1234;
    QTest::newRow("from the stream position") << 100 << 0 << false << 4900;
    QTest::newRow("more than is left") << 100 << 9000 << false << 4900;
    QTest::newRow("memory stream") << 10 << 0 << true << 4990;
}

void tst_PayloadUnpack::copyFile()
{
    QFETCH(int, skip);
    QFETCH(int, length);
    QFETCH(bool, memory);
    QFETCH(int, copied);
    QByteArray data = binaryContent(5000);
    QVERIFY(writeFile(path("in.bin"), data));
    FILE *in = memory ? fmemopen(data.data(), size_t(data.size()), "r")
                      : fopen(QFile::encodeName(path("in.bin")).constData(), "r");
    FILE *out = fopen(QFile::encodeName(path("out.bin")).constData(), "w");
    QVERIFY(in && out);
    char head[128];
    // A short read usually makes stdio fetch a whole block, so the descriptor stands further on
    // than the stream says. The copy has to begin at the stream's position, or the bytes between
    // the two would be lost.
    QCOMPARE(fread(head, 1, size_t(skip), in), size_t(skip));
    fputs("head:", out); // buffered before the copy
    QCOMPARE(payload_copy_file(in, out, length), int64_t(copied));
    // The input must stand right behind the copied bytes, for instance at 100 + 1234 = 1334 if
    // both were combined, and the tail written next has to follow the copied data in the output.
    QCOMPARE(ftello(in), off_t(skip + copied));
    fputs(":tail", out);
    fclose(in);
    fclose(out);
    QCOMPARE(readFile(path("out.bin")), "head:" + data.mid(skip, copied) + ":tail");

    FILE *written = fopen(QFile::encodeName(path("huge.bin")).constData(), "w");
    // The result is in bytes, 10 * 3 = 30 here and 25 * 4 = 100 below, where fwrite and fread
    // would give the number of items.
    QCOMPARE(payload_fwrite_huge(data.constData(), 10, 3, written), int64_t(30));
    fclose(written);
    QCOMPARE(readFile(path("huge.bin")), data.left(30));
    FILE *again = fopen(QFile::encodeName(path("in.bin")).constData(), "r");
    QByteArray buffer(100, 0);
    QCOMPARE(payload_fread_huge(buffer.data(), 25, 4, again), int64_t(100));
    QCOMPARE(buffer, data.left(100));
    QCOMPARE(payload_fread_huge(buffer.data(), 0, 4, again), int64_t(0));
    fclose(again);
}

// Bytes without a period, so data taken from the wrong place shows.
static QByteArray noise(int size, quint32 seed)
{
    // The seed fixes the sequence, so a failure can be repeated. With a seed of its own for each
    // file, two files of similar length differ as well.
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

void tst_PayloadUnpack::smallFilesBesideLargeOnes_data()
{
    QTest::addColumn<bool>("memory"); // read through a memory stream
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("groups"); // the group of each file, a or b
    // Small files come from one read of the archive that holds the files
    // after them, large ones are copied on their own; a large file read
    // through memory leaves other bytes where that read was kept.
    const QList<int> mixed{100, 200 * 1024, 300, 65536, 65537, 7, 3 * 1024 * 1024, 1, 20000};
    QTest::newRow("from the package file") << false << mixed << "aaaaaaaaa";
    QTest::newRow("from a memory stream") << true << mixed << "aaaaaaaaa";
    // Unpacked group by group: a large file of a is read over the bytes
    // of b's small file kept from the first read.
    const QList<int> interleaved{100, 300, 200 * 1024, 50};
    // The letters go to f0 to f3 in turn: a gets 100 and 204800 bytes, b gets 300 and 50. The walk
    // takes f0 and f2 before f1, although f1 was packaged between them.
    QTest::newRow("groups interleaved, from the package file") << false << interleaved << "abab";
    QTest::newRow("groups interleaved, from a memory stream") << true << interleaved << "abab";
    QList<int> many;
    // Sizes from 9000 to 9039 add up to 360780 bytes. No two are equal, so a file cut at its
    // neighbour's length shows.
    for (int i = 0; i < 40; i++)
        many << 9000 + i; // more than one read's worth
    QTest::newRow("small files past one read") << false << many << QString(40, QLatin1Char('a'));
}

void tst_PayloadUnpack::smallFilesBesideLargeOnes()
{
    QFETCH(bool, memory);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, groups);
    QList<FileEntry> files;
    for (int i = 0; i < sizes.size(); i++)
        files << FileEntry{QString("f%1").arg(i), noise(sizes[i], quint32(i + 1)), groups.mid(i, 1), 0644, ""};
    QVERIFY(makeArchive(path("mixed.bin"), {{"a", "a", ""}, {"b", "b", ""}}, files));
    payload_t *p = loadedPayload(path("mixed.bin"));
    QByteArray bytes = readFile(path("mixed.bin"));
    // With a null stream payload_unpack_handle opens the package path itself, so one call serves
    // both kinds of row.
    FILE *stream = memory ? fmemopen(bytes.data(), size_t(bytes.size()), "r") : nullptr;
    QCOMPARE(payload_unpack_handle(p, TStr(), TStr(target()), stream), 0);
    if (stream)
        fclose(stream);
    for (const FileEntry &file : qAsConst(files))
        QVERIFY2(readFile(target() + "/" + file.group + "/" + file.name) == file.content, qPrintable(file.name));
}

void tst_PayloadUnpack::notificationOrder()
{
    payload_t *p = loadedPayload(path("standard.bin"));
    Recorder r;
    r.attach(p);
    QCOMPARE(payload_unpack(p, TStr("top"), TStr(target())), 0);
    // 201 opens and 204 closes the unpack, both with the total in bytes. For each file 203 gives
    // the name, and 202 follows with the number of bytes written. These files fit in one chunk, so
    // each has a single 202. codes() leaves out the texts of 0 and 101, which are checked below.
    const QList<unsigned long> expected{201, 203, 202, 203, 202, 204};
    QCOMPARE(r.codes(), expected);
    const QList<FileEntry> files = standardFiles();
    const QString total = QString::number(files[0].content.size() + files[2].content.size());
    QCOMPARE(r.texts(201), QStringList{total});
    QCOMPARE(r.texts(204), QStringList{total});
    QCOMPARE(r.texts(203), QStringList({"one.txt", "three.sh"}));
    QCOMPARE(r.texts(202), QStringList({QString::number(files[0].content.size()),
                                        QString::number(files[2].content.size())}));
    QVERIFY(r.texts(101).contains("@@@ unpack1"));
    QVERIFY(r.texts(0).contains("payload unpacking file: " + path("src/one.txt") + " to "
                                + target() + "/top/one.txt"));

    // a whole unpack reports the total of the info block
    r.events.clear();
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    const int all = files[0].content.size() + files[1].content.size() + files[2].content.size();
    QCOMPARE(r.texts(201), QStringList{QString::number(all)});
    QCOMPARE(r.texts(204), QStringList{QString::number(all)});
}

void tst_PayloadUnpack::cancel_data()
{
    QTest::addColumn<int>("firstSize");
    QTest::addColumn<bool>("firstFails");
    QTest::addColumn<qint64>("firstWritten");
    QTest::addColumn<bool>("copyCancelled"); // the cancel stopped a copy between chunks
    const int big = 40 * 1024 * 1024;
    // A small file is whole after its one chunk: the cancel stops the walk
    // before the next file, not a copy.
    QTest::newRow("small files") << 100 << false << qint64(100) << false;
    // 40 MiB would take chunks of 16, 16 and 8 MiB. The cancel arrives with the 202 of the first,
    // so 16777216 bytes are written and the partial file stays.
    QTest::newRow("large file stops after its first chunk")
        << big << false << qint64(16 * 1024 * 1024) << true;
    // a cannot be opened and sends no 202. The first one comes from b, whose three bytes are
    // complete by then. The -1 is a placeholder, as this row checks no size for a.
    QTest::newRow("a failed file before the cancel") << 100 << true << qint64(-1) << false;
}

void tst_PayloadUnpack::cancel()
{
    QFETCH(int, firstSize);
    QFETCH(bool, firstFails);
    QFETCH(qint64, firstWritten);
    QFETCH(bool, copyCancelled);
    QList<FileEntry> files{{"a", QByteArray(firstSize, 'a'), "g", 0644, ""},
                          {"b", "bee", "g", 0644, ""},
                          {"c", "sea", "g", 0644, ""}};
    QVERIFY(makeArchive(path("three.bin"), {{"g", "", ""}}, files));
    payload_t *p = loadedPayload(path("three.bin"));
    if (firstFails)
        QVERIFY(QDir().mkpath(target() + "/a")); // a folder where the file goes
    Recorder r;
    r.attach(p);
    r.cancelOn = 202;
    // A cancel outranks an earlier failure: 1009 comes back even in the row where a could not be
    // written, which alone would give 1006.
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 1009);
    QVERIFY(!QFile::exists(target() + "/c"));
    if (firstFails) {
        QVERIFY(QFileInfo(target() + "/a").isDir());
        QCOMPARE(readFile(target() + "/b"), QByteArray("bee")); // its chunk was written
    } else {
        QCOMPARE(QFileInfo(target() + "/a").size(), firstWritten);
        QVERIFY(!QFile::exists(target() + "/b"));
        QCOMPARE(r.texts(203), QStringList{"a"});
    }
    QCOMPARE(r.texts(0).contains("Cancelling file copy"), copyCancelled);
    // The closing notification is sent after a cancel too, so a progress display can wait for it.
    QCOMPARE(r.codes().last(), 204ul);

    // the flag was cleared: the next unpack runs whole
    QDir(target()).removeRecursively();
    // The target is emptied first because the folder a of the last row would make this unpack fail
    // as well.
    QDir().mkpath(target());
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"a", "b", "c"}));
}

void tst_PayloadUnpack::failedFiles_data()
{
    // A file that fails does not end the walk. The result is 1006, yet the files listed here still
    // have to arrive.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("unpacked"); // files that still arrive
    QTest::newRow("output is a folder")
        << "folder" << "Could not open output file for write: "
        << QStringList({"top/sub/two.bin", "top/three.sh"});
    // Following the link would overwrite a file outside the target.
    QTest::newRow("output is a symbolic link")
        << "file link" << "Could not open output file for write"
        << QStringList({"top/sub/two.bin", "top/three.sh"});
    // Opening a pipe for writing normally waits for a reader. Nobody reads this one, so an open
    // that waits would hang the test.
    QTest::newRow("output is a named pipe")
        << "fifo" << "Could not open output file for write"
        << QStringList({"top/sub/two.bin", "top/three.sh"});
    QTest::newRow("group folder is a symbolic link")
        << "folder link" << "Could not create payload directory" << QStringList();
    QTest::newRow("archive cut after loading")
        << "cut" << "Short copy of" << QStringList({"top/one.txt"});
    QTest::newRow("file size limit") << "limit" << "error writing to file during copy"
                                     << QStringList({"top/one.txt", "top/three.sh"});
    QTest::newRow("archive gone") << "gone" << "Could not open package file for read:"
                                  << QStringList();
    QTest::newRow("target missing") << "no target" << "Could not open target directory"
                                    << QStringList();
}

void tst_PayloadUnpack::failedFiles()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    QFETCH(QStringList, unpacked);
    payload_t *p = loadedPayload(path("standard.bin"));
    const QString outsideFile = path("work/outside/victim");
    QVERIFY(writeFile(outsideFile, "untouched"));
    // top is made in advance, so that an obstacle can stand where one.txt will go.
    QDir().mkpath(target() + "/top");
    if (how == "folder")
        QDir().mkpath(target() + "/top/one.txt");
    if (how == "file link")
        QVERIFY(QFile::link(outsideFile, target() + "/top/one.txt"));
    if (how == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(target() + "/top/one.txt").constData(), 0644), 0);
    if (how == "folder link") {
        QDir(target() + "/top").removeRecursively();
        QVERIFY(QFile::link(path("work/outside"), target() + "/top"));
    }
    if (how == "cut") {
        // two.bin's data lies in the middle: cut the file right inside it
        QFile f(path("standard.bin"));
        // File data follows the stub in package order. What stays is one.txt and 100 of the 3000
        // bytes of two.bin, and nothing of three.sh. The directory is cut off too, but the context
        // loaded it before.
        QVERIFY(f.resize(plainStub().size() + standardFiles()[0].content.size() + 100));
    }
    if (how == "gone")
        QVERIFY(QFile::remove(path("standard.bin")));
    const QString into = how == "no target" ? path("work/none") : target();

    struct rlimit previous;
    getrlimit(RLIMIT_FSIZE, &previous);
    if (how == "limit") {
        // By default the signal for exceeding the limit ends the process. When it is ignored, the
        // write fails with an error that the library can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        // Only the soft limit goes down, so the process may raise it again without special rights.
        small.rlim_cur = 2048; // two.bin has 3000 bytes
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    const int result = payload_unpack(p, TStr(), TStr(into));
    // Restored before the checks, since a failed one would leave the limit in force for later
    // tests that write larger files.
    setrlimit(RLIMIT_FSIZE, &previous);

    QCOMPARE(result, 1006);
    QVERIFY2(QString(payload_last_error(p)).startsWith(message), payload_last_error(p));
    for (const QString &file : unpacked)
        QVERIFY2(QFileInfo(target() + "/" + file).isFile(), qPrintable(file));
    // Neither the file behind the link nor the folder around it may change, whichever obstacle the
    // row uses.
    QCOMPARE(readFile(outsideFile), QByteArray("untouched"));
    QCOMPARE(tree(path("work/outside")), QStringList({"victim"}));

    // one file alone answers its own failure, not "not found"
    if (how == "folder")
        QCOMPARE(payload_unpack(p, TStr("one.txt"), TStr(target())), 1006);
}

void tst_PayloadUnpack::hostileEntries_data()
{
    QTest::addColumn<QString>("field");   // record and field to rewrite
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("expected"); // the target afterwards

    // With top refused the target stays empty, because sub lies inside it. With sub refused the
    // files of top still arrive. The second list has no top/sub/, so an entry is refused before
    // its folder is made.
    const QStringList withoutTop{};
    const QStringList others{"top/", "top/one.txt", "top/three.sh"}; // sub refused
    QTest::newRow("group folder ..") << "sub dir" << QByteArray("..") << "outside the target"
                                     << QStringList({"top/", "top/one.txt", "top/three.sh"});
    QTest::newRow("group folder .") << "sub dir" << QByteArray(".") << "outside the target" << others;
    // 85 times three bytes and the x make 256, which fills the field and leaves no terminating
    // zero.
    QTest::newRow("group folder filling its field")
        << "sub dir" << QByteArray("../").repeated(85) + "x" << "outside the target: ../../"
        << others;
    QTest::newRow("group folder climbing out")
        << "top dir" << QByteArray("../outside") << "outside the target" << withoutTop;
    // a/.. cancels out and the second .. leaves the target, so looking at the start of the path is
    // not enough.
    QTest::newRow("group folder climbing in the middle")
        << "top dir" << QByteArray("a/../../outside") << "outside the target" << withoutTop;
    // The test replaces @ by the temporary folder, whose name changes with each row and cannot be
    // written here.
    QTest::newRow("absolute group folder")
        << "top dir" << QByteArray("@/work/outside") << "Refusing absolute" << withoutTop;
    // sub already names top as its parent, so top naming sub closes a circle. Following parents
    // without a guard would never end.
    QTest::newRow("parents loop") << "top parent" << QByteArray("sub") << "chain loops"
                                  << withoutTop;
    QTest::newRow("parent missing") << "sub parent" << QByteArray("ghost")
                                    << "Payload group does not exist :ghost" << others;
    QTest::newRow("file of no group") << "two group" << QByteArray("ghost")
                                      << "Payload group does not exist :ghost" << others;
    // The last component of the source is the file name. Two dots, one dot and an empty component
    // are refused, and a backslash separates components as a slash does.
    QTest::newRow("file name ..") << "two source" << QByteArray("x/..") << "Refusing payload file"
                                  << others;
    QTest::newRow("file name .") << "two source" << QByteArray(".") << "Refusing payload file"
                                 << others;
    QTest::newRow("file name empty") << "two source" << QByteArray("x/") << "Refusing payload file"
                                     << others;
    QTest::newRow("foreign separators climbing")
        << "two source" << QByteArray("x\\..") << "Refusing payload file" << others;
    // The climbing part is dropped and two.bin goes to its group's folder, so this row succeeds
    // without an error text.
    QTest::newRow("source climbing keeps only its name")
        << "two source" << QByteArray("../../../outside/two.bin") << ""
        << QStringList({"top/", "top/one.txt", "top/sub/", "top/sub/two.bin", "top/three.sh"});
}

void tst_PayloadUnpack::hostileEntries()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    QFETCH(QStringList, expected);

    Archive a;
    a.bytes = readFile(path("standard.bin"));
    value.replace("@", QFile::encodeName(m_dir->path()));
    // The first word picks the record and the second the text field in it: folder at 840 and
    // parent at 1096 in a group record, group at 280 and source at 584 in a file record. A word
    // not listed falls to the last choice.
    const QStringList f = field.split(' ');
    const qint64 record = f[0] == "top"   ? a.groupRecord(0)
                          : f[0] == "sub" ? a.groupRecord(1)
                                          : a.fileRecord(1); // two.bin
    const int offset = f[1] == "dir"      ? 840
                       : f[1] == "parent" ? 1096
                       : f[1] == "group"  ? 280
                                          : 584;
    setText256(a.bytes, record + offset, value);
    QVERIFY(writeFile(path("hostile.bin"), a.bytes));

    payload_t *p = loadedPayload(path("hostile.bin"));
    // The archive has to load. Refusing these names belongs to the unpack, where the paths are put
    // together.
    QVERIFY(payload_loaded(p));
    const int result = payload_unpack(p, TStr(), TStr(target()));
    QCOMPARE(result, message.isEmpty() ? 0 : 1006);
    const QString error = QString::fromUtf8(payload_last_error(p));
    if (message.isEmpty())
        QVERIFY2(error.isEmpty(), qPrintable(error));
    else
        QVERIFY2(error.contains(message), qPrintable(error));
    // In the row that fills the folder field, the x sits at offset 1095 and the parent name top
    // begins at 1096, so reading past the field would give xtop.
    QVERIFY(!QString(payload_last_error(p)).contains("xtop")); // no text past its field
    QCOMPARE(tree(target()), expected);
    // Looks at everything in work beside the target: outside must still be there and be empty.
    QCOMPARE(tree(path("work")).filter(QRegularExpression("^(?!target)")),
             QStringList({"outside/"}));
    QVERIFY(!QFile::exists(path("outside")));
}

void tst_PayloadUnpack::cleanRemovesWhatWasCreated()
{
    // top exists with a file of its own and an older one.txt
    QVERIFY(writeFile(target() + "/top/keep.txt", "keep"));
    QVERIFY(writeFile(target() + "/top/one.txt", "old"));
    payload_t *p = loadedPayload(path("standard.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QCOMPARE(readFile(target() + "/top/one.txt"), standardFiles()[0].content);
    // one.txt was overwritten but existed before, so it does not count as created and stays with
    // its new content. three.sh and the folder sub were new and go; top was there before.
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/keep.txt", "top/one.txt"}));
}

void tst_PayloadUnpack::cleanNamedFileOrGroup()
{
    payload_t *p = loadedPayload(path("standard.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QCOMPARE(payload_clean(p, TStr("three.sh"), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/one.txt", "top/sub/", "top/sub/two.bin"}));
    // The folder sub goes with its last file, while top stays because one.txt is still in it.
    QCOMPARE(payload_clean_group(p, TStr("sub"), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/one.txt"}));
    // An unknown name is no error for a clean, unlike for an unpack, which answers 1001.
    QCOMPARE(payload_clean(p, TStr("nope"), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/one.txt"}));
}

void tst_PayloadUnpack::cleanNestedDirectoriesDeepestFirst()
{
    // the parent group comes first in the map, its folder has several
    // components, and "deep" itself existed before
    QVERIFY(QDir().mkpath(target() + "/deep"));
    // b lies in a and c in b, so x goes to deep/er/est/b1/b2/c. A folder must be empty to be
    // removed: in map order est would be tried while b1 is still inside it. The removal has to
    // begin at c and work upwards to er.
    const QList<GroupEntry> groups{{"a", "deep/er/est", ""}, {"b", "b1/b2", "a"}, {"c", "c", "b"}};
    const QList<FileEntry> files{{"x", "x", "c", 0644, ""}, {"y", "y", "a", 0644, ""}};
    QVERIFY(makeArchive(path("nested.bin"), groups, files));
    payload_t *p = loadedPayload(path("nested.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QVERIFY(QFile::exists(target() + "/deep/er/est/b1/b2/c/x"));
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"deep/"}));
}

void tst_PayloadUnpack::cleanFindsFilesAsUnpackPlacesThem()
{
    // names that differ only in malformed bytes read as one name
    Archive a;
    a.bytes = readFile(path("standard.bin"));
    // Neither FE nor FF can occur in UTF-8, so both names read as su and a replacement character.
    // If the unpack compared decoded text and the clean raw bytes, the clean would miss the file
    // it should remove.
    setText256(a.bytes, a.groupRecord(1) + 24, "su\xfe");
    setText256(a.bytes, a.fileRecord(1) + 280, "su\xff");
    QVERIFY(writeFile(path("malformed.bin"), a.bytes));
    payload_t *p = loadedPayload(path("malformed.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), kStandardTree);
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList());
    // EF BF BD is the replacement character in UTF-8, so this asks for the group by its name as it
    // reads after decoding.
    QCOMPARE(payload_unpack(p, TStr(QString::fromUtf8("su\xef\xbf\xbd")), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/sub/", "top/sub/two.bin"}));
}

void tst_PayloadUnpack::cleanReportsFailedRemovals_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // the start of the error, TARGET for the target; empty: none
    QTest::addColumn<QStringList>("left");
    // An append-only folder accepts new entries but lets none be removed. In this row f lies
    // directly in it. In the next row f lies in made, which has no such mark, so f goes and made
    // itself stays.
    QTest::newRow("a file that cannot be removed")
        << "target append-only" << 1006 << "Could not remove payload file: TARGET/f (" << QStringList("f");
    QTest::newRow("a folder that cannot be removed")
        << "target append-only, files in a folder" << 1006
        << "Could not remove payload directory: TARGET/made (" << QStringList("made/");
    QTest::newRow("a file replaced by a folder")
        << "file replaced" << 1006 << "Could not remove payload file: TARGET/f ("
        << QStringList({"f/", "f/mine"});
    // A file that is gone already counts as removed, and in the next row a folder that is not
    // empty is left without an error.
    QTest::newRow("a file removed already") << "file removed" << 0 << "" << QStringList();
    QTest::newRow("a folder that holds a file of its own")
        << "file added, files in a folder" << 0 << "" << QStringList({"made/", "made/mine"});
}

void tst_PayloadUnpack::cleanReportsFailedRemovals()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    message.replace("TARGET", target());
    // The text of how also steers the test: in a folder chooses the group folder, append-only asks
    // for the mark, and the other phrases select a change made after the unpack. Rewording a row
    // can change what it tests.
    const QString folder = how.contains("in a folder") ? "made" : "";
    QVERIFY(makeArchive(path("one.bin"), {{"g", folder, ""}}, {{"f", "data", "g", 0644, ""}}));
    payload_t *p = loadedPayload(path("one.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    const QString file = target() + (folder.isEmpty() ? "/f" : "/made/f");
    QVERIFY(QFile::exists(file));

    AppendOnlyFolder guard(how.contains("append-only") ? target() : QString());
    if (how.contains("append-only") && !guard.isSet())
        QSKIP("the file system here keeps no append-only mark");
    // writeFile makes the missing folders of its path, so a folder named f now stands where the
    // file was.
    if (how == "file replaced")
        QVERIFY(QFile::remove(file) && writeFile(file + "/mine", "mine"));
    if (how == "file removed")
        QVERIFY(QFile::remove(file));
    if (how.startsWith("file added"))
        QVERIFY(writeFile(target() + "/made/mine", "mine"));
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), result);
    const QString error = QString::fromUtf8(payload_last_error(p));
    // The mark comes off before the remaining checks, since the temporary folder cannot be emptied
    // while it is on.
    guard.release();
    QVERIFY2(message.isEmpty() ? error.isEmpty() : error.startsWith(message), qPrintable(error));
    QCOMPARE(tree(target()), left);
}

void tst_PayloadUnpack::flagsInArchiveAreIgnored()
{
    Archive a;
    a.bytes = readFile(path("standard.bin"));
    // Flags that come with an archive must not pass for the marks of an unpack. Nothing is
    // unpacked in this test, so if they counted, the two cleans would delete the files written
    // below.
    for (int i = 0; i < 3; i++)
        a.setField(a.fileRecord(i) + 552, 0x2 | 0x1000);
    for (int i = 0; i < 2; i++)
        a.setField(a.groupRecord(i) + 816, 0x2);
    QVERIFY(writeFile(path("flagged.bin"), a.bytes));
    QVERIFY(writeFile(target() + "/top/one.txt", "mine"));
    QVERIFY(writeFile(target() + "/top/sub/two.bin", "mine too"));
    payload_t *p = loadedPayload(path("flagged.bin"));
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), 0);
    QCOMPARE(payload_clean(p, TStr("one.txt"), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList({"top/", "top/one.txt", "top/sub/", "top/sub/two.bin"}));
}

void tst_PayloadUnpack::emptyTargetMeansTmp()
{
    // A random name keeps the test apart from other runs and from files already in /tmp.
    const QString unique = "kivpayload-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(makeArchive(path("tmp.bin"), {{"g", unique, ""}}, {{"f", "in tmp", "g", 0644, ""}}));
    payload_t *p = loadedPayload(path("tmp.bin"));
    QCOMPARE(payload_unpack(p, TStr(), TStr()), 0);
    // Both outcomes are stored and the folder is removed before they are checked. m_dir does not
    // cover /tmp, so a check that failed earlier would leave the folder behind.
    const bool written = readFile("/tmp/" + unique + "/f") == "in tmp";
    QCOMPARE(payload_clean(p, TStr(), TStr()), 0);
    const bool removed = !QFile::exists("/tmp/" + unique);
    QDir("/tmp/" + unique).removeRecursively();
    QVERIFY(written);
    QVERIFY(removed);
}

void tst_PayloadUnpack::nothingLoaded()
{
    payload_t *p = payload_init(TStr(PAYLOAD_MARKER));
    Recorder r;
    r.attach(p);
    // Unpacking everything or a group reports the missing payload with 1007. A single file is
    // merely not found, 1001, and a clean has nothing to do and succeeds.
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 1007);
    QCOMPARE(r.texts(0), QStringList{"No payload loaded"});
    QCOMPARE(payload_unpack_group(p, TStr(), TStr(target())), 1007);
    QCOMPARE(payload_unpack_group(p, TStr("top"), TStr(target())), 1007);
    QCOMPARE(payload_unpack_file(p, TStr("one.txt"), TStr(target())), 1001);
    QCOMPARE(payload_clean(p, TStr(), TStr(target())), 0);
    QCOMPARE(tree(target()), QStringList());
    payload_uninit(p);
}

// payload_copy_file takes a length of 0 as up to the end of the input. If the length of the empty
// file were passed on to it unchecked, the data of full and all that follows would end up in the
// output.
void tst_PayloadUnpack::emptyFileStaysEmpty()
{
    QVERIFY(makeArchive(path("empty.bin"), {{"g", "", ""}},
                        {{"empty", "", "g", 0640, ""}, {"full", "data", "g", 0644, ""}}));
    payload_t *p = loadedPayload(path("empty.bin"));
    QCOMPARE(payload_unpack(p, TStr("empty"), TStr(target())), 0);
    QVERIFY(QFileInfo(target() + "/empty").isFile());
    QCOMPARE(QFileInfo(target() + "/empty").size(), qint64(0));
    QCOMPARE(modeOf(target() + "/empty"), 0640);
}

// The 16 MiB buffer stays with the context. The first unpack allocates it once, and the second
// reports no allocation but three uses, one for each file.
void tst_PayloadUnpack::copyBufferIsReused()
{
    payload_t *p = loadedPayload(path("standard.bin"));
    Recorder r;
    r.attach(p);
    QCOMPARE(payload_unpack(p, TStr("one.txt"), TStr(target())), 0);
    QCOMPARE(r.texts(0).filter("Allocated a copy buffer of 16777216 bytes").size(), 1);
    r.events.clear();
    QCOMPARE(payload_unpack(p, TStr(), TStr(target())), 0);
    QCOMPARE(r.texts(0).filter("Allocated a copy buffer").size(), 0);
    QCOMPARE(r.texts(0).filter("Using preallocated buffer of 16777216").size(), 3);
}

QTEST_GUILESS_MAIN(tst_PayloadUnpack)
#include "tst_payloadunpack.moc"
