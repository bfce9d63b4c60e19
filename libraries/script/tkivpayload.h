#ifndef TKIVPAYLOAD_H
#define TKIVPAYLOAD_H

#include <QObject>
#include <QString>

#include "tpayload.h"

// A payload archive that scripts construct as "Payload". Native code takes
// such an object as its TPayload part: qobject_cast cannot, but
// object->qt_metacast("TPayload") answers it.
class TKivPayload : public QObject, public TPayload
{
    Q_OBJECT

public:
    TKivPayload(QObject *parent, const QString &marker);
    ~TKivPayload() override;

public slots:
    // Loads the archive appended to the file at path; true on success.
    bool load(QString path);
};

#endif // TKIVPAYLOAD_H
