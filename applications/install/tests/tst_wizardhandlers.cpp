// The component handlers through the real installer on a real X server
// (Xvfb), pressed through with xdotool: installer programs and the package
// tool found beside the installer and started from another working
// directory, the documentation copy, and a repeated install with real rpm
// into a private root. The system-wide settings store (the install record)
// and the home folder (the documentation destination) are private folders.
#include "testfiles.h"
#include "wizardsupport.h"

#include <QDateTime>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The product name in these titles is the <product> that setupXml writes. checkOutcome wants one
// of the first two among the titles of a run, the other one absent, and one of the last two as the
// final title.
const QString kFinished = QStringLiteral("Gadget Setup has finished installing the following software.");
const QString kFailed = QStringLiteral("Gadget Setup failed to install the following software.");
const QString kCompleted = QStringLiteral("Installation completed successfully");
const QString kCompleteFailed = QStringLiteral("Installation failed");

// The folders of one case; paths in texts name them by these words.
struct Folders
{
    QString bin;  // BIN: the installer's own folder
    QString work; // WORK: where the installer is started from
    QString out;  // OUT: a folder for what the installer programs write
    QString home; // HOME: the installer's home; the documentation goes to HOME/Help
    QString root; // ROOT: the private rpm root

    // The words are replaced one after the other, wherever they stand and in capitals only:
    // "--root ROOT" keeps its option. A path put in early is searched again for the later words,
    // so the folder names of a case are in small letters.
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("BIN"), bin)
            .replace(QLatin1String("WORK"), work)
            .replace(QLatin1String("OUT"), out)
            .replace(QLatin1String("HOME"), home)
            .replace(QLatin1String("ROOT"), root);
    }
};

// "KIND:PATH:TEXT", split at the first two colons only.
QStringList entryParts(const QString &entry)
{
    // "f:OUT/result.txt:a:b" gives "f", "OUT/result.txt" and "a:b"; "p:HOME/Help/notes.html" has
    // no second colon and gives an empty text. Callers split first and expand afterwards, so a
    // colon in a real folder path cannot move the borders.
    const int first = entry.indexOf(QLatin1Char(':'));
    const int second = entry.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return QStringList{entry.left(first), entry.mid(first + 1), QString()};
    return QStringList{entry.left(first), entry.mid(first + 1, second - first - 1), entry.mid(second + 1)};
}

// A path with "%XX" for bytes that need not be UTF-8.
QByteArray pathBytes(const QString &path)
{
    // "caf%E9.html" becomes a name with the single byte E9, which is not valid UTF-8 and which a
    // QString could not carry to the file system. Each "%XX" of the path is decoded, also one in
    // an expanded folder name.
    return QByteArray::fromPercentEncoding(QFile::encodeName(path));
}

