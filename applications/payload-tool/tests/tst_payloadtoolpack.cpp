#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foreignuser.h"
#include "testmounts.h"

// The bytes payload-tool pack writes, against archives packed before and
// kept as they were: the archive format is read by installers already
// shipped, so a faster packer must write the very same bytes. And what
// pack leaves at OUT when the output folder, what stands at OUT, or a
// source refuses it.
class tst_PayloadToolPack : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsBefore_data();
    void sameBytesAsBefore();
    void sameBytesBeyondOneBuffer_data();
    void sameBytesBeyondOneBuffer();
    void whatStandsAtOut_data();
    void whatStandsAtOut();
    void unreadableSource_data();
    void unreadableSource();
    void refusedOutputFolder_data();
    void refusedOutputFolder();

private:
    struct Run {
        int status = -1;
        QByteArray out, err;
    };
    bool write(const QString &name, const QByteArray &bytes, int mode) const;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // pack of files given as "NAME:SIZE:SEED:GROUP" (written below src/)
    // onto the small stub, into OUT; prefix runs the tool through another
    // program (setpriv)
    Run pack(const QStringList &files, const QString &out, const QStringList &prefix = {}) const;

    QScopedPointer<QTemporaryDir> m_dir;
};

namespace {

const qint64 kChunk = 16 * 1024 * 1024;

QByteArray marker()
{
    return QByteArray("__iNtErNaLoFfSeT:0") + QByteArray(7, '\0');
}

QByteArray pattern(int size, int factor)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; i++)
        bytes[i] = char((i * factor + (factor == 7 ? 3 : 7)) & 0xFF);
    return bytes;
}

// A stub of its head, the bytes 0..n-1 of the pattern, the marker and its
// tail.
QByteArray smallStub()
{
    return QByteArray("\x7fSTUB fixed stub\n") + pattern(300, 7) + marker() + "-stub end-\n";
}

// 16 MiB and 4 KiB of the pattern with the marker at markerAt.
QByteArray largeStub(qint64 markerAt)
{
    QByteArray bytes = pattern(int(kChunk + 4096), 7);
    bytes.replace(int(markerAt), marker().size(), marker());
    return bytes;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Bytes without a short period (xorshift), so data moved by any number of
// bytes inside the archive shows.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// count files of size bytes, fN with the seeds N from seed on, in groups
// a and b by turns
QStringList files(int count, int size, int seed)
{
    QStringList out;
    for (int i = 0; i < count; i++)
        out << QString("f%1:%2:%1:%3").arg(seed + i).arg(size).arg(i % 2 ? "b" : "a");
    return out;
}

} // namespace

bool tst_PayloadToolPack::write(const QString &name, const QByteArray &bytes, int mode) const
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

tst_PayloadToolPack::Run tst_PayloadToolPack::pack(const QStringList &files, const QString &out,
                                                  const QStringList &prefix) const
{
    Run r;
    if (!write("stub", smallStub(), 0755))
        return r;
    QStringList arguments = prefix;
    arguments << PAYLOAD_TOOL << "pack" << "--stub" << "stub" << "--out" << out << "--search-path"
              << "." << "--group" << "top:" << "--group" << "a:src/a:top" << "--group"
              << "b:src/b:top";
    for (const QString &file : files) {
        const QStringList f = file.split(':');
        if (f.size() == 4) {
            const QString source = QString("src/%1/%2").arg(f[3], f[0]);
            if (!QFileInfo::exists(path(source))
                && !write(source, noise(f[1].toInt(), f[2].toUInt()), 0644))
                return r;
            arguments << "--file" << QString("%1:%2:%3").arg(f[0], f[0], f[3]);
        } else {
            arguments << "--file" << file; // given as the tool takes it
        }
    }
    QProcess tool;
    tool.setWorkingDirectory(m_dir->path());
    tool.start(arguments.takeFirst(), arguments);
    if (!tool.waitForStarted() || !tool.waitForFinished(300000))
        return r;
    r.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = tool.readAllStandardOutput();
    r.err = tool.readAllStandardError();
    return r;
}

