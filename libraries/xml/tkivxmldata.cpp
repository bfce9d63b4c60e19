/*
 * Keeps one run of character data as a leaf of the tree. The reader creates the node from the
 * first piece and adds later ones with append(); the text is held unescaped, and output() escapes
 * it on the way out.
 */
#include "tkivxmldata.h"

#include "tkivxmlnode_p.h"

#include <QTextStream>

TKivXmlData::TKivXmlData(TKivXmlNode *parent, const QString &text)
    : TKivXmlNode(nullptr)
    , m_text(text)
{
    // Appended here, not by the base, so that the parent indexes our name.
    if (parent) {
        setParent(parent);
        parent->addChild(this);
    }
}

TKivXmlData::~TKivXmlData() = default;

int TKivXmlData::type() const
{
    return 3;
}

QString TKivXmlData::name() const
{
    return QStringLiteral("__data__");
}

QString TKivXmlData::data() const
{
    return m_text;
}

bool TKivXmlData::output(QTextStream &stream) const
{
    stream << TKivXmlEscape::text(m_text);
    return true;
}

void TKivXmlData::append(const QString &text)
{
    m_text += text;
}
