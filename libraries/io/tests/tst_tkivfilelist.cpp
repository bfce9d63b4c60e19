/*
 * Exercises TKivFileList: it refuses a second entry for the same file, orders a sorted list by
 * priority, base name and path, and can be filled by a TKivFileLocator. The list holds plain
 * pointers and does not delete the files when it is cleared, so each test has to see to their
 * lifetime. Tests with files on the heap wrap the list in Owned; those with files on the stack
 * clear the list before it ends. The data slots supply the rows for the slots of the same name.
 */
#include <QtTest>

#include <limits>

#include "tkivfile.h"
#include "tkivfilelist.h"
#include "tkivfilelocator.h"

namespace {

// Deletes the files of a list when it goes.
struct Owned
{
    explicit Owned(TKivFileList *list)
        : list(list)
    {
    }
    // An Owned is declared after its list and therefore destroyed before it. The list is cleared
    // once the files are deleted, so that its own destructor finds no dangling pointers.
    ~Owned()
    {
        qDeleteAll(*list);
        list->clear();
    }
    TKivFileList *list;
};

// The paths in the order the list holds them, which lets a test compare order and content in one
// step.
QStringList paths(const TKivFileList &list)
{
    QStringList result;
    for (TKivFile *file : list)
        result.append(file->path());
    return result;
}

// Adds the files it is given and prepares each one it added.
class FixedLocator : public TKivFileLocator
{
    Q_OBJECT

public:
    FixedLocator(TKivFileList *list, const QStringList &paths)
        : TKivFileLocator(list, nullptr, "fixed"), m_paths(paths)
    {
    }

    // Paths in the order prepare() saw them; a refused file does not appear.
    QStringList prepared;

public slots:
    int search() override
    {
        // Works on list() and not on the constructor's argument, since setList() may have changed
        // the target. addFromPath() takes the name in its 8-bit file system encoding and returns
        // null for a duplicate, which is then neither prepared nor counted.
        int added = 0;
        for (const QString &path : qAsConst(m_paths)) {
            if (TKivFile *file = list()->addFromPath(QFile::encodeName(path).constData())) {
                prepare(file);
                ++added;
            }
        }
        return added;
    }

public:
    void prepare(TKivFile *file) override
    {
        // The base class does its part first; the override only adds the record.
        TKivFileLocator::prepare(file);
        prepared.append(file->path());
    }

private:
    QStringList m_paths;
};

} // namespace

class tst_TKivFileList : public QObject
{
    Q_OBJECT

private slots:
    void duplicates_data();
    void duplicates();
    void addFromPathRefusal();
    void sortedOrder_data();
    void sortedOrder();
    void unsortedKeepsOrder();
    void compareItems_data();
    void compareItems();
    void clearEmptiesTheIndex();
    void listPart();
    void locator();
};

void tst_TKivFileList::duplicates_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("added");
    QTest::newRow("same path") << "/d/x" << "/d/x" << false;
    // Paths are compared in cleaned form: /d/./sub/../x comes down to /d/x.
    QTest::newRow("same file, other spelling") << "/d/x" << "/d/./sub/../x" << false;
    QTest::newRow("relative and absolute form") << "x.txt" << QDir::current().absoluteFilePath("x.txt") << false;
    QTest::newRow("other file") << "/d/x" << "/d/y" << true;
    QTest::newRow("letter case counts") << "/d/x" << "/d/X" << true;
}

void tst_TKivFileList::duplicates()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, added);
    // The refusal must not depend on whether the list sorts.
    for (const bool sorted : {false, true}) {
        TKivFileList list(sorted);
        Owned owned(&list);
        TKivFile *a = new TKivFile(first, 1000, true);
        TKivFile *b = new TKivFile(second, 1000, true);
        QVERIFY(list.addFile(a));
        QCOMPARE(list.addFile(b), added);
        // A refused file still belongs to the caller; Owned reaches only what is in the list.
        if (!added)
            delete b;
        QCOMPARE(list.count(), added ? 2 : 1);
        QVERIFY(list.contains(a));
    }
}

