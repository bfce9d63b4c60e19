/*
 * Stores the target list's pointer and supplies an empty prepare for searchers that need none.
 */
#include "tkivfilelocator.h"

TKivFileLocator::TKivFileLocator(TKivFileList *list, QObject *parent, const char *name)
    : QObject(parent), m_list(list)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

TKivFileLocator::~TKivFileLocator() = default;

void TKivFileLocator::prepare(TKivFile *)
{
}