void tst_PayloadToolPack::sameBytesAsBefore_data()
{
    QTest::addColumn<QByteArray>("stub");
    QTest::addColumn<QString>("expected"); // a fixture file, or the SHA-256 of the archive
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("small stub")
        << smallStub() << QFINDTESTDATA("data/pack-golden.bin")
        << QByteArray("Found replacement : 334\nReplacement at 334 8\n");
    // the marker 20 bytes before the first 16 MiB: the offset bytes
    // straddle the packer's copy chunks
    QTest::newRow("offset bytes across two copy chunks")
        << largeStub(kChunk - 20) << "4e957343fdb6018f87cc773183764272c843c194c0555faa3e8517e8cd5a61b5"
        << QByteArray("Found replacement : 16777213\nReplacement at 16777213 8\n");
    // both lines say the place in the file
    QTest::newRow("marker in the second copy chunk")
        << largeStub(kChunk + 100) << "780ff08460c6035d5a4f38fbc2fa60953a78dcdd95deedf6752964d66eeb3007"
        << QByteArray("Found replacement : 16777333\nReplacement at 16777333 8\n");
}

void tst_PayloadToolPack::sameBytesAsBefore()
{
    QFETCH(QByteArray, stub);
    QFETCH(QString, expected);
    QFETCH(QByteArray, output);

    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(write("stub", stub, 0755));
    QVERIFY(write("share/doc/readme.txt", "read me\n", 0644));
    QVERIFY(write("bin/run.sh", "#!/bin/sh\necho run\n", 0755));
    QVERIFY(write("data.bin", pattern(3000, 31), 0600));
    QVERIFY(write("custom.dat", QByteArray("key=value") + QByteArray(23, '\0'), 0644));
    // an archive of an earlier run is replaced whole
    QVERIFY(write("setup", QByteArray(64 * 1024 * 1024, 'x'), 0644));

    QProcess tool;
    tool.setWorkingDirectory(m_dir->path());
    tool.start(PAYLOAD_TOOL, {"pack", "--stub", "stub", "--out", "setup", "--search-path", ".",
                              "--group", "top:", "--group", "doc:share/doc:top", "--group", "bin:bin:top",
                              "--file", "readme.txt:readme.txt:doc", "--file", "run.sh:bin/run.sh:bin",
                              "--file", "data.bin:data.bin:top", "--custom-data", "custom.dat"});
    QVERIFY(tool.waitForStarted());
    QVERIFY(tool.waitForFinished(120000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(tool.readAllStandardOutput(), output);

    QFile packed(m_dir->filePath("setup"));
    QVERIFY(packed.open(QIODevice::ReadOnly));
    const QByteArray bytes = packed.readAll();
    if (expected.startsWith('/')) {
        QFile golden(expected);
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray want = golden.readAll();
        QCOMPARE(bytes.size(), want.size());
        QVERIFY2(bytes == want, "the archive differs from the one packed before");
    } else {
        QCOMPARE(sha256(bytes), expected);
    }
    QCOMPARE(packed.permissions() & 0x7777, QFileInfo(m_dir->filePath("stub")).permissions() & 0x7777);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("setup.tmp")));
}

void tst_PayloadToolPack::sameBytesBeyondOneBuffer_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("apart"); // the archive on another file system than the files
    QTest::addColumn<QString>("expected"); // SHA-256 of the archive packed before

    const QStringList large{"tiny:10:1:a", "huge:16777219:2:b", "mebi:1048576:3:a", "mid:100:4:b",
                            "odd:3145727:5:a", "last:1:6:b"};
    const QString largeHash = "8d2a5340856ce4344181c0095d93aaf9de00d5acb7e02bffc97097101d0816b7";
    QTest::newRow("small files past many writes")
        << files(40, 70001, 1) + QStringList("empty:0:0:a") + files(3, 333, 100) << false
        << "50f19a842ba9ae9f10cf1065326e029a37040db3092f387be89bc7ecfc7f54d8";
    // The kernel copies file data within one file system; between two it
    // refuses, and the data goes through memory.
    QTest::newRow("files past one copy buffer") << large << false << largeHash;
    QTest::newRow("files past one copy buffer, archive on another file system") << large << true << largeHash;
}

