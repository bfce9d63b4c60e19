#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The bytes payload-tool pack writes, against archives packed before and
// kept as they were: the archive format is read by installers already
// shipped, so a faster packer must write the very same bytes.
class tst_PayloadToolPack : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsBefore_data();
    void sameBytesAsBefore();

private:
    bool write(const QString &name, const QByteArray &bytes, int mode) const;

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

// 16 MiB and 4 KiB of the pattern with the marker 20 bytes before the
// first 16 MiB: the offset bytes straddle the packer's copy chunks.
QByteArray largeStub()
{
    QByteArray bytes = pattern(int(kChunk + 4096), 7);
    bytes.replace(int(kChunk - 20), marker().size(), marker());
    return bytes;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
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

void tst_PayloadToolPack::sameBytesAsBefore_data()
{
    QTest::addColumn<QByteArray>("stub");
    QTest::addColumn<QString>("expected"); // a fixture file, or the SHA-256 of the archive
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("small stub")
        << smallStub() << QFINDTESTDATA("data/pack-golden.bin")
        << QByteArray("Found replacement : 334\nReplacement at 334 8\n");
    QTest::newRow("offset bytes across two copy chunks")
        << largeStub() << "4e957343fdb6018f87cc773183764272c843c194c0555faa3e8517e8cd5a61b5"
        << QByteArray("Found replacement : 16777213\nStarting replacement at 16777213 3\n"
                      "Replacement at 0 5\n");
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

QTEST_GUILESS_MAIN(tst_PayloadToolPack)
#include "tst_payloadtoolpack.moc"
