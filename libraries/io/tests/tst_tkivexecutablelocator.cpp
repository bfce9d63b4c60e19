/*
 * Builds small directory trees, runs a TKivExecutableLocator over them and compares the paths it
 * puts into a TKivExecutableList. The make() helper sets up files and directories, and search()
 * does a whole run for the tests that need only the resulting paths. The objects in a list are
 * deleted by the test with qDeleteAll(), after their last use. The last tests leave the search and
 * check how an executable gets its names and how it picks the function that creates its process.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "logcapture.h"
#include "tkivexecutable.h"
#include "tkivexecutablelist.h"
#include "tkivexecutablelocator.h"
#include "tkivprocess.h"
#include "tkivprocessregistration.h"

namespace {

// Creates a file with the mode; a directory when mode is 0.
bool make(const QString &path, mode_t mode)
{
    // Missing parent directories are created first, so "d/tool" needs no separate step for "d".
    if (!QFileInfo(path).absoluteDir().exists() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (mode == 0)
        return QDir().mkdir(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0)
        return false;
    file.close();
    // The mode is set explicitly because the one given at creation is subject to the umask, and
    // the tests need exact permission bits.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs a search and deletes what it found; the paths found.
QStringList search(const QString &name, const QString &path, int *count = nullptr)
{
    // The locator fills this list through a pointer, so the list is declared first and outlives
    // it.
    TKivExecutableList list(nullptr, nullptr);
    TKivExecutableLocator locator(&list, name, nullptr, nullptr);
    locator.setPath(path);
    const int added = locator.search();
    if (count)
        *count = added;
    QStringList found;
    for (TKivFile *file : qAsConst(list))
        found.append(file->path());
    // The paths were copied above, so the objects can go before the list does.
    qDeleteAll(list);
    return found;
}

// Changes the working directory for its lifetime.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString &path)
        : m_saved(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    // Runs on early returns too, so a failed check cannot leave later tests in the wrong
    // directory.
    ~WorkingDirectory() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// The last process made by namedCreator(). Tests set it to null before a call, so a value that is
// still null shows that another way of creating the process was taken. It does not own the
// process.
TKivProcess *madeBy = nullptr;

TKivProcess *namedCreator(const char *path, QObject *parent)
{
    madeBy = new TKivProcess(path, parent, "named");
    return madeBy;
}

} // namespace

class tst_TKivExecutableLocator : public QObject
{
    Q_OBJECT

private slots:
    void twoDirectories();
    // QtTest calls candidates() once for each row this function adds; the pair is matched by the
    // _data suffix. The same holds for links().
    void candidates_data();
    void candidates();
    void links_data();
    void links();
    void linkCycle();
    void superUserSkipsRelativeEntries();
    void emptyEntryIsTheWorkingDirectory();
    void defaultPathIsPATH();
    void prepare();
    void executableList();
    void createProcess();
};

// Each directory should give one result: in a only the .sh file has a fitting suffix, and in b the
// .pl file is not executable and tool.py is a directory. A hit in a does not end the search, so
// b/tool is found as well.
void tst_TKivExecutableLocator::twoDirectories()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    QVERIFY(make(a + "/tool.sh", 0755));
    QVERIFY(make(a + "/tool.txt", 0755));
    QVERIFY(make(b + "/tool", 0755));
    QVERIFY(make(b + "/tool.pl", 0644));
    QVERIFY(make(b + "/tool.py", 0));

    LogCapture log;
    TKivExecutableList list(nullptr, nullptr);
    TKivExecutableLocator locator(&list, "tool", nullptr, nullptr);
    locator.setPath(QStringList{a, b});
    // A list of directories is kept as a single string joined with colons.
    QCOMPARE(locator.path(), a + ":" + b);
    QCOMPARE(locator.search(), 2);
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(0)->path(), a + "/tool.sh");
    QCOMPARE(list.at(1)->path(), b + "/tool");
    for (TKivFile *file : qAsConst(list)) {
        // Both results have the same icon name, although one file is tool.sh: the suffix plays no
        // part in it.
        QCOMPARE(file->icon(), QString("tool.png"));
        QVERIFY(dynamic_cast<TKivExecutable *>(file));
    }
    qDeleteAll(list);

    const QStringList messages = log.messages();
    QVERIFY(messages.contains("Location: " + a));
    QVERIFY(messages.contains("Location: " + b));
    QVERIFY(messages.contains("Path: " + b + "/tool.py"));
    QVERIFY(messages.contains("*** Found: " + a + "/tool.sh"));
    QCOMPARE(messages.filter("*** Found:").size(), 2);
    // Four names are tried in each directory (tool, tool.sh, tool.pl and tool.py), also after a
    // match, so two directories give 8 messages.
    QCOMPARE(messages.filter("Path: ").size(), 8);
}

void tst_TKivExecutableLocator::candidates_data()
{
    // Files in one directory ("name:mode", mode 0 a directory), the path,
    // and the candidates found (relative to the directory).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    // The files are created in another order than the expected one, so the result must follow the
    // locator's suffix order and not that of the directory.
    QTest::newRow("suffix order") << QStringList{"tool.py:755", "tool.pl:755", "tool:755", "tool.sh:755"} << "d"
                                  << QStringList{"d/tool", "d/tool.sh", "d/tool.pl", "d/tool.py"};
    QTest::newRow("not executable") << QStringList{"tool:644"} << "d" << QStringList();
    QTest::newRow("executable by others only") << QStringList{"tool:701"} << "d" << QStringList{"d/tool"};
    QTest::newRow("a directory is no program") << QStringList{"tool:0"} << "d" << QStringList();
    QTest::newRow("other suffixes are not tried") << QStringList{"tool.exe:755", "tool.bash:755"} << "d"
                                                  << QStringList();
    // Both entries lead to the same file. The second adds nothing, and the returned count must be
    // 1 as well.
    QTest::newRow("a directory listed twice adds once") << QStringList{"tool:755"} << "d:d"
                                                        << QStringList{"d/tool"};
    // Neither "none" nor "other" is created, so a missing directory is met both before and after
    // the good one.
    QTest::newRow("missing directories are passed over") << QStringList{"tool:755"} << "none:d:other"
                                                         << QStringList{"d/tool"};
}

void tst_TKivExecutableLocator::candidates()
{
    QFETCH(QStringList, files);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const QString &entry : qAsConst(files)) {
        const QStringList parts = entry.split(':');
        // The mode is read as octal: "755" becomes 0755. "0" becomes 0, which makes make() create
        // a directory.
        QVERIFY(make(dir.filePath("d/" + parts.at(0)), mode_t(parts.at(1).toUInt(nullptr, 8))));
    }
    QStringList absolute;
    // Entries are made absolute because a super-user's search skips relative ones, and the rows
    // must give the same result for any user.
    for (const QString &entry : path.split(':'))
        absolute.append(dir.filePath(entry));
    QStringList expectedPaths;
    for (const QString &entry : qAsConst(expected))
        expectedPaths.append(dir.filePath(entry));
    // Starts at a value no search can return, so a row expecting 0 passes only if search() really
    // stored the count.
    int count = -1;
    QCOMPARE(search("tool", absolute.join(':'), &count), expectedPaths);
    QCOMPARE(count, expected.size());
}

void tst_TKivExecutableLocator::links_data()
{
    // Links in d ("link>target", target as stored), other files
    // ("name:mode"), and what the search finds.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    // The target is taken from d, the link's own directory: ../real/prog becomes real/prog. The
    // path reported is that of the program, not of the link.
    QTest::newRow("relative target, read from the link's directory")
        << QStringList{"d/tool>../real/prog"} << QStringList{"real/prog:755"} << QStringList{"real/prog"};
    // The @ stands for the temporary directory, whose path is not known until links() runs.
    QTest::newRow("absolute target") << QStringList{"d/tool>@/real/prog"} << QStringList{"real/prog:755"}
                                     << QStringList{"real/prog"};
    // Each step is read from the directory of the link just reached. The trail is d/tool, d/next,
    // real/last, real/prog, so the final target "prog" is looked up in real and not in d.
    QTest::newRow("chain of links") << QStringList{"d/tool>next", "d/next>../real/last", "real/last>prog"}
                                    << QStringList{"real/prog:755"} << QStringList{"real/prog"};
    QTest::newRow("dangling link") << QStringList{"d/tool>missing"} << QStringList() << QStringList();
    QTest::newRow("link to a file that is not executable")
        << QStringList{"d/tool>../real/prog"} << QStringList{"real/prog:644"} << QStringList();
    QTest::newRow("link to a directory") << QStringList{"d/tool>../real"} << QStringList{"real/prog:755"}
                                         << QStringList();
    // Duplicates are judged by the resolved path: tool and tool.sh are different links, but both
    // end at real/prog.
    QTest::newRow("two links to one program add it once")
        << QStringList{"d/tool>../real/prog", "d/tool.sh>../real/prog"} << QStringList{"real/prog:755"}
        << QStringList{"real/prog"};
}

void tst_TKivExecutableLocator::links()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Both directories are made up front, because symlink() creates no parents and a row may list
    // no files at all.
    QVERIFY(QDir().mkpath(dir.filePath("d")));
    QVERIFY(QDir().mkpath(dir.filePath("real")));
    for (const QString &entry : qAsConst(files)) {
        const QStringList parts = entry.split(':');
        QVERIFY(make(dir.filePath(parts.at(0)), mode_t(parts.at(1).toUInt(nullptr, 8))));
    }
    for (const QString &entry : qAsConst(links)) {
        const QStringList parts = entry.split('>');
        QString target = parts.at(1);
        target.replace("@", dir.path());
        // symlink() stores the target text as given, so a relative target stays relative and the
        // locator has to resolve it.
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(dir.filePath(parts.at(0))).constData()),
                 0);
    }
    QStringList expectedPaths;
    for (const QString &entry : qAsConst(expected))
        expectedPaths.append(dir.filePath(entry));
    QCOMPARE(search("tool", dir.filePath("d")), expectedPaths);
}

void tst_TKivExecutableLocator::linkCycle()
{
    // tool <-> loop and tool.sh <-> loop.sh: each suffix that meets a
    // cycle reports it once, with the links visited in the whole search.
    QTemporaryDir dir;
    const QString d = dir.filePath("d");
    QVERIFY(QDir().mkpath(d));
    // This pair of links has relative targets and the .sh pair below has absolute ones, so a cycle
    // must be noticed in both forms.
    QVERIFY(QFile::link("loop", d + "/tool"));
    QVERIFY(QFile::link("tool", d + "/loop"));
    QVERIFY(QFile::link(d + "/loop.sh", d + "/tool.sh"));
    QVERIFY(QFile::link(d + "/tool.sh", d + "/loop.sh"));
    // A real program in a later directory shows that a cycle ends only that candidate and not the
    // whole search.
    QVERIFY(make(dir.filePath("e/tool"), 0755));

    LogCapture log;
    QCOMPARE(search("tool", d + ":" + dir.filePath("e")), QStringList{dir.filePath("e/tool")});
    const QStringList cycles = log.messages().filter("Found a symbolic link cycle");
    // The second message still names d/tool from the first cycle, because the visited links are
    // not cleared between suffixes. The links named loop do not appear in either message.
    QCOMPARE(cycles,
             QStringList({"Found a symbolic link cycle. Ignoring: " + d + "/tool",
                          "Found a symbolic link cycle. Ignoring: " + d + "/tool " + d + "/tool.sh"}));
    // The stored target is just "loop"; the log shows it already resolved against the link's
    // directory.
    QVERIFY(log.contains("    " + d + "/tool is a symbolic link to " + d + "/loop"));
}

void tst_TKivExecutableLocator::superUserSkipsRelativeEntries()
{
    if (::geteuid() != 0)
        QSKIP("runs only as the super-user");
    QTemporaryDir dir;
    // Every entry that must be skipped has a tool behind it: this one serves the empty entries and
    // ".", the next one serves "rel". An entry wrongly searched would therefore add a path.
    QVERIFY(make(dir.filePath("tool"), 0755));
    QVERIFY(make(dir.filePath("rel/tool"), 0755));
    QVERIFY(make(dir.filePath("abs/tool"), 0755));
    // Declared after dir, so the old working directory is restored before the temporary one is
    // removed.
    WorkingDirectory cwd(dir.path());
    LogCapture log;
    QCOMPARE(search("tool", ":rel:.:" + dir.filePath("abs") + ":"), QStringList{dir.filePath("abs/tool")});
    QVERIFY(log.contains("Location: \"rel\" skipped: not an absolute directory"));
    // The path splits into an empty entry, "rel", ".", the absolute directory and another empty
    // entry. All but the absolute one are skipped, which makes 4.
    QCOMPARE(log.messages().filter("skipped: not an absolute directory").size(), 4);
}

void tst_TKivExecutableLocator::emptyEntryIsTheWorkingDirectory()
{
    // An ordinary user's empty entry is the working directory. Run in a
    // helper process, as the user nobody when the test runs as root.
    QTemporaryDir dir;
    QVERIFY(make(dir.filePath("tool"), 0755));
    QVERIFY(make(dir.filePath("b/tool"), 0755));
    QString mode;
    QString program = QStringLiteral(KIV_HELPER);
    if (::geteuid() == 0) {
        mode = "nobody";
        // The build tree may be closed to nobody: run a copy of the helper.
        program = dir.filePath("helper");
        QVERIFY(QFile::copy(QStringLiteral(KIV_HELPER), program));
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
        // nobody must reach the folders: open the way from the test root.
        QString path = QFileInfo(dir.path()).canonicalFilePath();
        const QString root = QFileInfo(qEnvironmentVariable("KIV_TEST_ROOT")).canonicalFilePath();
        // The loop below ends only when it reaches root. For a path outside root it would climb
        // past it, changing modes on the way, and never finish.
        QVERIFY(!root.isEmpty() && path.startsWith(root));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        while (path != root) {
            path = QFileInfo(path).absolutePath();
            // Mode 0711 lets other users pass through a parent directory without listing it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0711) == 0);
        }
        // make() sets the mode of the file only; the directory b got its mode from the umask and
        // may be closed to others.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("b")).constData(), 0755) == 0);
    }
    QProcess helper;
    helper.setWorkingDirectory(dir.path());
    // The path holds a missing directory, an empty entry and b. The empty entry must resolve to
    // the working directory set above, where tool lies.
    helper.start(program, QStringList{"search", "tool", "/nonexistent::" + dir.filePath("b"), mode});
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitCode(), 0);
    // The result for the empty entry is expected under the canonical working directory, while the
    // one from b keeps the spelling given in the path. The two differ when the temporary directory
    // is reached through a symbolic link.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({canonical + "/tool", dir.filePath("b/tool"), "count 2"}));
}

void tst_TKivExecutableLocator::defaultPathIsPATH()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.filePath("a/tool"), 0755));
    QVERIFY(make(dir.filePath("b/tool"), 0755));
    const QByteArray saved = qgetenv("PATH");
    const QString path = dir.filePath("a") + ":" + dir.filePath("b");
    qputenv("PATH", QFile::encodeName(path));
    TKivExecutableList list(nullptr, nullptr);
    TKivExecutableLocator locator(&list, "tool", nullptr, nullptr);
    // PATH is not read on construction: the locator's path is still empty here and is filled in by
    // search().
    QCOMPARE(locator.path(), QString());
    const int count = locator.search();
    // Restored before the next check, since a failing QCOMPARE returns at once and would leave the
    // changed PATH to later tests.
    qputenv("PATH", saved);
    QCOMPARE(count, 2);
    // The locator keeps the value it read during the search, even though the environment has been
    // restored by now.
    QCOMPARE(locator.path(), path);
    qDeleteAll(list);
}

void tst_TKivExecutableLocator::prepare()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.filePath("tool"), 0755));
    TKivExecutableList list(nullptr, nullptr);
    TKivExecutableLocator locator(&list, "tool", nullptr, "finder");
    QCOMPARE(locator.objectName(), QString("finder"));
    QCOMPARE(locator.searchName(), QString("tool"));
    // The fields are the name to search for, the creator name and the human name, in that order.
    SKivExecutableSearchSpec search{"tool", "runner", "The Tool"};
    locator.setSearchSpec(search);
    QCOMPARE(locator.searchSpec().humanName, QString("The Tool"));
    locator.setPath(dir.path());
    // The search itself applies the creator and human name to what it finds, as the checks below
    // show without a call to prepare(). The search data must therefore be set beforehand.
    QCOMPARE(locator.search(), 1);
    TKivExecutable *found = dynamic_cast<TKivExecutable *>(list.first());
    QVERIFY(found);
    QCOMPARE(found->creatorName(), QString("runner"));
    QCOMPARE(found->humanName(), QString("The Tool"));

    // Empty names in the search leave the executable's own.
    TKivExecutable own("/d/x", "mine");
    own.setHumanName("Mine");
    // With both names empty, prepare() has nothing to hand over, so "mine" and "Mine" must
    // survive.
    locator.setSearchSpec(SKivExecutableSearchSpec{"tool", QString(), QString()});
    locator.prepare(&own);
    QCOMPARE(own.creatorName(), QString("mine"));
    QCOMPARE(own.humanName(), QString("Mine"));
    // A plain file description is left alone, even by a search that names
    // a creator and a human name.
    locator.setSearchSpec(search);
    TKivFile plain("/d/y", 1, true);
    plain.setIcon("y.png");
    plain.setComment("a file");
    // The default human name is recorded rather than assumed; the test only requires that
    // prepare() does not change it.
    const QString humanName = plain.humanName();
    locator.prepare(&plain);
    QCOMPARE(plain.humanName(), humanName);
    QCOMPARE(plain.path(), QString("/d/y"));
    QCOMPARE(plain.priority(), 1);
    QVERIFY(plain.enabled());
    QCOMPARE(plain.icon(), QString("y.png"));
    QCOMPARE(plain.comment(), QString("a file"));
    qDeleteAll(list);
}

void tst_TKivExecutableLocator::executableList()
{
    TKivExecutableList list(nullptr, "programs");
    QCOMPARE(list.objectName(), QString("programs"));
    TKivFile *file = list.addFromPath("/usr/bin/tool");
    TKivExecutable *executable = dynamic_cast<TKivExecutable *>(file);
    QVERIFY(executable);
    QCOMPARE(executable->path(), QString("/usr/bin/tool"));
    QCOMPARE(executable->priority(), 1000);
    QCOMPARE(executable->creatorName(), QString());
    QCOMPARE(executable->argFormat(), QString());
    QCOMPARE(executable->humanName(), QString());
    // Paths are compared in cleaned form: /usr/bin/../bin/tool is /usr/bin/tool, which is already
    // listed. A duplicate gives a null pointer and leaves the count at 1, so callers must check
    // the result.
    QCOMPARE(list.addFromPath("/usr/bin/../bin/tool"), static_cast<TKivFile *>(nullptr));
    QCOMPARE(list.count(), 1);
    qDeleteAll(list);
}

void tst_TKivExecutableLocator::createProcess()
{
    madeBy = nullptr;
    // Owns the processes created below and deletes them when the test ends.
    QObject parent;
    TKivExecutable plain("/opt/bin/plain.sh", nullptr);
    // Nothing is registered for "plain" yet, so an ordinary process results and namedCreator() is
    // not called.
    TKivProcess *process = plain.createProcess(&parent);
    QVERIFY(process);
    QCOMPARE(process->parent(), &parent);
    QCOMPARE(process->path(), QString("/opt/bin/plain.sh"));
    QCOMPARE(madeBy, static_cast<TKivProcess *>(nullptr));

    // The base name selects a creator, unless a creator name is set.
    const TKivProcessRegistration registration("plain", namedCreator);
    process = plain.createProcess(&parent);
    QVERIFY(madeBy);
    QCOMPARE(process, madeBy);
    QCOMPARE(process->objectName(), QString("named"));
    madeBy = nullptr;
    // The file is called "other", so only the creator name set here can lead to the registered
    // function.
    TKivExecutable other("/opt/bin/other", "plain");
    process = other.createProcess(&parent);
    QVERIFY(madeBy);
    QCOMPARE(process, madeBy);
    madeBy = nullptr;
    // An unknown creator name does not fall back to the base name. Although "plain" is registered,
    // the result is an ordinary process without an object name.
    plain.setCreatorName("unregistered");
    process = plain.createProcess(&parent);
    QCOMPARE(madeBy, static_cast<TKivProcess *>(nullptr));
    QCOMPARE(process->objectName(), QString());
}

QTEST_GUILESS_MAIN(tst_TKivExecutableLocator)
#include "tst_tkivexecutablelocator.moc"