void tst_TKivFileList::addFromPathRefusal()
{
    TKivFileList list(nullptr, "files");
    Owned owned(&list);
    QCOMPARE(list.objectName(), QString("files"));
    // The list creates the file itself, with priority 1000 and enabled, and returns it.
    TKivFile *first = list.addFromPath("/d/tool");
    QVERIFY(first);
    QCOMPARE(first->path(), QString("/d/tool"));
    QCOMPARE(first->priority(), 1000);
    QCOMPARE(first->enabled(), true);
    // Null is the only sign of a refusal here, so callers have to test the pointer before using
    // it.
    QCOMPARE(list.addFromPath("/d/tool"), static_cast<TKivFile *>(nullptr));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.first(), first);
}

void tst_TKivFileList::sortedOrder_data()
{
    // Files "priority:path" in the order they are added, and the paths in
    // the order the list holds them.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");
    // Priority 1 puts z first although its name is last; the two files of priority 5 then go by
    // name.
    QTest::newRow("priority, then base name")
        << QStringList{"5:/d/b", "1:/d/z", "5:/d/a"} << QStringList{"/d/z", "/d/a", "/d/b"};
    QTest::newRow("lower priority first, whatever the name")
        << QStringList{"1000:/d/a", "-3:/d/y", "7:/d/b"} << QStringList{"/d/y", "/d/b", "/d/a"};
    // The base name of tool.sh is tool, so all three tie and the whole path decides.
    QTest::newRow("equal base names by path")
        << QStringList{"1:/q/tool", "1:/p/tool", "1:/r/tool.sh"} << QStringList{"/p/tool", "/q/tool", "/r/tool.sh"};
    // Base names a, a and b. The tie between the first two goes to the path, where "a.ta" sorts
    // before "a.tx".
    QTest::newRow("base name before the suffix")
        << QStringList{"1:/d/b.txt", "1:/d/a.tar.gz", "1:/d/a.txt"}
        << QStringList{"/d/a.tar.gz", "/d/a.txt", "/d/b.txt"};
    // Names compare by character code, B (66) before a (97), not by the rules of a language.
    QTest::newRow("upper case before lower case")
        << QStringList{"1:/d/b", "1:/d/B", "1:/d/a"} << QStringList{"/d/B", "/d/a", "/d/b"};
    // Maximum minus minimum does not fit an int. Wrapped around it would be -1 and would put the
    // largest priority before the smallest.
    QTest::newRow("extreme priorities")
        << QStringList{QString("%1:/d/max").arg(std::numeric_limits<int>::max()),
                       QString("%1:/d/min").arg(std::numeric_limits<int>::min()), "0:/d/zero"}
        << QStringList{"/d/min", "/d/zero", "/d/max"};
}

void tst_TKivFileList::sortedOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    TKivFileList list(true);
    Owned owned(&list);
    for (const QString &entry : qAsConst(files)) {
        // Split at the first colon: "-3:/d/y" gives priority -3 and path /d/y.
        const int colon = entry.indexOf(':');
        QVERIFY(list.addFile(new TKivFile(entry.mid(colon + 1), entry.left(colon).toInt(), true)));
    }
    QCOMPARE(paths(list), expected);
}

void tst_TKivFileList::unsortedKeepsOrder()
{
    TKivFileList list(false);
    Owned owned(&list);
    QVERIFY(list.addFile(new TKivFile("/d/b", 5, true)));
    QVERIFY(list.addFile(new TKivFile("/d/z", 1, true)));
    QVERIFY(list.addFile(new TKivFile("/d/a", 5, true)));
    // Priority 1 in the middle does not move: without sorting, only the order of adding counts.
    QCOMPARE(paths(list), QStringList({"/d/b", "/d/z", "/d/a"}));
}

