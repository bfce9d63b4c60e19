/*
 * Implements elements on top of the base node's child list, adding attributes and an index from
 * child name to positions in that list. addChild() extends the index and removePosition()
 * renumbers it when a child is taken out, so data() and childCount() can look up a name without
 * walking all children. Both must go along with every change to the list, or the index points at
 * the wrong children.
 */
#include "tkivxmlelement.h"

#include "tkivxmlnode_p.h"

#include <QTextStream>

TKivXmlElement::TKivXmlElement(TKivXmlNode *parent, const QString &name)
    : TKivXmlNode(nullptr)
    , m_name(name)
{
    // Appended here, not by the base, so that the parent indexes our name.
    if (parent) {
        // During the base constructor name() would still be TKivXmlNode's and give "__node__".
        setParent(parent);
        parent->addChild(this);
    }
}

TKivXmlElement::~TKivXmlElement() = default;

int TKivXmlElement::type() const
{
    return 2;
}

QString TKivXmlElement::name() const
{
    return m_name;
}

QString TKivXmlElement::attribute(const QString &name) const
{
    return m_attributes.value(name);
}

int TKivXmlElement::addChild(TKivXmlNode *child)
{
    const int pos = TKivXmlNode::addChild(child);
    // A refused child (-1) must not enter the index.
    if (pos >= 0)
        m_index[child->name()].append(pos);
    return pos;
}

QString TKivXmlElement::data() const
{
    QString text;
    const auto entry = m_index.constFind(QStringLiteral("__data__"));
    if (entry == m_index.constEnd())
        return text;
    for (const long pos : *entry) {
        const TKivXmlNode *child = m_children.at(int(pos));
        // An element may itself be called "__data__" and share this entry; its text does not
        // belong here.
        if (child->type() == 3)
            text += child->data();
    }
    return text;
}

bool TKivXmlElement::output(QTextStream &stream) const
{
    stream << '<' << m_name;
    // QMap iterates in key order, so attributes come out sorted by name, not in the order they
    // were set.
    for (auto it = m_attributes.constBegin(); it != m_attributes.constEnd(); ++it)
        stream << ' ' << it.key() << "=\"" << TKivXmlEscape::attribute(it.value()) << '"';
    stream << '>';
    for (const TKivXmlNode *child : m_children)
        child->output(stream);
    stream << "</" << m_name << '>';
    return true;
}

int TKivXmlElement::childCount(const QString &name) const
{
    if (name.isEmpty())
        return m_children.count();
    const auto entry = m_index.constFind(name);
    return entry == m_index.constEnd() ? 0 : entry->count();
}

void TKivXmlElement::setAttribute(const QString &name, const QString &value)
{
    m_attributes.insert(name, value);
}

void TKivXmlElement::removePosition(long pos)
{
    for (auto entry = m_index.begin(); entry != m_index.end();) {
        QList<long> &positions = entry.value();
        // Backwards, so that removeAt() does not shift entries still to be visited. Taking out
        // position 2 turns 0, 2, 3 into 0, 2.
        for (int i = positions.count() - 1; i >= 0; --i) {
            if (positions.at(i) == pos)
                positions.removeAt(i);
            else if (positions.at(i) > pos)
                --positions[i];
        }
        // No empty entries: iterators over all names take every entry.
        if (positions.isEmpty())
            entry = m_index.erase(entry);
        else
            ++entry;
    }
}
