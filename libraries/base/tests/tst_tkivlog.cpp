/*
 * Tests the log TKivLog by opening it on real files and reading them back: the form of a line,
 * when a file is kept or started anew, which paths and links are refused, and what a refusal
 * prints on standard error. Many tests share the one log of defaultLog(), so init() gives a test a
 * new folder and cleanup() closes that log. Standard error and TZ belong to the whole process;
 * helper objects change them for one scope and put them back. Two tests plant links or files as
 * another user and are skipped without super-user rights.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foreignuser.h"
#include "freshprocess.h"
#include "tkivlog.h"
#include "tkivlog_p.h"

class tst_TKivLog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each data row, not just each function, so rows
    // cannot see one another's files.
    void init();
    void cleanup();
    void closedLogWritesNothing_data();
    void closedLogWritesNothing();
    void lineFormat_data();
    void lineFormat();
    void emptyMessages();
    void reopenSamePathKeepsFile();
    void reopenOtherPath();
    void emptyPathCloses();
    void appendKeepsContents();
    void kivErrorIsDebug();
    void refusesSymbolicLink();
    void followsTrustedLink_data();
    void followsTrustedLink();
    void linkTargetIsBytes();
    void refusesPlantedLink_data();
    void refusesPlantedLink();
    void refusesWhatOthersPlanted_data();
    void refusesWhatOthersPlanted();
    void writesToStandardError();
    void failureReportedOnce();
    void createdPrivate_data();
    void createdPrivate();
    void metaObjectOrder();
    void stampFollowsZone_data();
    void stampFollowsZone();
    void timeAcrossDaylightSavingChange_data();
    void timeAcrossDaylightSavingChange();

private:
    QStringList readLines(const QString &path) const;
    // Joins the names and creates nothing; subfolders must be made by the test itself.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Held by pointer so that init() can replace it; destroying a QTemporaryDir also deletes its
    // folder from the disk.
    QScopedPointer<QTemporaryDir> m_dir;
};

namespace {

// Standard error goes to a file while the object lives.
class StderrCapture
{
public:
    // Works on descriptor 2 rather than on the stream stderr, so output that goes round stdio, as
    // through /dev/stderr, is caught too.
    explicit StderrCapture(const QString &path)
        : m_path(path)
    {
        // Text still in the stream's buffer belongs to the old destination and must leave before
        // the descriptor changes.
        std::fflush(stderr);
        // The duplicate keeps the original destination open; dup2() below closes descriptor 2
        // before reusing it.
        m_saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // A failing QVERIFY returns from the test early; standard error comes back here even when
    // text() was not reached.
    ~StderrCapture() { restore(); }

    // What was written, standard error given back.
    QByteArray text()
    {
        // Restoring comes first because it also flushes the stream: without it, the last bytes
        // could be missing from the file read below.
        restore();
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    void restore()
    {
        // Makes a second call harmless: the destructor runs after text() has already restored.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still leads to the file, or captured text would come out on
        // the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        // Marks the descriptor as given back, so a later call does not close a number that may
        // have been reused.
        m_saved = -1;
    }

    QString m_path;
    // The original standard error while captured, -1 once it is restored.
    int m_saved = -1;
};

} // namespace

// Pattern for the time at the start of a line, such as 2024-01-05 08:08:09:010, with a colon
// before the milliseconds. It matches 23 characters, the number other tests use to cut the stamp
// off. It has no anchors; the users add them.
static const char *const kStamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}";

void tst_TKivLog::init()
{
    // The new folder is made before reset() deletes the previous one.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_TKivLog::cleanup()
{
    // Runs after a failed test too. An empty path closes the shared log, which would otherwise
    // stay open on a file in a folder about to be deleted.
    TKivLog::defaultLog()->open(QString());
}

// Splits a log file into lines without their newlines. A file that is missing or cannot be opened
// gives an empty list, just as an empty file does, so an empty result does not prove that the file
// exists.
QStringList tst_TKivLog::readLines(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QString text = QString::fromUtf8(f.readAll());
    // The newline that ends the last line would otherwise add an empty entry: "a\nb\n" gives two
    // lines, not three. Just one is removed, so a blank line at the end still shows.
    if (text.endsWith('\n'))
        text.chop(1);
    // Splitting an empty string would give a list of one empty string, which would count as a
    // line.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// Both ways must leave the log closed: asking for it, and failing to move to another file, where
// the log must not fall back to the earlier one.
void tst_TKivLog::closedLogWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closed") << "close";
    QTest::newRow("opening another file failed") << "failed open";
}

void tst_TKivLog::closedLogWritesNothing()
{
    QFETCH(QString, how);
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("log.txt"));
    // Shows that the log did work before it was closed; otherwise a log that writes nothing at all
    // could pass.
    kivDebug("while open");
    if (how == "close")
        log->close();
    else
        log->open(path("missing/log.txt"));
    QVERIFY(!log->isOpen());

    // Tries the two global functions and the two methods, since a missing check in one of them
    // would show only there.
    kivDebug("after closing");
    kivError("after closing");
    log->debug("after closing");
    log->error("after closing");
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(" : while open"), qPrintable(lines.first()));
    // The failed open must not have created the missing folder either.
    QVERIFY(!QFile::exists(path("missing")));
}

void tst_TKivLog::lineFormat_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("tail");
    QTest::newRow("debug") << false << "hello" << " : hello";
    QTest::newRow("error") << true << "bad" << " : ERROR bad";
    // A message is text, not a format: if it were passed through QString::arg(), its %1 could be
    // taken for a marker.
    QTest::newRow("placeholders kept") << false << "at %1 and %2" << " : at %1 and %2";
    // readLines() decodes the file as UTF-8, so this row also fixes the encoding the log writes.
    QTest::newRow("non-ascii") << false << QString::fromUtf8("Grüße") << QString::fromUtf8(" : Grüße");
}

void tst_TKivLog::lineFormat()
{
    QFETCH(bool, error);
    QFETCH(QString, message);
    QFETCH(QString, tail);
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("log.txt"));
    QVERIFY(log->isOpen());
    // Errors go through the method here because kivError() adds no ERROR mark, as
    // kivErrorIsDebug() shows.
    if (error)
        log->error(message);
    else
        kivDebug(message);
    // Flushed at once: readable while the log stays open.
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 1);
    // The two-argument arg() fills both markers in one pass. With two chained calls, the %1 and %2
    // in the tail of the "placeholders kept" row would be replaced as well. The anchors make the
    // pattern cover the whole line.
    const QRegularExpression re(QString("^%1%2$").arg(kStamp, QRegularExpression::escape(tail)));
    QVERIFY2(re.match(lines.first()).hasMatch(), qPrintable(lines.first()));
}

// An empty debug message leaves no line, whether the string is null or just empty, while an empty
// error still leaves its mark.
void tst_TKivLog::emptyMessages()
{
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("log.txt"));
    kivDebug(QString());
    log->debug("");
    QVERIFY(readLines(path("log.txt")).isEmpty());
    log->error(QString());
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 1);
    // The space after ERROR stays although no text follows it.
    QVERIFY(QRegularExpression(QString("^%1 : ERROR $").arg(kStamp)).match(lines.first()).hasMatch());
}

// Opening a path starts its file anew, as reopenOtherPath() shows, so the log has to recognise the
// path it already has open; otherwise the second open would wipe out "one".
void tst_TKivLog::reopenSamePathKeepsFile()
{
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("log.txt"));
    kivDebug("one");
    log->open(path("log.txt"));
    kivDebug("two");
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(" : one"));
    QVERIFY(lines.at(1).endsWith(" : two"));
}

void tst_TKivLog::reopenOtherPath()
{
    {
        // The inner scope closes the file, and so writes out its contents, before the log opens
        // it.
        QFile f(path("second.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old contents\n");
    }
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("first.txt"));
    kivDebug("one");
    log->open(path("second.txt"));
    kivDebug("two");
    // The second message must not reach the first file: the log has one file at a time.
    QCOMPARE(readLines(path("first.txt")).size(), 1);
    const QStringList second = readLines(path("second.txt"));
    // One line means that "old contents" is gone: a plain open() does not append.
    QCOMPARE(second.size(), 1);
    QVERIFY(second.first().endsWith(" : two"));
}

void tst_TKivLog::emptyPathCloses()
{
    TKivLog *log = TKivLog::defaultLog();
    log->open(path("log.txt"));
    kivDebug("one");
    log->open(QString());
    QVERIFY(!log->isOpen());
    // Dropped without an error; the count below stays at the one line written before.
    kivDebug("dropped");
    QCOMPARE(readLines(path("log.txt")).size(), 1);
}

void tst_TKivLog::appendKeepsContents()
{
    {
        QFile f(path("log.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept\n");
    }
    {
        // A log of its own, apart from the shared one. The second argument asks for appending;
        // stampFollowsZone() passes false for a new file.
        TKivLog log(path("log.txt"), true);
        QVERIFY(log.isOpen());
        log.debug("added");
    }
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QString("kept"));
    QVERIFY(lines.at(1).endsWith(" : added"));
}

// kivError() writes the same line as kivDebug(), without the ERROR mark that the method error()
// adds, and drops an empty message as well: three calls, two lines.
void tst_TKivLog::kivErrorIsDebug()
{
    TKivLog::defaultLog()->open(path("log.txt"));
    kivError("same");
    kivDebug("same");
    kivError(QString());
    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 2);
    // Cuts off the 23 characters of the stamp, since the two lines may have been written in
    // different milliseconds.
    QCOMPARE(lines.at(0).mid(23), lines.at(1).mid(23));
}

void tst_TKivLog::refusesSymbolicLink()
{
    QFile target(path("victim"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("precious\n");
    target.close();
    QVERIFY(QFile::link(path("victim"), path("log.txt")));
    // A folder everybody may write, as /tmp, and a link another user made
    // there.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
    // lchown() changes the owner of the link itself; chown() would follow it and give away the
    // victim instead.
    if (::geteuid() == 0)
        QCOMPARE(::lchown(QFile::encodeName(path("log.txt")).constData(), 65534, 65534), 0);

    TKivLog::defaultLog()->open(path("log.txt"));
    QVERIFY(!TKivLog::defaultLog()->isOpen());
    kivDebug("should go nowhere");
    // The exact contents show both that the target was not emptied on opening and that nothing was
    // added.
    QCOMPARE(readLines(path("victim")), QStringList() << "precious");
}

void tst_TKivLog::followsTrustedLink_data()
{
    QTest::addColumn<bool>("absolute");
    // Empty for a direct link, the name of a second link in between, or the marker STICKY, which
    // is no file name but asks for the folder's mode to be changed.
    QTest::addColumn<QString>("via");
    QTest::newRow("absolute link") << true << QString();
    QTest::newRow("relative link") << false << QString();
    QTest::newRow("a link to a link") << true << QStringLiteral("middle");
    QTest::newRow("one's own link in a folder everybody may write") << true << QStringLiteral("STICKY");
}

void tst_TKivLog::followsTrustedLink()
{
    QFETCH(bool, absolute);
    QFETCH(QString, via);
    // A relative target counts from the folder of the link, not from the working directory, so a
    // log that looked in the wrong place would leave target.txt missing. The target does not exist
    // yet; opening the log creates it.
    const QString target = absolute ? path("target.txt") : QStringLiteral("target.txt");
    if (via == QLatin1String("STICKY")) {
        // Nobody else can replace a link of one's own in a sticky folder.
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777), 0);
        QVERIFY(QFile::link(target, path("log.txt")));
    } else if (via.isEmpty()) {
        QVERIFY(QFile::link(target, path("log.txt")));
    } else {
        // The chain is log.txt to middle to target.txt, so following one link is not enough.
        QVERIFY(QFile::link(target, path(via)));
        QVERIFY(QFile::link(path(via), path("log.txt")));
    }
    TKivLog::defaultLog()->open(path("log.txt"));
    QVERIFY(TKivLog::defaultLog()->isOpen());
    kivDebug("through the link");
    // Reads the target by its own name, so a log that replaced the link with a file of its own
    // would fail here.
    const QStringList lines = readLines(path("target.txt"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(" : through the link"));
}

// A link's target is a name of bytes, whatever the locale's encoding
// makes of them: the log is the file of exactly that name.
void tst_TKivLog::linkTargetIsBytes()
{
    // The bytes ff and fe do not occur in valid UTF-8, and decoding them into a QString may lose
    // them. The test therefore uses the system's own calls for the link and for reading.
    const QByteArray target = QFile::encodeName(m_dir->path()) + "/target-\xff\xfe.txt";
    const QByteArray link = QFile::encodeName(path("log.txt"));
    QCOMPARE(::symlink(target.constData(), link.constData()), 0);
    TKivLog::defaultLog()->open(path("log.txt"));
    QVERIFY(TKivLog::defaultLog()->isOpen());
    kivDebug("through the link");
    TKivLog::defaultLog()->open(QString());
    // Opened by the original bytes and not through the link: a log that had created a file under
    // an altered name would fail here.
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Room enough: the line has 23 characters of stamp, 19 of text and a newline, 43 bytes in all.
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QVERIFY(n > 0);
    QVERIFY(QByteArray(buffer, int(n)).endsWith(" : through the link\n"));
}

// With plantedFolder empty, the log path is a link straight to the victim. Otherwise it is a link
// to "planted" in that folder, which leads on to the victim and is given to another user. The
// column foreignOwner concerns the first link alone, so the last row has a link of one's own that
// may be followed and a second that must not be.
void tst_TKivLog::refusesPlantedLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("linkFolder");
    QTest::addColumn<bool>("foreignOwner");
    QTest::addColumn<QString>("plantedFolder");
    QTest::addColumn<QString>("refused"); // the link the reason names
    QTest::newRow("another user's, in a folder others may write")
        << QStringLiteral("open/log.txt") << QStringLiteral("open") << true << QString() << QStringLiteral("open/log.txt");
    QTest::newRow("owned by another user") << QStringLiteral("log.txt") << QString() << true << QString()
                                           << QStringLiteral("log.txt");
    QTest::newRow("a trusted link to a planted one")
        << QStringLiteral("log.txt") << QString() << false << QStringLiteral("open") << QStringLiteral("open/planted");
}

void tst_TKivLog::refusesPlantedLink()
{
    QFETCH(QString, link);
    QFETCH(QString, linkFolder);
    QFETCH(bool, foreignOwner);
    QFETCH(QString, plantedFolder);
    QFETCH(QString, refused);
    if (::geteuid() != 0)
        QSKIP("giving a link away needs the super-user");

    QFile victim(path("victim"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("precious\n");
    victim.close();
    for (const QString &folder : {linkFolder, plantedFolder}) {
        if (folder.isEmpty())
            continue;
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
        // Set by chmod() because the mode of a folder made by mkpath() is cut down by the umask.
        QCOMPARE(::chmod(QFile::encodeName(path(folder)).constData(), 01777), 0);
    }
    if (plantedFolder.isEmpty()) {
        QVERIFY(QFile::link(path("victim"), path(link)));
    } else {
        const QString planted = path(plantedFolder + QStringLiteral("/planted"));
        QVERIFY(QFile::link(path("victim"), planted));
        QVERIFY(QFile::link(planted, path(link)));
        // Given away last, after both links exist; the first link keeps its owner, which is what
        // makes it a trusted one.
        QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }
    if (foreignOwner)
        QCOMPARE(::lchown(QFile::encodeName(path(link)).constData(), 65534, 65534), 0);

    // Started just before the open, so that the text compared below is the log's message and
    // nothing earlier.
    StderrCapture capture(path("stderr.txt"));
    TKivLog::defaultLog()->open(path(link));
    QVERIFY(!TKivLog::defaultLog()->isOpen());
    kivDebug("should go nowhere");
    const QByteArray message = capture.text();
    QCOMPARE(readLines(path("victim")), QStringList() << "precious");
    // The folder is named in the reason only when others may write to it. The row "owned by
    // another user" uses neither folder and gets the short form; the last row gets "open/planted
    // belongs to another user, in open that others may write", with full paths.
    const QString reason = plantedFolder.isEmpty() && linkFolder.isEmpty()
        ? QStringLiteral("%1 belongs to another user").arg(path(refused))
        : QStringLiteral("%1 belongs to another user, in %2 that others may write")
              .arg(path(refused), QFileInfo(path(refused)).path());
    // The message names the path that was asked for, even when the reason is about a link further
    // along.
    QCOMPARE(message, "Could not open the log file " + QFile::encodeName(path(link)) + ": " + reason.toLocal8Bit() + '\n');
}

// A plant is a shell command that the other user runs in the shared folder, unless it starts with
// GIVE or LINK, which the test carries out itself. Names in the other columns are relative to the
// test's folder.
void tst_TKivLog::refusesWhatOthersPlanted_data()
{
    // What the other user does in SHARED, a folder everybody may write;
    // MINE is a folder of root's with a file "victim".
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("log");     // the log path, in the test's folder
    QTest::addColumn<QString>("reason");  // the reason given, in the test's folder
    QTest::addColumn<QString>("missing"); // a file the refusal must not create

    // Here the last name is harmless; what must be caught is the link on the way to it. Followed,
    // it would create setup.log in root's folder.
    QTest::newRow("a link in the middle of the path")
        << "ln -s ../mine evil" << "shared/evil/setup.log"
        << "shared/evil belongs to another user, in shared that others may write" << "mine/setup.log";
    QTest::newRow("a link as the last name")
        << "ln -s ../mine/victim setup.log" << "shared/setup.log"
        << "shared/setup.log belongs to another user, in shared that others may write" << QString();
    // Tidied up as text, this path becomes mine/setup.log and the planted link disappears from it.
    // The names have to be checked as they come, before any ".." is taken away.
    QTest::newRow("a link to a folder, then a name back out")
        << "ln -s ../mine evil" << "shared/evil/../../mine/setup.log"
        << "shared/evil belongs to another user, in shared that others may write" << "mine/setup.log";
    QTest::newRow("another user's file")
        << "echo theirs > setup.log && chmod 644 setup.log" << "shared/setup.log"
        << "shared/setup.log belongs to another user, in shared that others may write" << QString();
    QTest::newRow("another user's folder")
        << "mkdir own && chmod 755 own" << "shared/own/setup.log"
        << "shared/own belongs to another user, in shared that others may write" << "shared/own/setup.log";
    // The folder is not open to others, so the reason has no second part: the owner alone is
    // enough for a refusal.
    QTest::newRow("another user's file given to them in a folder of root's")
        << "GIVE mine/given" << "mine/given" << "mine/given belongs to another user" << QString();
    QTest::newRow("another user's folder given to them in a folder of root's")
        << "GIVE mine/theirs" << "mine/theirs/setup.log" << "mine/theirs belongs to another user"
        << "mine/theirs/setup.log";
    // Where hard links are not protected, another user may make one to a
    // file of root's; this one root made, in the shared folder.
    QTest::newRow("a hard link to a file of root's")
        << "LINK mine/victim shared/setup.log" << "shared/setup.log" << "shared/setup.log has 2 hard links"
        << QString();
}

void tst_TKivLog::refusesWhatOthersPlanted()
{
    QFETCH(QString, plant);
    QFETCH(QString, log);
    QFETCH(QString, reason);
    QFETCH(QString, missing);
    if (::geteuid() != 0)
        QSKIP("planting as another user needs the super-user");

    QVERIFY(makeSharedFolder(path("shared")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("mine")));
    QFile victim(path("mine/victim"));
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("precious\n");
    victim.close();
    // Both markers are five characters long with their space, hence mid(5). "LINK mine/victim
    // shared/setup.log" gives the existing file and the new name, and leaves the victim with the
    // two links the reason counts.
    if (plant.startsWith(QLatin1String("LINK "))) {
        const QStringList names = plant.mid(5).split(QLatin1Char(' '));
        QCOMPARE(::link(QFile::encodeName(path(names.at(0))).constData(),
                        QFile::encodeName(path(names.at(1))).constData()),
                 0);
    } else if (plant.startsWith(QLatin1String("GIVE "))) {
        const QString given = path(plant.mid(5));
        // The log path tells whether a folder or a file is to be given: mine/theirs/setup.log lies
        // below mine/theirs, so that is a folder, while mine/given is the log itself and becomes a
        // copy of the victim.
        if (log.startsWith(plant.mid(5) + QLatin1Char('/')))
            QVERIFY(QDir().mkdir(given));
        else
            QVERIFY(QFile::copy(path("mine/victim"), given));
        QCOMPARE(::chown(QFile::encodeName(given).constData(), kForeignUid, kForeignUid), 0);
    } else {
        QString output;
        // If the command fails, nothing was planted and the row would test nothing; its output
        // then explains why.
        QVERIFY2(runAsForeignUser(path("shared"), plant, &output), qPrintable(output));
    }
    // Contents before the open, by name. Files that a row does not have cannot be opened and are
    // left out, so the comparison at the end covers just those that existed.
    QMap<QString, QByteArray> before;
    for (const QString &name : {QStringLiteral("mine/victim"), QStringLiteral("mine/given"),
                                QStringLiteral("shared/setup.log")}) {
        QFile f(path(name));
        if (f.open(QIODevice::ReadOnly))
            before.insert(name, f.readAll());
    }

    StderrCapture capture(path("stderr.txt"));
    TKivLog::defaultLog()->open(path(log));
    QVERIFY(!TKivLog::defaultLog()->isOpen());
    kivDebug("should go nowhere");
    const QByteArray message = capture.text();
    QString expected = reason;
    // Puts the test's folder before the names at the start and after ", in ": "shared/evil belongs
    // to another user, in shared that others may write" gets it twice. The names inside a path are
    // left alone.
    expected.replace(QRegularExpression(QStringLiteral("(^|, in )(shared|mine)")),
                     QStringLiteral("\\1") + m_dir->path() + QStringLiteral("/\\2"));
    QCOMPARE(QString::fromLocal8Bit(message),
             QStringLiteral("Could not open the log file %1: %2\n").arg(path(log), expected));
    // The refusal must come before the file is emptied or written; a check made after opening for
    // writing could be too late.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        QFile f(path(it.key()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    if (!missing.isEmpty())
        QVERIFY2(!QFileInfo::exists(path(missing)), qPrintable(missing));
}

void tst_TKivLog::writesToStandardError()
{
    StderrCapture capture(path("stderr.txt"));
    // /dev/stderr leads to descriptor 2 of this process, which the capture has turned to
    // stderr.txt. The checks on links and owners must let it through.
    TKivLog::defaultLog()->open(QStringLiteral("/dev/stderr"));
    QVERIFY(TKivLog::defaultLog()->isOpen());
    kivDebug("on standard error");
    // Closes the log while standard error is still captured, before text() gives it back.
    TKivLog::defaultLog()->open(QString());
    // Empty parts are skipped because the newline at the end would add one.
    const QStringList lines = QString::fromUtf8(capture.text()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().endsWith(" : on standard error"), qPrintable(lines.first()));
}

void tst_TKivLog::failureReportedOnce()
{
    // Start-up and the plug-in manager open the same path.
    const QString missing = path("missing/log.txt");
    StderrCapture capture(path("stderr.txt"));
    TKivLog::defaultLog()->open(missing);
    TKivLog::defaultLog()->open(missing);
    // Opening without a path must neither succeed nor print the failure again.
    TKivLog::defaultLog()->open();
    QVERIFY(!TKivLog::defaultLog()->isOpen());
    // One message for the three calls. The reason names the missing folder, not the log file in
    // it.
    QCOMPARE(capture.text(), "Could not open the log file " + QFile::encodeName(missing) + ": "
                                 + QFile::encodeName(path("missing")) + " does not exist\n");
}

void tst_TKivLog::createdPrivate_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("shared"); // in a folder everybody may write, as /tmp
    QTest::newRow("in a private folder") << "log.txt" << false;
    QTest::newRow("in a folder everybody may write") << "shared/log.txt" << true;
    // REL is a marker, not a file name: the test changes into its folder and opens plain
    // "log.txt".
    QTest::newRow("named relative to the working directory") << "REL" << false;
}

void tst_TKivLog::createdPrivate()
{
    QFETCH(QString, log);
    QFETCH(bool, shared);
    if (shared)
        QVERIFY(makeSharedFolder(path("shared")));
    // With a mask of zero the system takes no permissions away, so the 0600 checked below has to
    // come from the log itself.
    const mode_t mask = ::umask(0);
    const QString previous = QDir::currentPath();
    if (log == QLatin1String("REL")) {
        QVERIFY(QDir::setCurrent(m_dir->path()));
        TKivLog::defaultLog()->open(QStringLiteral("log.txt"));
        // Back before the message is written: the open file must not depend on the working
        // directory any longer.
        QDir::setCurrent(previous);
        // From here on path(log) has to find the file that was opened by its relative name.
        log = QStringLiteral("log.txt");
    } else {
        TKivLog::defaultLog()->open(path(log));
    }
    ::umask(mask);
    QVERIFY(TKivLog::defaultLog()->isOpen());
    kivDebug("private");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path(log)).constData(), &st), 0);
    // 07777 drops the file type from the mode but keeps the set-id and sticky bits, so those must
    // be clear as well.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(readLines(path(log)).size(), 1);
}

void tst_TKivLog::metaObjectOrder()
{
    // String-based connections reach the log by these signatures.
    const QMetaObject &meta = TKivLog::staticMetaObject;
    // Starts at methodOffset() to leave out what QObject brings. The default argument of open()
    // gives two entries, with and without the path.
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(methods, QStringList() << "output(QString)" << "open(QString)" << "open()" << "close()"
                                    << "error(QString)" << "debug(QString)");
    // moc puts signals before slots, so the first entry is output(QString).
    QCOMPARE(meta.method(meta.methodOffset()).methodType(), QMetaMethod::Signal);
    QCOMPARE(QString::fromLatin1(meta.className()), QStringLiteral("TKivLog"));
}

// The local time comes from the process's zone: TZ while the object lives.
class ZoneScope
{
public:
    // Whether TZ was set is kept apart from its value: unset means the system's zone, while an
    // empty value is a setting of its own. Both are read before set() changes them.
    explicit ZoneScope(const QByteArray &zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ"))
    {
        set(zone);
    }
    ~ZoneScope()
    {
        if (m_wasSet) {
            set(m_saved);
        } else {
            qunsetenv("TZ");
            ::tzset();
        }
    }
    void set(const QByteArray &zone)
    {
        // The C library keeps the zone it has read; tzset() makes it look at TZ again.
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_wasSet;
    QByteArray m_saved;
};

// In a TZ value the sign is the other way round: CET-1 is one hour east of UTC, so the hours
// beside it are positive.
void tst_TKivLog::stampFollowsZone_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("beforeHours"); // east of UTC
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("afterHours");
    QTest::newRow("summer time begins") << QByteArray("CET-1") << 1 << QByteArray("CEST-2") << 2;
    QTest::newRow("summer time ends") << QByteArray("CEST-2") << 2 << QByteArray("CET-1") << 1;
    QTest::newRow("nine hours east") << QByteArray("UTC0") << 0 << QByteArray("JST-9") << 9;
}

// Each line carries the local time as it is when the line is written: a
// change of the local offset during a run (summer time beginning or
// ending) shows from the next line on.
void tst_TKivLog::stampFollowsZone()
{
    QFETCH(QByteArray, before);
    QFETCH(int, beforeHours);
    QFETCH(QByteArray, after);
    QFETCH(int, afterHours);

    ZoneScope zone(before);
    // Opened before the zone changes, so an offset remembered at opening would show in the second
    // line.
    TKivLog log(path("log.txt"), false);
    QVERIFY(log.isOpen());
    // Clock readings before and after each write, 0 and 1 for the first, 2 and 3 for the second.
    // They are in UTC, so the change of zone between them does not move them.
    QDateTime bounds[4];
    bounds[0] = QDateTime::currentDateTimeUtc();
    log.debug(QStringLiteral("first"));
    bounds[1] = QDateTime::currentDateTimeUtc();
    zone.set(after);
    bounds[2] = QDateTime::currentDateTimeUtc();
    log.debug(QStringLiteral("second"));
    bounds[3] = QDateTime::currentDateTimeUtc();

    const QStringList lines = readLines(path("log.txt"));
    QCOMPARE(lines.size(), 2);
    const int hours[2] = {beforeHours, afterHours};
    for (int i = 0; i < 2; ++i) {
        // The stamp read as UTC, less the offset it should carry, lies
        // between the clock's readings around the write.
        QDateTime stamp = QDateTime::fromString(lines.at(i).left(23), QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        QVERIFY2(stamp.isValid(), qPrintable(lines.at(i)));
        // Changes the meaning of the digits, not the digits: 14:30 local becomes 14:30 UTC, to be
        // put right by the next step.
        stamp.setTimeSpec(Qt::UTC);
        // With CEST-2 a stamp of 14:30 less 7200 seconds gives 12:30, the UTC time of writing.
        const QDateTime written = stamp.addSecs(-3600 * hours[i]);
        QVERIFY2(written >= bounds[2 * i] && written <= bounds[2 * i + 1],
                 qPrintable(QStringLiteral("%1 is not the local time of UTC %2 to %3 at UTC%4%5")
                                .arg(lines.at(i), bounds[2 * i].toString(Qt::ISODateWithMs),
                                     bounds[2 * i + 1].toString(Qt::ISODateWithMs))
                                .arg(hours[i] < 0 ? QString() : QStringLiteral("+"))
                                .arg(hours[i])));
    }
}

void tst_TKivLog::timeAcrossDaylightSavingChange_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    const auto utc = [](const char *iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs); };
    // The zone changes at 01:00 UTC. One millisecond earlier is 01:59:59:999 at one hour east, the
    // change itself is 03:00 at two hours east, and the local hour from 02:00 is left out.
    QTest::newRow("last moment of winter time") << utc("2024-03-31T00:59:59.999Z") << "2024-03-31 01:59:59:999";
    QTest::newRow("first moment of summer time") << utc("2024-03-31T01:00:00.000Z") << "2024-03-31 03:00:00:000";
    // In autumn the local hour from 02:00 comes twice: 02:59:59:999 is followed by 02:00:00:000,
    // so the text goes back although time goes on.
    QTest::newRow("last moment of summer time") << utc("2024-10-27T00:59:59.999Z") << "2024-10-27 02:59:59:999";
    QTest::newRow("first moment of winter time") << utc("2024-10-27T01:00:00.000Z") << "2024-10-27 02:00:00:000";
    // Small numbers show the padding: two digits for the hour, three for the milliseconds.
    QTest::newRow("a day of winter") << utc("2024-01-05T07:08:09.010Z") << "2024-01-05 08:08:09:010";
}

// The time text of a line at instants on both sides of the changes of
// daylight-saving time in a zone that has them.
void tst_TKivLog::timeAcrossDaylightSavingChange()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    // Without the zone's rules the C library would fall back to UTC and the rows would fail for a
    // reason outside the log.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        QSKIP("no zone file for Europe/Berlin (tzdata)");
    QVERIFY(when.isValid());
    // The rows alternate between the two offsets: one kept from an
    // earlier call would show.
    const ZoneScope zone("Europe/Berlin");
    // Calls the function for the time text directly, since a line in a log carries the present
    // time and could not show a chosen instant.
    QCOMPARE(kivLogTime(when.toMSecsSinceEpoch()), text);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_TKivLog)
#include "tst_tkivlog.moc"
