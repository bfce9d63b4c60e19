/*
 * Makes subscript reads go through the virtual get, returning a copy.
 */
#include "tkivdictionarybase.h"

QString TKivDictionaryBase::operator[](const QString &key) const
{
    return get(key);
}