// Archives of larger sets against their SHA-256 from the packer before:
// small files that fill many writes, files larger than the copy buffer
// and files of a write's size, in two groups whose files interleave.
void tst_PayloadToolPack::sameBytesBeyondOneBuffer()
{
    QFETCH(QStringList, files);
    QFETCH(bool, apart);
    QFETCH(QString, expected);
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    std::unique_ptr<TmpfsMount> mount;
    QString out = "setup";
    if (apart) {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs the super-user");
        QVERIFY2(privateMounts(), std::strerror(errno));
        QVERIFY(QDir().mkpath(path("out")));
        mount.reset(new TmpfsMount(path("out"), "size=64m"));
        QVERIFY2(mount->isMounted(), qPrintable(mount->error()));
        out = path("out/setup");
    }
    const Run r = pack(files, out);
    QVERIFY2(r.status == 0, r.err.constData());
    QCOMPARE(r.out, QByteArray("Found replacement : 334\nReplacement at 334 8\n"));
    QCOMPARE(sha256(readAll(apart ? out : path(out))), expected);
}

void tst_PayloadToolPack::whatStandsAtOut_data()
{
    QTest::addColumn<QString>("there"); // what stands at OUT or OUT.tmp before
    QTest::addColumn<QString>("error"); // in the error line; empty: packed
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("an earlier archive") << "archive" << "";
    QTest::newRow("a symbolic link at OUT.tmp") << "temporary link" << "";
    QTest::newRow("a hard link at OUT.tmp") << "temporary hard link" << "";
    const QString refused = QStringLiteral("Output file OUT exists and is not a regular file");
    QTest::newRow("a symbolic link at OUT") << "link" << refused;
    QTest::newRow("a folder at OUT") << "folder" << refused;
    QTest::newRow("a named pipe at OUT") << "pipe" << refused;
    QTest::newRow("a device node at OUT, as /dev/null") << "device" << refused;
    QTest::newRow("a folder at OUT.tmp") << "temporary folder" << "Could not open temp file for write";
}

// OUT is replaced whole by the archive, OUT.tmp is the packer's own: a
// link or another file's hard link standing at OUT.tmp is never written
// through. At OUT only a regular file is replaced: a link (which the
// rename would lose), a folder, a pipe or a device is refused, named in
// the message, and left as it was.
void tst_PayloadToolPack::whatStandsAtOut()
{
    QFETCH(QString, there);
    QFETCH(QString, error);
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QStringList set = files(4, 5000, 7);
    QVERIFY(pack(set, "clean").status == 0); // the archive packed where nothing stood
    const QByteArray archive = readAll(path("clean"));

    const QByteArray victim = "the victim's own bytes\n";
    QVERIFY(write("victim", victim, 0644));
    const QString out = path("out/setup"), temporary = out + ".tmp";
    QVERIFY(QDir().mkpath(path("out")));
    if (there == "archive")
        QVERIFY(write("out/setup", QByteArray(300000, 'x'), 0644));
    if (there == "link")
        QVERIFY(QFile::link(path("victim"), out));
    if (there == "temporary link")
        QVERIFY(QFile::link(path("victim"), temporary));
    if (there == "temporary hard link")
        QCOMPARE(::link(QFile::encodeName(path("victim")).constData(),
                        QFile::encodeName(temporary).constData()), 0);
    if (there == "folder" || there == "temporary folder")
        QVERIFY(write(QString(there == "folder" ? "out/setup" : "out/setup.tmp") + "/mine", "mine", 0644));
    if (there == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0644), 0);
    if (there == "device") {
        // The node of /dev/null (1, 3), made in the test's own folder.
        if (::geteuid() != 0)
            QSKIP("making a device node needs the super-user");
        QCOMPARE(::mknod(QFile::encodeName(out).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    struct stat before;
    const bool outStood = ::lstat(QFile::encodeName(out).constData(), &before) == 0;

    const Run r = pack(set, out);
    QCOMPARE(readAll(path("victim")), victim);
    if (error.isEmpty()) {
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY(!QFileInfo(out).isSymLink());
        QVERIFY2(readAll(out) == archive, "OUT is not the archive packed where nothing stood");
        QVERIFY(!QFileInfo::exists(temporary) && !QFileInfo(temporary).isSymLink());
        return;
    }
    QCOMPARE(r.status, 1);
    const QByteArray message = error.replace(QStringLiteral("OUT"), out).toUtf8();
    QVERIFY2(r.err.startsWith("payload-tool: pack failed with result 1006 (error): " + message), r.err.constData());
    QVERIFY(outStood || there == "temporary folder");
    const QString kept = there == "temporary folder" ? temporary : out;
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList(QFileInfo(kept).fileName()));
    if (there.contains("folder")) {
        QCOMPARE(readAll(kept + "/mine"), QByteArray("mine"));
        return;
    }
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(out).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    if (there == "link")
        QCOMPARE(QFileInfo(out).symLinkTarget(), path("victim"));
}

void tst_PayloadToolPack::unreadableSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error");
    QTest::newRow("a folder") << "folder" << "error copying file: 0X00000015"; // EISDIR
    QTest::newRow("a file the user may not read")
        << "private" << "Could not open payload file for read :src/a/private";
}

