/*
 * Runs the built payload-tool as a child process and checks its exit status, its output and the
 * files it leaves on disk. init() gives each test function and data row a fresh temporary
 * directory with a source tree and a stub. packArguments() turns that same tree into a pack
 * command, whose result "setup" is then listed, unpacked or cleaned. Expected listings and
 * contents are computed from treeFiles(), so the tree is described in one place. The tables of
 * failing commands write "@" for the temporary directory, which the test function fills in before
 * the run.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "payloadtestutil.h"
#include "tpayload.h"

using namespace PayloadTest;

// payload-tool as the build and the end-to-end tests run it.
class tst_PayloadTool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // files left by another.
    void init();

    void roundTrip();
    // Qt Test pairs a test with its table by the _data suffix; rename both together, or the test
    // runs without its rows.
    void unpackOneName_data();
    void unpackOneName();
    void packagedProgramFindsItsPayload_data();
    void packagedProgramFindsItsPayload();
    void customData();
    void errors_data();
    void errors();
    void oneMarkerCopyInTool();
    void cleanLeavesWhatWasThere_data();
    void cleanLeavesWhatWasThere();
    void cleanReportsFailedRemoval();
    void usageErrors_data();
    void usageErrors();
    void failedPackLeavesNoTemporary_data();
    void failedPackLeavesNoTemporary();

private:
    struct Run {
        // Stays -1 when the program did not start, ran over the time limit or crashed, which no
        // test expects: the tool itself answers 0 or 1.
        int status = -1;
        QByteArray out, err;
    };
    Run run(const QString &program, const QStringList &arguments) const;
    Run tool(const QStringList &arguments) const { return run(PAYLOAD_TOOL, arguments); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void makeTree();
    QStringList packArguments() const;

    // Resetting it in init() deletes the previous directory with its content.
    QScopedPointer<QTemporaryDir> m_dir;
};

struct TreeFile {
    QString path; // below tree/
    QByteArray content;
    int mode;
    QString group;
};

// Called anew by the setup and by the checks, so it must give the same bytes on each call:
// roundTrip compares unpacked files with a later call's content. The entries cover an empty file,
// one just over 1 MiB (1048576 + 17 = 1048593 bytes), four different modes and a group nested in
// another.
static QList<TreeFile> treeFiles()
{
    return {{"bin/run.sh", "#!/bin/sh\necho run\n", 0755, "bin"},
            {"doc/readme.txt", "read me\n", 0644, "doc"},
            {"doc/html/index.html", "<html/>", 0600, "html"},
            {"doc/html/big.bin", binaryContent(1024 * 1024 + 17), 0644, "html"},
            {"empty", "", 0640, "top"}};
}

// A failure in here, also one inside makeTree(), makes Qt Test skip the test function that would
// have followed.
void tst_PayloadTool::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    makeTree();
}

// Leaves the result at its defaults if the program does not start or is not done within 60
// seconds; the QProcess destructor then kills what still runs. A crash also gives -1, but keeps
// the output written until then.
tst_PayloadTool::Run tst_PayloadTool::run(const QString &program, const QStringList &arguments) const
{
    QProcess p;
    p.start(program, arguments);
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void tst_PayloadTool::makeTree()
{
    for (const TreeFile &f : treeFiles())
        QVERIFY(writeFile(path("tree/" + f.path), f.content, f.mode));
    // the stub is a copy of a real executable: the tool itself
    QFile::remove(path("stub"));
    // QFile::copy refuses an existing target, hence the removal before it. Using the tool as stub
    // means the packed "setup" can itself be run as a payload-tool.
    QVERIFY(QFile::copy(PAYLOAD_TOOL, path("stub")));
}

// The stub is given as a bare name, to be found through the search path, while the output and the
// sources are full paths.
QStringList tst_PayloadTool::packArguments() const
{
    QStringList args{"pack", "--stub", "stub", "--search-path", m_dir->path(), "--out", path("setup")};
    // "top:" has an empty folder, so its files land directly in the target. "html:html:doc" has
    // doc as parent, so its files land in doc/html.
    args << "--group" << "top:"
         << "--group" << "bin:bin"
         << "--group" << "doc:doc"
         << "--group" << "html:html:doc";
    // Gives for example "doc/readme.txt:DIR/tree/doc/readme.txt:doc". The tool cuts at the first
    // two colons, so the temporary directory's path must hold none.
    for (const TreeFile &f : treeFiles())
        args << "--file" << f.path + ":" + path("tree/" + f.path) + ":" + f.group;
    return args;
}

void tst_PayloadTool::roundTrip()
{
    const Run packed = tool(packArguments());
    QVERIFY2(packed.status == 0, packed.err.constData());
    QVERIFY(packed.out.contains("Found replacement : "));
    QVERIFY(packed.out.contains("Replacement at "));
    // pack copies the stub's permission bits to the output as its last step; without them the
    // packed program might not be executable.
    QCOMPARE(modeOf(path("setup")), modeOf(path("stub")));

    // the stub's bytes are kept but for the 8 offset bytes of its marker
    const QByteArray stub = readFile(path("stub"));
    const QByteArray setup = readFile(path("setup"));
    // The first occurrence is enough because oneMarkerCopyInTool() holds the tool, and so this
    // copy of it, to a single marker.
    const int marker = stub.indexOf(markerText());
    QVERIFY(marker > 0);
    QByteArray expected = stub;
    // Packing is expected to store the packed file's size less 344 as a little-endian 64-bit
    // number, 17 bytes after the marker's start. Patching the same value into a copy of the stub
    // lets one comparison cover the other stub bytes too.
    setLe64(expected, marker + 17, setup.size() - 344);
    QVERIFY(setup.left(stub.size()) == expected);

    const Run listed = tool({"list", path("setup")});
    QCOMPARE(listed.status, 0);
    QStringList lines = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
    // A group counts its own files, not those of groups nested in it: doc has 1 file of 8 bytes,
    // while html has 2 files of 7 + 1048593 = 1048600 bytes.
    QMap<QString, QPair<int, int>> groups; // bytes and files of each group
    for (const TreeFile &f : treeFiles()) {
        groups[f.group].first += f.content.size();
        groups[f.group].second++;
    }
    QStringList want;
    // The folder column shows a group's own folder, "html" and not "doc/html"; the parent stands
    // in the last column.
    for (const QString &g : {QString("top"), QString("bin"), QString("doc"), QString("html")})
        want << QString("group\t%1\t%2\t%3\t%4\t%5")
                    .arg(g)
                    .arg(groups[g].first)
                    .arg(groups[g].second)
                    .arg(g == "top" ? "" : g)
                    .arg(g == "html" ? "doc" : "");
    // The mode is printed in octal, padded to four digits, so 0755 reads "0755" as in the tool's
    // "%04llo".
    for (const TreeFile &f : treeFiles())
        want << QString("file\t%1\t%2\t%3\t%4")
                    .arg(f.path)
                    .arg(f.content.size())
                    .arg(f.group)
                    .arg(f.mode, 4, 8, QChar('0'));
    // Sorting both sides leaves the order of the entries unchecked; a missing, extra or repeated
    // line still fails.
    lines.sort();
    want.sort();
    QCOMPARE(lines, want);

    // unpack does not make its target folder; a missing one is an error, as a row of errors_data()
    // shows.
    QVERIFY(QDir().mkpath(path("out")));
    const Run unpacked = tool({"unpack", path("setup"), path("out")});
    QVERIFY2(unpacked.status == 0, unpacked.err.constData());
    for (const TreeFile &f : treeFiles()) {
        // The names already hold their group's folders, and these must not be doubled:
        // doc/html/index.html does not become doc/html/doc/html/index.html.
        const QString where = path("out/" + f.path); // below its groups' folders
        QCOMPARE(readFile(where), f.content);
        QCOMPARE(modeOf(where), f.mode);
    }
    // The loop above would miss surplus files and folders; comparing the two trees finds them.
    QCOMPARE(tree(path("out")), tree(path("tree")));

    // clean: unpack, then remove exactly what that unpack created
    QVERIFY(writeFile(path("again/doc/keep.txt"), "mine"));
    // keep.txt makes doc/ a folder that was there before, so it must stay, while bin/ and
    // doc/html/, made by the unpack, must go.
    const Run cleaned = tool({"clean", path("setup"), path("again")});
    QVERIFY2(cleaned.status == 0, cleaned.err.constData());
    QCOMPARE(tree(path("again")), QStringList({"doc/", "doc/keep.txt"}));
    QCOMPARE(readFile(path("again/doc/keep.txt")), QByteArray("mine"));
}

void tst_PayloadTool::unpackOneName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a file") << "doc/html/index.html"
                            << QStringList({"doc/", "doc/html/", "doc/html/index.html"});
    // Naming a group unpacks its files but not those of its parent: doc/ appears as a folder,
    // without readme.txt.
    QTest::newRow("a group")
        << "html" << QStringList({"doc/", "doc/html/", "doc/html/big.bin", "doc/html/index.html"});
}

void tst_PayloadTool::unpackOneName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QCOMPARE(tool(packArguments()).status, 0);
    QVERIFY(QDir().mkpath(path("out")));
    const Run r = tool({"unpack", path("setup"), path("out"), name});
    QVERIFY2(r.status == 0, r.err.constData());
    QCOMPARE(tree(path("out")), expected);
}

// Appended bytes push the info block away from the end of the file. The packaged program must
// still find its payload, as packing filled in the offset in its own marker; the plain tool has no
// such offset for this file and must report no payload.
void tst_PayloadTool::packagedProgramFindsItsPayload_data()
{
    QTest::addColumn<QByteArray>("trailing");
    QTest::addColumn<bool>("packagedReader"); // run the packaged program itself
    QTest::addColumn<int>("status");
    QTest::newRow("info block at the end") << QByteArray() << false << 0;
    QTest::newRow("trailing bytes, packaged program") << QByteArray(1000, 'x') << true << 0;
    QTest::newRow("trailing bytes, another program") << QByteArray(1000, 'x') << false << 1;
}

void tst_PayloadTool::packagedProgramFindsItsPayload()
{
    QFETCH(QByteArray, trailing);
    QFETCH(bool, packagedReader);
    QFETCH(int, status);
    QCOMPARE(tool(packArguments()).status, 0);
    QFile f(path("setup"));
    QVERIFY(f.open(QIODevice::Append));
    QCOMPARE(f.write(trailing), qint64(trailing.size()));
    f.close();

    const Run r = packagedReader ? run(path("setup"), {"list", path("setup")})
                                 : tool({"list", path("setup")});
    QCOMPARE(r.status, status);
    // One line for each of the 4 groups and 5 files, 9 in all.
    if (status == 0)
        QCOMPARE(QString::fromUtf8(r.out).count('\n'), 4 + treeFiles().size());
    else
        QVERIFY2(r.err.contains("result 1004"), r.err.constData());
}

// The list command does not print custom data, so the library class reads it back here, with the
// same marker the tool packs with.
void tst_PayloadTool::customData()
{
    const QByteArray requirements("<requirements><disk size=\"10\"/></requirements>");
    QVERIFY(writeFile(path("custom.xml"), requirements));
    QStringList args = packArguments();
    args << "--custom-data" << path("custom.xml");
    QCOMPARE(tool(args).status, 0);
    TPayload payload(PAYLOAD_MARKER);
    QVERIFY(payload.load(TStr(path("setup"))));
    QCOMPARE(payload.customDataString(), QString::fromUtf8(requirements));
    void *data = nullptr;
    // The returned length must be the file's byte count, with no terminator counted in.
    QCOMPARE(payload.customData(&data, nullptr), long(requirements.size()));
}

// "@nothing" becomes "DIR/nothing", in the arguments and in the expected reason alike. The reasons
// for a missing stub and a missing source follow the result directly: both come up while
// packaging, since a refused --file would put "file NAME (from SOURCE): " in between.
void tst_PayloadTool::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // in the one stderr line
    QTest::newRow("list a file without payload")
        << QStringList({"list", "@stub"}) << "result 1004 (no payload)";
    QTest::newRow("list a missing file")
        << QStringList({"list", "@nothing"})
        << "result 1006 (error): Could not open payload file @nothing: No such file or directory";
    QTest::newRow("list a folder")
        << QStringList({"list", "@tree"}) << "result 1006 (error): Could not open payload file @tree: Is a directory";
    // opened without waiting for a writer
    QTest::newRow("list a named pipe")
        << QStringList({"list", "@pipe"}) << "result 1006 (error): Could not open payload file @pipe: Not a regular file";
    QTest::newRow("unpack into a missing folder")
        << QStringList({"unpack", "@setup", "@nowhere"}) << "result 1006 (error): Could not open";
    QTest::newRow("unpack an unknown name")
        << QStringList({"unpack", "@setup", "@tree", "nothing"}) << "result 1001 (not found)";
    QTest::newRow("pack a missing stub")
        << QStringList({"pack", "--stub", "@nostub", "--out", "@x"})
        << "result 1006 (error): Could not find stub file";
    QTest::newRow("pack a missing source")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--file", "a:@none"})
        << "result 1006 (error): Could not find payload file";
    // The second source does not exist either, yet the duplicate name must be what is reported.
    // Neither group is declared with --group, which must not hide that error.
    QTest::newRow("pack one name in two folders")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--file", "index.html:@tree/doc/html/index.html:html",
                        "--file", "index.html:@tree/bin/index.html:bin"})
        << "result 1005 (already exists): file index.html (from @tree/bin/index.html): A file named index.html is in "
           "the payload already (from @tree/doc/html/index.html); file names must be unique in a payload, also in "
           "different groups";
    QTest::newRow("pack one group twice")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--group", "g:d", "--group", "g:e"})
        << "result 1005 (already exists): group g: A group named g is in the payload already; group names must be "
           "unique";
}

void tst_PayloadTool::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QCOMPARE(tool(packArguments()).status, 0);
    // No one ever writes to this pipe. A tool that waited for a writer would run into the time
    // limit of run() and fail the status check with -1.
    QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    for (QString &a : arguments)
        a.replace("@", m_dir->path() + "/");
    reason.replace("@", m_dir->path() + "/");
    const Run r = tool(arguments);
    QCOMPARE(r.status, 1);
    const QStringList lines = QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts);
    // The tool turns line breaks within a reason into spaces, so scripts can rely on one line per
    // failure.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("payload-tool: ") && lines[0].contains(reason),
             qPrintable(lines[0]));

    // wrong use answers 1 with the usage
    for (const QStringList &wrong : {QStringList(), QStringList({"list"}),
                                     QStringList({"pack", "--stub"}),
                                     QStringList({"pack", "--bogus", "x"})}) {
        // The four calls reach the usage text by different ways: no command, a command without its
        // file, an option without its value and an unknown option.
        const Run u = tool(wrong);
        QCOMPARE(u.status, 1);
        QVERIFY(u.err.contains("usage: payload-tool pack"));
    }
}

void tst_PayloadTool::oneMarkerCopyInTool()
{
    QCOMPARE(readFile(PAYLOAD_TOOL).count(markerText()), 1);
}

void tst_PayloadTool::cleanLeavesWhatWasThere_data()
{
    QTest::addColumn<QStringList>("files"); // below the target: "path=content"
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("refused"); // the file named in the error; none: success
    QTest::newRow("an empty target") << QStringList() << QStringList() << "";
    // Empty folders that the unpack fills must survive the clean, though they are empty again by
    // then.
    QTest::newRow("an unrelated file and an empty group folder")
        << QStringList({"doc/keep.txt=mine"}) << QStringList({"doc/html", "bin"}) << "";
    QTest::newRow("a file of the archive")
        << QStringList({"doc/readme.txt=MY OWN DATA", "doc/keep.txt=mine"}) << QStringList() << "doc/readme.txt";
    QTest::newRow("a file of a nested group")
        << QStringList({"doc/html/index.html=MY OWN DATA"}) << QStringList() << "doc/html/index.html";
    QTest::newRow("a file of the top group") << QStringList({"empty=MY OWN DATA"}) << QStringList() << "empty";
}

// Success and refusal share the final checks: either way the target must end as it began.
void tst_PayloadTool::cleanLeavesWhatWasThere()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, refused);
    QCOMPARE(tool(packArguments()).status, 0);
    QVERIFY(QDir().mkpath(path("target")));
    for (const QString &folder : folders)
        QVERIFY(QDir().mkpath(path("target/" + folder)));
    QMap<QString, QByteArray> contents;
    for (const QString &file : files) {
        // Cuts at the first "=" only, so "doc/keep.txt=mine" gives that path and "mine", and a
        // content may hold further "=" signs.
        const QString name = file.section('=', 0, 0);
        contents.insert(name, file.section('=', 1).toUtf8());
        QVERIFY(writeFile(path("target/" + name), contents.value(name)));
    }
    const QStringList before = tree(path("target"));

    const Run r = tool({"clean", path("setup"), path("target")});
    if (refused.isEmpty()) {
        QVERIFY2(r.status == 0, r.err.constData());
    } else {
        QCOMPARE(r.status, 1);
        const QStringList lines = QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("payload-tool: clean failed with result 1005 (already exists): ")
                     && lines[0].contains(path("target/" + refused)),
                 qPrintable(lines[0]));
    }
    QCOMPARE(tree(path("target")), before);
    // tree() compares names, so an overwritten file would pass it; the contents need their own
    // check.
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        QCOMPARE(readFile(path("target/" + it.key())), it.value());
}

void tst_PayloadTool::cleanReportsFailedRemoval()
{
    QCOMPARE(tool(packArguments()).status, 0);
    QVERIFY(QDir().mkpath(path("target")));
    // the unpack may make entries in the target, the clean removes none
    AppendOnlyFolder guard(path("target"));
    // Without the mark the removal would succeed and the expected failure could not occur.
    if (!guard.isSet())
        QSKIP("the file system here keeps no append-only mark");
    const Run r = tool({"clean", path("setup"), path("target")});
    // Lifted before the checks, which return at the first failure: under the mark, the temporary
    // directory could not be deleted.
    guard.release();
    QCOMPARE(r.status, 1);
    const QStringList lines = QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("payload-tool: clean failed with result 1006 (error): Could not remove payload file: "
                                 + path("target/empty") + " ("),
             qPrintable(lines[0]));
    // what could be removed is gone
    QCOMPARE(tree(path("target")), QStringList({"bin/", "doc/", "empty"}));
}

void tst_PayloadTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // the first stderr line, before the usage
    QTest::newRow("unknown command") << QStringList({"frob", "x"}) << "payload-tool: unknown command frob";
    QTest::newRow("known command, wrong use") << QStringList({"list"}) << "payload-tool: wrong use of list";
    QTest::newRow("a file without a name")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--file", "@stub"})
        << "payload-tool: a file needs a name: ";
    QTest::newRow("a file with an empty name")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--file", ":@stub"})
        << "payload-tool: a file needs a name: :";
    // "--group" is taken as the value of --file and refused for lacking a colon, rather than "g:d"
    // being misread as an option.
    QTest::newRow("a file option followed by another option")
        << QStringList({"pack", "--stub", "@stub", "--out", "@x", "--file", "--group", "g:d"})
        << "payload-tool: a file needs a name: --group";
}

void tst_PayloadTool::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // Unlike in errors(), the reasons are not expanded; they are prefixes that end before any
    // path.
    for (QString &a : arguments)
        a.replace("@", m_dir->path() + "/");
    const Run r = tool(arguments);
    QCOMPARE(r.status, 1);
    const QStringList lines = QString::fromUtf8(r.err).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines[0].startsWith(reason), qPrintable(lines[0]));
    QVERIFY(r.err.contains("usage: payload-tool pack"));
    // Wrong use must be refused while the options are read, before either the output or its
    // temporary file is made.
    QVERIFY(!QFileInfo::exists(path("x")));
    QVERIFY(!QFileInfo::exists(path("x.tmp")));
}

// Both rows fail inside the packaging step, the one that can leave a temporary file behind.
void tst_PayloadTool::failedPackLeavesNoTemporary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a missing stub") << QStringList({"--stub", "@nostub"});
    QTest::newRow("a missing source") << QStringList({"--stub", "@stub", "--file", "a:@none"});
}

void tst_PayloadTool::failedPackLeavesNoTemporary()
{
    QFETCH(QStringList, arguments);
    arguments.prepend("pack");
    // A folder of its own for the output, so that a leftover "setup" or "setup.tmp" would be its
    // sole content.
    arguments << "--out" << "@out/setup";
    for (QString &a : arguments)
        a.replace("@", m_dir->path() + "/");
    QVERIFY(QDir().mkpath(path("out")));
    const Run r = tool(arguments);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.startsWith("payload-tool: pack failed with result 1006"), r.err.constData());
    QCOMPARE(tree(path("out")), QStringList());
}

// Needs no display: the guiless main makes a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_PayloadTool)
#include "tst_payloadtool.moc"
