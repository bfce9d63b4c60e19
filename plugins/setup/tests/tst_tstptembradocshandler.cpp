/*
 * Runs the copy behind the tbdocsinstaller component on real temporary trees and checks what lands
 * on disk, which status and message the handler ends with, and which progress it signals. Most
 * tests describe their files as short text entries; prepare() turns these into a tree through
 * makeEntries(), loads a configuration with one component and hands back its handler, on which the
 * test then calls setup(). Each test builds its own Setup, so no folder, log or handler passes
 * from one to the next. Names that are not UTF-8 cannot go through the text entries and are made
 * with system calls instead. Cases that need the super-user skip themselves without it, and the
 * full-disk case runs itself again in a new process with its own mount.
 */
#include <QSignalSpy>
#include <QtTest>

#include "freshprocess.h"
#include "setuptestsupport.h"
#include "testfiles.h"
#include "tkivpluginpage.h"

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A tree described by entries, with SRC, DST and TMP for the folders:
//   "d:PATH"          a directory
//   "f:PATH:TEXT"     a file
//   "l:PATH:TARGET"   a symbolic link
//   "p:PATH"          a named pipe
//   "o:PATH:UID"      PATH (not followed) given to user and group UID
bool makeEntries(const QStringList &entries, const std::function<QString(QString)> &expand)
{
    // Entries are made in the order given, so one that builds on another has to follow it:
    // "o:TMP/home:65534" works only after "d:TMP/home" has made the folder. The first entry that
    // fails ends the loop and leaves the earlier ones in place.
    for (const QString &entry : entries) {
        // The split comes before the placeholders are expanded, so a colon in the temporary
        // folder's path does no harm. A colon within TEXT or TARGET would cut it short, as only
        // parts 1 and 2 are read.
        const QStringList parts = entry.split(QLatin1Char(':'));
        // value() gives an empty string for a part that is not there, where at() would assert.
        // "f:SRC/empty:" has an empty third part and so makes an empty file.
        const QString path = expand(parts.value(1));
        // Parent folders are made for every kind of entry, so "f:SRC/sub/deeper/b.txt:B" needs no
        // "d:" entries before it. They belong to the user who runs the test, which the ownership
        // cases count on for the folders of root.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        const QString kind = parts.value(0);
        // Stays false for a kind that no branch knows, so a mistyped entry fails the preparation
        // instead of quietly leaving a smaller tree. "h:" is such a kind;
        // destinationEntryReplaced() makes it itself.
        bool ok = false;
        if (kind == QLatin1String("d"))
            ok = QDir().mkpath(path);
        else if (kind == QLatin1String("f"))
            ok = writeFile(path, parts.value(2).toUtf8());
        else if (kind == QLatin1String("l"))
            ok = QFile::link(expand(parts.value(2)), path);
        else if (kind == QLatin1String("p"))
            ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        else if (kind == QLatin1String("o"))
            ok = ::lchown(QFile::encodeName(path).constData(), uid_t(parts.value(2).toUInt()),
                          gid_t(parts.value(2).toUInt())) == 0;
        if (!ok)
            return false;
    }
    return true;
}

// The children go in as raw XML behind the handler and display name, so a test can add, leave out
// or misfill elements such as srcdir, size and filecount. An empty string gives a component that
// has to fall back on its defaults.
QString docsComponent(const QString &children)
{
    return QStringLiteral("<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                          "<display_name>Documentation</display_name>%1</component>")
        .arg(children);
}

} // namespace

// Qt Test calls the private slots in the order declared, and a test with a _data twin once for
// each row of it. Helpers that are not tests must stay out of the slots section, or they would be
// taken for tests; that is why Setup and prepare() are under private.
class tst_TStpTembraDocsHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void pagesFollowTheChoice_data();
    void pagesFollowTheChoice();
    void defaults();
    void defaultSourceIsHelp();
    void copy_data();
    void copy();
    void copyFailure_data();
    void copyFailure();
    void destinationOfAnotherUser_data();
    void destinationOfAnotherUser();
    void sourceNotFound_data();
    void sourceNotFound();
    void linksOutOfTheTree_data();
    void linksOutOfTheTree();
    void progressSteps_data();
    void progressSteps();
    void namesAreBytes();
    void linksAreBytes_data();
    void linksAreBytes();
    void destinationEntryReplaced_data();
    void destinationEntryReplaced();
    void cancel();
    void cancelWithinALargeFile();
    void danglingLinkIsLogged();
    void fullDestination_data();
    void fullDestination();

private:
    // Everything one test works on. The handler is borrowed from the manager in f and is good only
    // as long as that manager keeps it; here nothing deletes it.
    struct Setup
    {
        SetupFixture f;
        QString src;
        QString dst;
        // Empty until prepare() sets it, and calling an empty std::function throws. Tests
        // therefore expand placeholders only after prepare() has succeeded.
        std::function<QString(QString)> expand;
        TStpHandler *handler = nullptr;
    };
    // outside: elements of the configuration beside the component.
    bool prepare(Setup &s, const QStringList &entries, const QString &children, bool withDestination = true,
                 const QString &outside = QString());
};

// Runs once before the first test. The factories have to be registered before a configuration is
// loaded, since the handler element in docsComponent() names the handler to make.
void tst_TStpTembraDocsHandler::initTestCase()
{
    registerHandlerFactories();
}

