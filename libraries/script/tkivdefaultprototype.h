#ifndef TKIVDEFAULTPROTOTYPE_H
#define TKIVDEFAULTPROTOTYPE_H

#include <QObject>
#include <QScriptable>

// The prototype of values that scripts only pass along (icon item
// delegates): no functions of its own.
class TKivDefaultPrototype : public QObject, public QScriptable
{
    Q_OBJECT

public:
    explicit TKivDefaultPrototype(QObject *parent);
};

#endif // TKIVDEFAULTPROTOTYPE_H
