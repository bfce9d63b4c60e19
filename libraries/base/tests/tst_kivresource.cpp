/*
 * Looks up files, payload contents and pictures along search paths, and compares the bytes, the
 * entry reported as the source and the log lines. An entry is a directory, a place in the
 * compiled-in resources (#) or a file with a payload (@), and the first one that gives bytes wins.
 * The helpers build such files and archives in temporary directories. The default search path, the
 * global parameters and the application path belong to the process and no init() resets them, so
 * most tests that change them put them back. The test of the default path's first use needs a
 * process of its own.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "freshprocess.h"
#include "kivresource.h"
#include "kivutils.h"
#include "logcapture.h"
#include "testfiles.h"
#include "tkivpluginbase.h"
#include "tpayload.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the directories on the way and replaces an existing file. An empty array succeeds too, as
// 0 of 0 bytes are written; the tests need such files.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The value outlives the object used to set it and stays for later tests, until it is set again or
// removed through sGlobals.
void setGlobal(const QString &name, const QString &value)
{
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    globals.setParamGlobal(name, value, false);
}

// An archive on a stub at target with one file, ui/main/main_form.ui,
// holding content; its sources go below work.
bool packageForm(const QString &work, const QString &target, const QByteArray &content)
{
    // The source is named src/main_form.ui relative to work, which is therefore the archive's
    // search path.
    const QDir dir(work);
    if (!writeFile(dir.filePath(QStringLiteral("stub")), "#!/bin/sh\n")
        || !writeFile(dir.filePath(QStringLiteral("src/main_form.ui")), content))
        return false;
    TPayload out(PAYLOAD_MARKER);
    out.setStubFile(TStr(dir.filePath(QStringLiteral("stub"))));
    out.setSearchPath(TStr(work));
    // The order counts: main names ui as its parent and the file names main as its group. The
    // chain stops at the first step that fails, so package() runs only on a complete list.
    return out.addGroup(TStr("ui"), TStr("ui"), TStr(), 0755, 0)
           && out.addGroup(TStr("main"), TStr("ui/main"), TStr("ui"), 0755, 0)
           && out.addFile(TStr("main_form.ui"), TStr("src/main_form.ui"), TStr("main"), 0)
           && out.package(TStr(target));
}

// Counts the opens of one file, through inotify. Closes are watched too:
// inotify folds identical events that follow each other into one.
class OpenCounter
{
public:
    // Counting starts here, so opens made earlier do not show. The descriptor is non-blocking
    // because take() reads until nothing is left and would otherwise wait for the next event.
    explicit OpenCounter(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // inotify watches the file found at the path now, not the path: a file renamed over it
        // later would not be counted.
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        // Closing the descriptor ends the watch as well.
        if (m_fd >= 0)
            close(m_fd);
    }
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens since the last call.
    int take()
    {
        int opens = 0;
        // The bytes are read through a struct pointer, so the buffer needs that struct's
        // alignment.
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            // Ends the loop on an error too, which is how an empty queue shows on a non-blocking
            // descriptor.
            if (length <= 0)
                return opens;
            // One read can return several events. Each is a fixed header followed by len bytes of
            // name, so the step differs from event to event.
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens;
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    int m_watch = -1;
};

} // namespace

// The order of the slots matters in places: pixmapLookup() expects that no application path has
// been set yet, and it sets one that stays.
class tst_KivResource : public QObject
{
    Q_OBJECT

private slots:
    void defaultPathOnFirstUse();
    void searchOrder_data();
    void searchOrder();
    void mainWindowPath();
    void payloadEntries();
    void emptyNameLooksNowhere();
    void packagedPayload();
    void payloadDirectoryLoadedOnce();
    void changedPayloadLoadedAgain_data();
    void changedPayloadLoadedAgain();
    void fileResource();
    void readFile_data();
    void readFile();
    void unreadableCandidate();
    void pixmapResource();
    void inlinePng_data();
    void inlinePng();
    void pixmapLookup();
    void pixmapFileReadOnce();
    void brandedPixmap();
};

void tst_KivResource::defaultPathOnFirstUse()
{
    // Other test functions use the default path and store the platform.
    if (!isFreshTestProcess()) {
        QString output;
        // The outer process runs only this function again in a new process and takes over its
        // verdict; the checks below run there.
        QVERIFY2(runTestInFreshProcess(QStringLiteral("defaultPathOnFirstUse"), &output), qPrintable(output));
        return;
    }
    // Empty until the first lookup without a path of its own fills it.
    QVERIFY(kivDefaultSearchPath().isEmpty());
    QVERIFY(!QSettings().contains(QStringLiteral("/zvok/global/platform")));
    QString foundIn = QStringLiteral("unchanged");
    // "#/linux" has no trailing "/": the name follows it directly.
    QCOMPARE(kivLoadResource(QStringLiteral("default.txt"), QStringList(), &foundIn),
             QByteArray("default linux\n"));
    QCOMPARE(foundIn, QStringLiteral("#/linux"));
    // The default lists the program's own payload first, then the platform's compiled-in files,
    // then the rest.
    QCOMPARE(kivDefaultSearchPath(), QStringList() << "@/" << "#/linux" << "#/");
    // The first lookup also stored the platform, which was not in the settings before.
    QCOMPARE(QSettings().value(QStringLiteral("/zvok/global/platform")).toString(), QStringLiteral("linux"));

    // Once expanded, the default keeps the platform of its first use.
    setGlobal(QStringLiteral("platform"), QStringLiteral("other"));
    // The path was kept with linux already written into it, so the new platform has no effect.
    // Entries set by the caller behave differently, see mainWindowPath().
    QCOMPARE(kivLoadResource(QStringLiteral("default.txt"), QStringList()), QByteArray("default linux\n"));
    setGlobal(QStringLiteral("platform"), QStringLiteral("linux"));
}

// The letters are replaced in searchOrder(), since the temporary directories are not known yet
// when the rows are made.
void tst_KivResource::searchOrder_data()
{
    QTest::addColumn<QStringList>("path");    // "A" and "B" stand for two directories
    QTest::addColumn<QStringList>("files");   // "A/name=content" files to make
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("foundIn");     // "unchanged" when nothing is found

    const QStringList compiled = QStringList() << "#/appresources/linux/" << "#/appresources/common/";
    QTest::newRow("directory before compiled-in") << (QStringList("A") + compiled)
                                                  << QStringList("A/ui/main/main_form.ui=from A")
                                                  << "ui/main/main_form.ui" << QByteArray("from A") << "A";
    QTest::newRow("compiled-in when the directory lacks it") << (QStringList("A") + compiled) << QStringList()
                                                             << "ui/main/main_form.ui"
                                                             << QByteArray("<ui>linux</ui>\n")
                                                             << "#/appresources/linux/";
    // An empty file counts as not found, both here and among the compiled-in resources.
    QTest::newRow("zero-length file in a directory is passed over")
        << (QStringList() << "A" << "B") << (QStringList() << "A/ui/x.txt=" << "B/ui/x.txt=from B")
        << "ui/x.txt" << QByteArray("from B") << "B";
    QTest::newRow("zero-length compiled-in file is passed over") << compiled << QStringList() << "ui/zero.txt"
                                                                 << QByteArray("compiled zero\n")
                                                                 << "#/appresources/common/";
    QTest::newRow("later entry") << compiled << QStringList() << "ui/shared.txt" << QByteArray("common\n")
                                 << "#/appresources/common/";
    // For a directory the missing slash is added. The compiled-in entry #/linux in the first test
    // shows the opposite: there the name follows directly.
    QTest::newRow("entry without trailing slash") << QStringList("A-noslash") << QStringList("A/f=x") << "f"
                                                  << QByteArray("x") << "A-noslash";
    // W is the working directory during the test; the entry is reported back as the empty text it
    // was.
    QTest::newRow("empty entry is the working directory") << (QStringList() << "" << "B")
                                                          << (QStringList() << "W/f=work" << "B/f=from B")
                                                          << "f" << QByteArray("work") << "";
    // The source is reported with the placeholder filled in, and in the next row without the outer
    // spaces.
    QTest::newRow("platform placeholder") << QStringList("#/appresources/{platform}/") << QStringList()
                                          << "ui/main/main_form.ui" << QByteArray("<ui>linux</ui>\n")
                                          << "#/appresources/linux/";
    QTest::newRow("white space simplified") << QStringList("  #/appresources/linux/ ") << QStringList()
                                            << "ui/main/main_form.ui" << QByteArray("<ui>linux</ui>\n")
                                            << "#/appresources/linux/";
    // When nothing is found, the caller's variable keeps its old value.
    QTest::newRow("nothing found") << (QStringList("A") + compiled) << QStringList() << "ui/none.txt"
                                   << QByteArray() << "unchanged";
}

void tst_KivResource::searchOrder()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, foundIn);
    QTemporaryDir dir;
    // A is written without a trailing slash and B with one, so both forms are run.
    const QMap<QString, QString> places = {{QStringLiteral("A"), dir.filePath(QStringLiteral("a"))},
                                           {QStringLiteral("B"), dir.filePath(QStringLiteral("b/"))},
                                           {QStringLiteral("W"), dir.filePath(QStringLiteral("w"))}};
    // Text that is no key passes through as it is: compiled-in entries, the empty entry and
    // "unchanged".
    auto place = [&places](QString text) {
        if (text == QLatin1String("A-noslash"))
            return places.value(QStringLiteral("A"));
        if (places.contains(text))
            return places.value(text);
        return text;
    };
    for (const QString &file : files) {
        const int slash = file.indexOf(QLatin1Char('/'));
        const int eq = file.indexOf(QLatin1Char('='));
        // For "A/f=x" the slash is at 1 and the = at 3, so the name is the 1 character between
        // them and the content is what follows.
        QVERIFY(writeFile(QDir(places.value(file.left(slash))).filePath(file.mid(slash + 1, eq - slash - 1)),
                          file.mid(eq + 1).toUtf8()));
    }
    // Needed by rows that put no file there, as the process changes into it below.
    QVERIFY(QDir().mkpath(places.value(QStringLiteral("W"))));
    QStringList entries;
    for (const QString &entry : path)
        entries.append(place(entry));

    // Declared after the temporary directory and so destroyed before it.
    CurrentDirectory current(places.value(QStringLiteral("W")));
    QString where = QStringLiteral("unchanged");
    QCOMPARE(kivLoadResource(name, entries, &where), content);
    QCOMPARE(where, place(foundIn));
}

void tst_KivResource::mainWindowPath()
{
    // The path is shared by the process and is put back at the end, together with the platform.
    const QStringList saved = kivDefaultSearchPath();
    // The entries are separated by colons, so none may contain one. The lookups below pass an
    // empty list, which selects this path.
    kivSetDefaultSearchPath(
        QStringLiteral("@/:#/appresources/{platform}/:#/appresources/common/:#/").split(QLatin1Char(':')));
    QString foundIn;
    QCOMPARE(kivLoadResource(QStringLiteral("ui/main/main_form.ui"), QStringList(), &foundIn),
             QByteArray("<ui>linux</ui>\n"));
    QCOMPARE(foundIn, QStringLiteral("#/appresources/linux/"));
    // Entries are expanded at every lookup.
    setGlobal(QStringLiteral("platform"), QStringLiteral("other"));
    // The same path now leads to another directory, since {platform} is still in the stored entry.
    QCOMPARE(kivLoadResource(QStringLiteral("ui/main/main_form.ui"), QStringList(), &foundIn),
             QByteArray("<ui>other</ui>\n"));
    QCOMPARE(foundIn, QStringLiteral("#/appresources/other/"));
    // Found only in the last resort common, as the platform's directory lacks it.
    QCOMPARE(kivLoadResource(QStringLiteral("ui/shared.txt"), QStringList(), &foundIn), QByteArray("common\n"));
    setGlobal(QStringLiteral("platform"), QStringLiteral("linux"));
    kivSetDefaultSearchPath(saved);
}

void tst_KivResource::payloadEntries()
{
    // Set up first, as the failed attempts are counted by their messages.
    LogCapture log;
    // This program carries no payload; the search goes on to the next entry.
    QString foundIn;
    QCOMPARE(kivLoadResource(QStringLiteral("ui/shared.txt"),
                             QStringList() << "@/" << "@/x" << "#/appresources/common/", &foundIn),
             QByteArray("common\n"));
    QCOMPARE(foundIn, QStringLiteral("#/appresources/common/"));
    const QString unable = QStringLiteral("Unable to load Payload from %1.").arg(
        QCoreApplication::applicationFilePath());
    // One message for each of the two entries that begin with "@/": both mean the program's own
    // file.
    QCOMPARE(log.messages().count(unable), 2);

    // "@NAME/": the file that the global parameter NAME names; nothing when
    // it is unset or the entry has no "/".
    QTemporaryDir dir;
    // A file that exists but holds no payload.
    const QString file = dir.filePath(QStringLiteral("plain-file"));
    QVERIFY(writeFile(file, "no payload here"));
    setGlobal(QStringLiteral("payload"), file);
    QVERIFY(kivLoadResource(QStringLiteral("ui/shared.txt"), QStringList() << "@payload/" << "@unset/"
                                                                           << "@payload")
                .isEmpty());
    QVERIFY(log.contains(QStringLiteral("Unable to load Payload from %1.").arg(file)));
    // For the unset name no load is tried at all; with an empty file name it would have logged
    // this text.
    QCOMPARE(log.messages().count(QStringLiteral("Unable to load Payload from .")), 0);
    // Removed, so that later tests start without the parameter.
    TKivPluginBase::sGlobals->remove(QStringLiteral("payload"));

    QVERIFY(kivLoadPayloadResource(file, QStringLiteral("x")).isEmpty());
    QVERIFY(kivLoadPayloadPixmap(QStringLiteral("x.png")).isNull());
}

void tst_KivResource::emptyNameLooksNowhere()
{
    LogCapture log;
    QVERIFY(kivLoadResource(QString(), QStringList()).isEmpty());
    // Joined to an entry, an empty name would give the entry itself; "." would then be read as the
    // working directory.
    QVERIFY(kivLoadResource(QString(), QStringList() << "@/" << "#/appresources/common/" << ".").isEmpty());
    QVERIFY(kivLoadPixmapResource(QString(), QStringList()).isNull());
    QVERIFY(kivLoadPayloadResource(QCoreApplication::applicationFilePath(), QString()).isEmpty());
    QVERIFY(kivLoadPayloadPixmap(QString()).isNull());
    // every lookup of a file or a payload logs
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join('\n')));
}

void tst_KivResource::packagedPayload()
{
    // A real archive: groups ui and main (below ui), the file main_form.ui.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("stub")), "#!/bin/sh\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("src/main_form.ui")), "from the payload\n"));
    // An empty file inside the archive, for the last lookup below.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("src/empty.ui")), QByteArray()));
    TPayload out(PAYLOAD_MARKER);
    out.setStubFile(TStr(dir.filePath(QStringLiteral("stub"))));
    out.setSearchPath(TStr(dir.path()));
    QVERIFY(out.addGroup(TStr("ui"), TStr("ui"), TStr(), 0755, 0));
    QVERIFY(out.addGroup(TStr("main"), TStr("ui/main"), TStr("ui"), 0755, 0));
    QVERIFY(out.addFile(TStr("main_form.ui"), TStr("src/main_form.ui"), TStr("main"), 0));
    QVERIFY(out.addFile(TStr("empty.ui"), TStr("src/empty.ui"), TStr("main"), 0));
    const QString installer = dir.filePath(QStringLiteral("setup.bin"));
    QVERIFY(out.package(TStr(installer)));

    // Begins after the packaging, so only the lookups are logged.
    LogCapture log;
    QCOMPARE(kivLoadPayloadResource(installer, QStringLiteral("ui/main/main_form.ui")),
             QByteArray("from the payload\n"));
    // The first miss is in a group that exists, the second in one that does not; both give no
    // bytes and a message.
    QVERIFY(kivLoadPayloadResource(installer, QStringLiteral("ui/main/missing.ui")).isEmpty());
    QVERIFY(kivLoadPayloadResource(installer, QStringLiteral("ui/other/main_form.ui")).isEmpty());
    // The path names no file of the archive, so it names itself.
    QVERIFY2(log.contains(QStringLiteral("Could not find resource ui/main/missing.ui in payload %1").arg(installer)),
             qPrintable(log.messages().join('\n')));
    QVERIFY(log.contains(QStringLiteral("Could not find resource ui/other/main_form.ui in payload %1").arg(installer)));

    // A payload entry wins over the compiled-in tree; an empty payload file
    // does not.
    setGlobal(QStringLiteral("payload"), installer);
    QString foundIn;
    QCOMPARE(kivLoadResource(QStringLiteral("ui/main/main_form.ui"),
                             QStringList() << "@payload/" << "#/appresources/common/", &foundIn),
             QByteArray("from the payload\n"));
    // The source is the entry as the caller wrote it, not the file that the parameter names.
    QCOMPARE(foundIn, QStringLiteral("@payload/"));
    // The file is in the archive but has no bytes, so it is passed over like an empty file in a
    // directory.
    QVERIFY(kivLoadResource(QStringLiteral("ui/main/empty.ui"), QStringList() << "@payload/").isEmpty());
    TKivPluginBase::sGlobals->remove(QStringLiteral("payload"));
}

void tst_KivResource::payloadDirectoryLoadedOnce()
{
    QTemporaryDir dir;
    const QString installer = dir.filePath(QStringLiteral("setup.bin"));
    QVERIFY(packageForm(dir.path(), installer, "form\n"));
    const QString form = QStringLiteral("ui/main/main_form.ui");
    // The first lookup reads the archive's directory, before the counter starts.
    QCOMPARE(kivLoadPayloadResource(installer, form), QByteArray("form\n"));

    // Later lookups read the file's data, not the whole directory again.
    OpenCounter opens(installer);
    // Without a working watch the count would stay 0 and the check below would pass without proof.
    QVERIFY(opens.isValid());
    setGlobal(QStringLiteral("payload"), installer);
    // Each round asks for a file that is there and for one that is not. One open is allowed, for
    // the data of the first; the miss has to be answered from the directory already in memory.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(kivLoadResource(form, QStringList(QStringLiteral("@payload/"))), QByteArray("form\n"));
        QVERIFY(kivLoadResource(QStringLiteral("ui/main/missing.ui"), QStringList(QStringLiteral("@payload/")))
                    .isEmpty());
        const int count = opens.take();
        // The number is i + 2 because the first lookup took place before the loop.
        QVERIFY2(count <= 1, qPrintable(QStringLiteral("the payload file was opened %1 times by lookup %2")
                                            .arg(count)
                                            .arg(i + 2)));
    }
    TKivPluginBase::sGlobals->remove(QStringLiteral("payload"));
}

void tst_KivResource::changedPayloadLoadedAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("after");
    // The new content is longer than the old, 15 bytes against 6, so the two versions differ in
    // more than their time of writing.
    QTest::newRow("packaged again in place") << "repackage" << QByteArray("second version\n");
    // Here the path leads to a different file, while packaging in place writes to the old path.
    QTest::newRow("replaced by a rename") << "rename" << QByteArray("second version\n");
    QTest::newRow("overwritten by a plain file") << "plain" << QByteArray();
    QTest::newRow("removed") << "remove" << QByteArray();
}

void tst_KivResource::changedPayloadLoadedAgain()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString installer = dir.filePath(QStringLiteral("setup.bin"));
    QVERIFY(packageForm(dir.filePath(QStringLiteral("first")), installer, "first\n"));
    const QString form = QStringLiteral("ui/main/main_form.ui");
    // Loads the first version, so that there is something outdated to fall back on.
    QCOMPARE(kivLoadPayloadResource(installer, form), QByteArray("first\n"));

    const QString second = dir.filePath(QStringLiteral("second")) + QStringLiteral("/setup.bin");
    if (change == QLatin1String("repackage")) {
        QVERIFY(packageForm(dir.filePath(QStringLiteral("second")), installer, after));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(packageForm(dir.filePath(QStringLiteral("second")), second, after));
        // The system call replaces an existing target, which QFile::rename() refuses to do.
        QVERIFY(::rename(QFile::encodeName(second).constData(), QFile::encodeName(installer).constData()) == 0);
    } else if (change == QLatin1String("plain")) {
        QVERIFY(writeFile(installer, "no payload any more"));
    } else {
        QVERIFY(QFile::remove(installer));
    }
    LogCapture log;
    // The same call as before the change. Neither old bytes nor the old directory may answer, even
    // when the file has gone.
    QCOMPARE(kivLoadPayloadResource(installer, form), after);
    if (after.isEmpty())
        QVERIFY(log.contains(QStringLiteral("Unable to load Payload from %1.").arg(installer)));
}

void tst_KivResource::fileResource()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(writeFile(path, "bytes"));
    LogCapture log;
    QCOMPARE(kivLoadFileResource(path), QByteArray("bytes"));
    QCOMPARE(kivLoadFileResource(QStringLiteral(":/appresources/common/ui/shared.txt")), QByteArray("common\n"));
    QVERIFY(kivLoadFileResource(dir.filePath(QStringLiteral("missing"))).isEmpty());
    // A directory exists but cannot be read as a file, so it gives no bytes.
    QVERIFY(kivLoadFileResource(dir.path()).isEmpty());
    // The whole log is compared. A missing file leaves just the line of the attempt, while the
    // directory adds the reason why it could not be read.
    QCOMPARE(log.messages(), QStringList() << QStringLiteral("looking for File resource: %1").arg(path)
                                           << ".....found"
                                           << "looking for File resource: :/appresources/common/ui/shared.txt"
                                           << ".....found"
                                           << QStringLiteral("looking for File resource: %1")
                                                  .arg(dir.filePath(QStringLiteral("missing")))
                                           << QStringLiteral("looking for File resource: %1").arg(dir.path())
                                           << QStringLiteral("Could not read %1: Is a directory").arg(dir.path()));
}

// Three outcomes are told apart: read, missing, and there but unreadable. Only the last has a
// reason.
void tst_KivResource::readFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Held as int, so that the column needs no registered enum type.
    const int read = int(KivFileRead::Read);
    const int missing = int(KivFileRead::Missing);
    const int unreadable = int(KivFileRead::Unreadable);
    QTest::newRow("regular file") << "file" << read << QByteArray("<setup/>\n") << QString();
    QTest::newRow("compiled-in resource") << ":/appresources/common/ui/shared.txt" << read << QByteArray("common\n")
                                          << QString();
    QTest::newRow("missing") << "missing" << missing << QByteArray() << QString();
    // A path that goes through a regular file cannot exist, so it counts as missing and not as
    // unreadable.
    QTest::newRow("below a file") << "file/below" << missing << QByteArray() << QString();
    QTest::newRow("missing compiled-in resource") << ":/appresources/none.txt" << missing << QByteArray() << QString();
    // Opening a pipe for reading waits for a writer: here one waits with
    // text, which must not be taken for the file's contents.
    QTest::newRow("named pipe with a writer waiting") << "fifo" << unreadable << QByteArray()
                                                      << "Not a regular file";
    // Reading it would give no bytes and no error, as for an empty file; it is turned down for its
    // type.
    QTest::newRow("device") << "/dev/null" << unreadable << QByteArray() << "Not a regular file";
    QTest::newRow("directory") << "dir" << unreadable << QByteArray() << "Is a directory";
    // A regular file whose read fails, as on a damaged disc: reading a
    // process's memory at offset 0 gives EIO.
    QTest::newRow("read error") << "eio" << unreadable << QByteArray() << "Input/output error";
}

void tst_KivResource::readFile()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Device and compiled-in paths are used as they are; the other kinds are names in the
    // temporary directory.
    QString path = kind.startsWith(QLatin1Char('/')) || kind.startsWith(QLatin1Char(':')) ? kind : dir.filePath(kind);
    // These are made for every row, whichever the row then uses.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "<setup/>\n"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dir")));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), dir.filePath(QStringLiteral("eio"))));
    QProcess writer;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        // The path is passed as $0 and not written into the script, so no character in it needs
        // quoting. The shell waits in its open until someone reads the pipe.
        writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo planted > \"$0\""), path});
        QVERIFY(writer.waitForStarted());
    }
    LogCapture log;
    // Both variables start with old content: the bytes must be cleared when nothing was read,
    // while the reason may change only for an unreadable file.
    QByteArray got("left over");
    QString why = QStringLiteral("untouched");
    QCOMPARE(int(kivReadFile(path, &got, &why)), result);
    QCOMPARE(got, bytes);
    if (result == int(KivFileRead::Unreadable)) {
        QCOMPARE(why, reason);
        // An unreadable file is logged once, with the same reason that the caller gets.
        QCOMPARE(log.messages(), QStringList(QStringLiteral("Could not read %1: %2").arg(path, reason)));
    } else {
        QCOMPARE(why, QStringLiteral("untouched"));
        QVERIFY(log.messages().isEmpty());
    }
    // Nobody read the pipe, so the shell would wait for ever. In rows without a writer this does
    // nothing.
    writer.kill();
    writer.waitForFinished();
}

// An entry whose file is there but cannot be read is passed over like an
// empty one; when no entry gives bytes, the caller learns why.
void tst_KivResource::unreadableCandidate()
{
    QTemporaryDir a;
    QTemporaryDir b;
    // The first entry fails while reading, the second because the name belongs to a directory.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), a.filePath(QStringLiteral("setup.xml"))));
    QVERIFY(QDir(b.path()).mkdir(QStringLiteral("setup.xml")));
    QString where = QStringLiteral("unchanged");
    QString error;
    QVERIFY(kivLoadResource(QStringLiteral("setup.xml"), {a.path(), b.path()}, &where, &error).isEmpty());
    QCOMPARE(where, QStringLiteral("unchanged"));
    // The first entry's reason is kept; that of the second, "Is a directory", does not replace it.
    QCOMPARE(error, QStringLiteral("Input/output error"));

    QVERIFY(writeFile(b.filePath(QStringLiteral("resources/setup.xml")), "<setup/>"));
    // A later entry gives bytes this time, so the earlier failure must not reach the caller.
    error = QStringLiteral("unchanged");
    QCOMPARE(kivLoadResource(QStringLiteral("setup.xml"), {a.path(), b.filePath(QStringLiteral("resources"))}, &where,
                             &error),
             QByteArray("<setup/>"));
    QCOMPARE(where, b.filePath(QStringLiteral("resources")));
    QCOMPARE(error, QStringLiteral("unchanged"));
}

void tst_KivResource::pixmapResource()
{
    QTemporaryDir dir;
    // The pictures have different sizes throughout, so the size alone tells which file was loaded.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("images/dot.png")), pngBytes(QSize(3, 2), Qt::red)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("images/bad.png")), "not an image"));
    const QStringList path = QStringList() << dir.path() << "#/";
    QCOMPARE(kivLoadPixmapResource(QStringLiteral("images/dot.png"), path).size(), QSize(3, 2));
    // Not in the directory, so it comes from the second entry, the compiled-in resources.
    QCOMPARE(kivLoadPixmapResource(QStringLiteral("images/compiled.png"), path).size(), QSize(5, 4));
    // The bytes are found but cannot be decoded, which gives a null pixmap as a missing file does.
    QVERIFY(kivLoadPixmapResource(QStringLiteral("images/bad.png"), path).isNull());
    QVERIFY(kivLoadPixmapResource(QStringLiteral("images/none.png"), path).isNull());
}

void tst_KivResource::inlinePng_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size"); // invalid: does not load
    const QString hex = QString::fromLatin1(pngBytes(QSize(4, 3), Qt::blue).toHex());
    QString broken;
    // Puts a line break, a tab and a space after each 16 digits, as in text indented in a
    // document.
    for (int i = 0; i < hex.size(); i += 16)
        broken += hex.mid(i, 16) + QStringLiteral("\n\t ");
    QTest::newRow("one line") << "PNG:" + hex << QSize(4, 3);
    QTest::newRow("broken over lines") << "PNG:\n" + broken << QSize(4, 3);
    QTest::newRow("upper case digits") << "PNG:" + hex.toUpper() << QSize(4, 3);
    // One digit is cut off, so the last byte is incomplete.
    QTest::newRow("odd number of digits") << "PNG:" + hex.left(hex.size() - 1) << QSize();
    // Digits 20 and 21 are replaced and the length stays even, so only the characters themselves
    // are wrong.
    QTest::newRow("not hexadecimal") << "PNG:" + hex.left(20) + "zz" + hex.mid(22) << QSize();
    // The digits before it are a complete picture; the text is still refused as a whole.
    QTest::newRow("stray character") << "PNG:" + hex + "g" << QSize();
    // Correct hexadecimal digits, but the two bytes are no picture.
    QTest::newRow("not a PNG") << "PNG:00ff" << QSize();
    QTest::newRow("nothing") << "PNG:" << QSize();
}

void tst_KivResource::inlinePng()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    LogCapture log;
    const QPixmap pixmap = kivLoadPixmap(text);
    // The default QSize() is invalid and marks the rows that must fail.
    if (size.isValid()) {
        QCOMPARE(pixmap.size(), size);
        QVERIFY(log.messages().isEmpty());
    } else {
        QVERIFY(pixmap.isNull());
        // The message repeats the full text, prefix included.
        QCOMPARE(log.messages(), QStringList(QStringLiteral("Failed loading PNG...%1").arg(text)));
    }
}

void tst_KivResource::pixmapLookup()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("resources/own.png")), pngBytes(QSize(2, 2), Qt::red)));
    // Has the name of a compiled-in picture but another size, 7x7 instead of 5x4, to show which of
    // the two is taken.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("resources/compiled.png")), pngBytes(QSize(7, 7), Qt::red)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("elsewhere.png")), pngBytes(QSize(6, 1), Qt::red)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("w/loose.png")), pngBytes(QSize(9, 9), Qt::red)));

    // Without a resources directory nothing is read from the working
    // directory.
    {
        // Holds only while no earlier test has set an application path.
        CurrentDirectory current(dir.filePath(QStringLiteral("w")));
        QVERIFY(kivLoadPixmap(QStringLiteral("loose.png")).isNull());
    }
    QCOMPARE(kivLoadPixmap(QStringLiteral("compiled.png")).size(), QSize(5, 4));

    // From here on the resources directory below this path is searched, before the compiled-in
    // pictures.
    kivSetAppPath(dir.path());
    QCOMPARE(kivLoadPixmap(QStringLiteral("own.png")).size(), QSize(2, 2));
    QCOMPARE(kivLoadPixmap(QStringLiteral("compiled.png")).size(), QSize(7, 7)); // resources first
    // A full path is taken as it is, outside the resources directory.
    QCOMPARE(kivLoadPixmap(dir.filePath(QStringLiteral("elsewhere.png"))).size(), QSize(6, 1));
    QVERIFY(kivLoadPixmap(QStringLiteral("missing.png")).isNull());
    QVERIFY(kivLoadPixmap(QString()).isNull());
}

// A picture file is decoded once while it stays the same, as the toolkit's
// own loading keeps it.
void tst_KivResource::pixmapFileReadOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("once.png"));
    QVERIFY(writeFile(path, pngBytes(QSize(3, 2), Qt::red)));
    const QPixmap first = kivReadPixmap(path);
    QCOMPARE(first.size(), QSize(3, 2));
    // Equal cache keys mean that both pixmaps share the same data, so the picture was not decoded
    // anew.
    QCOMPARE(kivReadPixmap(path).cacheKey(), first.cacheKey());
    // Written to the same path with another size, so an outdated picture would be noticed.
    QVERIFY(writeFile(path, pngBytes(QSize(4, 4), Qt::blue)));
    QCOMPARE(kivReadPixmap(path).size(), QSize(4, 4));
    QVERIFY(kivReadPixmap(dir.filePath(QStringLiteral("absent.png"))).isNull());
}

void tst_KivResource::brandedPixmap()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("resources/side.png")), pngBytes(QSize(3, 3), Qt::blue)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("resources/qor_side.png")), pngBytes(QSize(2, 2), Qt::red)));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("resources/plain.png")), pngBytes(QSize(1, 1), Qt::red)));
    kivSetAppPath(dir.path());
    // With this brand, side.png is first looked for as qor_side.png. The value stays set after the
    // test.
    setGlobal(QStringLiteral("brand"), QStringLiteral("qor"));
    QCOMPARE(kivLoadBrandedPixmap(QStringLiteral("side.png")).size(), QSize(2, 2));
    // There is no qor_plain.png, so the plain name is used.
    QCOMPARE(kivLoadBrandedPixmap(QStringLiteral("plain.png")).size(), QSize(1, 1));
    // A name that already has the prefix is still found, as nothing exists with the prefix twice.
    QCOMPARE(kivLoadBrandedPixmap(QStringLiteral("qor_side.png")).size(), QSize(2, 2));
    QVERIFY(kivLoadBrandedPixmap(QStringLiteral("none.png")).isNull());
}

// Pixmaps need a GUI application object, unlike the plain lookups.
QTEST_MAIN(tst_KivResource)
#include "tst_kivresource.moc"
