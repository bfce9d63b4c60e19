/*
 * Checks the kiv utility functions, from command splitting and line wrapping to disk space and
 * branding tags. A slot ending in _data fills a table, and the slot of the same name without that
 * ending runs once for each row. Where a result depends on state kept for a whole process, or on
 * how the program was started, the test uses another process: runHelper starts KIV_HELPER and
 * returns what it prints, and appPathBeforeSet runs itself again in a fresh test process. Tests
 * that need files make them in a QTemporaryDir, and EnvironmentGuard puts changed environment
 * variables back.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sys/vfs.h>
#include <unistd.h>

#include "freshprocess.h"
#include "kivutils.h"
#include "logcapture.h"
#include "tkivpluginbase.h"

namespace {

// Runs the helper program with the arguments; its standard output.
QByteArray runHelper(const QStringList &arguments, const QProcessEnvironment &environment =
                                                       QProcessEnvironment::systemEnvironment(),
                     const QString &program = QStringLiteral(KIV_HELPER),
                     const QString &workingDirectory = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // A helper that does not start, takes over ten seconds, crashes or exits with an error gives a
    // text beginning "helper failed: ". An empty result would not do, as some callers expect empty
    // output and would then pass.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QByteArray("helper failed: ") + process.readAllStandardError();
    return process.readAllStandardOutput();
}

// Makes the file or empties an existing one. Without bytes the write returns 0, which equals the
// size, so an empty file counts as success.
bool touch(const QString &path, const QByteArray &bytes = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Restores environment variables when it goes.
class EnvironmentGuard
{
public:
    // The values are saved here, so the guard has to be made before the first variable is changed.
    explicit EnvironmentGuard(const QByteArrayList &names)
    {
        for (const QByteArray &name : names)
            m_saved.append({name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
    }
    ~EnvironmentGuard()
    {
        for (const Saved &saved : qAsConst(m_saved)) {
            if (saved.set)
                qputenv(saved.name.constData(), saved.value);
            else
                qunsetenv(saved.name.constData());
        }
    }

private:
    struct Saved
    {
        QByteArray name;
        // qgetenv gives an empty value both for an unset variable and for one set to nothing; this
        // flag lets the destructor tell them apart and unset the former.
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

} // namespace

// The slots run in the order declared and share one process, so what one of them sets, such as the
// application path, is still there for those after it.
class tst_KivUtils : public QObject
{
    Q_OBJECT

private slots:
    void appPathBeforeSet();
    void appPath();
    void cmdSplit_data();
    void cmdSplit();
    void lineBreak_data();
    void lineBreak();
    void findWritableFileName_data();
    void findWritableFileName();
    void createDir();
    void fileWritable();
    void fileWritableRefusesLink();
    void dirWritable();
    void dirEmpty();
    void pathsEqual_data();
    void pathsEqual();
    void regions_data();
    void regions();
    void architecture();
    void tempFilePath_data();
    void tempFilePath();
    void diskSpace();
    void diskSpaceOfMissingPath();
    void formatBytes_data();
    void formatBytes();
    void sleepAndTimestamp();
    void restart();
    void displayBounds();
    void exception();
    void argv_data();
    void argv();
    void argvZero();
    void brandingTag();
    void brandingTagEachCall();
    void payloadOfTheRunningProgram();
    void dirWritableOnlyForDirectories_data();
    void dirWritableOnlyForDirectories();
};

// The ordinary process only starts this function again in a fresh one and reports its output on
// failure. The checks after the return run in the fresh process, where no path has been set yet.
void tst_KivUtils::appPathBeforeSet()
{
    // Other test functions set the paths for the rest of the process.
    if (!isFreshTestProcess()) {
        QString output;
        QVERIFY2(runTestInFreshProcess(QStringLiteral("appPathBeforeSet"), &output), qPrintable(output));
        return;
    }
    // isNull() asks for more than isEmpty(): a path that had been set to an empty text would fail.
    QVERIFY(kivAppPath().isNull());
    QVERIFY(kivResourcePath().isNull());
}

void tst_KivUtils::appPath()
{
    // The capture has to exist before the path is set, or the two messages checked at the end
    // would be missed.
    LogCapture log;
    kivSetAppPath(QStringLiteral("/opt/x"));
    QCOMPARE(kivAppPath(), QStringLiteral("/opt/x"));
    QCOMPARE(kivResourcePath(), QStringLiteral("/opt/x/resources"));
    // The path must also reach plugins as the global parameter app_path, and the resource path
    // must stand in the default settings store.
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    QCOMPARE(globals.paramStringGlobal(QStringLiteral("app_path")), QStringLiteral("/opt/x"));
    QCOMPARE(QSettings().value(QStringLiteral("/zvok/global/resource_path")).toString(),
             QStringLiteral("/opt/x/resources"));
    QVERIFY(log.contains(QStringLiteral("Setting App Path:/opt/x")));
    QVERIFY(log.contains(QStringLiteral("Setting Resource Path:/opt/x/resources")));
}

void tst_KivUtils::cmdSplit_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("blanks and a quoted name") << "rpm  -Uvh \"my file.rpm\""
                                              << (QStringList() << "rpm" << "-Uvh" << "my file.rpm");
    QTest::newRow("tabs separate") << "a\tb \t c" << (QStringList() << "a" << "b" << "c");
    QTest::newRow("leading and trailing blanks") << "  a b  " << (QStringList() << "a" << "b");
    // A quote counts only at the start of an argument. Here it comes after --x=, so the blank
    // inside the quotes still separates and both quote characters stay in the results.
    QTest::newRow("quotes inside a plain argument stay") << "--x=\"a b\" y"
                                                        << (QStringList() << "--x=\"a" << "b\"" << "y");
    // An empty argument therefore cannot be passed on a command line.
    QTest::newRow("empty quotes give nothing") << "a \"\" b" << (QStringList() << "a" << "b");
    // The closing quote ends the argument even though no blank follows.
    QTest::newRow("quoted then plain") << "\"ab\"cd" << (QStringList() << "ab" << "cd");
    QTest::newRow("tab inside quotes") << "\"a\tb\"" << QStringList("a\tb");
    // The end of the text closes the quote, and both blanks inside it are kept.
    QTest::newRow("unterminated quote is kept") << "x \"y  z" << (QStringList() << "x" << "y  z");
    QTest::newRow("no escapes") << "a\\ b" << (QStringList() << "a\\" << "b");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only blanks") << " \t " << QStringList();
    QTest::newRow("characters above U+00FF") << QString::fromUtf8("install \"文件 ☃\" é")
                                             << (QStringList() << "install" << QString::fromUtf8("文件 ☃")
                                                               << QString::fromUtf8("é"));
}

void tst_KivUtils::cmdSplit()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, arguments);
    QCOMPARE(kivCmdSplit(commandLine), arguments);
}

void tst_KivUtils::lineBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("width");
    QTest::addColumn<QString>("expected");
    // A line must stay shorter than the width, not counting the blank at its end. "aaa bbb" has 7
    // characters and fits in 8; with " ccc" it would have 11, so ccc moves down. The blank stays
    // in front of the line feed.
    QTest::newRow("third word wraps") << "aaa bbb ccc" << 8u << "aaa bbb \nccc";
    QTest::newRow("fits") << "aaa bbb" << 8u << "aaa bbb";
    // The same 7 characters no longer fit when the width is 7.
    QTest::newRow("reaching the width wraps") << "aaa bbb" << 7u << "aaa \nbbb";
    // The count starts again after a break: "aa bb" has 5 characters, a third word would make it
    // 8, and "cc dd" on the new line has 5 again.
    QTest::newRow("middle word wraps") << "aa bb cc dd" << 6u << "aa bb \ncc dd";
    QTest::newRow("line feed ends a line") << "aaa\nbbb ccc" << 8u << "aaa\nbbb ccc";
    QTest::newRow("tab ends a line") << "a\tb" << 8u << "a\nb";
    // The pair gives two line feeds, not one.
    QTest::newRow("carriage return is dropped") << "a\r\nb" << 8u << "a\n\nb";
    QTest::newRow("paragraph separator") << QString("a") + QChar(0x2029) + "b" << 8u << "a\nb";
    // A break is allowed after a no-break space too. The whole text would have 9 characters, more
    // than the width of 6, and the space itself is kept before the line feed.
    QTest::newRow("no-break space separates") << QString("aaaa") + QChar(0x00a0) + "bbbb" << 6u
                                              << QString("aaaa") + QChar(0x00a0) + "\nbbbb";
    QTest::newRow("empty") << "" << 5u << "";
}

void tst_KivUtils::lineBreak()
{
    QFETCH(QString, text);
    QFETCH(uint, width);
    QFETCH(QString, expected);
    QCOMPARE(kivLineBreak(text, width), expected);
}

void tst_KivUtils::findWritableFileName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedCount");
    // With count 0 the name itself is tried first. The count comes back one past the try that
    // succeeded, ready for the next call.
    QTest::newRow("plain name free") << QStringList() << "log.txt" << 0 << 3 << true << "log.txt" << 1;
    // Try 0 is log.txt and try 1 is log1.txt, both taken; try 2 finds log2.txt free, and the count
    // comes back as 3.
    QTest::newRow("two taken") << (QStringList() << "log.txt" << "log1.txt") << "log.txt" << 0 << 3 << true
                               << "log2.txt" << 3;
    // A count above 0 skips the plain name, though log.txt would be free here.
    QTest::newRow("count given starts with the pattern") << QStringList() << "log.txt" << 2 << 3 << true
                                                         << "log2.txt" << 3;
    QTest::newRow("empty name uses the pattern") << QStringList() << "" << 0 << 3 << true << "log0.txt" << 1;
    // The maximum itself is still tried: 0, 1 and 2 all fail, the count ends at 3, and the name is
    // left as it was given.
    QTest::newRow("all taken") << (QStringList() << "log.txt" << "log1.txt" << "log2.txt")
                               << "log.txt" << 0 << 2 << false << "log.txt" << 3;
    // Here 4 is already above 3, so nothing is tried and both values come back unchanged.
    QTest::newRow("count past the maximum") << QStringList() << "log.txt" << 4 << 3 << false << "log.txt" << 4;
}

void tst_KivUtils::findWritableFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(int, maxCount);
    QFETCH(bool, found);
    QFETCH(QString, expectedName);
    QFETCH(int, expectedCount);
    QTemporaryDir dir;
    for (const QString &file : existing)
        QVERIFY(touch(dir.filePath(file)));
    // name and count are both input and output: the call changes them, and the next two lines
    // compare what it left there.
    QCOMPARE(kivFindWritableFileName(dir.path(), name, QStringLiteral("log%1.txt"), count, maxCount), found);
    QCOMPARE(name, expectedName);
    QCOMPARE(count, expectedCount);

    // In a directory that does not exist no name can be written, so the search has to end with
    // false.
    QString other = QStringLiteral("x");
    int start = 0;
    QVERIFY(!kivFindWritableFileName(dir.filePath(QStringLiteral("missing")), other,
                                     QStringLiteral("x%1"), start, 3));
}

void tst_KivUtils::createDir()
{
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    QVERIFY(kivCreateDir(deep));
    QVERIFY(QFileInfo(deep).isDir());
    QVERIFY(kivCreateDir(deep)); // exists
    QVERIFY(kivCreateDir(dir.filePath(QStringLiteral("d/e/"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("d/e"))).isDir());
    QVERIFY(kivCreateDir(QStringLiteral("/")));

    QVERIFY(touch(dir.filePath(QStringLiteral("file"))));
    // Something exists at this path, but it is not a directory, so the answer must be false; the
    // same holds when a file stands in place of a parent.
    QVERIFY(!kivCreateDir(dir.filePath(QStringLiteral("file"))));
    QVERIFY(!kivCreateDir(dir.filePath(QStringLiteral("file/sub/x"))));
}

void tst_KivUtils::fileWritable()
{
    QTemporaryDir dir;
    const QString probe = dir.filePath(QStringLiteral("probe"));
    // The second argument says whether a file made for the check may stay. With false the probe is
    // gone afterwards, with true it is kept. A file that was there before is not removed in either
    // case.
    QVERIFY(kivIsFileWritable(probe, false));
    QVERIFY(!QFileInfo::exists(probe));
    QVERIFY(kivIsFileWritable(probe, true));
    QVERIFY(QFileInfo(probe).isFile());
    QVERIFY(kivIsFileWritable(probe, false)); // exists: left alone
    QVERIFY(QFileInfo::exists(probe));
    // The check makes no parent directories, so a missing one means not writable.
    QVERIFY(!kivIsFileWritable(dir.filePath(QStringLiteral("missing/probe")), true));
}

void tst_KivUtils::fileWritableRefusesLink()
{
    // Someone plants a link where the probe will be made: the probe must not
    // create the link's target.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    const QString link = dir.filePath(QStringLiteral("link"));
    // The target is never made, so the link leads nowhere. An ordinary open that may create files
    // would follow it and make the target.
    QVERIFY(QFile::link(target, link));
    QVERIFY(!kivIsFileWritable(link, true));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!kivIsDirWritable(link, true));
    QVERIFY(!QFileInfo::exists(target));
}

void tst_KivUtils::dirWritable()
{
    QTemporaryDir dir;
    const QString probe = dir.filePath(QStringLiteral("probe"));
    QVERIFY(kivIsDirWritable(probe, false));
    QVERIFY(!QFileInfo::exists(probe));
    QVERIFY(kivIsDirWritable(probe, true));
    QVERIFY(QFileInfo(probe).isDir());
    // The directory was there before the call, so it must survive although the flag is false; dir
    // is still used below.
    QVERIFY(kivIsDirWritable(dir.path(), false));
    QVERIFY(!kivIsDirWritable(dir.filePath(QStringLiteral("missing/probe")), true));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

void tst_KivUtils::dirEmpty()
{
    QTemporaryDir dir;
    // A default QDir also lists . and .., which must not count as content.
    QVERIFY(kivIsDirEmpty(QDir(dir.path())));
    QVERIFY(touch(dir.filePath(QStringLiteral(".hidden"))));
    QVERIFY(kivIsDirEmpty(QDir(dir.path()))); // the default filter hides it
    // The filter of the QDir passed in decides: with QDir::Hidden added, the same directory is no
    // longer empty.
    QVERIFY(!kivIsDirEmpty(QDir(dir.path(), QString(), QDir::Name, QDir::AllEntries | QDir::Hidden)));
    QVERIFY(touch(dir.filePath(QStringLiteral("file"))));
    QVERIFY(!kivIsDirEmpty(QDir(dir.path())));
}

void tst_KivUtils::pathsEqual_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << "/a/b" << "/a/b" << true;
    QTest::newRow("backslashes") << "\\a\\b" << "/a/b" << true;
    QTest::newRow("mixed") << "/a\\b" << "\\a/b" << true;
    QTest::newRow("letter case counts") << "/A/b" << "/a/b" << false;
    // Only backslashes are turned into slashes; dots, letter case and a trailing slash still make
    // two paths differ.
    QTest::newRow("no other normalisation") << "/a/./b" << "/a/b" << false;
    QTest::newRow("trailing slash counts") << "/a/" << "/a" << false;
}

void tst_KivUtils::pathsEqual()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(kivPathsEqual(a, b), equal);
}

void tst_KivUtils::regions_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tag");
    QTest::newRow("americas") << 1 << "americas";
    QTest::newRow("emea") << 2 << "emea";
    QTest::newRow("asia-pacific") << 3 << "asia-pacific";
    QTest::newRow("beta") << -1 << "beta";
    // 0 stands for unknown in both directions, so a caller can test the id for it; beta has the
    // negative id -1.
    QTest::newRow("unknown") << 0 << "unknown";
}

void tst_KivUtils::regions()
{
    QFETCH(int, id);
    QFETCH(QString, tag);
    QCOMPARE(kivRegionTagFromId(id), tag);
    QCOMPARE(kivRegionIdFromTag(tag), id);
    // These checks do not depend on the row: an id outside the table gives "unknown", and tags are
    // compared with letter case, so "EMEA" gives 0.
    QCOMPARE(kivRegionTagFromId(7), QStringLiteral("unknown"));
    QCOMPARE(kivRegionIdFromTag(QStringLiteral("EMEA")), 0);
    QCOMPARE(kivRegionIdFromTag(QStringLiteral("nowhere")), 0);
}

void tst_KivUtils::architecture()
{
    // No architecture is determined: the number is 0 and the text null. kivMatchSystem accepts
    // each list tried here, even one naming only sparc and an empty one, so its answer rules
    // nothing out.
    QCOMPARE(kivCPUArchitecture(), 0);
    QVERIFY(kivCPUArchitectureString().isNull());
    QVERIFY(kivMatchSystem(QStringLiteral("ia32 amd64")));
    QVERIFY(kivMatchSystem(QStringLiteral("sparc")));
    QVERIFY(kivMatchSystem(QString()));
    QVERIFY(kivSystemFilesystem().isNull());
}

void tst_KivUtils::tempFilePath_data()
{
    QTest::addColumn<QStringList>("variables"); // TMPDIR, TEMP, TMP: "-" unset, "w" writable, "m" missing
    QTest::addColumn<QString>("expected");      // "TMPDIR", "TEMP", "TMP" or a path
    QTest::newRow("TMPDIR first") << (QStringList() << "w" << "w" << "w") << "TMPDIR";
    QTest::newRow("TMPDIR unset, TEMP writable") << (QStringList() << "-" << "w" << "-") << "TEMP";
    QTest::newRow("missing directories are passed over") << (QStringList() << "m" << "m" << "w") << "TMP";
    QTest::newRow("none set") << (QStringList() << "-" << "-" << "-") << "/tmp";
}

void tst_KivUtils::tempFilePath()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);
    // The row with no variable set expects /tmp itself, which can be chosen only if it is
    // writable.
    if (!QFileInfo(QStringLiteral("/tmp")).isWritable())
        QSKIP("/tmp is not writable here");
    const QByteArrayList names = {"TMPDIR", "TEMP", "TMP"};
    EnvironmentGuard guard(names);
    // Made before the variables change, because Qt too uses TMPDIR to place temporary directories.
    QTemporaryDir dir;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = dir.filePath(QString::fromLatin1(names.at(i)));
        if (variables.at(i) == QLatin1String("-")) {
            qunsetenv(names.at(i).constData());
            continue;
        }
        // For "m" the directory is not made, yet the variable is still set to its path below. That
        // is what makes it a missing directory and not an unset variable.
        if (variables.at(i) == QLatin1String("w"))
            QVERIFY(QDir().mkpath(path));
        qputenv(names.at(i).constData(), QFile::encodeName(path));
        // The table can name only the variable, as the path is known just at run time. For "m",
        // "m", "w" the expected "TMP" becomes the TMP folder inside dir.
        if (expected == QString::fromLatin1(names.at(i)))
            expected = path;
    }
    QCOMPARE(kivTempFilePath(), expected);
    QCOMPARE(kivTempFilesystem(), expected);
}

void tst_KivUtils::diskSpace()
{
    // A name the Latin-1 codec cannot encode: it must reach statfs intact.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("Установка 安装"));
    QVERIFY(QDir().mkpath(path));
    const QByteArray encoded = QFile::encodeName(path);
    QVERIFY(kivFileSystemLocal(path));
    // A unit size of 0 must give 0 and not lead to a division by zero.
    QCOMPARE(kivFileSystemFreeSpace(path, 0), 0L);

    // Free blocks count those kept for the super-user, available blocks do
    // not. Other programs write to the same disk: measure again until the
    // counts stayed the same around the calls.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct statfs before;
        struct statfs after;
        QCOMPARE(::statfs(encoded.constData(), &before), 0);
        double freeBytes = -1;
        double totalBytes = -1;
        const bool measured = kivFreeDiskSpace(path, freeBytes, totalBytes);
        const long availableBytes = kivFileSystemFreeSpace(path, 1);
        const long availableKilobytes = kivFileSystemFreeSpace(path, 1024);
        QCOMPARE(::statfs(encoded.constData(), &after), 0);
        // Another program changed the disk between the two measurements, so the values in between
        // cannot be compared with either of them.
        if (before.f_bfree != after.f_bfree || before.f_bavail != after.f_bavail)
            continue;
        const double blockSize = double(before.f_bsize);
        QVERIFY(measured);
        // kivFreeDiskSpace reports free blocks, including those kept for the super-user, while
        // kivFileSystemFreeSpace reports the available ones.
        QCOMPARE(freeBytes, double(before.f_bfree) * blockSize);
        QCOMPARE(totalBytes, double(before.f_blocks) * blockSize);
        QCOMPARE(availableBytes, long(double(before.f_bavail) * blockSize));
        // The division comes before the fraction is cut off. With 1000 available blocks of 4096
        // bytes the results are 4096000 bytes and 4000 kilobytes.
        QCOMPARE(availableKilobytes, long(double(before.f_bavail) * blockSize / 1024));
        return;
    }
    // Reached only when the counts changed in all 100 attempts.
    QFAIL("the free space kept changing");
}

void tst_KivUtils::diskSpaceOfMissingPath()
{
    // Arbitrary start values that show whether a failed call leaves both references untouched.
    double freeBytes = 12;
    double totalBytes = 34;
    QVERIFY(!kivFreeDiskSpace(QStringLiteral("/no/such/path/here"), freeBytes, totalBytes));
    QCOMPARE(freeBytes, 12.0);
    QCOMPARE(totalBytes, 34.0);
    // A path that cannot be examined counts as local and has no free space.
    QVERIFY(kivFileSystemLocal(QStringLiteral("/no/such/path/here")));
    QCOMPARE(kivFileSystemFreeSpace(QStringLiteral("/no/such/path/here"), 1), 0L);
}

void tst_KivUtils::formatBytes_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 1024.0 << "1024 bytes";
    QTest::newRow("fraction dropped") << 1536.9 << "1536 bytes";
    QTest::newRow("zero") << 0.0 << "0 bytes";
    // Converting a double that is too large to an integer is undefined in C++, so the value has to
    // be limited first. The expected number is the largest signed 64-bit integer; NaN in the next
    // row needs its own handling too and gives 0.
    QTest::newRow("beyond 64 bits") << 1e300 << "9223372036854775807 bytes";
    QTest::newRow("not a number") << double(NAN) << "0 bytes";
}

void tst_KivUtils::formatBytes()
{
    QFETCH(double, bytes);
    QFETCH(QString, expected);
    // The second argument leaves no trace in the expected texts, which are in whole bytes
    // throughout.
    QCOMPARE(kivFormatBytes(bytes, 3), expected);
}

void tst_KivUtils::sleepAndTimestamp()
{
    QElapsedTimer timer;
    timer.start();
    // The argument is in microseconds: 20000 of them are the 20 milliseconds checked on the next
    // line.
    QVERIFY(kivSleep(20000));
    QVERIFY(timer.elapsed() >= 20);
    const long stamp = kivTimestamp();
    // The stamp stays below one million, so it cannot serve as a full date and time.
    QVERIFY(stamp >= 0 && stamp <= 999999);
}

void tst_KivUtils::restart()
{
    LogCapture log;
    // No restart is started: the call returns false and leaves a single message holding the quoted
    // text and the number.
    QVERIFY(!kivInitiateRestart(QStringLiteral("Restart now"), 30));
    const QStringList lines = log.messages();
    // QCOMPARE leaves the function on a mismatch, so first() below is not reached with an empty
    // list.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("\"Restart now\"")) && lines.first().contains("30"),
             qPrintable(lines.first()));
}

void tst_KivUtils::displayBounds()
{
    const QRect bounds = kivPrimaryDisplayBounds();
    QVERIFY(bounds.isValid());
    QCOMPARE(bounds, QGuiApplication::primaryScreen()->geometry());
}

void tst_KivUtils::exception()
{
    // Written as it stands, not as a format, with no line end; a copy
    // outlives the original.
    const QString text = QString::fromUtf8("Could not find plugin a.b.c in findPage %s %n ✓");
    // Used as a format, the %s and %n would be replaced or worse. The helper prints the text twice
    // with a bar between, once for the original and once for the copy.
    const QByteArray output = runHelper(QStringList() << "exception" << text);
    QCOMPARE(QString::fromUtf8(output), text + QLatin1Char('|') + text);
}

void tst_KivUtils::argv_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("ASCII") << "plain";
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("Установка-安装");
    QTest::newRow("Latin-1") << QString::fromUtf8("gr\u00fc\u00dfe");
}

void tst_KivUtils::argv()
{
    QFETCH(QString, argument);
    // The helper itself is argument 0, "argv" is 1 and "3" is 2, so index 3 is the text under
    // test.
    const QByteArray output = runHelper(QStringList() << "argv" << "3" << argument);
    // The helper answers in hexadecimal, so the raw UTF-8 bytes are compared whatever the output
    // encoding; "plain" arrives as 706c61696e.
    QCOMPARE(QByteArray::fromHex(output), argument.toUtf8());
}

void tst_KivUtils::argvZero()
{
    // Argument 0 is the name the program was started by, here a link.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("setup"));
    QVERIFY(QFile::link(QStringLiteral(KIV_HELPER), link));
    const QByteArray output = runHelper(QStringList() << "argv" << "0", QProcessEnvironment::systemEnvironment(),
                                        link);
    QCOMPARE(QString::fromUtf8(QByteArray::fromHex(output)), link);
    // Only arguments 0 to 2 exist in this call, so index 9 is past the end; that and a negative
    // index must both give null.
    QCOMPARE(runHelper(QStringList() << "argv" << "9"), QByteArray("null"));
    QCOMPARE(runHelper(QStringList() << "argv" << "-1"), QByteArray("null"));
}

void tst_KivUtils::brandingTag()
{
    // The "brand" parameter is read once per process: each case runs in a
    // helper process, all of them on one settings store.
    QTemporaryDir dir;
    const QString peers = dir.filePath(QStringLiteral("plain"));
    QVERIFY(QDir().mkpath(peers));
    // The file name is in capitals while the expected tag is dax, so letter case must not matter
    // in the search.
    QVERIFY(touch(QDir(peers).filePath(QStringLiteral("DAX.brand"))));
    // Here the tag has to come from the path, and from a folder above the last one.
    const QString qorPath = dir.filePath(QStringLiteral("opt/Qor-Setup/bin"));
    QVERIFY(QDir().mkpath(qorPath));
    const QString nothing = dir.filePath(QStringLiteral("nothing"));
    QVERIFY(QDir().mkpath(nothing));

    QCOMPARE(runHelper(QStringList() << "brand" << qorPath), QByteArray("qor"));
    QCOMPARE(runHelper(QStringList() << "brand" << nothing), QByteArray());
    // The parameter wins, and is not persisted.
    QCOMPARE(runHelper(QStringList() << "brand" << nothing << "dax"), QByteArray("dax"));
    // The same directory as in the call with the parameter: an empty answer shows that dax was not
    // stored for it.
    QCOMPARE(runHelper(QStringList() << "brand" << nothing), QByteArray());
    // Found beside the program, then remembered for that directory.
    QCOMPARE(runHelper(QStringList() << "brand" << peers), QByteArray("dax"));
    // With the file gone, the next answer can come only from the settings store.
    QVERIFY(QFile::remove(QDir(peers).filePath(QStringLiteral("DAX.brand"))));
    QCOMPARE(runHelper(QStringList() << "brand" << peers), QByteArray("dax"));
    // Nothing found is looked for again at the next call.
    const QString later = dir.filePath(QStringLiteral("later"));
    QVERIFY(QDir().mkpath(later));
    // Both calls are made in one helper process. The part before the comma is the first answer,
    // which is empty; the second is qor, so the file, whose path is passed along, has to appear
    // between the two.
    QCOMPARE(runHelper(QStringList() << "brand-again" << later << QDir(later).filePath(QStringLiteral("qor.brand"))),
             QByteArray(",qor"));
    // Without an application directory the working directory is no peer.
    QVERIFY(touch(dir.filePath(QStringLiteral("qor.brand"))));
    // The directory passed is empty and the helper works in dir, where qor.brand now lies. A
    // search that took the empty path for the current directory would find it.
    QCOMPARE(runHelper(QStringList() << "brand" << "", QProcessEnvironment::systemEnvironment(),
                       QStringLiteral(KIV_HELPER), dir.path()),
             QByteArray());
}

void tst_KivUtils::brandingTagEachCall()
{
    // Each call in a process looks again for the application directory it
    // is given, logs how it found the tag and stores it.
    QTemporaryDir dir;
    const QString peers = dir.filePath(QStringLiteral("each"));
    QVERIFY(QDir().mkpath(peers));
    QVERIFY(touch(QDir(peers).filePath(QStringLiteral("dax.brand"))));
    const QString qorPath = dir.filePath(QStringLiteral("qor"));
    QVERIFY(QDir().mkpath(qorPath));
    const QString log = dir.filePath(QStringLiteral("log.txt"));

    // The first call finds dax.brand beside the program, the second reads the stored tag, and the
    // third takes qor from the path. The log lines below must show these three ways in this order.
    QCOMPARE(runHelper(QStringList() << "brand-each" << log << peers << peers << qorPath), QByteArray("dax,dax,qor"));
    // QSettings treats a slash as the separator of groups, so the slashes of the path are replaced
    // in the key: /tmp/each would become !{BS}tmp!{BS}each.
    const QString key =
        QStringLiteral("BrandingSuffix/") + QString(peers).replace(QLatin1Char('/'), QLatin1String("!{BS}"));
    QCOMPARE(readLogMessages(log).filter(QStringLiteral("branding tag")),
             QStringList() << "Determined branding tag from peers: dax = dax_license\\.txt|daxsetup\\.xml|dax\\.brand"
                           << "reading persistent branding tag for key " + key + " = dax"
                           << "Determined branding tag from path: qor = /qor(/|$)");
}

void tst_KivUtils::payloadOfTheRunningProgram()
{
    // Started by bare name, as through PATH, from a directory holding a
    // look-alike file of that name: the payload is read from the program
    // that runs, not from the look-alike.
    QTemporaryDir dir;
    QVERIFY(touch(dir.filePath(QStringLiteral("setup")), "look-alike"));
    const QString logFile = dir.filePath(QStringLiteral("log.txt"));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // After the script, bash takes the next argument as $0, here the helper, and the one after it
    // as $1, the log file. exec -a runs the helper with "setup" as its argument 0.
    process.start(QStringLiteral("bash"), QStringList() << "-c" << "exec -a setup \"$0\" payload-entry \"$1\""
                                                        << QStringLiteral(KIV_HELPER) << logFile);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QStringLiteral("setup"));
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // The log is expected to name the file with all links resolved, so the expected path is
    // resolved in the same way.
    const QString real = QFileInfo(QStringLiteral(KIV_HELPER)).canonicalFilePath();
    // Loading is expected to fail here; the message matters because it tells which file was
    // opened.
    QVERIFY2(text.contains(QStringLiteral("Unable to load Payload from %1.").arg(real)), qPrintable(text));
    QVERIFY2(!text.contains(dir.filePath(QStringLiteral("setup"))), qPrintable(text));
}

void tst_KivUtils::dirWritableOnlyForDirectories_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the path
    QTest::addColumn<bool>("writable");
    QTest::newRow("a writable regular file") << "file" << false;
    QTest::newRow("a link to a writable regular file") << "link to file" << false;
    QTest::newRow("a directory") << "dir" << true;
    QTest::newRow("a link to a directory") << "link to dir" << true;
}

void tst_KivUtils::dirWritableOnlyForDirectories()
{
    QFETCH(QString, kind);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(QDir().mkdir(folder));
    // For the link kinds this first choice is replaced below by the link, whose target follows
    // from the end of the kind.
    QString path = kind == QLatin1String("dir") ? folder : file;
    if (kind.startsWith(QLatin1String("link"))) {
        path = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(kind.endsWith(QLatin1String("dir")) ? folder : file, path));
    }
    // The flag concerns only a probe made by the call. Something already stands at this path, so
    // both values must give the same answer.
    QCOMPARE(kivIsDirWritable(path, false), writable);
    QCOMPARE(kivIsDirWritable(path, true), writable);
    // Nothing was made or removed.
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(QFileInfo(folder).isDir());
}

// This main creates an application with GUI support, which displayBounds needs for its primary
// screen.
QTEST_MAIN(tst_KivUtils)
#include "tst_kivutils.moc"