// Makes the entries: "f:PATH:TEXT" a file, "x:PATH:TEXT" an executable
// file, "b:PATH:TEXT" a file with a pathBytes path, "l:PATH:TARGET" a
// symbolic link, "k:PATH:TARGET" one whose path and target are pathBytes,
// "h:PATH:SOURCE" a hard link, "p:PATH" a named pipe, "c:PATH:SOURCE" a
// copy.
bool makeEntries(const QStringList &entries, const Folders &folders)
{
    // Entries are made in the order of the list, so the source of a hard link or a copy stands
    // before it, as OUT/mine.txt does before the link to it.
    for (const QString &entry : entries) {
        const QStringList parts = entryParts(entry);
        const QString path = folders.expand(parts.at(1));
        const QString text = folders.expand(parts.at(2));
        const QString kind = parts.at(0);
        // makeDir would take "%FF%FE" literally and make a folder of that name. Kind "b" makes its
        // own parents below; "k" makes none, so an earlier entry must have made the folder of the
        // link.
        if (kind != QLatin1String("b") && kind != QLatin1String("k"))
            InstallerFolder::makeDir(QFileInfo(path).absolutePath());
        // Stays false for a kind that no branch knows, so a mistyped entry fails the case.
        bool ok = false;
        if (kind == QLatin1String("f") || kind == QLatin1String("x")) {
            QFile file(path);
            // Zero bytes written is a success: an entry may have an empty text.
            ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
            file.close();
            // Mode 0755; without the execute bits the kernel refuses to start the script.
            if (ok && kind == QLatin1String("x"))
                ok = QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                     | QFile::ExeOther);
        } else if (kind == QLatin1String("l")) {
            // The target comes first and the new name second, here as in the symlink, link and
            // copy calls below. The target need not exist.
            ok = QFile::link(text, path);
        } else if (kind == QLatin1String("k")) {
            // The target is stored as it stands: "../index.html" is resolved from the folder of
            // the link, not from the working directory of the test.
            ok = ::symlink(pathBytes(text).constData(), pathBytes(path).constData()) == 0;
        } else if (kind == QLatin1String("h")) {
            // Both names then share one file. A program that opens the destination and writes into
            // it would change OUT/mine.txt too, which is how the case notices it.
            ok = ::link(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()) == 0;
        } else if (kind == QLatin1String("p")) {
            // Opening a pipe for writing blocks until somebody reads from it, so a copy that wrote
            // into the pipe instead of replacing it would hang.
            ok = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        } else if (kind == QLatin1String("c")) {
            // QFile::copy does not overwrite: the entry fails when the path exists already.
            ok = QFile::copy(text, path);
        } else if (kind == QLatin1String("b")) {
            const QByteArray bytes = pathBytes(path);
            // Makes each parent in turn: for "/a/b/c.html" first "/a", then "/a/b". The search
            // starts at 1 to pass over the leading slash. Results are not looked at, since most
            // parents exist already; a parent that is really absent makes the open below fail.
            for (int slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
                ::mkdir(bytes.left(slash).constData(), 0755);
            const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const QByteArray data = text.toUtf8();
            ok = fd >= 0 && ::write(fd, data.constData(), size_t(data.size())) == data.size();
            // close stands before "&& ok" so that the descriptor is closed after a failed write
            // too, while the failure is kept.
            if (fd >= 0)
                ok = ::close(fd) == 0 && ok;
        }
        if (!ok)
            return false;
    }
    return true;
}

// The bytes of the file at a path given as bytes; "<missing>" when it
// cannot be read.
QByteArray readBytes(const QByteArray &path)
{
    // Opened without O_NOFOLLOW, so a link is read through to its target. A "b" check therefore
    // accepts a link as well as a copy, as long as the content is right.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
        bytes.append(buffer, int(n));
    ::close(fd);
    return bytes;
}

// The target of the link at a path given as bytes; "<no link>" when there
// is none.
QByteArray linkBytes(const QByteArray &path)
{
    // readlink writes no terminating zero, hence the explicit length. It fails on an ordinary file
    // as well, so a copy standing where a link is expected also gives "<no link>".
    char target[4096];
    const ssize_t n = ::readlink(path.constData(), target, sizeof(target));
    return n > 0 ? QByteArray(target, int(n)) : QByteArrayLiteral("<no link>");
}

// Like linkBytes, for names that a QString can hold. readlink gives the target exactly as stored,
// where QFile::symLinkTarget would make it absolute and hide a changed target.
QString linkText(const QString &path)
{
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof(target));
    return n > 0 ? QFile::decodeName(QByteArray(target, int(n))) : QStringLiteral("<no link>");
}

// The page titles the run set, in order.
QStringList pageTitles(const WizardRun &run)
{
    // A line ending in "setting string pageTitle = Installation failed persistent" gives
    // "Installation failed": the 11 characters chopped are the blank and the word. Repeated titles
    // are kept, so the last element is the title set last.
    const QString marker = QStringLiteral("setting string pageTitle = ");
    QStringList titles;
    for (const QString &line : run.installer.log) {
        const int at = line.indexOf(marker);
        if (at < 0)
            continue;
        QString title = line.mid(at + marker.size());
        if (title.endsWith(QLatin1String(" persistent")))
            title.chop(11);
        titles << title;
    }
    return titles;
}

