/*
 * Exercises TKivFile through Qt Test: what it persists in QSettings and in the process-wide
 * TKivPluginBase::sGlobals, what copying an object carries over, how copy() treats the file
 * system, and how the program's directory is found. init() runs before every test function and
 * data row and empties both stores, so what a test finds there was put there by that test. Slots
 * ending in _data fill a table, and the slot of the same name fetches one row per run. File
 * contents are prepared and checked through QFile, independently of the code under test.
 */
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "kivresource.h"
#include "logcapture.h"
#include "tkivfile.h"
#include "tkivpluginbase.h"

namespace {

// False when the file cannot be opened or is written only in part; an empty array succeeds because
// 0 bytes written equals size 0. WriteOnly truncates what was there, and the QFile destructor
// closes the file before the caller goes on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The bytes of a file; a null array when it cannot be read.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // readAll() may give a null array for an empty file. Turning it into a non-null empty one
    // leaves isNull() to mean only that the file could not be opened.
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// Reads through a fresh QSettings object, which sees values set through other objects of the same
// application in this process. An absent key gives an invalid QVariant.
QVariant stored(const QString &name)
{
    return QSettings().value(QStringLiteral("/zvok/global/%1").arg(name));
}

// Byte i holds bits 3 to 10 of i * 7919: byte 0 is 0, byte 1 is 7919 >> 3 = 989, cut to 221. The
// product is unsigned because it wraps from i = 542363 on, which the large copy row passes, and
// signed overflow would be undefined.
QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    char *data = bytes.data();
    for (int i = 0; i < size; ++i)
        data[i] = char((uint(i) * 7919u) >> 3);
    return bytes;
}

} // namespace

class tst_TKivFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void settingsKey_data();
    void settingsKey();
    void disabledFlagReadBack_data();
    void disabledFlagReadBack();
    void constructorReadsNothing();
    void comment();
    void copyAndAssignment();
    void fileInfo();
    void copy_data();
    void copy();
    void copyLogsWhatFailed();
    void copyNonAsciiNames();
    void appPath();
    void appPathIsTheRealProgramDirectory();
};

void tst_TKivFile::init()
{
    // Both stores have to go: setEnabled() writes to each of them, so clearing one would leave a
    // flag for the next test in the other.
    TKivPluginBase::sGlobals->clear();
    QSettings().clear();
}

void tst_TKivFile::settingsKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain path") << "/opt/app/data.txt"
                                << "_opt_app_data_txt";
    // The C++ literal holds a single backslash, so the path has five separators and each becomes
    // one underscore.
    QTest::newRow("every separator") << "/a;b:c\\d.e"
                                     << "_a_b_c_d_e";
    // The expected key depends on the working directory: from /w, rel/x.y becomes /w/rel/x.y and
    // then _w_rel_x_y.
    QTest::newRow("relative path, made absolute")
        << "rel/x.y" << QDir::current().absoluteFilePath("rel/x.y").replace(QRegularExpression("[\\\\/.;:]"), "_");
    // Cleaning comes before the replacement; otherwise the ./ and ../ parts would add underscores
    // and one file would have several keys.
    QTest::newRow("dots and slashes cleaned") << "/opt/./app/../app/data.txt"
                                              << "_opt_app_data_txt";
}

void tst_TKivFile::settingsKey()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    TKivFile file(path, 1000, true);
    // The stored flag is the inverse of enabled(): disabling writes 1, enabling writes 0 rather
    // than removing the key.
    file.setEnabled(false);
    QCOMPARE(file.enabled(), false);
    QCOMPARE(stored(key + "_disable").toString(), QString("1"));
    QCOMPARE(TKivPluginBase::sGlobals->getLong(key + "_disable"), 1L);
    file.setEnabled(true);
    QCOMPARE(file.enabled(), true);
    QCOMPARE(stored(key + "_disable").toString(), QString("0"));
    file.setComment("a note");
    QCOMPARE(stored(key + "_comment").toString(), QString("a note"));
}

