#include <QFile>
#include <QVector>
#include <QtTest>

#include <cstdint>
#include <cstdlib>

#include "kivheap.h"

namespace {

struct Mapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool hugePages = false;
};

// The process's mappings, each with whether huge pages may back it.
QVector<Mapping> readMappings()
{
    QVector<Mapping> mappings;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // "begin-end perms offset device inode [name]", then "Field: value" lines
        const QByteArray first = line.left(line.indexOf(' '));
        const int dash = first.indexOf('-');
        if (dash > 0 && !first.endsWith(':')) {
            Mapping mapping;
            mapping.begin = first.left(dash).toULongLong(nullptr, 16);
            mapping.end = first.mid(dash + 1).toULongLong(nullptr, 16);
            mappings.append(mapping);
        } else if (first == "THPeligible:" && !mappings.isEmpty()) {
            mappings.last().hugePages = line.mid(first.size()).trimmed() == "1";
        }
    }
    return mappings;
}

bool inHugePages(const QVector<Mapping> &mappings, const void *address)
{
    const std::uintptr_t at = std::uintptr_t(address);
    for (const Mapping &mapping : mappings) {
        if (at >= mapping.begin && at < mapping.end)
            return mapping.hugePages;
    }
    return false;
}

} // namespace

class tst_KivHeap : public QObject
{
    Q_OBJECT

private slots:
    void blocksComeFromHugePages();
};

// What start-up allocates after the reserve (many small blocks and a few
// large ones) lands where huge pages may back it.
void tst_KivHeap::blocksComeFromHugePages()
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    QSKIP("the heap is not glibc's here");
#endif
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly) || mode.readAll().contains("[never]"))
        QSKIP("this system gives no transparent huge pages");

    kivReserveHeap();
    QVector<void *> blocks;
    for (int i = 0; i < 4000; ++i)
        blocks.append(std::malloc(std::size_t(16 + i % 2000)));
    for (std::size_t size : {std::size_t(200) << 10, std::size_t(1) << 20})
        blocks.append(std::malloc(size));
    const QVector<Mapping> mappings = readMappings();
    QVERIFY(!mappings.isEmpty());

    int huge = 0;
    for (void *block : qAsConst(blocks))
        huge += inHugePages(mappings, block) ? 1 : 0;
    const void *large = blocks.last();
    for (void *block : qAsConst(blocks))
        std::free(block);
    // A few small blocks may come from space freed before the reserve.
    QVERIFY2(huge >= blocks.size() * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2 blocks in huge-page memory").arg(huge).arg(blocks.size())));
    QVERIFY(inHugePages(mappings, large));
}

QTEST_APPLESS_MAIN(tst_KivHeap)
#include "tst_kivheap.moc"