// Brings s to the point just before the copy: tree made, root and destination set, configuration
// loaded, handler found. It returns false at the first step that fails, and s.handler then stays
// null, so callers have to check the result before they use it. Tests that choose the destination
// themselves pass withDestination as false and set the parameter afterwards.
bool tst_TStpTembraDocsHandler::prepare(Setup &s, const QStringList &entries, const QString &children,
                                        bool withDestination, const QString &outside)
{
    s.src = s.f.path(QStringLiteral("src"));
    s.dst = s.f.path(QStringLiteral("dst"));
    const QString tmp = s.f.dir.path();
    const QString src = s.src;
    const QString dst = s.dst;
    // The strings are captured by value, so the function doesn't depend on s staying where it is.
    // Each placeholder is replaced wherever it occurs, which lets a whole expected message such as
    // "TMP/home/Help belongs to user nobody and leads to TMP/rootdocs" be expanded in one call.
    s.expand = [tmp, src, dst](QString text) {
        return text.replace(QLatin1String("SRC"), src).replace(QLatin1String("DST"), dst).replace(QLatin1String("TMP"), tmp);
    };
    // The tree has to stand before the configuration is loaded, because the load already counts
    // the source files: defaults() finds that count in the log right after prepare(). SRC is made
    // even without entries, but DST is not, so that tests can check that a failed copy didn't
    // create it.
    if (!QDir().mkpath(s.src) || !makeEntries(entries, s.expand))
        return false;
    // With the temporary folder as root, the relative "src" of the configuration leads to SRC, and
    // "nosuch" to TMP/nosuch. A root element passed in outside is loaded after this and takes its
    // place, as the sourceNotFound rows show.
    s.f.manager->setRootPath(tmp);
    if (withDestination)
        s.f.action->setParam(QStringLiteral("tbdocs_destination_path"), s.dst, false);
    // Exactly one handler is demanded, so handler(0) below exists and is the one of the docs
    // component, whatever elements outside adds.
    if (!s.f.load(setupXml(outside + docsComponent(s.expand(children)))) || s.f.manager->handlerCount() != 1)
        return false;
    s.handler = s.f.manager->handler(0);
    return true;
}

void tst_TStpTembraDocsHandler::construction()
{
    Setup s;
    QVERIFY(prepare(s, QStringList(), "<srcdir>src</srcdir><size>42</size><filecount>3</filecount>"));
    // The handler, the manager and the action must agree on both the names and their order, the
    // introduction before the choice of destination. With a single component the manager's list is
    // the same as the handler's.
    const QStringList pages{"StpTembraDocsIntroPage", "StpGetDestinationPage"};
    QCOMPARE(s.handler->pageList(), pages);
    QCOMPARE(s.f.manager->handlersPageList(), pages);
    QCOMPARE(s.f.action->pageNames(), pages);
    QVERIFY(s.f.action->pageForName(QStringLiteral("StpGetDestinationPage")));
    QCOMPARE(s.f.action->paramLong(QStringLiteral("tbdocs_src_size")), 42L);
    QCOMPARE(s.handler->objectName(), QStringLiteral("tbdocsinstaller"));
    QCOMPARE(s.handler->status(), STP::StatusUnknown);
}

void tst_TStpTembraDocsHandler::pagesFollowTheChoice_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("shown");
    // The steps are carried out from left to right, separated by commas. An empty string means no
    // step, so the row checks the state right after loading.
    QTest::newRow("component chosen") << "" << true;
    QTest::newRow("component not chosen") << "deselect" << false;
    QTest::newRow("chosen again") << "deselect,select" << true;
    QTest::newRow("handler list rebuilt without it") << "rebuild" << false;
}

void tst_TStpTembraDocsHandler::pagesFollowTheChoice()
{
    QFETCH(QString, change);
    QFETCH(bool, shown);
    Setup s;
    QVERIFY(prepare(s, QStringList(), "<srcdir>src</srcdir><group>Documentation</group>"));
    // Without SkipEmptyParts an empty change would give one empty step. That step is neither
    // "rebuild" nor "select", so it would deselect the component and the first row would fail.
    for (const QString &step : change.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("rebuild")) {
            // After this the handler is no longer in the manager's list, so the checks below go
            // through the action's pages and leave s.handler alone. The pages can still be found
            // by name and have to refuse to show themselves.
            s.f.manager->setConfiguration(nullptr);
        } else {
            s.handler->setSelected(step == QLatin1String("select"));
            // setSelected() records the choice; the state pass then works out from it what is
            // scheduled. Pages are checked only after the pass.
            s.f.manager->updateHandlerStates();
        }
    }
    const QStringList names{"StpTembraDocsIntroPage", "StpGetDestinationPage"};
    for (const QString &name : names) {
        TKivPluginPage *page = s.f.action->pageForName(name);
        QVERIFY(page);
        QCOMPARE(page->prepare(), shown);
        // No row in the page list either.
        QCOMPARE(page->willShow() != 0, shown);
    }
    // The search passes over pages that do not show.
    TKivPluginPage *first = s.f.action->nextPage();
    // A null page means that the search found nothing to show. It is turned into an empty name, so
    // that both outcomes go through one comparison: the introduction page when shown, otherwise
    // nothing.
    QCOMPARE(first ? first->objectName() : QString(), shown ? names.first() : QString());
}

void tst_TStpTembraDocsHandler::defaults()
{
    // Without a file count the tree's own entries are counted: files,
    // hidden ones and links, not the directories.
    Setup s;
    // Four entries count: a.txt, sub/deeper/b.txt, .hidden and the link alias. The folders sub,
    // deeper and void do not. The empty size element is there to show that it is treated like a
    // missing one.
    QVERIFY(prepare(s, QStringList{"f:SRC/a.txt:A", "f:SRC/sub/deeper/b.txt:B", "f:SRC/.hidden:H", "d:SRC/void",
                                   "l:SRC/alias:SRC/a.txt"},
                    "<srcdir>src</srcdir><size></size>"));
    QCOMPARE(s.f.action->paramLong(QStringLiteral("tbdocs_src_size")), 500L);
    QVERIFY(s.f.log.contains(QStringLiteral("getSrcSize(): no \"size\" tag found in config file; defaulting to 500")));
    QVERIFY(s.f.log.contains(
        QStringLiteral("getSrcFileCount(): no \"filecount\" tag found in config file; defaulting to 4")));
    auto *docs = qobject_cast<TStpTembraDocsHandler *>(s.handler);
    QVERIFY(docs);
    QCOMPARE(docs->getSrcFileCount(s.src), 4u);
    // An empty path has nothing to count and gives 0 rather than the count of some current folder.
    QCOMPARE(docs->getSrcFileCount(QString()), 0u);

    Setup t;
    // The defaults stand in for empty elements, not for bad ones: "lots" is no number and gives 0,
    // not 500. The filecount is read with the blanks around it ignored, and because it is given,
    // no tree is counted: the result is 12 even for an empty path.
    QVERIFY(prepare(t, QStringList(), "<srcdir>src</srcdir><size>lots</size><filecount> 12 </filecount>"));
    QCOMPARE(t.f.action->paramLong(QStringLiteral("tbdocs_src_size")), 0L);
    QCOMPARE(qobject_cast<TStpTembraDocsHandler *>(t.handler)->getSrcFileCount(QString()), 12u);
}

