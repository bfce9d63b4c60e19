#ifndef TKIVFILELIST_H
#define TKIVFILELIST_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class TKivFile;

// The list part of TKivFileList; qt_metacast("TKivFileListImpl") answers it.
using TKivFileListImpl = QList<TKivFile *>;

// File descriptions in order, without two of the same absolute path. Add
// files through addFile or addFromPath, which keep the path index; the
// list never deletes its files (qDeleteAll them when done).
class TKivFileList : public QObject, public TKivFileListImpl
{
    Q_OBJECT

public:
    // Unsorted.
    TKivFileList(QObject *parent, const char *name);
    // No parent.
    explicit TKivFileList(bool sorted);
    ~TKivFileList() override;

    // False when a file of the same absolute path is in the list; otherwise
    // inserts it at its sorted place, or appends it, and answers true. The
    // file stays the caller's either way.
    bool addFile(TKivFile *file);

    // Empties the list and its index.
    virtual void clear();
    // A new TKivFile(path, 1000, true) added with addFile; null (and the
    // new file deleted) when the list refuses it. The caller owns the
    // answer. path is in the local 8-bit encoding.
    virtual TKivFile *addFromPath(const char *path);
    // The sort order of two TKivFile*: lower priority first, then base
    // name, then absolute path; 0 only for the same file.
    virtual int compareItems(void *a, void *b);

private:
    QHash<QString, TKivFile *> m_index;
    bool m_sorted;
};

#endif // TKIVFILELIST_H
