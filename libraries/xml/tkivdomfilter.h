#ifndef TKIVDOMFILTER_H
#define TKIVDOMFILTER_H

#include <QList>
#include <QString>
#include <QStringList>

class TKivDomFilterItem;
class TKivXmlNode;

// Attribute conditions on XML nodes, written as "name=value" items separated
// by ";". A node matches when every item's attribute is set and equal to its
// value; the empty filter matches every node. The filter owns its items.
class TKivDomFilter
{
public:
    TKivDomFilter();
    TKivDomFilter(const TKivDomFilter &other);
    TKivDomFilter(const QString &text);
    TKivDomFilter(const char *text);
    TKivDomFilter(const QStringList &items);
    ~TKivDomFilter();

    TKivDomFilter &operator=(const TKivDomFilter &other);
    // Same items, position by position.
    bool operator==(const TKivDomFilter &other) const;

    // The process-wide empty filter, for lookups with no condition.
    static const TKivDomFilter &null();

    // Splits text at ";" (empty parts dropped) and parses the parts.
    void parse(const QString &text);
    // Replaces the items by those of the list that read "name=value"; a
    // name is letters, digits, "-" and "_". Other entries are skipped.
    void parse(const QStringList &items);

    bool match(TKivXmlNode *node) const;
    void clear();

    int count() const { return m_items.count(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // Owned by the filter.
    const TKivDomFilterItem *at(int i) const { return m_items.at(i); }

private:
    QList<TKivDomFilterItem *> m_items;
};

#endif // TKIVDOMFILTER_H
