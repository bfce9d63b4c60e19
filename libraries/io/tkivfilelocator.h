#ifndef TKIVFILELOCATOR_H
#define TKIVFILELOCATOR_H

#include <QObject>

class TKivFile;
class TKivFileList;

// Base of the searchers that fill a file list.
class TKivFileLocator : public QObject
{
    Q_OBJECT

public:
    // The list is not owned.
    TKivFileLocator(TKivFileList *list, QObject *parent, const char *name);
    ~TKivFileLocator() override;

    TKivFileList *list() const { return m_list; }
    void setList(TKivFileList *list) { m_list = list; }

    // Called for each file a search adds; does nothing here.
    virtual void prepare(TKivFile *file);

public slots:
    // The number of files added to the list.
    virtual int search() = 0;

private:
    TKivFileList *m_list;
};

#endif // TKIVFILELOCATOR_H
