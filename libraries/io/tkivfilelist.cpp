/*
 * Holds file pointers in a list and, beside it, a hash from absolute path to file that addFile
 * uses to turn duplicates away. The two must change together, which is why addFile fills both and
 * clear empties both. A sorted list gets its order from the virtual compareItems.
 */
#include "tkivfilelist.h"

#include "tkivfile.h"

#include <QFile>

#include <limits>

TKivFileList::TKivFileList(QObject *parent, const char *name)
    : QObject(parent), m_sorted(false)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

TKivFileList::TKivFileList(bool sorted)
    : QObject(nullptr), m_sorted(sorted)
{
}

TKivFileList::~TKivFileList() = default;

bool TKivFileList::addFile(TKivFile *file)
{
    Q_ASSERT(file);
    // The key is taken once, on insertion; a later setPath on the file does not move its index
    // entry.
    const QString key = file->fullPath();
    if (m_index.contains(key))
        return false;
    m_index.insert(key, file);
    if (!m_sorted) {
        append(file);
        return true;
    }
    // Stops at the first item that does not sort before the new one: priority 25 among 10, 20 and
    // 30 lands at index 2.
    int at = 0;
    while (at < size() && compareItems(value(at), file) < 0)
        ++at;
    insert(at, file);
    return true;
}

void TKivFileList::clear()
{
    TKivFileListImpl::clear();
    m_index.clear();
}

TKivFile *TKivFileList::addFromPath(const char *path)
{
    TKivFile *file = new TKivFile(QFile::decodeName(path), 1000, true);
    if (addFile(file))
        return file;
    delete file;
    return nullptr;
}

int TKivFileList::compareItems(void *a, void *b)
{
    TKivFile *first = static_cast<TKivFile *>(a);
    TKivFile *second = static_cast<TKivFile *>(b);
    if (first == second)
        return 0;
    if (first->priority() != second->priority()) {
        // The difference, held within int for extreme priorities.
        const qint64 difference = qint64(first->priority()) - second->priority();
        // INT_MAX against -1 differs by 2147483648, which is capped at 2147483647 so that the sign
        // survives.
        return int(qBound<qint64>(std::numeric_limits<int>::min(), difference, std::numeric_limits<int>::max()));
    }
    const QString firstName = first->baseName();
    const QString secondName = second->baseName();
    if (firstName != secondName)
        return secondName < firstName ? 1 : -1;
    return second->fullPath() < first->fullPath() ? 1 : -1;
}
