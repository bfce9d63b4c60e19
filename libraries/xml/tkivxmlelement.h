#ifndef TKIVXMLELEMENT_H
#define TKIVXMLELEMENT_H

#include <QList>
#include <QMap>
#include <QString>

#include "tkivxmlnode.h"

// Element node (type 2): tag name, attributes, and an index of the
// children's positions by name, text nodes under "__data__".
class TKivXmlElement : public TKivXmlNode
{
public:
    // Appended to parent's children when parent is not null.
    TKivXmlElement(TKivXmlNode *parent, const QString &name);
    ~TKivXmlElement() override;

    int type() const override;
    QString name() const override;
    QString attribute(const QString &name) const override;
    int addChild(TKivXmlNode *child) override;
    QString data() const override;
    bool output(QTextStream &stream) const override;
    // All children for an empty name, else the children of that name.
    virtual int childCount(const QString &name) const;

    void setAttribute(const QString &name, const QString &value);

private:
    friend class TKivXmlNode;
    friend class TKivXmlNodeIterator;

    // Forgets position pos; larger positions move down by one.
    void removePosition(long pos);

    QMap<QString, QString> m_attributes;
    QMap<QString, QList<long>> m_index;
    QString m_name;
};

#endif // TKIVXMLELEMENT_H
