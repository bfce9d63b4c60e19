#ifndef KIVMESSAGE_H
#define KIVMESSAGE_H

#include <QString>

class TKivDictionary;
class TKivXmlNode;

// White-space treatment of a finished message: 0 none, 1 simplify,
// 2 remove every run of white space (2 wins over 1).
typedef int kivStringFormatFlags;

// Fills {name} placeholders (letters, "-", "_") from the dictionary, its
// parents and, with searchUp, the global parameters; a value is filled in
// turn. A name nothing holds stays as written.
QString kivSubstituteString(const QString &text, TKivDictionary *dict, bool searchUp);
// The value of one placeholder name; a null string when nothing holds it.
QString kivSubstituteInstance(const QString &name, TKivDictionary *dict, bool searchUp);

// Fills {name} placeholders whose names may be lookup paths (letters, "-",
// "_", ".", "=", "(" and ")"): from the node (its platform child, else its
// attribute, with searchUp also from its ancestors) first, then from the
// dictionary side as kivSubstituteString does. No dictionary: the node only.
QString kivSubstituteXml(const QString &text, TKivXmlNode *node, TKivDictionary *dict, bool searchUp);
// The node side's value of one name; a null string when nothing holds it.
QString kivSubstituteInstanceXml(const QString &name, TKivXmlNode *node, bool searchUp);
// The text of node's platform child at path, filled by kivSubstituteXml
// against the child's parent and dict with searchUp; a null string without
// such a child.
QString kivSubstChildDataXml(const QString &path, TKivXmlNode *node, TKivDictionary *dict);

// Fills ${NAME} placeholders (letters, digits, "_") from the environment,
// values in turn; an unset variable gives an empty text.
QString kivExpandEnvironmentString(const QString &text);

// Applies kivStringFormatFlags.
QString kivFormatString(const QString &text, long flags);

#endif // KIVMESSAGE_H
