#ifndef TKIVXMLNODEPROTOTYPE_H
#define TKIVXMLNODEPROTOTYPE_H

#include <QObject>
#include <QScriptable>
#include <QString>
#include <QStringList>

#include "tkivmessagefactory.h"

class TKivXmlNode;

// Functions of configuration nodes in scripts; "this" is the node. Lookups
// pass the empty filter; a missing name is a null name.
class TKivXmlNodePrototype : public QObject, public QScriptable
{
    Q_OBJECT

public:
    explicit TKivXmlNodePrototype(QObject *parent);

public slots:
    TKivXmlNode *parent();
    int childCount(QString name);
    int childCount();
    TKivXmlNode *child(int index, QString name);
    TKivXmlNode *child(int index);
    TKivXmlNode *child();
    // A null string for anything but an element.
    QString attribute(QString name);
    QStringList getChildrenData();
    QString data();
    // The detached child becomes a root of its own; the script's caller
    // owns it.
    TKivXmlNode *detach(QString name);
    TKivXmlNode *detach();
    TKivXmlNode *platformChild(QString name);
    bool hasChild(QString name);
    // Also true when "this" is no node at all.
    bool isNull();
    QString platformChildData(QString name);
    QString localizedPlatformChildData(QString name, QString locale);
    // Reads a document into the node; false when the file cannot be opened
    // or is not well-formed.
    bool readFromFile(QString pathname);
    // Writes the node as a UTF-8 document; false when the file cannot be
    // opened or written.
    bool writeToFile(QString pathname);

private:
    TKivXmlNode *node() const;
};

#endif // TKIVXMLNODEPROTOTYPE_H
