#include "tkivpayload.h"

#include "kivresource.h"
#include "tstr.h"

TKivPayload::TKivPayload(QObject *parent, const QString &marker)
    : QObject(parent)
    , TPayload(TStr(marker))
{
}

TKivPayload::~TKivPayload() = default;

bool TKivPayload::load(QString path)
{
    // The installer's own resource lookups have mostly read this file's
    // directory already.
    if (const TPayload *read = kivLoadedPayload(path))
        return TPayload::load(TStr(path), *read);
    return TPayload::load(TStr(path));
}