void tst_TKivFileList::compareItems_data()
{
    QTest::addColumn<int>("priorityA");
    QTest::addColumn<QString>("pathA");
    QTest::addColumn<int>("priorityB");
    QTest::addColumn<QString>("pathB");
    QTest::addColumn<int>("expected");
    // Unequal priorities return their difference, here 7 - 3 = 4, and names are not looked at.
    QTest::newRow("priorities: the difference") << 7 << "/d/a" << 3 << "/d/a" << 4;
    QTest::newRow("priorities, negative") << 3 << "/d/a" << 7 << "/d/a" << -4;
    QTest::newRow("base names ascending") << 1 << "/d/b" << 1 << "/d/a" << 1;
    QTest::newRow("base names descending") << 1 << "/d/a" << 1 << "/d/b" << -1;
    QTest::newRow("paths ascending") << 1 << "/q/a" << 1 << "/p/a" << 1;
    // Two objects that agree in everything compare as -1; 0 is kept for an object compared with
    // itself.
    QTest::newRow("same path, other object") << 1 << "/p/a" << 1 << "/p/a" << -1;
    // The difference is limited to the range of int: minimum - 1 stays at the minimum instead of
    // wrapping to a positive number and reversing the order.
    QTest::newRow("difference beyond int")
        << std::numeric_limits<int>::min() << "/d/a" << 1 << "/d/a" << std::numeric_limits<int>::min();
    QTest::newRow("difference beyond int, positive")
        << std::numeric_limits<int>::max() << "/d/a" << -1 << "/d/a" << std::numeric_limits<int>::max();
}

void tst_TKivFileList::compareItems()
{
    QFETCH(int, priorityA);
    QFETCH(QString, pathA);
    QFETCH(int, priorityB);
    QFETCH(QString, pathB);
    QFETCH(int, expected);
    TKivFileList list(true);
    TKivFile a(pathA, priorityA, true);
    TKivFile b(pathB, priorityB, true);
    QCOMPARE(list.compareItems(&a, &b), expected);
    QCOMPARE(list.compareItems(&a, &a), 0);
}

void tst_TKivFileList::clearEmptiesTheIndex()
{
    TKivFileList list(true);
    TKivFile file("/d/x", 1, true);
    QVERIFY(list.addFile(&file));
    // clear() must also forget the paths used to detect duplicates, or adding the same file again
    // would be refused.
    list.clear();
    QCOMPARE(list.count(), 0);
    QVERIFY(list.addFile(&file));
    QCOMPARE(list.count(), 1);
    // The file is declared after the list and destroyed first, so the list has to let go of it
    // here.
    list.clear();
}

void tst_TKivFileList::listPart()
{
    TKivFileList list(false);
    TKivFile file("/d/x", 1, true);
    QVERIFY(list.addFile(&file));
    // The lookup by class name returns an untyped pointer to the TKivFileListImpl part. That part
    // may lie at another address than the list, so the expected value is cast to the base before
    // it becomes void, and the result may only be cast back to that same type.
    void *part = list.qt_metacast("TKivFileListImpl");
    QCOMPARE(part, static_cast<void *>(static_cast<TKivFileListImpl *>(&list)));
    QCOMPARE(static_cast<TKivFileListImpl *>(part)->value(0), &file);
    list.clear();
}

void tst_TKivFileList::locator()
{
    TKivFileList list(false);
    Owned owned(&list);
    TKivFileList other(false);
    // Starts out with the other list, which must stay empty after setList(). The repeated /d/a
    // makes three paths yield two files.
    FixedLocator locator(&other, QStringList{"/d/a", "/d/b", "/d/a"});
    QCOMPARE(locator.list(), &other);
    locator.setList(&list);
    QCOMPARE(locator.list(), &list);
    // search() is a slot: callable by name.
    int added = -1;
    QVERIFY(QMetaObject::invokeMethod(&locator, "search", Q_RETURN_ARG(int, added)));
    QCOMPARE(added, 2);
    QCOMPARE(paths(list), QStringList({"/d/a", "/d/b"}));
    QCOMPARE(locator.prepared, QStringList({"/d/a", "/d/b"}));
    QCOMPARE(other.count(), 0);
}

// The moc output that follows covers FixedLocator as well, whose class is visible only in this
// .cpp.
QTEST_GUILESS_MAIN(tst_TKivFileList)
#include "tst_tkivfilelist.moc"
