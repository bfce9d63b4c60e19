/*
 * Hands the parent to QObject, which then deletes the prototype with it.
 */
#include "tkivdefaultprototype.h"

TKivDefaultPrototype::TKivDefaultPrototype(QObject *parent)
    : QObject(parent)
{
}
