/*
 * Abstract interface through which code can read and write named entries without knowing how they
 * are stored: texts go in by set and come out by get, while getValue hands out a value of whatever
 * kind is held.
 */
#ifndef TKIVDICTIONARYBASE_H
#define TKIVDICTIONARYBASE_H

#include "tkivobject.h"
#include "tkivvalue.h"

#include <QString>
#include <QStringList>

// A string-keyed store of values.
class TKivDictionaryBase : public TKivObject
{
public:
    TKivDictionaryBase() = default;
    TKivDictionaryBase(const TKivDictionaryBase &other) = default;
    TKivDictionaryBase &operator=(const TKivDictionaryBase &other) = default;

    virtual void clear() = 0;
    virtual void set(const QString &key, const QString &value) = 0;
    virtual QString get(const QString &key) const = 0;
    // TKivDictionaryList asks this before it reads, to tell a missing key from an empty text.
    virtual bool contains(const QString &key) const = 0;
    virtual bool isEmpty() const = 0;
    virtual QStringList keys() const = 0;
    virtual QStringList values() const = 0;
    virtual QString operator[](const QString &key) const;
    virtual TKivValue getValue(const QString &key) const = 0;
};

#endif // TKIVDICTIONARYBASE_H