void tst_TStpTembraDocsHandler::defaultSourceIsHelp()
{
    // With no srcdir element the source is the folder Help below the root path, here TMP/Help. SRC
    // exists as well but is empty, so a copy from the wrong folder would leave no index.html.
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:TMP/Help/index.html:help"}, ""));
    QCOMPARE(qobject_cast<TStpTembraDocsHandler *>(s.handler)->getSrcDir(), s.f.path(QStringLiteral("Help")));
    QVERIFY(s.handler->setup());
    QCOMPARE(readText(s.dst + QStringLiteral("/index.html")), QStringLiteral("help"));
}

void tst_TStpTembraDocsHandler::copy_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("filecount");
    QTest::addColumn<QStringList>("expected"); // "PATH:TEXT" under DST
    QTest::addColumn<QList<int>>("progress"); // position, maximum pairs

    // The filecount of 2 is too low for three files. The first two reports are 1 of 2 and 2 of 2;
    // the third file raises the maximum along with the position, giving 3 of 3, so the position
    // does not pass the end of the bar.
    QTest::newRow("small tree, count raised past filecount")
        << QStringList{"f:SRC/a.txt:A", "f:SRC/sub/b.txt:B", "f:SRC/.hidden:H"} << "2"
        << QStringList{"a.txt:A", "sub/b.txt:B", ".hidden:H"} << QList<int>{1, 2, 2, 2, 3, 3};
    // A link to a folder counts with the files found through it, so dir/c.txt is copied and
    // reported twice, once as linked/c.txt. With real.txt and alias.txt that makes the four
    // reports out of 10.
    QTest::newRow("link inside the tree copied as its contents")
        << QStringList{"f:SRC/real.txt:R", "l:SRC/alias.txt:SRC/real.txt", "l:SRC/linked:SRC/dir",
                       "f:SRC/dir/c.txt:C"}
        << "10" << QStringList{"alias.txt:R", "real.txt:R", "linked/c.txt:C", "dir/c.txt:C"}
        << QList<int>{1, 10, 2, 10, 3, 10, 4, 10};
    // The link that leads nowhere is not copied and moves no progress, so a.txt alone fills the
    // bar with 1 of 1.
    QTest::newRow("dangling link left out") << QStringList{"f:SRC/a.txt:A", "l:SRC/gone:SRC/nothing"} << "1"
                                            << QStringList{"a.txt:A"} << QList<int>{1, 1};
    // An empty file counts as a file, an empty folder brings no report. The bar may therefore end
    // short of its maximum, here at 1 of 5.
    QTest::newRow("empty file and empty directory") << QStringList{"f:SRC/empty:", "d:SRC/void"} << "5"
                                                    << QStringList{"empty:"} << QList<int>{1, 5};
    QTest::newRow("no filecount: the tree's own count")
        << QStringList{"f:SRC/a.txt:A", "f:SRC/sub/b.txt:B", "f:SRC/.hidden:H"} << ""
        << QStringList{"a.txt:A", "sub/b.txt:B", ".hidden:H"} << QList<int>{1, 3, 2, 3, 3, 3};
    // The old text is longer than the new on purpose. Writing "new" over the start of "old and
    // longer" without cutting the rest would leave "new and longer".
    QTest::newRow("existing destination file is replaced")
        << QStringList{"f:SRC/a.txt:new", "f:DST/a.txt:old and longer"} << "1" << QStringList{"a.txt:new"}
        << QList<int>{1, 1};
}

void tst_TStpTembraDocsHandler::copy()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, filecount);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, progress);

    Setup s;
    QVERIFY(prepare(s, entries, QStringLiteral("<srcdir>src</srcdir><filecount>%1</filecount>").arg(filecount)));
    // The spies have to be connected before setup(), since the signals are sent while it runs.
    QSignalSpy spy(s.handler, &TStpHandler::progressUpdate);
    QSignalSpy background(s.handler, &TStpHandler::background);
    QSignalSpy cancel(s.handler, &TStpHandler::enableCancel);
    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
    QCOMPARE(s.handler->status(), STP::StatusDone);
    for (const QString &file : expected) {
        const int colon = file.indexOf(QLatin1Char(':'));
        QCOMPARE(readText(s.dst + QLatin1Char('/') + file.left(colon)), file.mid(colon + 1));
    }
    // The pairs are laid out flat, position then maximum, to match the column. The maxima are so
    // small that a thousandth of them is less than one file, which is why the rows expect a report
    // for each file copied.
    QList<int> seen;
    for (const QList<QVariant> &args : spy)
        seen << args.at(0).toInt() << args.at(1).toInt();
    QCOMPARE(seen, progress);
    QCOMPARE(background.count(), 1);
    QCOMPARE(background.at(0).at(0).toBool(), false);
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(cancel.at(0).at(0).toBool(), true);
}

