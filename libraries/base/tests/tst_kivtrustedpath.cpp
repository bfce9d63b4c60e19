// The walk of KivTrustedPath for a destination anyone may own
// (Owners::Anyone): a folder or link of another user may lead it only into
// that user's own entries. Run as root, with uid 65534 as the other user.
#include <QtTest>

#include "foreignuser.h"
#include "kivtrustedpath_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// anyoneWalk opens one path per table row and compares the resolved path or the reason for
// refusal; newDirectoryGoesToTheFolderOwner checks who owns a folder the walk has made. Both skip
// without the super-user, since makeEntries gives entries away with lchown. Each run builds its
// entries in a QTemporaryDir of its own.
class tst_KivTrustedPath : public QObject
{
    Q_OBJECT

private slots:
    void anyoneWalk_data();
    void anyoneWalk();
    void newDirectoryGoesToTheFolderOwner();

private:
    // Makes the entries below dir: "d:PATH[:UID]" a folder, "l:PATH:TARGET[:UID]"
    // a symbolic link, "f:PATH" a file, "p:PATH" a named pipe; TMP in a
    // path or target is dir. The owner is root unless UID is given.
    static bool makeEntries(const QString &dir, const QStringList &entries);
};

// Entries are made in list order, so a folder must come before what lies in it. The first failure
// ends the work with false and leaves the earlier entries in place; an unknown kind fails too, as
// made stays false.
bool tst_KivTrustedPath::makeEntries(const QString &dir, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Paths and targets may hold no colon, but dir may, since TMP is replaced after the split.
        // "l:TMP/home/Help:docs:65534" gives kind l, the path, target docs and owner 65534; a
        // missing field reads as empty.
        const QStringList parts = entry.split(QLatin1Char(':'));
        const QString kind = parts.value(0);
        const QByteArray path = QFile::encodeName(QString(parts.value(1)).replace(QLatin1String("TMP"), dir));
        QString owner;
        bool made = false;
        if (kind == QLatin1String("d")) {
            made = ::mkdir(path.constData(), 0755) == 0;
            owner = parts.value(2);
        } else if (kind == QLatin1String("l")) {
            const QByteArray target = QFile::encodeName(QString(parts.value(2)).replace(QLatin1String("TMP"), dir));
            made = ::symlink(target.constData(), path.constData()) == 0;
            owner = parts.value(3);
        } else if (kind == QLatin1String("f")) {
            // O_EXCL makes a path listed twice fail instead of quietly reusing the first file.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            made = fd >= 0 && ::close(fd) == 0;
        } else if (kind == QLatin1String("p")) {
            made = ::mkfifo(path.constData(), 0644) == 0;
        }
        if (!made)
            return false;
        // lchown changes a link itself, where chown would follow it and give away the target. The
        // one number serves as user and as group.
        if (!owner.isEmpty() && ::lchown(path.constData(), uid_t(owner.toUInt()), gid_t(owner.toUInt())) != 0)
            return false;
    }
    return true;
}

