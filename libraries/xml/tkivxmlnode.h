#ifndef TKIVXMLNODE_H
#define TKIVXMLNODE_H

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

#include "tkivdomfilter.h"
#include "tkivxmlnodeiterator.h"

class QIODevice;
class QTextStream;

// Node of an XML configuration tree, and the plain node (type 1, named
// "__node__") that a document is read into: the document's top element
// becomes its child. Lookups that find nothing answer the shared null node,
// never a null pointer, so calls on their result are always safe.
//
// A node does not own its children: deleting a node frees only the node.
class TKivXmlNode
{
public:
    // Appended to parent's children when parent is not null.
    explicit TKivXmlNode(TKivXmlNode *parent);
    virtual ~TKivXmlNode();

    virtual int type() const;
    virtual QString name() const;
    // The child at index start of those that name and filter select
    // (TKivXmlNodeIterator), or the null node.
    virtual TKivXmlNode *child(const QString &name, const TKivDomFilter &filter, long start);
    virtual TKivXmlNode *findChild(const QString &name, const TKivDomFilter &filter);
    // A null string when there is no such attribute.
    virtual QString attribute(const QString &name) const;
    // Appends child (not taken over) and answers its position. The null
    // node takes no children: it answers -1.
    virtual int addChild(TKivXmlNode *child);
    // The texts of the text-node children joined; null when there are none.
    virtual QString data() const;
    // Takes the first selected child out of this node and answers it as a
    // root of its own (its parent is then the null node); the null node
    // when none is selected.
    virtual TKivXmlNode *detach(const QString &name, const TKivDomFilter &filter);
    virtual bool output(QTextStream &stream) const;

    static TKivXmlNode *nullNode() { return &null; }
    bool isNull() const { return this == &null; }
    explicit operator bool() const { return !isNull(); }

    // The null node for a root.
    TKivXmlNode *parent() const;
    // Sets the link only; the children lists stay as they are. The null
    // node keeps no parent.
    void setParent(TKivXmlNode *parent);

    // Writes the document in UTF-8 (the stream's codec is set to it): the
    // declaration line, then output().
    bool write(QTextStream &stream) const;
    // Reads a document into this node. Answers true for a well-formed
    // document. On a syntax error, elements nested deeper than maxDepth
    // (counted from the root of this node's tree), an unreadable device
    // or a stream without a device it logs one line (naming a file device's
    // file, or another device's object name) and answers false, and the
    // node is left as it was before the call: nothing read is kept.
    bool read(QIODevice &device);
    bool read(QTextStream &stream);
    // Why the last read into this node failed: the parser's reason (or the
    // device's error) and its line, 0 where no line applies. Empty and 0
    // before any read and after one that succeeded.
    QString readErrorString() const { return m_readError; }
    int readErrorLine() const { return m_readErrorLine; }
    // Where read() logs its line: a function that takes it; nothing is
    // logged until one is set. The debug log of libraries/base sets itself
    // (kivDebug) when it is made.
    typedef void (*LogSink)(const QString &line);
    static void setLogSink(LogSink sink);

    TKivXmlNodeIterator children(const QString &name, const TKivDomFilter &filter);
    TKivXmlNodeIterator endChildren() const;
    // All children for a null name, else those whose name() is name.
    int childCount(const QString &name) const;

    // Follows a dotted path such as "a.b(type=x;size=2)": at each step the
    // child of that name (and filter) whose "platform" attribute is
    // "linux", else the first one with no platform, else the null node.
    TKivXmlNode *platformChild(const QString &path);
    QString platformChildData(const QString &path);
    // The text of the "localization" child of platformChild(path) whose
    // "locale" is locale; else the node's text translated in the context of
    // its "i18n" attribute ("@default" when empty).
    QString localizedPlatformChildData(const QString &path, const QString &locale);
    // data() of every child but the text nodes, in iteration order.
    QStringList getChildrenData();

    static TKivXmlNode null;
    // The deepest a tree can be read: every walk over a tree may recurse
    // to this depth.
    static constexpr int maxDepth = 256;

private:
    Q_DISABLE_COPY(TKivXmlNode)

    static void log(const QString &line);
    static std::atomic<LogSink> s_logSink;

    friend class TKivXmlElement;
    friend class TKivXmlNodeIterator;

    // Removes the child at pos from the children (and an element's name
    // index) and answers it.
    TKivXmlNode *takeChildAt(int pos);

    TKivXmlNode *m_parent = nullptr;
    QList<TKivXmlNode *> m_children;
    QString m_readError;
    int m_readErrorLine = 0;
};

#endif // TKIVXMLNODE_H
