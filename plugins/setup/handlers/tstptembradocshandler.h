#ifndef TSTPTEMBRADOCSHANDLER_H
#define TSTPTEMBRADOCSHANDLER_H

#include "tstphandler.h"

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <sys/types.h>

// The handler of the type "tbdocsinstaller": installs a documentation tree
// by copying its source directory (the "srcdir" element, found like every
// configured file) into the directory the user chose on the destination
// page, which it adds to the install action with the welcome page. Progress
// counts copied files against "filecount", reported a thousandth of the
// count at a time or once 100 ms have passed; the user's cancel is seen
// between reads of 1 MiB.
//
// The copy stays inside the source tree: symbolic links are followed only
// to targets within it, a link that leads out of it is made again as the
// same link, special files are refused. Names and link texts are copied as
// their bytes. An entry that stands in the destination is replaced, never
// written through. The destination itself is walked name by name: a folder
// or link of another user leads the copy only into that user's folders.
// A source that cannot be found is a failure.
class TStpTembraDocsHandler : public TStpHandler
{
    Q_OBJECT

public:
    TStpTembraDocsHandler(TKivXmlNode *config, TStpManager *manager);
    ~TStpTembraDocsHandler() override;

    void createPages() override;

    virtual QString getSrcDir();
    virtual QString getDstDir();
    virtual void saveDstDir();
    virtual unsigned int getSrcSize(const QString &dir);
    virtual unsigned int getSrcFileCount(const QString &dir);

    void setErrorString(const QString &error);
    QString errorString() const;

public slots:
    bool setup() override;
    bool remove() override;
    void abort() override;
    static void enregister();
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config);
    // Copies the tree src into dst; false, with the error string set, at
    // the first failure.
    bool copyDir(const QString &src, const QString &dst);
    bool copyFile(const QString &src, const QString &dst);

private:
    // The unsigned number in the element, or def (with a log line naming
    // the reader) when it is missing or empty.
    unsigned int elementNumber(const char *reader, const QString &element, unsigned int def);
    struct FileId
    {
        dev_t device;
        ino_t inode;
        bool operator==(const FileId &other) const { return device == other.device && inode == other.inode; }
    };
    struct Entry
    {
        QByteArray name;
        QString key; // what the entries are sorted by
        mode_t type; // the type bits of st_mode
    };
    // The copy works on open directories, each entry named by its bytes
    // relative to its directory; the paths, bytes too, are for messages
    // and for resolving links.
    bool copyTree(int src, const QByteArray &srcPath, int dst, const QByteArray &dstPath);
    // Copies the directory open as from (taking the descriptor) into a
    // directory name below dst; from < 0 reports errno.
    bool copySubtree(int from, const QByteArray &srcPath, int dst, const QByteArray &name, const QByteArray &dstPath);
    // A link inside the tree is copied as what it leads to; one that
    // leads out of it is made again as the same link.
    bool copyLinked(int srcDir, const QByteArray &name, const QByteArray &srcPath, int dst,
                    const QByteArray &dstPath);
    bool copyRegular(int srcDir, const QByteArray &srcName, const QByteArray &srcPath, int dstDir,
                     const QByteArray &dstName, const QByteArray &dstPath);
    // A new file name below dir, open for writing, in place of whatever
    // stood there; -1 after an error.
    int createAnew(int dir, const QByteArray &name, const QByteArray &path);
    // Makes (when missing) and opens the destination's top, walked name by
    // name (KivTrustedPath, Owners::Anyone); -1 after an error.
    int openDestination(const QString &dst);
    // Makes (when missing) and opens the directory name below parent; a
    // link in its place is refused. -1 after an error.
    int makeDirectory(int parent, const QByteArray &name, const QByteArray &path);
    // The entries of an open directory but "." and "..", in QDir's order;
    // 0, or the error that cut the listing short.
    static int listDirectory(int fd, QVector<Entry> *entries);
    // The entries the copy of the open directory fd counts; closes fd.
    static quint64 countEntries(int fd);
    // The path with every link resolved; empty when it leads nowhere.
    static QByteArray canonicalPath(const QByteArray &path);
    bool insideTree(const QByteArray &canonicalPath) const;
    // Makes the link dstName below dstDir with the text of the link
    // srcName below srcDir.
    bool copyLink(int srcDir, const QByteArray &srcName, const QByteArray &srcPath, int dstDir,
                  const QByteArray &dstName, const QByteArray &dstPath);
    // The text of the link name below dir; false, with the error string
    // set, when it cannot be read.
    bool readLink(int dir, const QByteArray &name, const QByteArray &path, QByteArray *target);
    // One more entry copied: the counter and, where the bar moves or time
    // has passed, the progress.
    void countCopied();
    bool reportDue() const;
    void reportProgress();

    QString m_sourceDir;
    QString m_destinationDir;
    quint64 m_copiedFiles = 0;
    quint64 m_fileCount = 0;
    quint64 m_reportedFiles = 0; // the counter at the last progress report
    QString m_errorString;
    // The configured source when it was found nowhere.
    QString m_missingSource;
    // The canonical source root of the copy running, and the directories
    // being copied, outermost first.
    QByteArray m_treeRoot;
    QVector<FileId> m_copying;
    QElapsedTimer m_sinceReport; // since the last progress report
};

#endif // TSTPTEMBRADOCSHANDLER_H
