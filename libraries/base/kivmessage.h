#ifndef KIVMESSAGE_H
#define KIVMESSAGE_H

#include <QString>

class TKivDictionary;

// White-space treatment of a finished message: 0 none, 1 simplify,
// 2 remove every run of white space (2 wins over 1).
typedef int kivStringFormatFlags;

// Fills {name} placeholders (letters, "-", "_") from the dictionary, its
// parents and, with searchUp, the global parameters; a value is filled in
// turn. A name nothing holds stays as written.
QString kivSubstituteString(const QString &text, TKivDictionary *dict, bool searchUp);
// The value of one placeholder name; a null string when nothing holds it.
QString kivSubstituteInstance(const QString &name, TKivDictionary *dict, bool searchUp);

// Fills ${NAME} placeholders (letters, digits, "_") from the environment,
// values in turn; an unset variable gives an empty text.
QString kivExpandEnvironmentString(const QString &text);

// Applies kivStringFormatFlags.
QString kivFormatString(const QString &text, long flags);

#endif // KIVMESSAGE_H
