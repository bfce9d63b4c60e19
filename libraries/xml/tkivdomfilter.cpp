/*
 * Holds attribute conditions and tests XML nodes against them. Text is split at ";" into a list,
 * and the list form of parse() turns its entries into heap-allocated items, which match() later
 * compares with a node's attributes. Each filter deletes its own items, so copying makes new ones,
 * and assignment, parsing and destruction all go through clear().
 */
#include "tkivdomfilter.h"

#include "kivtext_p.h"
#include "tkivdomfilteritem.h"
#include "tkivxmlnode.h"

#include <QRegularExpression>

TKivDomFilter::TKivDomFilter() = default;

TKivDomFilter::TKivDomFilter(const TKivDomFilter &other)
{
    *this = other;
}

TKivDomFilter::TKivDomFilter(const QString &text)
{
    parse(text);
}

TKivDomFilter::TKivDomFilter(const char *text)
{
    parse(QString::fromUtf8(text));
}

TKivDomFilter::TKivDomFilter(const QStringList &items)
{
    parse(items);
}

TKivDomFilter::~TKivDomFilter()
{
    clear();
}

TKivDomFilter &TKivDomFilter::operator=(const TKivDomFilter &other)
{
    // Without this check clear() would delete the very items about to be copied.
    if (this == &other)
        return *this;
    clear();
    m_items.reserve(other.m_items.count());
    for (const TKivDomFilterItem *item : other.m_items)
        m_items.append(new TKivDomFilterItem(*item));
    return *this;
}

bool TKivDomFilter::operator==(const TKivDomFilter &other) const
{
    if (m_items.count() != other.m_items.count())
        return false;
    for (int i = 0; i < m_items.count(); ++i) {
        const TKivDomFilterItem *a = m_items.at(i);
        const TKivDomFilterItem *b = other.m_items.at(i);
        if (a->name() != b->name() || a->value() != b->value())
            return false;
    }
    return true;
}

const TKivDomFilter &TKivDomFilter::null()
{
    static const TKivDomFilter empty;
    return empty;
}

void TKivDomFilter::parse(const QString &text)
{
    parse(text.split(QLatin1Char(';'), Qt::SkipEmptyParts));
}

void TKivDomFilter::parse(const QStringList &items)
{
    // "." takes line breaks too, so a value is the whole rest of its item.
    static const QRegularExpression pattern(QStringLiteral("\\A([-_\\w]+)=(.*)"),
                                            QRegularExpression::UseUnicodePropertiesOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    // The old items go first, so a list with no usable entry leaves an empty filter, which matches
    // every node.
    clear();
    for (const QString &item : items) {
        // The offsets found in the subject are applied to item, so the two must line up position
        // by position. "c=x=y" gives the name c and the value x=y.
        const QRegularExpressionMatch m = pattern.match(kivPatternSubject(item));
        if (m.hasMatch())
            m_items.append(new TKivDomFilterItem(item.mid(m.capturedStart(1), m.capturedLength(1)),
                                                 item.mid(m.capturedStart(2), m.capturedLength(2))));
    }
}

bool TKivDomFilter::match(TKivXmlNode *node) const
{
    if (m_items.isEmpty())
        return true;
    if (!node)
        return false;
    for (const TKivDomFilterItem *item : m_items) {
        // An unset and an empty attribute look alike here, so an item such as "a=", whose value is
        // empty, matches no node.
        const QString value = node->attribute(item->name());
        if (value.isEmpty() || value != item->value())
            return false;
    }
    return true;
}

void TKivDomFilter::clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}