void tst_TStpTembraDocsHandler::copyFailure_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("srcdir");
    QTest::addColumn<QString>("destination"); // "-": no destination chosen
    QTest::addColumn<QString>("message"); // after "Copy failed: ", escaped
    QTest::addColumn<QStringList>("absent"); // paths that must not exist

    // The source is checked before the destination is made, so the three rows with a bad source
    // also expect that DST does not exist.
    QTest::newRow("missing source") << QStringList() << "nosuch" << "DST"
                                    << "documentation directory TMP/nosuch not found" << QStringList{"DST"};
    QTest::newRow("source is a file") << QStringList{"f:TMP/plain:P"} << "plain" << "DST"
                                      << "TMP/plain is not a directory" << QStringList{"DST"};
    // "." resolves to the root path itself. Taking that as documentation would copy the whole
    // application folder, so it is refused as if nothing had been found.
    QTest::newRow("source is the application directory")
        << QStringList() << "." << "DST" << "no documentation directory was found" << QStringList{"DST"};
    QTest::newRow("no destination chosen") << QStringList{"f:SRC/a.txt:A"} << "src" << "-"
                                           << "no destination directory was chosen" << QStringList();
    // The copy may make the last folder of the destination but not its parents. TMP/no is missing,
    // so the message names it and it must not appear afterwards.
    QTest::newRow("destination parent missing")
        << QStringList{"f:SRC/a.txt:A"} << "src" << "TMP/no/dst" << "TMP/no does not exist"
        << QStringList{"TMP/no"};
    QTest::newRow("a file in place of an empty directory")
        << QStringList{"f:SRC/a.txt:A", "d:SRC/void", "f:DST/void:old"} << "src" << "DST"
        << "DST/void: Not a directory" << QStringList();
    QTest::newRow("a file in place of the destination")
        << QStringList{"f:SRC/a.txt:A", "f:TMP/plain:P"} << "src" << "TMP/plain" << "TMP/plain is not a directory"
        << QStringList();
    // Opening a named pipe to read waits until somebody opens it to write, so a copy that simply
    // opened it would hang. The next row reaches the same pipe through a link, and the message
    // then names the link.
    QTest::newRow("named pipe") << QStringList{"p:SRC/pipe"} << "src" << "DST" << "SRC/pipe is not a regular file"
                                << QStringList{"DST/pipe"};
    QTest::newRow("link to a named pipe")
        << QStringList{"p:SRC/pipe", "l:SRC/a-link:SRC/pipe"} << "src" << "DST" << "SRC/a-link is not a regular file"
        << QStringList{"DST/a-link"};
    // A link out of the tree is made again as a link, which may replace a file but not a folder.
    // The folder DST/a.txt therefore stays, and the copy stops.
    QTest::newRow("directory in place of a link out of the tree")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/a.txt:TMP/secret.txt", "d:DST/a.txt"} << "src" << "DST"
        << "DST/a.txt: File exists" << QStringList();
    // Following this link would never end: SRC/sub/up is SRC, which holds sub/up again, and so on.
    QTest::newRow("link to a directory holding it")
        << QStringList{"f:SRC/sub/x.txt:X", "l:SRC/sub/up:SRC"} << "src" << "DST"
        << "SRC/sub/up is a symbolic link to a directory that holds it" << QStringList{"DST/sub/up"};
    // The copy does not walk through a link that already stands in the destination. If it did,
    // a.txt would land in TMP/elsewhere, outside the destination, which is what the last column
    // rules out.
    QTest::newRow("link in place of a destination directory")
        << QStringList{"f:SRC/sub/a.txt:A", "d:TMP/elsewhere", "l:DST/sub:TMP/elsewhere"} << "src" << "DST"
        << "DST/sub is a symbolic link" << QStringList{"TMP/elsewhere/a.txt"};
}

void tst_TStpTembraDocsHandler::copyFailure()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, srcdir);
    QFETCH(QString, destination);
    QFETCH(QString, message);
    QFETCH(QStringList, absent);

    Setup s;
    QVERIFY(prepare(s, entries, QStringLiteral("<srcdir>%1</srcdir>").arg(srcdir), false));
    // "-" leaves the parameter unset, which is not the same as setting it to an empty or missing
    // folder.
    if (destination != QLatin1String("-"))
        s.f.action->setParam(QStringLiteral("tbdocs_destination_path"), s.expand(destination), false);
    QSignalSpy messages(s.handler, &TStpHandler::exceptionMessage);

    QVERIFY(!s.handler->setup());
    QCOMPARE(s.handler->status(), STP::StatusFailed);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
    QCOMPARE(s.handler->lastMessage(), QStringLiteral("Copy failed: %1").arg(s.expand(message)));
    // exists() follows links and says no for one that leads nowhere, so isSymLink() is asked too.
    // Together they show that no entry of any sort was left at the path.
    for (const QString &path : absent)
        QVERIFY2(!QFileInfo(s.expand(path)).exists() && !QFileInfo(s.expand(path)).isSymLink(),
                 qPrintable(s.expand(path)));
    // What the link pointed at is untouched.
    if (QFile::exists(s.f.path(QStringLiteral("victim.txt"))))
        QCOMPARE(readText(s.f.path(QStringLiteral("victim.txt"))), QStringLiteral("V"));
}

void tst_TStpTembraDocsHandler::destinationOfAnotherUser_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("copied"); // where a.txt lands; empty: refused
    QTest::addColumn<QString>("message"); // after "Copy failed: "

    // TMP/home is the home folder of user nobody, the destination is its
    // Help; TMP/rootdocs a folder of root's with a file of its own.
    const QStringList base{"f:SRC/a.txt:A", "d:TMP/home", "o:TMP/home:65534", "f:TMP/rootdocs/a.txt:V"};
    // The source and TMP/rootdocs both have an a.txt. A copy that followed the link would
    // overwrite the "V" in root's file with "A", so the test can tell from the text alone.
    QTest::newRow("their link into root's folder")
        << (base + QStringList{"l:TMP/home/Help:TMP/rootdocs", "o:TMP/home/Help:65534"}) << ""
        << "TMP/home/Help belongs to user nobody and leads to TMP/rootdocs, which belongs to root";
    // Help is made after its parent was given away and gets no "o:" entry, so it stays root's. The
    // walk goes from a folder of user nobody into one of root's and is refused, although no link
    // is involved.
    QTest::newRow("root's folder planted in theirs")
        << (base + QStringList{"d:TMP/home/Help"}) << ""
        << "TMP/home belongs to user nobody and leads to TMP/home/Help, which belongs to root";
    QTest::newRow("a named pipe in place of the destination")
        << (base + QStringList{"p:TMP/home/Help"}) << "" << "TMP/home/Help is not a directory";
    // A link as such is no reason to refuse: the link and the folder it leads to both belong to
    // user nobody, so the file lands in TMP/home/docs.
    QTest::newRow("their link into their own folder")
        << (base + QStringList{"d:TMP/home/docs", "o:TMP/home/docs:65534", "l:TMP/home/Help:TMP/home/docs",
                               "o:TMP/home/Help:65534"})
        << "TMP/home/docs/a.txt" << "";
    QTest::newRow("a new destination in their folder") << base << "TMP/home/Help/a.txt" << "";
}

