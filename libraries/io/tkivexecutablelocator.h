#ifndef TKIVEXECUTABLELOCATOR_H
#define TKIVEXECUTABLELOCATOR_H

#include "tkivfilelocator.h"

#include <QString>
#include <QStringList>

class TKivExecutableList;

// What an executable search looks for, and what it gives the files it
// finds: the program name, a process creator name and a human name.
struct SKivExecutableSearchSpec
{
    QString name;
    QString creatorName;
    QString humanName;
};

// Finds every executable of a name along a directory list (by default
// $PATH), trying the suffixes "", ".sh", ".pl" and ".py" in each directory
// and following symbolic links with cycle detection. Run by the super-user
// it skips empty and relative entries, which would mean the working
// directory.
class TKivExecutableLocator : public TKivFileLocator
{
    Q_OBJECT

public:
    // The list is not owned.
    TKivExecutableLocator(TKivExecutableList *list, const QString &name, QObject *parent,
                          const char *objectName);
    ~TKivExecutableLocator() override;

    SKivExecutableSearchSpec searchSpec() const { return m_search; }
    void setSearchSpec(const SKivExecutableSearchSpec &search) { m_search = search; }
    QString searchName() const { return m_search.name; }

    // Directories separated by ":"; empty means $PATH.
    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    void setPath(const QStringList &path) { m_path = path.join(QLatin1Char(':')); }

    // A found TKivExecutable takes the search's creator and human names
    // when they are not empty.
    void prepare(TKivFile *file) override;

public slots:
    // Adds every match, in search order; the number added.
    int search() override;

private:
    SKivExecutableSearchSpec m_search;
    QString m_path;
};

#endif // TKIVEXECUTABLELOCATOR_H
