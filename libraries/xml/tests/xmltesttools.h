#ifndef XMLTESTTOOLS_H
#define XMLTESTTOOLS_H

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "tkivxmlnode.h"

// Trees do not own their children: free one from the root down.
inline void freeTree(TKivXmlNode *node)
{
    if (!node || node->isNull())
        return;
    QList<TKivXmlNode *> nodes;
    const TKivXmlNodeIterator end = node->endChildren();
    for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it)
        nodes.append(*it);
    for (TKivXmlNode *child : nodes)
        freeTree(child);
    delete node;
}

// Owns a tree for the length of a test.
class XmlTree
{
public:
    explicit XmlTree(TKivXmlNode *root = nullptr) : m_root(root ? root : new TKivXmlNode(nullptr)) {}
    ~XmlTree() { freeTree(m_root); }
    XmlTree(const XmlTree &) = delete;
    XmlTree &operator=(const XmlTree &) = delete;

    TKivXmlNode *root() const { return m_root; }
    TKivXmlNode *operator->() const { return m_root; }

    bool read(const QByteArray &bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return m_root->read(buffer);
    }

private:
    TKivXmlNode *m_root;
};

// What write() gives, without the declaration line.
inline QString written(const TKivXmlNode *node)
{
    QByteArray bytes;
    {
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        node->write(stream);
    }
    const QString text = QString::fromUtf8(bytes);
    return text.mid(text.indexOf(QLatin1Char('\n')) + 1);
}

// The text nodes under node, depth first in iteration order.
inline QStringList textNodes(TKivXmlNode *node)
{
    QStringList texts;
    const TKivXmlNodeIterator end = node->endChildren();
    for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it) {
        if ((*it)->type() == 3)
            texts.append((*it)->data());
        else
            texts += textNodes(*it);
    }
    return texts;
}

#endif // XMLTESTTOOLS_H
