/*
 * Lets scripts work on configuration nodes: a call casts the script's "this" to a node through
 * node() and forwards to it. When the cast gives null, the call answers with a neutral value: a
 * null pointer, a null string, an empty list, zero or false, while isNull answers true. The short
 * overloads fill in a null name and index 0 and end in the full ones. For files, the opening and
 * the error log are handled here, the parsing and output by the node.
 */
#include "tkivxmlnodeprototype.h"

#include "kivresource.h"
#include "tkivdomfilter.h"
#include "tkivlog.h"
#include "tkivxmlnode.h"

#include <QBuffer>
#include <QFile>
#include <QScriptEngine>
#include <QScriptValue>
#include <QTextStream>

#include <cerrno>
#include <cstring>

TKivXmlNodePrototype::TKivXmlNodePrototype(QObject *parent)
    : QObject(parent)
{
}

TKivXmlNode *TKivXmlNodePrototype::node() const
{
    // thisObject() is set only while the engine runs a call from a script. The cast gives null
    // when "this" holds no node, so callers check the result.
    return qscriptvalue_cast<TKivXmlNode *>(thisObject());
}

TKivXmlNode *TKivXmlNodePrototype::parent()
{
    TKivXmlNode *n = node();
    return n ? n->parent() : nullptr;
}

int TKivXmlNodePrototype::childCount(QString name)
{
    TKivXmlNode *n = node();
    // The plain node's count, not an element's override: a null name
    // counts every child.
    return n ? n->TKivXmlNode::childCount(name) : 0;
}

int TKivXmlNodePrototype::childCount()
{
    return childCount(QString());
}

TKivXmlNode *TKivXmlNodePrototype::child(int index, QString name)
{
    TKivXmlNode *n = node();
    // Scripts pass the index first, the node takes it last.
    return n ? n->child(name, TKivDomFilter::null(), index) : nullptr;
}

TKivXmlNode *TKivXmlNodePrototype::child(int index)
{
    return child(index, QString());
}

TKivXmlNode *TKivXmlNodePrototype::child()
{
    return child(0, QString());
}

QString TKivXmlNodePrototype::attribute(QString name)
{
    TKivXmlNode *n = node();
    return n ? n->attribute(name) : QString();
}

QStringList TKivXmlNodePrototype::getChildrenData()
{
    TKivXmlNode *n = node();
    return n ? n->getChildrenData() : QStringList();
}

QString TKivXmlNodePrototype::data()
{
    TKivXmlNode *n = node();
    return n ? n->data() : QString();
}

TKivXmlNode *TKivXmlNodePrototype::detach(QString name)
{
    TKivXmlNode *n = node();
    return n ? n->detach(name, TKivDomFilter::null()) : nullptr;
}

TKivXmlNode *TKivXmlNodePrototype::detach()
{
    return detach(QString());
}

TKivXmlNode *TKivXmlNodePrototype::platformChild(QString name)
{
    TKivXmlNode *n = node();
    return n ? n->platformChild(name) : nullptr;
}

bool TKivXmlNodePrototype::hasChild(QString name)
{
    TKivXmlNode *n = node();
    // A miss shows in the found node's isNull(), not in a null pointer.
    return n && !n->findChild(name, TKivDomFilter::null())->isNull();
}

bool TKivXmlNodePrototype::isNull()
{
    TKivXmlNode *n = node();
    return !n || n->isNull();
}

QString TKivXmlNodePrototype::platformChildData(QString name)
{
    TKivXmlNode *n = node();
    return n ? n->platformChildData(name) : QString();
}

QString TKivXmlNodePrototype::localizedPlatformChildData(QString name, QString locale)
{
    TKivXmlNode *n = node();
    return n ? n->localizedPlatformChildData(name, locale) : QString();
}

bool TKivXmlNodePrototype::readFromFile(QString pathname)
{
    TKivXmlNode *n = node();
    if (!n)
        return false;
    QByteArray bytes;
    QString reason;
    switch (kivReadFile(pathname, &bytes, &reason)) {
    case KivFileRead::Read:
        break;
    case KivFileRead::Missing:
        kivDebug(QStringLiteral("Could not open XML file %1 for reading: %2")
                     .arg(pathname, QString::fromLocal8Bit(std::strerror(ENOENT))));
        return false;
    case KivFileRead::Unreadable:
        return false; // logged where it was read
    }
    // The buffer reads the bytes in place, so they must outlive it.
    QBuffer buffer(&bytes);
    buffer.setObjectName(pathname); // named in the reader's messages
    buffer.open(QIODevice::ReadOnly);
    return n->read(buffer);
}

bool TKivXmlNodePrototype::writeToFile(QString pathname)
{
    TKivXmlNode *n = node();
    if (!n)
        return false;
    QFile file(pathname);
    // Truncate empties an existing file here, before the node has written anything.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        kivDebug(QStringLiteral("Could not open XML file %1 for writing: %2").arg(pathname, file.errorString()));
        return false;
    }
    QTextStream stream(&file);
    if (!n->write(stream))
        return false;
    // The stream holds text back, so a full disk may show only after the flush. Both states are
    // therefore read after it.
    stream.flush();
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}
