#ifndef TKIVEXECUTABLELIST_H
#define TKIVEXECUTABLELIST_H

#include "tkivfilelist.h"

// A file list whose addFromPath makes TKivExecutable entries.
class TKivExecutableList : public TKivFileList
{
    Q_OBJECT

public:
    // Unsorted.
    TKivExecutableList(QObject *parent, const char *name);
    ~TKivExecutableList() override;

    // A new TKivExecutable(path, null) added with addFile; null (and the
    // new entry deleted) when the list refuses it. The caller owns the
    // answer.
    TKivFile *addFromPath(const char *path) override;
};

#endif // TKIVEXECUTABLELIST_H
