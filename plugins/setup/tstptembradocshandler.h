#ifndef TSTPTEMBRADOCSHANDLER_H
#define TSTPTEMBRADOCSHANDLER_H

#include "tstphandler.h"

#include <QString>
#include <QStringList>

class QFile;

// The handler of the type "tbdocsinstaller": installs a documentation tree
// by copying its source directory (the "srcdir" element, found like every
// configured file) into the directory the user chose on the destination
// page, which it adds to the install action with the welcome page. Progress
// counts copied files against "filecount"; the user's cancel is seen
// between reads of 1 MiB.
//
// The copy stays inside the source tree: symbolic links are followed only
// to targets within it, a link that leads out of it is made again as the
// same link, special files are refused, and files are created without
// following a symbolic link in their place. A source that cannot be found
// is a failure.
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
    bool copyTree(const QString &src, const QString &dst, bool top);
    bool insideTree(const QString &canonicalPath) const;
    // Makes dst a symbolic link with the text of the link src.
    bool copyLink(const QString &src, const QString &dst);
    // The text of a symbolic link; a null string, with the error string
    // set, when it cannot be read.
    QString linkText(const QString &path);
    // One more entry copied: the counter and the progress.
    void countCopied();
    // Closes and removes a file whose copy failed part way.
    void removePartial(QFile &target, const QByteArray &name);

    QString m_sourceDir;
    QString m_destinationDir;
    quint64 m_copiedFiles = 0;
    quint64 m_fileCount = 0;
    QString m_errorString;
    // The configured source when it was found nowhere.
    QString m_missingSource;
    // The canonical source root of the copy running, and the canonical
    // directories being copied, outermost first.
    QString m_treeRoot;
    QStringList m_copying;
};

#endif // TSTPTEMBRADOCSHANDLER_H
