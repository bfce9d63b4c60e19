#ifndef TKIVXMLNODE_P_H
#define TKIVXMLNODE_P_H

#include <QString>

namespace TKivXmlEscape {

// Character data as written by output(): "&" and "<" as references, the
// ">" of "]]>" and carriage returns too, so that a read gives the text back.
QString text(const QString &text);
// An attribute value for double quotes: "&", "<", the double quote, and
// tabs and line ends, which a reader would otherwise turn into blanks.
QString attribute(const QString &value);

} // namespace TKivXmlEscape

#endif // TKIVXMLNODE_P_H