// The destination and the names above it are walked one at a time: a
// folder or link of another user leads the copy only into that user's
// own folders, never into root's, whatever the page offered.
void tst_TStpTembraDocsHandler::destinationOfAnotherUser()
{
    // Only the super-user may give a file to another user, so makeEntries() would fail on the "o:"
    // entries for anybody else. Skipping here keeps that from looking like a failed copy.
    if (::geteuid() != 0)
        QSKIP("giving files to another user needs the super-user");
    QFETCH(QStringList, entries);
    QFETCH(QString, copied);
    QFETCH(QString, message);
    Setup s;
    QVERIFY(prepare(s, entries, QStringLiteral("<srcdir>src</srcdir>"), false));
    s.f.action->setParam(QStringLiteral("tbdocs_destination_path"), s.expand(QStringLiteral("TMP/home/Help")), false);

    const bool done = s.handler->setup();
    // This holds whether the copy was refused or went through, so it is checked before the two
    // cases part.
    QCOMPARE(readText(s.expand(QStringLiteral("TMP/rootdocs/a.txt"))), QStringLiteral("V"));
    if (copied.isEmpty()) {
        QVERIFY(!done);
        QCOMPARE(s.handler->status(), STP::StatusFailed);
        QCOMPARE(s.handler->lastMessage(), QStringLiteral("Copy failed: %1").arg(s.expand(message)));
        // The listing also shows that nothing was added beside a.txt, such as a partly written
        // file under another name.
        QCOMPARE(QDir(s.expand(QStringLiteral("TMP/rootdocs"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"a.txt"});
        return;
    }
    QVERIFY2(done, qPrintable(s.handler->lastMessage()));
    QCOMPARE(readText(s.expand(copied)), QStringLiteral("A"));
    // Theirs, so that the next run's walk through their folder takes it.
    QCOMPARE(QFileInfo(s.expand(QStringLiteral("TMP/home/Help"))).ownerId(), uint(65534));
    // The second run walks the folder the first one made. Had that been left as root's, this would
    // be refused just like root's folder planted in theirs.
    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
}

void tst_TStpTembraDocsHandler::sourceNotFound_data()
{
    // The working directory (CWD) holds secret.txt, docs/secret.txt and
    // rel/docs/secret.txt; none of it is documentation.
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("children");
    QTest::addColumn<QString>("message"); // after "Copy failed: "

    // With a relative root element the folder is not resolved to a full path, so the message gives
    // the bare name: "nosuch" here, where copyFailure() expects "TMP/nosuch".
    QTest::newRow("missing source, root element")
        << "<root>elsewhere</root>" << "<srcdir>nosuch</srcdir>" << "documentation directory nosuch not found";
    QTest::newRow("default source missing, root element")
        << "<root>elsewhere</root>" << "" << "documentation directory Help not found";
    // CWD/docs does exist. Opening the bare name "docs" would find it through the working
    // directory and install files that have nothing to do with the documentation. The next row
    // tries the same with CWD/rel/docs.
    QTest::newRow("source only in the working directory, root element")
        << "<root>elsewhere</root>" << "<srcdir>docs</srcdir>" << "documentation directory docs not found";
    QTest::newRow("relative root only in the working directory")
        << "<root>rel</root>" << "<srcdir>docs</srcdir>" << "documentation directory docs not found";
}

void tst_TStpTembraDocsHandler::sourceNotFound()
{
    QFETCH(QString, outside);
    QFETCH(QString, children);
    QFETCH(QString, message);

    Setup s;
    const QString cwd = s.f.path(QStringLiteral("cwd"));
    // This tree has to stand before prepare() and needs a placeholder of its own, as s.expand is
    // not set yet and does not know CWD.
    QVERIFY(makeEntries(QStringList{"f:CWD/secret.txt:S", "f:CWD/docs/secret.txt:S", "f:CWD/rel/docs/secret.txt:S"},
                        [cwd](QString text) { return text.replace(QLatin1String("CWD"), cwd); }));
    const QString previous = QDir::currentPath();
    // Changed before prepare(), so that loading the configuration, and not just the copy, runs
    // with the misleading folder as working directory.
    QVERIFY(QDir::setCurrent(cwd));
    const bool prepared = prepare(s, QStringList(), children, true, outside);
    QSignalSpy messages(s.handler, &TStpHandler::exceptionMessage);
    const bool copied = prepared && s.handler->setup();
    // The checks leave the function at once when they fail, so the working directory is put back
    // before the first of them. Otherwise the tests that follow would run in a temporary folder
    // that is gone by then.
    QDir::setCurrent(previous);
    QVERIFY(prepared);
    QVERIFY(!copied);

    QCOMPARE(s.handler->status(), STP::StatusFailed);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).value<STP::eMessageType>(), STP::MessageFatal);
    QCOMPARE(s.handler->lastMessage(), QStringLiteral("Copy failed: %1").arg(message));
    QVERIFY(!QFileInfo::exists(s.dst));
}

void tst_TStpTembraDocsHandler::linksOutOfTheTree_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("links"); // "PATH>TARGET" under DST
    QTest::addColumn<QStringList>("files"); // "PATH:TEXT" under DST

    QTest::newRow("link to a file")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/a.txt:TMP/secret.txt", "f:SRC/b.txt:B"}
        << QStringList{"a.txt>TMP/secret.txt"} << QStringList{"b.txt:B"};
    QTest::newRow("link to a directory")
        << QStringList{"f:TMP/outside/x.txt:X", "l:SRC/d:TMP/outside", "f:SRC/sub/c.txt:C"}
        << QStringList{"d>TMP/outside"} << QStringList{"sub/c.txt:C"};
    // From SRC/sub the text "../../secret.txt" leads to TMP/secret.txt. It is copied letter for
    // letter and not made absolute; SRC and DST lie side by side, so it leads to the same file
    // from DST/sub.
    QTest::newRow("relative link keeps its text")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/sub/up.txt:../../secret.txt"}
        << QStringList{"sub/up.txt>../../secret.txt"} << QStringList();
    QTest::newRow("a file of an earlier install is replaced")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/a.txt:TMP/secret.txt", "f:DST/a.txt:old"}
        << QStringList{"a.txt>TMP/secret.txt"} << QStringList();
    QTest::newRow("the link of an earlier install stays")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/a.txt:TMP/secret.txt", "l:DST/a.txt:TMP/secret.txt"}
        << QStringList{"a.txt>TMP/secret.txt"} << QStringList();
    // TMP/src-private begins with the same letters as TMP/src but is not inside it. Comparing the
    // bare start of the paths would take the target for a part of the tree and copy its contents.
    QTest::newRow("link into a sibling folder whose name begins with the tree's")
        << QStringList{"f:TMP/src-private/secret.txt:S", "l:SRC/a.txt:TMP/src-private/secret.txt",
                       "l:SRC/d:TMP/src-private"}
        << QStringList{"a.txt>TMP/src-private/secret.txt", "d>TMP/src-private"} << QStringList();
    QTest::newRow("another link of an earlier install is replaced")
        << QStringList{"f:TMP/secret.txt:S", "l:SRC/a.txt:TMP/secret.txt", "l:DST/a.txt:TMP/other"}
        << QStringList{"a.txt>TMP/secret.txt"} << QStringList();
}

