/*
 * Makes the entries of a file list executables.
 */
#include "tkivexecutablelist.h"

#include "tkivexecutable.h"

TKivExecutableList::TKivExecutableList(QObject *parent, const char *name)
    : TKivFileList(parent, name)
{
}

TKivExecutableList::~TKivExecutableList() = default;

TKivFile *TKivExecutableList::addFromPath(const char *path)
{
    // With a null creator name, createProcess goes by the base name until setCreatorName is
    // called.
    TKivExecutable *executable = new TKivExecutable(path, nullptr);
    if (addFile(executable))
        return executable;
    delete executable;
    return nullptr;
}
