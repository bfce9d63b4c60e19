#include "kivresource_p.h"

// The payload archive library is not part of the build yet: no file has a
// payload.
KivPayloadRead kivReadPayloadFile(const QString &payloadFile, const QString &name, bool byPath,
                                  QByteArray *bytes, QString *symbol)
{
    Q_UNUSED(payloadFile)
    Q_UNUSED(byPath)
    *bytes = QByteArray();
    *symbol = name;
    return KivPayloadRead::NoPayload;
}
