#include "tkivpayload.h"

#include "tstr.h"

TKivPayload::TKivPayload(QObject *parent, const QString &marker)
    : QObject(parent)
    , TPayload(TStr(marker))
{
}

TKivPayload::~TKivPayload() = default;

bool TKivPayload::load(QString path)
{
    return TPayload::load(TStr(path));
}
