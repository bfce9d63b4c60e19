/*
 * Steps through a node's children in one of two ways: on an element through its name index, whose
 * entries hold positions in the child list, and on other nodes straight through that list. reset()
 * picks the way and the first position, advance() moves one position on, and skipRejected() calls
 * advance() until the filter matches or the end is reached. childPosition() turns this state into
 * a place in the child list, which operator*() reads. An index of -1 marks the end in both ways,
 * and the entry may be read only while the index is not negative.
 */
#include "tkivxmlnodeiterator.h"

#include "tkivdomfilter.h"
#include "tkivxmldata.h"
#include "tkivxmlelement.h"
#include "tkivxmlnode.h"

#include <QList>
#include <QMap>

struct TKivXmlNodeIterator::Private
{
    TKivXmlNode *node = nullptr;
    // node as an element, or nullptr.
    TKivXmlElement *element = nullptr;
    QString name;
    TKivDomFilter filter;
    bool allNames = false;
    // On an element: the current entry of its name index.
    QMap<QString, QList<long>>::const_iterator entry;
    // Within the entry's positions (element) or the children; -1 at the end.
    long index = -1;
};

TKivXmlNodeIterator::TKivXmlNodeIterator(TKivXmlNode *node, const QString &name, const TKivDomFilter &filter,
                                         long start)
    : d(new Private)
{
    d->node = node ? node : TKivXmlNode::nullNode();
    d->name = name;
    d->filter = filter;
    d->allNames = name.isEmpty();
    // Rejected children are not passed over yet, because start counts all children of the name,
    // whether the filter takes them or not.
    reset(false);
    // After an index of -1 the entry may be the end of the map, so its count must not be read.
    // With three children, start 2 gives the last one, while 3 or -1 gives the end.
    if (start != 0 && d->index >= 0) {
        const long size = d->element ? d->entry->count() : d->node->m_children.count();
        d->index = start > 0 && start < size ? start : -1;
    }
    skipRejected();
}

TKivXmlNodeIterator::TKivXmlNodeIterator(TKivXmlNode *node, const QString &name, const TKivDomFilter &filter)
    : TKivXmlNodeIterator(node, name, filter, 0)
{
}

TKivXmlNodeIterator::TKivXmlNodeIterator(const TKivXmlNodeIterator &other)
    : d(new Private(*other.d))
{
}

TKivXmlNodeIterator::~TKivXmlNodeIterator() = default;

TKivXmlNodeIterator &TKivXmlNodeIterator::operator=(const TKivXmlNodeIterator &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

void TKivXmlNodeIterator::setNode(TKivXmlNode *node)
{
    d->node = node ? node : TKivXmlNode::nullNode();
    reset(true);
}

void TKivXmlNodeIterator::reset(bool skip)
{
    d->element = dynamic_cast<TKivXmlElement *>(d->node);
    if (d->element) {
        const QMap<QString, QList<long>> &index = d->element->m_index;
        d->entry = d->allNames ? index.constBegin() : index.constFind(d->name);
        d->index = d->entry == index.constEnd() ? -1 : 0;
    } else {
        d->index = d->node->m_children.isEmpty() ? -1 : 0;
    }
    if (skip)
        skipRejected();
}

TKivXmlNode *TKivXmlNodeIterator::operator*() const
{
    const int pos = childPosition();
    return pos < 0 ? TKivXmlNode::nullNode() : d->node->m_children.at(pos);
}

TKivXmlNodeIterator &TKivXmlNodeIterator::operator++()
{
    advance();
    skipRejected();
    return *this;
}

bool TKivXmlNodeIterator::operator==(const TKivXmlNodeIterator &other) const
{
    // Two iterators at the end are equal whatever their node, name or filter, so a loop can
    // compare against one end iterator.
    if (d->index < 0 || other.d->index < 0)
        return d->index < 0 && other.d->index < 0;
    if (d->node != other.d->node || d->index != other.d->index)
        return false;
    if (!d->element)
        return true;
    return d->name == other.d->name && d->filter == other.d->filter && d->allNames == other.d->allNames
        && d->entry == other.d->entry;
}

TKivXmlElement *TKivXmlNodeIterator::asElement() const
{
    return dynamic_cast<TKivXmlElement *>(**this);
}

TKivXmlData *TKivXmlNodeIterator::asData() const
{
    return dynamic_cast<TKivXmlData *>(**this);
}

TKivXmlNode *TKivXmlNodeIterator::node() const
{
    return d->node;
}

QString TKivXmlNodeIterator::name() const
{
    return d->name;
}

void TKivXmlNodeIterator::setName(const QString &name)
{
    d->name = name;
    reset(true);
}

void TKivXmlNodeIterator::advance()
{
    if (d->index < 0)
        return;
    ++d->index;
    if (!d->element) {
        if (d->index >= d->node->m_children.count())
            d->index = -1;
        return;
    }
    if (d->index < d->entry->count())
        return;
    // The next entry is entered at position 0 without a look at its count, so the name index must
    // hold no empty lists.
    if (d->allNames && ++d->entry != d->element->m_index.constEnd())
        d->index = 0;
    else
        d->index = -1;
}

void TKivXmlNodeIterator::skipRejected()
{
    // On a plain node the filter is not applied.
    if (!d->element)
        return;
    while (d->index >= 0 && !d->filter.match(**this))
        advance();
}

int TKivXmlNodeIterator::childPosition() const
{
    if (d->index < 0)
        return -1;
    return d->element ? int(d->entry->at(int(d->index))) : int(d->index);
}
