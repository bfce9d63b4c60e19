#ifndef TKIVXMLDATA_H
#define TKIVXMLDATA_H

#include <QString>

#include "tkivxmlnode.h"

// Text node (type 3, named "__data__"); never has children.
class TKivXmlData : public TKivXmlNode
{
public:
    // Appended to parent's children when parent is not null.
    TKivXmlData(TKivXmlNode *parent, const QString &text);
    ~TKivXmlData() override;

    int type() const override;
    QString name() const override;
    QString data() const override;
    bool output(QTextStream &stream) const override;

    void append(const QString &text);

private:
    QString m_text;
};

#endif // TKIVXMLDATA_H