void tst_TKivFile::disabledFlagReadBack_data()
{
    QTest::addColumn<QVariant>("storedValue");
    QTest::addColumn<bool>("enabled");
    // An invalid QVariant marks the row in which the key is not written at all.
    QTest::newRow("nothing stored") << QVariant() << true;
    QTest::newRow("1 disables") << QVariant("1") << false;
    QTest::newRow("0 keeps it enabled") << QVariant("0") << true;
    QTest::newRow("any other number disables") << QVariant("7") << false;
    // Text that is no number does not disable, just like a stored 0.
    QTest::newRow("not a number") << QVariant("yes") << true;
}

void tst_TKivFile::disabledFlagReadBack()
{
    QFETCH(QVariant, storedValue);
    QFETCH(bool, enabled);
    if (storedValue.isValid())
        QSettings().setValue("/zvok/global/_opt_app_data_txt_disable", storedValue);
    // Built without a path and enabled, so a disabled state can only come from the setPath() call
    // that follows.
    TKivFile file(QString(), 1000, true);
    file.setPath("/opt/app/data.txt");
    QCOMPARE(file.enabled(), enabled);
}

void tst_TKivFile::constructorReadsNothing()
{
    // Persisted by one description, read back by a new one only through
    // setPath; the process-wide value is gone, as in a new run.
    {
        TKivFile file("/opt/app/data.txt", 1000, true);
        file.setEnabled(false);
    }
    TKivPluginBase::sGlobals->clear();
    TKivFile file("/opt/app/data.txt", 1000, true);
    // The persisted 1 is there already, but the constructor has not looked at it.
    QCOMPARE(file.enabled(), true);
    // The path is the one the file already has; setPath() reads the settings all the same.
    file.setPath("/opt/app/data.txt");
    QCOMPARE(file.enabled(), false);

    // A stored 0 does not enable a file that is disabled.
    file.setEnabled(true);
    TKivFile disabled("/opt/app/other.txt", 1000, false);
    disabled.setPath("/opt/app/data.txt");
    QCOMPARE(disabled.enabled(), false);
}

void tst_TKivFile::comment()
{
    QSettings().setValue("/zvok/global/_opt_app_data_txt_comment", "x");
    TKivFile own("/elsewhere", 1000, true);
    // A comment set by hand wins: setPath() fetches the stored x only for a file that has no
    // comment of its own.
    own.setComment("y");
    own.setPath("/opt/app/data.txt");
    QCOMPARE(own.comment(), QString("y"));

    // The settings still hold x here, so moving the other file to this path did not write its y
    // over it.
    TKivFile none("/opt/app/data.txt", 1000, true);
    QCOMPARE(none.comment(), QString());
    none.readConfig();
    QCOMPARE(none.comment(), QString("x"));
}

void tst_TKivFile::copyAndAssignment()
{
    TKivFile original("/srv/a.txt", 5, false);
    original.setComment("note");
    original.setIcon("a.png");
    original.setLoaded(true);
    original.setRelative(true);
    original.setDescription("A");

    // Copy construction takes path, priority, comment, enabled and relative; icon, description and
    // loaded start afresh.
    const TKivFile copied(original);
    QCOMPARE(copied.path(), QString("/srv/a.txt"));
    QCOMPARE(copied.priority(), 5);
    QCOMPARE(copied.comment(), QString("note"));
    QCOMPARE(copied.enabled(), false);
    QCOMPARE(copied.relative(), true);
    QCOMPARE(copied.icon(), QString());
    QCOMPARE(copied.description(), QString());
    QCOMPARE(copied.loaded(), false);

    // Each value differs from the original's or from a new object's, so the checks can tell a
    // copied member from a kept or reset one.
    TKivFile assigned("/srv/b.txt", 1, true);
    assigned.setIcon("b.png");
    assigned.setDescription("B");
    assigned.setLoaded(true);
    // Assignment takes less than the copy constructor: path, priority, comment and enabled, but
    // not relative.
    assigned = original;
    QCOMPARE(assigned.path(), QString("/srv/a.txt"));
    QCOMPARE(assigned.priority(), 5);
    QCOMPARE(assigned.comment(), QString("note"));
    QCOMPARE(assigned.enabled(), false);
    // The rest stays as it was.
    QCOMPARE(assigned.relative(), false);
    QCOMPARE(assigned.icon(), QString("b.png"));
    QCOMPARE(assigned.description(), QString("B"));
    QCOMPARE(assigned.loaded(), true);
    // The human name follows the description that was kept, not the path that was assigned.
    QCOMPARE(assigned.humanName(), QString("B"));
    QCOMPARE(assigned.read(), false);
    QCOMPARE(assigned.write(), false);
}