void tst_TStpTembraDocsHandler::linksOutOfTheTree()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, links);
    QFETCH(QStringList, files);

    Setup s;
    QVERIFY(prepare(s, entries, "<srcdir>src</srcdir>"));
    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
    QCOMPARE(s.handler->status(), STP::StatusDone);
    for (const QString &link : links) {
        const int arrow = link.indexOf(QLatin1Char('>'));
        const QString path = s.dst + QLatin1Char('/') + link.left(arrow);
        QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(path));
        char target[4096];
        // readlink() gives the link's own text, whereas Qt's symLinkTarget() makes it absolute and
        // would hide a change to a relative link. It adds no terminating zero, so the length it
        // returns sets the end of the string.
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof(target));
        QVERIFY(n > 0);
        QCOMPARE(QFile::decodeName(QByteArray(target, int(n))), s.expand(link.mid(arrow + 1)));
    }
    for (const QString &file : files) {
        const int colon = file.indexOf(QLatin1Char(':'));
        QCOMPARE(readText(s.dst + QLatin1Char('/') + file.left(colon)), file.mid(colon + 1));
    }
    // Nothing outside the tree was copied or changed.
    if (QFile::exists(s.f.path(QStringLiteral("secret.txt"))))
        QCOMPARE(readText(s.f.path(QStringLiteral("secret.txt"))), QStringLiteral("S"));
}

void tst_TStpTembraDocsHandler::progressSteps_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("filecount");
    QTest::addColumn<bool>("pipeLast"); // the copy fails after the files
    QTest::addColumn<int>("step");      // the most files between two reports
    QTest::addColumn<int>("maximum");

    // A thousandth of 2000 is 2, so at most two files may pass between reports. In the next row a
    // thousandth of 1000000 is 1000, which 600 files do not reach; only the report after the last
    // file is certain there.
    QTest::newRow("a thousandth of the bar at a time") << 2000 << "2000" << false << 2 << 2000;
    QTest::newRow("fewer files than a thousandth: the last one") << 600 << "1000000" << false << 1000 << 1000000;
    // The pipe's name sorts after the folders d0 to d2, so the 300 files are copied before it
    // stops the copy. The final report must still say 300, although the copy failed.
    QTest::newRow("the files copied before a failure") << 300 << "1000000" << true << 1000 << 1000000;
}

void tst_TStpTembraDocsHandler::progressSteps()
{
    QFETCH(int, files);
    QFETCH(QString, filecount);
    QFETCH(bool, pipeLast);
    QFETCH(int, step);
    QFETCH(int, maximum);

    QStringList entries;
    // A hundred files go into each folder, so number 1999 is SRC/d19/f1999.html and number 5 is
    // SRC/d0/f0005.html.
    for (int i = 0; i < files; ++i)
        entries << QStringLiteral("f:SRC/d%1/f%2.html:x").arg(i / 100).arg(i, 4, 10, QLatin1Char('0'));
    if (pipeLast)
        entries << QStringLiteral("p:SRC/zz-pipe");
    Setup s;
    QVERIFY(prepare(s, entries, QStringLiteral("<srcdir>src</srcdir><filecount>%1</filecount>").arg(filecount)));
    QSignalSpy spy(s.handler, &TStpHandler::progressUpdate);
    QCOMPARE(s.handler->setup(), !pipeLast);
    // Never more than a step apart, the last file last; reports that time
    // brings may come in between.
    int previous = 0;
    // Counting from 0 holds the first report to the same step as the rest. A position may come
    // twice, but it may not go back.
    for (const QList<QVariant> &args : spy) {
        const int position = args.at(0).toInt();
        QVERIFY2(position >= previous && position - previous <= step,
                 qPrintable(QStringLiteral("%1 after %2").arg(position).arg(previous)));
        QCOMPARE(args.at(1).toInt(), maximum);
        previous = position;
    }
    QCOMPARE(previous, files);
    const int last = files - 1;
    QVERIFY(QFileInfo::exists(
        s.dst + QStringLiteral("/d%1/f%2.html").arg(last / 100).arg(last, 4, 10, QLatin1Char('0'))));
}

