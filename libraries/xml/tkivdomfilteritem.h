#ifndef TKIVDOMFILTERITEM_H
#define TKIVDOMFILTERITEM_H

#include <QString>

// One attribute condition of a TKivDomFilter: the attribute called name()
// must hold value(). Both are null when default-constructed.
class TKivDomFilterItem
{
public:
    TKivDomFilterItem() = default;
    TKivDomFilterItem(const QString &name, const QString &value);

    QString name() const { return m_name; }
    QString value() const { return m_value; }

private:
    QString m_name;
    QString m_value;
};

#endif // TKIVDOMFILTERITEM_H