// The body goes in with a single arg call, which does not search the inserted text again; percent
// signs in the body survive. Folder words must be expanded before, as components does.
QString setupXml(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                          "<version>2.0</version>%1</setup>\n")
        .arg(body);
}

} // namespace

// Each row and each test makes an InstallerFolder with its own settings store, so no case sees the
// files or the install record of another. The two passes of repeatedInstall share theirs on
// purpose.
class tst_WizardHandlers : public WizardTestCase
{
    Q_OBJECT

private slots:
    void components_data();
    void components();
    void repeatedInstall();

private:
    // Checks what the list page and the completion page said.
    void checkOutcome(const WizardRun &run, bool success);
};

// A failed QVERIFY or QCOMPARE returns from this function only, not from the test that called it.
// Callers must ask QTest::currentTestFailed() afterwards and return themselves.
void tst_WizardHandlers::checkOutcome(const WizardRun &run, bool success)
{
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();
    // Comes first, because a run that was cut off would fail the checks below for misleading
    // reasons.
    QVERIFY2(!run.timedOut, describe.constData());
    QVERIFY2(run.installer.exitedWith(success ? 0 : 1), describe.constData());
    QVERIFY2(run.installer.logged(QStringLiteral("ListPage setting install success: %1").arg(success ? 1 : 0)),
             describe.constData());
    QCOMPARE(run.listPageStayed, !success);
    const QStringList titles = pageTitles(run);
    // Both directions are checked: a run that showed the success title and then the failure title,
    // or the reverse, is wrong even if it ends well.
    QVERIFY2(titles.contains(success ? kFinished : kFailed), describe.constData());
    QVERIFY2(!titles.contains(success ? kFailed : kFinished), describe.constData());
    // The completion page ends a failed run too, so reaching it says nothing about success; the
    // exit status, the log and the titles do.
    QVERIFY2(!run.pages.isEmpty() && run.pages.last() == QLatin1String("stpCompletePage"), describe.constData());
    QCOMPARE(titles.value(titles.size() - 1), success ? kCompleted : kCompleteFailed);
}

