#ifndef TKIVXMLNODEITERATOR_H
#define TKIVXMLNODEITERATOR_H

#include <QString>

#include <memory>

class TKivDomFilter;
class TKivXmlData;
class TKivXmlElement;
class TKivXmlNode;

// Walks the children of one node that a name and a filter select. On an
// element, a name selects the children of that name in document order and
// the empty name every child, grouped by name in ascending name order; the
// filter skips children it rejects. On any other node every child is taken
// in document order, whatever the name and the filter. Detaching a child of
// the node walked invalidates the iterator.
class TKivXmlNodeIterator
{
public:
    // Starts at position start of the first name's children (of all
    // children on a plain node); a start past the last leaves it at the end.
    // A null node pointer walks the null node.
    TKivXmlNodeIterator(TKivXmlNode *node, const QString &name, const TKivDomFilter &filter, long start);
    TKivXmlNodeIterator(TKivXmlNode *node, const QString &name, const TKivDomFilter &filter);
    TKivXmlNodeIterator(const TKivXmlNodeIterator &other);
    virtual ~TKivXmlNodeIterator();

    TKivXmlNodeIterator &operator=(const TKivXmlNodeIterator &other);

    // Both call reset(true); the choice of all names made at construction
    // stays.
    virtual void setNode(TKivXmlNode *node);
    // Back to the first position; skip: then pass over rejected children.
    virtual void reset(bool skip);

    // The current child; the null node at the end.
    TKivXmlNode *operator*() const;
    TKivXmlNodeIterator &operator++();
    bool operator==(const TKivXmlNodeIterator &other) const;
    bool operator!=(const TKivXmlNodeIterator &other) const { return !(*this == other); }

    TKivXmlNode *asNode() const { return **this; }
    // The current child when it is of that kind, else nullptr.
    TKivXmlElement *asElement() const;
    TKivXmlData *asData() const;

    TKivXmlNode *node() const;
    QString name() const;
    void setName(const QString &name);

private:
    friend class TKivXmlNode;

    void advance();
    void skipRejected();
    // Position of the current child in the node's children, -1 at the end.
    int childPosition() const;

    struct Private;
    std::unique_ptr<Private> d;
};

#endif // TKIVXMLNODEITERATOR_H
