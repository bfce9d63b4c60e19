#include "kivresource_p.h"

#include "tpayload.h"

#include <limits>

KivPayloadRead kivReadPayloadFile(const QString &payloadFile, const QString &name, bool byPath,
                                  QByteArray *bytes, QString *symbol)
{
    *bytes = QByteArray();
    *symbol = name;
    TPayload payload(PAYLOAD_MARKER);
    if (!payload.load(TStr(payloadFile)))
        return KivPayloadRead::NoPayload;
    const TStr key = byPath ? payload.symbolForPath(TStr(name)) : TStr(name);
    *symbol = QString(key);
    const TPayloadBuffer buffer = payload.unpackData(key);
    if (!buffer.isValid())
        return KivPayloadRead::NotFound;
    if (buffer.byteLength() > std::numeric_limits<int>::max())
        return KivPayloadRead::NotFound;
    *bytes = QByteArray(buffer.data(), int(buffer.byteLength()));
    return KivPayloadRead::Found;
}