void tst_KivTrustedPath::anyoneWalk_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result"); // the resolved path, or "refused: REASON"

    // TMP/home is the other user's home folder, TMP/root a folder of root's.
    const QStringList homes{"d:TMP/home:65534", "d:TMP/home/docs:65534", "d:TMP/root", "f:TMP/root/a.txt"};
    QTest::newRow("root's own folder") << homes << "TMP/root" << "TMP/root";
    QTest::newRow("the other user's own folder") << homes << "TMP/home/docs" << "TMP/home/docs";
    QTest::newRow("their link into their folder, relative")
        << (homes + QStringList{"l:TMP/home/Help:docs:65534"}) << "TMP/home/Help" << "TMP/home/docs";
    // An absolute target starts again at / and passes through folders of root before it reaches
    // TMP/home; that passage must not count as leading into root's entries.
    QTest::newRow("their link into their folder, absolute, through root's folders")
        << (homes + QStringList{"l:TMP/home/Help:TMP/home/docs:65534"}) << "TMP/home/Help" << "TMP/home/docs";
    QTest::newRow("root's link into their folder")
        << (homes + QStringList{"l:TMP/root/Help:TMP/home/docs"}) << "TMP/root/Help" << "TMP/home/docs";
    // The expected text needs uid 65534 to be called nobody on the system, and the row with uid
    // 4242 needs that number to have no name.
    QTest::newRow("their link into root's folder")
        << (homes + QStringList{"l:TMP/home/Help:TMP/root:65534"}) << "TMP/home/Help"
        << "refused: TMP/home/Help belongs to user nobody and leads to TMP/root, which belongs to root";
    QTest::newRow("their link out of their folder with ..")
        << (homes + QStringList{"l:TMP/home/Help:../root:65534"}) << "TMP/home/Help"
        << "refused: TMP/home/Help belongs to user nobody and leads to TMP/root, which belongs to root";
    // A link of root's in between must not lift the restriction: the reason still names the other
    // user's link, not the relay, as the one that leads.
    QTest::newRow("their link to root's link into root's folder")
        << (homes + QStringList{"l:TMP/relay:TMP/root", "l:TMP/home/Help:TMP/relay:65534"}) << "TMP/home/Help"
        << "refused: TMP/home/Help belongs to user nobody and leads to TMP/root, which belongs to root";
    QTest::newRow("root's folder inside theirs")
        << (homes + QStringList{"d:TMP/home/Help"}) << "TMP/home/Help"
        << "refused: TMP/home belongs to user nobody and leads to TMP/home/Help, which belongs to root";
    // TMP/root/new does not exist, so the reason names TMP/root, the folder it would have been
    // made in.
    QTest::newRow("a new folder in root's folder, through their link")
        << (homes + QStringList{"l:TMP/home/Help:TMP/root/new:65534"}) << "TMP/home/Help"
        << "refused: TMP/home/Help belongs to user nobody and leads to TMP/root, which belongs to root";
    QTest::newRow("their link into a third user's folder")
        << (homes + QStringList{"d:TMP/third:4242", "l:TMP/home/Help:TMP/third:65534"}) << "TMP/home/Help"
        << "refused: TMP/home/Help belongs to user nobody and leads to TMP/third, which belongs to user 4242";
    // Opening a pipe for reading normally waits for a writer, so a walk that did so would hang
    // here instead of giving a reason.
    QTest::newRow("a named pipe in place of the folder")
        << (homes + QStringList{"p:TMP/home/pipe"}) << "TMP/home/pipe" << "refused: TMP/home/pipe is not a directory";
    QTest::newRow("a file in place of the folder")
        << homes << "TMP/root/a.txt" << "refused: TMP/root/a.txt is not a directory";
    // MakeDirectory covers the last folder of the path; a missing one above it is refused.
    QTest::newRow("a missing folder above") << homes << "TMP/none/docs" << "refused: TMP/none does not exist";
}

void tst_KivTrustedPath::anyoneWalk()
{
    if (::geteuid() != 0)
        QSKIP("giving files to another user needs the super-user");
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(QString, result);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeEntries(dir.path(), entries));
    // The text is taken by value because replace() changes it in place.
    const auto expand = [&dir](QString text) { return text.replace(QLatin1String("TMP"), dir.path()); };

    QString reason, resolved;
    const int fd = KivTrustedPath::open(expand(path), KivTrustedPath::Owners::Anyone,
                                        KivTrustedPath::Target::MakeDirectory, &reason, &resolved);
    if (fd >= 0)
        ::close(fd);
    if (result.startsWith(QLatin1String("refused: "))) {
        QVERIFY2(fd < 0, qPrintable(resolved));
        // "refused: " is nine characters long, so mid(9) leaves the bare reason.
        QCOMPARE(reason, expand(result.mid(9)));
        // Nothing was made where the walk was refused.
        QVERIFY(!QFileInfo::exists(expand(QStringLiteral("TMP/root/new"))));
        return;
    }
    QVERIFY2(fd >= 0, qPrintable(reason));
    QCOMPARE(resolved, expand(result));
}

// Run as root, a destination made in the other user's folder is theirs,
// so that the next walk through their folder accepts it; one made in a
// folder of root's stays root's.
void tst_KivTrustedPath::newDirectoryGoesToTheFolderOwner()
{
    if (::geteuid() != 0)
        QSKIP("giving files to another user needs the super-user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeEntries(dir.path(), {"d:TMP/home:65534", "d:TMP/root"}));
    for (const QString &folder : {QStringLiteral("home"), QStringLiteral("root")}) {
        const QString path = QStringLiteral("%1/%2/Help").arg(dir.path(), folder);
        // The first run makes Help and the second has to accept it. Were Help in home left to
        // root, the second run would be refused, as in the row "root's folder inside theirs".
        for (int run = 0; run < 2; ++run) {
            QString reason;
            const int fd = KivTrustedPath::open(path, KivTrustedPath::Owners::Anyone,
                                                KivTrustedPath::Target::MakeDirectory, &reason);
            QVERIFY2(fd >= 0, qPrintable(QStringLiteral("run %1: %2").arg(run + 1).arg(reason)));
            ::close(fd);
        }
        struct stat info;
        // lstat does not follow links, so a link standing at the path would fail the directory
        // check.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        // kForeignUid has to equal the 65534 written in the entries above.
        QCOMPARE(info.st_uid, uid_t(folder == QLatin1String("home") ? kForeignUid : 0));
    }
}

QTEST_GUILESS_MAIN(tst_KivTrustedPath)
#include "tst_kivtrustedpath.moc"
