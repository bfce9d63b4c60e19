/*
 * Forwards script calls to the native dictionary behind the script's "this". Each slot converts
 * "this" anew and, when that gives null, does nothing or returns an empty string or the unchanged
 * message, so a wrong "this" raises no script error.
 */
#include "tkivdictionaryprototype.h"

#include "kivscripttypes.h"
#include "tkivmessagefactory.h"

#include <QScriptEngine>
#include <QScriptValue>

TKivDictionaryPrototype::TKivDictionaryPrototype(QObject *parent)
    : QObject(parent)
{
}

TKivDictionary *TKivDictionaryPrototype::dictionary() const
{
    // thisObject() is only meaningful while a script is calling one of the slots.
    return qscriptvalue_cast<TKivDictionary *>(thisObject());
}

void TKivDictionaryPrototype::set(QString key, QString value)
{
    if (TKivDictionary *d = dictionary())
        d->set(key, value);
}

QString TKivDictionaryPrototype::getString(QString key)
{
    TKivDictionary *d = dictionary();
    return d ? d->getString(key) : QString();
}

QString TKivDictionaryPrototype::interpolate(QString message)
{
    TKivDictionary *d = dictionary();
    if (!d)
        return message;
    TKivMessageFactory factory(d, nullptr, QStringLiteral("@default"), 1, true);
    return factory.message(message);
}