// The rows are built before any folder of a case exists, so they name the folders by the words of
// Folders, and components expands them. The values of a row follow the order of the columns.
void tst_WizardHandlers::components_data()
{
    QTest::addColumn<QString>("body");         // setup.xml inside <setup>, after product and version
    QTest::addColumn<QStringList>("entries");  // made before the run (makeEntries)
    QTest::addColumn<QString>("pathFirst");    // a folder put first on PATH; empty: none
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("expected"); // "f:PATH:TEXT", "b:PATH:TEXT", "l:PATH:TARGET", "k:PATH:TARGET", "!:PATH" absent,
                                               // "q:NAME" in ROOT
    QTest::addColumn<QString>("logged");       // one line of the log

    // Shows where the program was started: it opens $1 relative to its working directory and
    // appends that directory to the result. Started in BIN it writes "beside setup" and the BIN
    // path; started in WORK it would find the other message.txt or none.
    const QString script = QStringLiteral("#!/bin/sh\ncat \"$1\" > \"$2\"\npwd >> \"$2\"\n");
    // The quotes around the second argument must be gone when the script gets it, else the result
    // would land under another name.
    QTest::newRow("installer script beside setup, relative path in its command line")
        << "<component name=\"inst\"><handler>instexe</handler><display_name>Installer</display_name>"
           "<installer>inst.sh</installer><command_line>data/message.txt \"OUT/result.txt\"</command_line>"
           "</component>"
        << QStringList{"x:BIN/inst.sh:" + script, "f:BIN/data/message.txt:beside setup\n",
                       "f:WORK/data/message.txt:working directory\n"}
        << QString() << true << QStringList{"f:OUT/result.txt:beside setup\nBIN\n"}
        << "@@@@ Setup succeeded for handler Installer";
    // The decoy exits with 1 and writes nothing, so a lookup by bare name through PATH would fail
    // the run and leave no result.txt.
    QTest::newRow("installer at an absolute path, another of that name first on PATH")
        << "<component name=\"inst\"><handler>instexe</handler><display_name>Installer</display_name>"
           "<installer>BIN/tools/inst.sh</installer><command_line>data/message.txt OUT/result.txt</command_line>"
           "</component>"
        << QStringList{"x:BIN/tools/inst.sh:" + script, "x:OUT/decoy/inst.sh:#!/bin/sh\nexit 1\n",
                       "f:BIN/data/message.txt:beside setup\n"}
        << "OUT/decoy" << true << QStringList{"f:OUT/result.txt:beside setup\nBIN\n"}
        << "@@@@ Setup succeeded for handler Installer";
    // The tool in BIN is a wrapper that leaves OUT/used.txt and then becomes the real rpm. The
    // file proves that this tool ran, and the query in ROOT that the package really went in.
    QTest::newRow("package tool at an absolute path, relative package path, another rpm first on PATH")
        << "<component name=\"gadget\"><handler>instrpm</handler><display_name>Gadget files</display_name>"
           "<installer>BIN/tools/rpm</installer>"
           "<command_line>-ivh --force-debian --root ROOT --dbpath /var/lib/rpm packages/gadget.rpm</command_line>"
           "</component>"
        << QStringList{"x:BIN/tools/rpm:#!/bin/sh\necho used > OUT/used.txt\nexec /usr/bin/rpm \"$@\"\n",
                       "x:OUT/decoy/rpm:#!/bin/sh\nexit 1\n", "c:BIN/packages/gadget.rpm:" DEMO_PACKAGE}
        << "OUT/decoy" << true << QStringList{"f:OUT/used.txt:used\n", "q:gadget"}
        << "@@@@ Setup succeeded for handler Gadget files";
    // The source folder is absent beside the installer, while WORK holds a "docs" folder and a
    // file of its own. Neither may reach HOME/Help; the run has to fail and name the folder.
    QTest::newRow("documentation not found, the working directory holds a folder of its name")
        << "<root>nowhere</root><component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"
        << QStringList{"f:WORK/docs/secret.txt:secret", "f:WORK/secret.txt:secret"} << QString() << false
        << QStringList{"!:HOME/Help/secret.txt", "!:HOME/Help/docs"}
        << "!!!! ExceptionMessage(3):Copy failed: documentation directory docs not found";
    // The link has to arrive as a link with the same target; a file with the content "shared" in
    // its place would fail the "l" check.
    QTest::newRow("documentation with a link that leads out of it")
        << "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"
        << QStringList{"f:BIN/docs/index.html:index", "f:OUT/shared.txt:shared", "l:BIN/docs/shared.txt:OUT/shared.txt"}
        << QString() << true << QStringList{"f:HOME/Help/index.html:index", "l:HOME/Help/shared.txt:OUT/shared.txt"}
        << "@@@@ Setup succeeded for handler Docs";
    // E9 alone and FF FE are not valid UTF-8, so a copy that passes the names through text would
    // lose or change them. A file and a folder are both covered.
    QTest::newRow("documentation with file names that are not UTF-8")
        << "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"
        << QStringList{"f:BIN/docs/index.html:index", "b:BIN/docs/caf%E9.html:latin", "b:BIN/docs/%FF%FE/page.html:page"}
        << QString() << true
        << QStringList{"f:HOME/Help/index.html:index", "b:HOME/Help/caf%E9.html:latin", "b:HOME/Help/%FF%FE/page.html:page"}
        << "@@@@ Setup succeeded for handler Docs";
    // Links that stay inside the documentation are checked by what can be read through them, the
    // one that leads outside by its exact target bytes. The "b" entry for page.html comes before
    // up.html because it makes their folder.
    QTest::newRow("documentation with links whose names and targets are not UTF-8")
        << "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"
        << QStringList{"f:BIN/docs/index.html:index", "b:BIN/docs/%FF%FE/page.html:page",
                       "k:BIN/docs/caf%E9.html:index.html", "k:BIN/docs/%FF%FE/up.html:../index.html",
                       "b:OUT/r%E9sum%E9.txt:outside", "k:BIN/docs/outside.txt:OUT/r%E9sum%E9.txt"}
        << QString() << true
        << QStringList{"b:HOME/Help/caf%E9.html:index", "b:HOME/Help/%FF%FE/up.html:index",
                       "k:HOME/Help/outside.txt:OUT/r%E9sum%E9.txt"}
        << "@@@@ Setup succeeded for handler Docs";
    // The destination may be the user's own: what stands there is replaced,
    // never written through.
    QTest::newRow("documentation over a hard link and a named pipe in the destination")
        << "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
           "<display_name>Docs</display_name><srcdir>docs</srcdir></component>"
        << QStringList{"f:BIN/docs/index.html:index", "f:BIN/docs/notes.html:notes", "f:OUT/mine.txt:mine",
                       "h:HOME/Help/index.html:OUT/mine.txt", "p:HOME/Help/notes.html"}
        << QString() << true
        << QStringList{"f:HOME/Help/index.html:index", "f:HOME/Help/notes.html:notes", "f:OUT/mine.txt:mine"}
        << "@@@@ Setup succeeded for handler Docs";
}