void tst_TKivFile::fileInfo()
{
    // The split is at the first dot of the file name, so a double suffix stays whole. None of
    // these files has to exist.
    const TKivFile file("/d/archive.tar.gz", 1000, true);
    QCOMPARE(file.extension(), QString("tar.gz"));
    QCOMPARE(file.baseName(), QString("archive"));
    QCOMPARE(file.fullPath(), QString("/d/archive.tar.gz"));
    const TKivFile relative("sub/x.txt", 1000, true);
    QCOMPARE(relative.fullPath(), QDir::current().absoluteFilePath("sub/x.txt"));
}

void tst_TKivFile::copy_data()
{
    // source: "file", "missing" or "directory"; destination: "none",
    // "file", "no directory", "same file" or "link to source". A null
    // expected destination means that it must not exist.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("sourceBytes");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QByteArray>("destinationBytes");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("expected");

    // 3 MiB plus 17 bytes is no multiple of a usual buffer size, so a copy in blocks ends with a
    // partly filled one.
    const QByteArray large = patterned(3 * 1024 * 1024 + 17);
    QTest::newRow("empty file") << "file" << QByteArray("") << "none" << QByteArray() << true << QByteArray("");
    QTest::newRow("small file") << "file" << QByteArray("hello\n") << "none" << QByteArray() << true
                                << QByteArray("hello\n");
    QTest::newRow("large file") << "file" << large << "none" << QByteArray() << true << large;
    // The old content must be truncated; writing 3 bytes over these 14 would otherwise leave "new
    // and longer".
    QTest::newRow("over a longer destination")
        << "file" << QByteArray("new") << "file" << QByteArray("old and longer") << true << QByteArray("new");
    QTest::newRow("missing source onto an existing destination")
        << "missing" << QByteArray() << "file" << QByteArray("keep me") << false << QByteArray("keep me");
    QTest::newRow("missing source, no destination")
        << "missing" << QByteArray() << "none" << QByteArray() << false << QByteArray();
    // On Unix a directory can often be opened for reading and fails only at the first read. The
    // destination must not have been emptied by then.
    QTest::newRow("directory as source onto an existing destination")
        << "directory" << QByteArray() << "file" << QByteArray("keep me") << false << QByteArray("keep me");
    QTest::newRow("destination directory missing")
        << "file" << QByteArray("data") << "no directory" << QByteArray() << false << QByteArray();
    // Opening the destination for writing would truncate the source before a byte of it was read,
    // so copy() has to refuse.
    QTest::newRow("onto itself") << "file" << QByteArray("only copy") << "same file" << QByteArray() << false
                                 << QByteArray("only copy");
    QTest::newRow("onto a link to itself") << "file" << QByteArray("only copy") << "link to source"
                                           << QByteArray() << false << QByteArray("only copy");
}

void tst_TKivFile::copy()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sourceBytes);
    QFETCH(QString, destination);
    QFETCH(QByteArray, destinationBytes);
    QFETCH(bool, result);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString from = dir.filePath("from.bin");
    // Not const, because two kinds of destination below replace it.
    QString to = dir.filePath("to.bin");
    if (source == "file")
        QVERIFY(writeFile(from, sourceBytes));
    else if (source == "directory")
        QVERIFY(QDir().mkdir(from));
    // "none" matches no branch and leaves the path unoccupied. "same file" is spelled with an
    // extra /./, so comparing the two strings would not reveal that they name one file.
    if (destination == "file")
        QVERIFY(writeFile(to, destinationBytes));
    else if (destination == "no directory")
        to = dir.filePath("absent/to.bin");
    else if (destination == "same file")
        to = dir.path() + "/./from.bin";
    else if (destination == "link to source")
        QVERIFY(QFile::link(from, to));

    TKivFile file(from, 1000, true);
    QCOMPARE(file.copy(to), result);
    // Checked after failures too: a refused copy has to leave an existing destination as it was.
    // For a link, this reads the source through it.
    QCOMPARE(readFile(to), expected);
    if (source == "file")
        QCOMPARE(readFile(from), sourceBytes.isNull() ? QByteArray("") : sourceBytes);
}

