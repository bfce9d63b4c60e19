/*
 * Stores a condition's name and value as given, without checking either.
 */
#include "tkivdomfilteritem.h"

TKivDomFilterItem::TKivDomFilterItem(const QString &name, const QString &value)
    : m_name(name)
    , m_value(value)
{
}
