#include "tkivpayload.h"

#include "kivresource.h"
#include "tkivlog.h"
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
    if (TPayload::load(TStr(path)))
        return true;
    // A file without a payload is no fault; one that cannot be read is.
    if (lastResult() == PAYLOAD_ERROR)
        kivDebug(errorString());
    return false;
}