void tst_TStpTembraDocsHandler::namesAreBytes()
{
    // Names are copied as the bytes they are, UTF-8 or not.
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/plain.txt:P"}, "<srcdir>src</srcdir>"));
    // Neither name is valid UTF-8, so a round trip through QString would change it; that is why
    // the files are made with system calls and not with makeEntries(). A \x escape takes in all
    // hex digits that follow it, so the character after one must not be a hex digit, as '.' and
    // the blank here are not.
    const QByteArray names[] = {QByteArray("caf\xe9.txt"), QByteArray("\xff\xfe dir")};
    const QByteArray source = QFile::encodeName(s.src) + '/';
    int fd = ::open((source + names[0]).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "latin", 5), ssize_t(5));
    ::close(fd);
    QCOMPARE(::mkdir((source + names[1]).constData(), 0755), 0);
    fd = ::open((source + names[1] + "/inner.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
    const QByteArray target = QFile::encodeName(s.dst) + '/';
    struct stat info;
    QCOMPARE(::stat((target + names[0]).constData(), &info), 0);
    QCOMPARE(qint64(info.st_size), qint64(5));
    QCOMPARE(::stat((target + names[1] + "/inner.txt").constData(), &info), 0);
}

void tst_TStpTembraDocsHandler::linksAreBytes_data()
{
    // Paths below SRC; TMP in a target is the test's folder.
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("madeAsLink"); // else copied as what it leads to

    // These two links stay within the tree, so the copy must resolve them by their exact bytes and
    // write what real.txt holds. If the name were garbled on the way, the link would seem to lead
    // nowhere and would be left out.
    QTest::newRow("link whose name is not UTF-8") << QByteArray("caf\xe9.html") << QByteArray("real.txt") << false;
    QTest::newRow("link below a folder whose name is not UTF-8")
        << QByteArray("\xff\xfe/up.html") << QByteArray("../real.txt") << false;
    QTest::newRow("link out of the tree whose target is not UTF-8")
        << QByteArray("outside.txt") << QByteArray("TMP/r\xe9sum\xe9.txt") << true;
    QTest::newRow("link out of the tree whose name is not UTF-8")
        << QByteArray("\xe9t\xe9.txt") << QByteArray("TMP/r\xe9sum\xe9.txt") << true;
}

void tst_TStpTembraDocsHandler::linksAreBytes()
{
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, target);
    QFETCH(bool, madeAsLink);

    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/real.txt:inside"}, "<srcdir>src</srcdir>"));
    const QByteArray tmp = QFile::encodeName(s.f.dir.path());
    const QByteArray source = QFile::encodeName(s.src) + '/';
    target.replace("TMP", tmp);
    // Made for every row, because the links out of the tree need a target that exists: one that
    // leads nowhere is logged and not copied.
    const QByteArray outside = tmp + "/r\xe9sum\xe9.txt";
    int fd = ::open(outside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "outside", 7), ssize_t(7));
    ::close(fd);
    // Needed by the row whose link lies below this folder. In the other rows it is an empty folder
    // that is copied along.
    QCOMPARE(::mkdir((source + "\xff\xfe").constData(), 0755), 0);
    QCOMPARE(::symlink(target.constData(), (source + link).constData()), 0);

    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
    const QByteArray copy = QFile::encodeName(s.dst) + '/' + link;
    struct stat info;
    // lstat() looks at the entry itself; stat() would follow the link, and S_ISLNK could then not
    // tell the two cases apart.
    QCOMPARE(::lstat(copy.constData(), &info), 0);
    QCOMPARE(S_ISLNK(info.st_mode), madeAsLink);
    if (madeAsLink) {
        char text[4096];
        const ssize_t n = ::readlink(copy.constData(), text, sizeof(text));
        QVERIFY(n > 0);
        QCOMPARE(QByteArray(text, int(n)), target);
    } else {
        // "inside" has 6 bytes and "outside" 7, so the size tells which of the two files was
        // copied.
        QCOMPARE(qint64(info.st_size), qint64(6));
    }
}

void tst_TStpTembraDocsHandler::destinationEntryReplaced_data()
{
    QTest::addColumn<QString>("there"); // what stands at DST/a.txt, made by makeEntries or "h:" a hard link

    QTest::newRow("hard link to a file elsewhere") << "h:DST/a.txt:TMP/victim.txt";
    QTest::newRow("symbolic link to a file elsewhere") << "l:DST/a.txt:TMP/victim.txt";
    QTest::newRow("named pipe") << "p:DST/a.txt";
}

void tst_TStpTembraDocsHandler::destinationEntryReplaced()
{
    // The destination may be the user's own folder while the copy runs as
    // root: the new file takes the entry's place, nothing is written
    // through it.
    QFETCH(QString, there);
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/a.txt:A", "f:TMP/victim.txt:V", "d:DST"}, "<srcdir>src</srcdir>"));
    // A hard link cannot be described to makeEntries(), so it is made here, from the existing
    // victim.txt to the new name DST/a.txt. The "d:DST" entry above is what makes the folder for
    // it.
    if (there.startsWith(QLatin1String("h:"))) {
        const QStringList parts = there.split(QLatin1Char(':'));
        QCOMPARE(::link(QFile::encodeName(s.expand(parts.at(2))).constData(),
                        QFile::encodeName(s.expand(parts.at(1))).constData()),
                 0);
    } else {
        QVERIFY(makeEntries(QStringList{there}, s.expand));
    }
    // A reader on the pipe, so that a copy that opens it cannot hang.
    const QByteArray target = QFile::encodeName(s.dst + QStringLiteral("/a.txt"));
    const int reader = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

    const bool copied = s.handler->setup();
    // O_NOFOLLOW makes the open fail on the symbolic link, so in that row there is no reader to
    // close. It has to stay open until setup() has returned.
    if (reader >= 0)
        ::close(reader);
    QVERIFY2(copied, qPrintable(s.handler->lastMessage()));
    struct stat info;
    QCOMPARE(::lstat(target.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // A hard link that was merely written to would still share its file with victim.txt and show a
    // count of 2. A count of 1 shows that a.txt is a file of its own.
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(readText(s.dst + QStringLiteral("/a.txt")), QStringLiteral("A"));
    QCOMPARE(readText(s.f.path(QStringLiteral("victim.txt"))), QStringLiteral("V"));
}

void tst_TStpTembraDocsHandler::cancel()
{
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/1.txt:one", "f:SRC/2.txt:two", "f:SRC/3.txt:three"},
                    "<srcdir>src</srcdir><filecount>3</filecount>"));
    TStpManager *manager = s.f.manager;
    // The slot runs directly within the signal, so the cancel is already in force when the copy
    // goes on after its first report. That report comes once 1.txt is done, which fixes the point
    // of the stop.
    connect(s.handler, &TStpHandler::progressUpdate, manager, [manager] { manager->cancel(); });

    QVERIFY(!s.handler->setup());
    QCOMPARE(s.handler->status(), STP::StatusFailed);
    QCOMPARE(s.handler->lastMessage(),
             QStringLiteral("Copy failed: aborted<br/><br/>You may want to remove any files copied to %1.").arg(s.dst));
    // The first file stays; the second was opened but nothing was read.
    QCOMPARE(readText(s.dst + QStringLiteral("/1.txt")), QStringLiteral("one"));
    QCOMPARE(readText(s.dst + QStringLiteral("/2.txt")), QString());
    QVERIFY(!QFile::exists(s.dst + QStringLiteral("/3.txt")));
}