// A source that is found but cannot be read fails the pack with its
// reason, and leaves the earlier archive at OUT as it was.
void tst_PayloadToolPack::unreadableSource()
{
    QFETCH(QString, source);
    QFETCH(QString, error);
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QStringList prefix;
    if (source == "private") {
        // another user runs the packer: the super-user reads every file
        if (::geteuid() != 0)
            QSKIP("running the packer as another user needs the super-user");
        const QString uid = QString::number(kForeignUid);
        prefix << "setpriv" << "--reuid=" + uid << "--regid=" + uid << "--clear-groups";
        QVERIFY(write("src/a/private", "private", 0600));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner
                                                         | QFile::ExeOwner | QFile::ReadOther
                                                         | QFile::ExeOther | QFile::ReadGroup
                                                         | QFile::ExeGroup));
        QVERIFY(reachableByOthers(m_dir->path()));
    } else {
        QVERIFY(QDir().mkpath(path("src/a/folder")));
    }
    QVERIFY(QDir().mkpath(path("out")));
    QVERIFY(::chmod(QFile::encodeName(path("out")).constData(), 0777) == 0);
    const QByteArray earlier(5000, 'e');
    QVERIFY(write("out/setup", earlier, 0666));
    const Run r = pack(files(3, 2000, 1) << QString("%1:%1:a").arg(source), path("out/setup"), prefix);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("payload-tool: pack failed with result 1006 (error): " + error.toUtf8()),
             r.err.constData());
    QCOMPARE(readAll(path("out/setup")), earlier);
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList("setup"));
}

void tst_PayloadToolPack::refusedOutputFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");
    QTest::newRow("read-only") << "read-only" << files(3, 2000, 1)
                               << "Could not open temp file for write: ";
    QTest::newRow("full with small files")
        << "full" << files(40, 40000, 1) << "error writing to file during copy: 0X0000001C"; // ENOSPC
    QTest::newRow("full with a large file")
        << "full" << QStringList("big:3000000:9:a") << "error writing to file during copy: 0X0000001C";
    QTest::newRow("full at the records")
        << "full" << files(1300, 0, 1) << "Could not write temp file: ";
    QTest::newRow("full, with a temporary file of an earlier run")
        << "full after a run" << files(40, 40000, 1) << "error writing to file during copy: 0X0000001C";
}

// An output folder on a read-only or full file system (a tmpfs of 1 MiB
// in the test's own mount namespace) fails the pack with the reason and
// keeps the earlier archive at OUT as it was, with no OUT.tmp left, not
// even when one of an earlier run stood there.
void tst_PayloadToolPack::refusedOutputFolder()
{
    QFETCH(QString, how);
    QFETCH(QStringList, files);
    QFETCH(QString, error);
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs the super-user");
    QVERIFY2(privateMounts(), std::strerror(errno));
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QString folder = path("out");
    QVERIFY(QDir().mkpath(folder));
    TmpfsMount mount(folder, "size=1m,mode=0755");
    QVERIFY2(mount.isMounted(), qPrintable(mount.error()));
    const QByteArray earlier = noise(65536, 77);
    QVERIFY(write("out/setup", earlier, 0644));
    if (how == "full after a run")
        QVERIFY(write("out/setup.tmp", noise(100000, 78), 0644));
    if (how == "read-only")
        QVERIFY2(mount.remountReadOnly(), qPrintable(mount.error()));

    const Run r = pack(files, path("out/setup"));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("payload-tool: pack failed with result 1006 (error): " + error.toUtf8()),
             r.err.constData());
    QCOMPARE(sha256(readAll(path("out/setup"))), sha256(earlier));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList("setup"));
}

QTEST_GUILESS_MAIN(tst_PayloadToolPack)
#include "tst_payloadtoolpack.moc"