void tst_TKivFile::copyLogsWhatFailed()
{
    QTemporaryDir dir;
    const QString from = dir.filePath("missing");
    const QString to = dir.filePath("to");
    // Created before copy() runs, so that the message is captured; the captured lines are printed
    // if the check fails.
    LogCapture log;
    TKivFile file(from, 1000, true);
    QVERIFY(!file.copy(to));
    QVERIFY2(log.contains(QString(" !!!! copy could not fopen either %1 or %2").arg(from, to)),
             qPrintable(log.messages().join('\n')));
}

void tst_TKivFile::copyNonAsciiNames()
{
    QTemporaryDir dir;
    // The names go beyond ASCII and partly beyond Latin-1. copy() must encode them as QFile does,
    // or it would miss the source or create a file that readFile() does not find.
    const QString from = dir.filePath(QString::fromUtf8("gr\u00fc\u00dfe \u65e5\u672c.txt"));
    const QString to = dir.filePath(QString::fromUtf8("copie d\u2019\u00e9t\u00e9.txt"));
    QVERIFY(writeFile(from, "bytes"));
    TKivFile file(from, 1000, true);
    QVERIFY(file.copy(to));
    QCOMPARE(readFile(to), QByteArray("bytes"));
}

void tst_TKivFile::appPath()
{
    LogCapture log;
    // canonicalPath() of the executable is the directory that holds it, with links resolved and
    // without the file name.
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    QCOMPARE(TKivFile::appPath(), expected);
    QCOMPARE(TKivFile::appPath(), expected);
    QCOMPARE(kivAppPath(), expected);
    QCOMPARE(kivResourcePath(), expected + "/resources");
    // The result is kept in the process-wide values as well as in the settings, the resource path
    // being the same directory plus /resources.
    QCOMPARE(TKivPluginBase::sGlobals->getString("app_path"), expected);
    QCOMPARE(stored("app_path").toString(), expected);
    QCOMPARE(stored("resource_path").toString(), expected + "/resources");
    QVERIFY2(log.contains(QString("found directory: %1").arg(expected)), qPrintable(log.messages().join('\n')));
    // Found once: the second call logs nothing.
    QCOMPARE(log.messages().filter("found directory").size(), 1);
}

void tst_TKivFile::appPathIsTheRealProgramDirectory()
{
    // Started through a link from a working directory that holds a
    // look-alike of the program: the answer is the real program's
    // directory on every call.
    QTemporaryDir links;
    QTemporaryDir work;
    const QString helper = QStringLiteral(KIV_HELPER);
    const QString link = links.filePath("app");
    QVERIFY(QFile::link(helper, link));
    // The look-alike has the same name as the link and is made executable, so a lookup of "app"
    // relative to the working directory would accept it.
    QVERIFY(writeFile(work.filePath("app"), "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(work.filePath("app"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    QProcess process;
    process.setWorkingDirectory(work.path());
    process.start(link, QStringList() << "apppath");
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    const QString expected = QFileInfo(helper).canonicalPath();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    // Six lines are compared, which leaves out the empty string that split() yields after the last
    // newline. The fourth and sixth are resource paths, the others the program's directory.
    QCOMPARE(lines.mid(0, 6), QStringList() << expected << expected << expected << expected + "/resources"
                                            << expected << expected + "/resources");
}

// Creates a QCoreApplication, which applicationFilePath() needs, but no GUI. The moc output is
// included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_TKivFile)
#include "tst_tkivfile.moc"