void tst_TStpTembraDocsHandler::cancelWithinALargeFile()
{
    // A large file against a count whose thousandth it never reaches: the
    // bar still hears of the copy while it runs, and a Cancel press then is
    // seen before the file is done.
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/a.txt:A"}, "<srcdir>src</srcdir><filecount>1000000</filecount>"));
    // That is 805306368 bytes, enough for the copy to be still running when a report brought by
    // time falls due. With two files against a count of 1000000, the thousandth of 1000 files
    // cannot bring one.
    const qint64 size = qint64(768) << 20;
    {
        QFile big(s.src + QStringLiteral("/big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size)); // sparse: no room taken in the source
    }
    TStpManager *manager = s.f.manager;
    QList<int> positions;
    connect(s.handler, &TStpHandler::progressUpdate, manager, [manager, &positions](int position) {
        positions << position;
        manager->cancel();
    });

    QVERIFY(!s.handler->setup());
    QCOMPARE(s.handler->lastMessage(),
             QStringLiteral("Copy failed: aborted<br/><br/>You may want to remove any files copied to %1.").arg(s.dst));
    // The -1 stands for no report at all, so a silent copy fails here instead of reading past the
    // end of the list.
    QCOMPARE(positions.value(0, -1), 1); // a.txt copied, big.bin not yet
    QVERIFY(QFileInfo(s.dst + QStringLiteral("/big.bin")).size() < size);
}

void tst_TStpTembraDocsHandler::danglingLinkIsLogged()
{
    Setup s;
    QVERIFY(prepare(s, QStringList{"f:SRC/a.txt:A", "l:SRC/gone:TMP/nothing"}, "<srcdir>src</srcdir>"));
    QVERIFY2(s.handler->setup(), qPrintable(s.handler->lastMessage()));
    // The target lies outside the tree, but since it does not exist the link is not made again
    // either. isSymLink() is the right question, as exists() would say no even if the link had
    // been copied.
    QVERIFY(!QFileInfo(s.dst + QStringLiteral("/gone")).isSymLink());
    QVERIFY2(s.f.log.contains(QStringLiteral("tbdocsinstaller: %1/gone leads nowhere (to %2/nothing); not copied")
                                  .arg(s.src, s.f.dir.path())),
             qPrintable(s.f.log.matching(QStringLiteral("gone")).join(QLatin1Char('\n'))));
}

void tst_TStpTembraDocsHandler::fullDestination_data()
{
    QTest::addColumn<QStringList>("entries"); // SRC and TMP as elsewhere; FULL: the small file system
    QTest::addColumn<bool>("fill");           // fill FULL before the copy
    QTest::addColumn<QString>("failed");      // the file the copy failed on, under DST
    QTest::addColumn<QStringList>("kept");    // "PATH:TEXT" under DST

    // 204800 bytes, about three times what the file system of 65536 bytes holds. a.txt comes first
    // by name and fits, so the copy fails partway through big.bin.
    const QString big = QString(200 * 1024, QLatin1Char('b'));
    QTest::newRow("no room for the first byte") << QStringList{"f:SRC/a.txt:A"} << true << "a.txt" << QStringList();
    QTest::newRow("room for part of a file")
        << QStringList{"f:SRC/a.txt:A", "f:SRC/big.bin:" + big} << false << "big.bin" << QStringList{"a.txt:A"};
}

void tst_TStpTembraDocsHandler::fullDestination()
{
    // The destination is a tmpfs of 64 KiB, mounted in a private mount
    // namespace, in a new process of this test.
    if (!isFreshTestProcess()) {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs the super-user");
        // Tries the namespace out with a command that does nothing. The result is also not 0 when
        // unshare is not installed or may not be used, so those cases are skipped too.
        if (QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) != 0)
            QSKIP("no private mount namespace for the test");
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        // The first argument is the mount point; after the shift, "$@" is the command that runs
        // the test. set -e stops before the test if the mount fails, and exec puts the test in the
        // shell's place, so that its exit status is what the caller sees.
        const QString script = QStringLiteral("set -e; m=$1; shift\n"
                                              "mount -t tmpfs -o size=64k kivtest-full \"$m\"\n"
                                              "KIV_TEST_FULL=$m exec \"$@\"\n");
        QString output;
        // Function and row are named together, so the new process runs just this one row. The
        // extra "sh" in the list below becomes $0 of the script, which makes the mount point $1.
        QVERIFY2(runTestInFreshProcess(QStringLiteral("fullDestination:%1").arg(QLatin1String(QTest::currentDataTag())),
                                       &output,
                                       {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                                        mountPoint.path()}),
                 qPrintable(output));
        // The row has been judged in the new process and its result checked above. The rest of the
        // function is for that process, where KIV_TEST_FULL is set.
        return;
    }

    QFETCH(QStringList, entries);
    QFETCH(bool, fill);
    QFETCH(QString, failed);
    QFETCH(QStringList, kept);
    const QString full = qEnvironmentVariable("KIV_TEST_FULL");
    QVERIFY(!full.isEmpty());

    Setup s;
    QVERIFY(prepare(s, entries, "<srcdir>src</srcdir>", false));
    // The destination is a folder on the small file system, so the filler can lie beside it and
    // not among the copied files.
    const QString dst = full + QStringLiteral("/docs");
    QVERIFY(QDir().mkpath(dst));
    s.f.action->setParam(QStringLiteral("tbdocs_destination_path"), dst, false);
    if (fill) {
        QFile filler(full + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Writes until a block no longer fits, after at most 65536 / 4096 = 16 of them. The file
        // is unbuffered so that the lack of room shows in the result of write() at once and not
        // later when a buffer is flushed.
        while (filler.write(block) == block.size()) {
        }
    }

    QVERIFY(!s.handler->setup());
    QCOMPARE(s.handler->status(), STP::StatusFailed);
    QCOMPARE(s.handler->lastMessage(),
             QStringLiteral("Copy failed: %1/%2: No space left on device").arg(dst, failed));
    // The file cut short is gone; what was copied before it stays.
    QVERIFY2(!QFileInfo::exists(dst + QLatin1Char('/') + failed), qPrintable(failed));
    // Files finished before the failure must be whole: "a.txt:A" means DST/a.txt still reads "A".
    // The row with the filled disk expects none.
    for (const QString &file : kept) {
        const int colon = file.indexOf(QLatin1Char(':'));
        QCOMPARE(readText(dst + QLatin1Char('/') + file.left(colon)), file.mid(colon + 1));
    }
}

QTEST_MAIN(tst_TStpTembraDocsHandler)
#include "tst_tstptembradocshandler.moc"