void tst_WizardHandlers::components()
{
    QFETCH(QString, body);
    QFETCH(QStringList, entries);
    QFETCH(QString, pathFirst);
    QFETCH(bool, success);
    QFETCH(QStringList, expected);
    QFETCH(QString, logged);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(folder.isValid());
    Folders folders;
    folders.bin = folder.bin();
    folders.work = QDir(folder.root()).filePath(QStringLiteral("work"));
    folders.out = QDir(folder.root()).filePath(QStringLiteral("out"));
    folders.home = QDir(folder.root()).filePath(QStringLiteral("home"));
    folders.root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    // Made before the entries, since some rows put nothing into a folder that the run still needs,
    // such as ROOT or the working directory.
    for (const QString &dir : {folders.work, folders.out, folders.home, folders.root, system})
        InstallerFolder::makeDir(dir);
    QVERIFY(makeEntries(entries, folders));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setupXml(folders.expand(body)).toUtf8()));

    QProcessEnvironment environment = wizardEnvironment(m_display, system);
    environment.insert(QStringLiteral("HOME"), folders.home);
    // The old PATH stays behind the new folder, as the scripts still need tools like cat. An empty
    // pathFirst is left out because an empty PATH element means the current directory.
    if (!pathFirst.isEmpty())
        environment.insert(QStringLiteral("PATH"),
                           folders.expand(pathFirst) + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    Wizard wizard(folder, environment);
    // Deliberately not BIN: a relative path resolved against the starting directory then finds a
    // different file or none.
    wizard.setWorkingDirectory(folders.work);
    // Whole seconds taken on both sides of the run. The comparison below includes both ends, as a
    // record written in the first or last second carries the same number.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const WizardRun run = wizard.pressThrough();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

    checkOutcome(run, success);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(run.installer.logged(logged), describe.constData());
    // The text of "f", "b", "l" and "k" is expanded too, as in "beside setup\nBIN\n". A kind used
    // in a row needs a branch here; without one its entry is not checked. "q" takes the unexpanded
    // part, a package name and not a path.
    for (const QString &entry : expected) {
        const QStringList parts = entryParts(entry);
        const QString path = folders.expand(parts.at(1));
        const QString kind = parts.at(0);
        if (kind == QLatin1String("f"))
            QCOMPARE(readText(path), folders.expand(parts.at(2)));
        else if (kind == QLatin1String("b"))
            QCOMPARE(readBytes(pathBytes(path)), folders.expand(parts.at(2)).toUtf8());
        else if (kind == QLatin1String("l"))
            QCOMPARE(linkText(path), folders.expand(parts.at(2)));
        else if (kind == QLatin1String("k"))
            QCOMPARE(linkBytes(pathBytes(path)), pathBytes(folders.expand(parts.at(2))));
        else if (kind == QLatin1String("!"))
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        else if (kind == QLatin1String("q"))
            QVERIFY2(rpmPackageInstalled(folders.root, parts.at(1), environment), qPrintable(parts.at(1)));
    }
    // A failed run must leave no install record, which installRecordTime reports as -1.
    const qint64 when = installRecordTime(system);
    if (success)
        QVERIFY2(when >= before && when <= after, qPrintable(QString::number(when)));
    else
        QCOMPARE(when, qint64(-1));
}

