// The XML configuration tree: any bytes are read as a document; every
// element is walked with the lookups the configuration readers use (by
// name and filter, by platform path, localized text, placeholders); the
// tree is written, read back and written again, which must give the same
// document.
#include "fuzzinput.h"
#include "kivmessage.h"
#include "tkivdomfilter.h"
#include "tkivxmlelement.h"
#include "tkivxmlnode.h"

#include <QBuffer>
#include <QByteArray>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

void freeTree(TKivXmlNode *node)
{
    QList<TKivXmlNode *> children;
    const TKivXmlNodeIterator end = node->endChildren();
    for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it)
        children.append(*it);
    for (TKivXmlNode *child : children)
        freeTree(child);
    delete node;
}

TKivXmlNode *readTree(const QByteArray &bytes)
{
    TKivXmlNode *root = new TKivXmlNode(nullptr);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    root->read(buffer);
    return root;
}

QByteArray writeTree(const TKivXmlNode *root)
{
    QByteArray bytes;
    {
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        root->write(stream);
    }
    return bytes;
}

// path: the dotted names from the top down to node.
void walk(TKivXmlNode *top, TKivXmlNode *node, const QString &path, int depth)
{
    if (depth > 32)
        return;
    const QString locale = QStringLiteral("de_DE");
    node->data();
    node->getChildrenData();
    node->childCount(QString());
    if (!path.isEmpty()) {
        top->platformChild(path);
        top->localizedPlatformChildData(path, locale);
    }
    const TKivXmlNodeIterator end = node->endChildren();
    for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it) {
        TKivXmlNode *child = *it;
        const QString name = child->name();
        node->childCount(name);
        const QString type = child->attribute(QStringLiteral("type"));
        const QString filtered = type.isEmpty() ? name : QStringLiteral("%1(type=%2)").arg(name, type);
        const TKivDomFilter filter(QStringLiteral("type=%1").arg(type));
        node->findChild(name, filter);
        node->child(name, filter, 1);
        filter.match(child);
        // Texts are templates over the tree.
        const QString text = child->data();
        if (!text.isEmpty())
            kivSubstituteXml(text, node, nullptr, true);
        if (child->type() == 2)
            walk(top, child, path.isEmpty() ? filtered : path + QLatin1Char('.') + filtered, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    TKivXmlNode *root = readTree(bytes);
    TKivXmlNode *top = root->findChild(QString(), TKivDomFilter::null());
    walk(top, top, QString(), 0);
    // Lookups with paths from the input itself.
    for (const QString &path : QString::fromUtf8(bytes).split(QLatin1Char('\n')).mid(0, 4))
        root->platformChild(path);

    const QByteArray written = writeTree(root);
    TKivXmlNode *back = readTree(written);
    const QByteArray again = writeTree(back);
    if (again != written) {
        std::fprintf(stderr, "written tree reads back differently:\n%s\n---\n%s\n", written.constData(),
                     again.constData());
        std::abort();
    }
    freeTree(back);
    freeTree(root);
    return 0;
}