void tst_WizardHandlers::repeatedInstall()
{
    // The demo installer with its payload, its package beside it under a
    // relative path, started twice from another folder into one root.
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(folder.isValid());
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    const QString work = QDir(folder.root()).filePath(QStringLiteral("work"));
    for (const QString &dir : {root, system, work})
        InstallerFolder::makeDir(dir);
    QFile templ(QStringLiteral(DEMO_SETUP_TEMPLATE));
    QVERIFY(templ.open(QIODevice::ReadOnly));
    QByteArray setup = templ.readAll();
    // The package path stays relative, matching the place and the new name that addFile gives the
    // package below. As the runs start in work, it is found only when resolved against the
    // installer's folder.
    setup.replace("@ROOT@", QFile::encodeName(root)).replace("@PACKAGE@", "packages/gadget.rpm");
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setup));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin")));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_PACKAGE), QStringLiteral("bin/packages"), QStringLiteral("gadget.rpm")));

    const QProcessEnvironment environment = wizardEnvironment(m_display, system);
    // Folder, root and settings store stay as the first pass left them, so the second one meets a
    // package that is already installed. It must succeed all the same.
    for (int pass = 0; pass < 2; ++pass) {
        Wizard wizard(folder, environment);
        wizard.setWorkingDirectory(work);
        // Taken anew in each pass, so that the second one has to write the record again; the time
        // left by the first is normally too old.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const WizardRun run = wizard.pressThrough();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const QByteArray describe = run.installer.describe().right(4000).toLocal8Bit();

        checkOutcome(run, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rpmPackageInstalled(root, QStringLiteral("gadget"), environment));
        const qint64 when = installRecordTime(system);
        QVERIFY2(when >= before && when <= after, qPrintable(QString::number(when)));
        // Each run of the package tool logs what it is started with.
        const QStringList &log = run.installer.log;
        // indexOf compares whole lines, so the arguments must match exactly and in this order. The
        // three lines "args:", "envl:" and "msg:" must follow one another directly.
        const int launch = log.indexOf(
            QStringLiteral("args: rpm -ivh --force-debian --root %1 --dbpath /var/lib/rpm packages/gadget.rpm "
                           "--relocate=/opt/gadget=/opt/gadget")
                .arg(root));
        QVERIFY2(launch >= 0, qPrintable(log.filter(QStringLiteral("args: ")).join(QLatin1Char('\n'))));
        QVERIFY2(log.value(launch + 1).startsWith(QStringLiteral("envl: ")), qPrintable(log.value(launch + 1)));
        // This line also stands in the log of a run that checkOutcome has just found successful:
        // here it is the text logged with the launch, not a sign that the launch failed.
        QCOMPARE(log.value(launch + 2), QStringLiteral("msg: Could not launch rpm executable (/usr/bin)."));
        // On the second pass rpm reports an error for the package that is there already. The
        // handler then finds every package installed, and the run counts as a success.
        if (pass == 1) {
            // The tool said so, and the check confirmed it.
            QVERIFY2(run.installer.loggedStart(QStringLiteral("Install Error: ")), describe.constData());
            QVERIFY2(run.installer.loggedStart(QStringLiteral("instrpm: every package is installed: gadget-")),
                     describe.constData());
        }
    }
}

// The test needs no GUI application object of its own: the windows belong to the installer, a
// separate process.
QTEST_GUILESS_MAIN(tst_WizardHandlers)
#include "tst_wizardhandlers.moc"
