#ifndef KIVMESSAGE_P_H
#define KIVMESSAGE_P_H

#include <QString>

#include <functional>

// Answers whether name has a value, and the value.
using KivPlaceholderLookup = std::function<bool(const QString &name, QString *value)>;

// The shape of a placeholder: an optional lead character, "{", one or more
// name characters, "}".
struct KivPlaceholderSyntax
{
    char lead; // "$" for ${NAME}; 0 for none
    bool (*isNameCharacter)(QChar c);
};

// Replaces each placeholder with the value lookup gives and scans the
// inserted text in turn, so placeholders inside values are filled too; the
// text after an insertion follows it, so a placeholder may begin inside a
// value and end after it. A name without a value stays as written. A
// placeholder met again inside its own expansion stays too. At most
// kivMaxSubstitutions replacements are made, and none that would make the
// result longer than kivMaxFilledLength characters (logged): filling stops
// there and the rest of the text stays as it is.
QString kivFillPlaceholders(const QString &text, const KivPlaceholderSyntax &syntax,
                            const KivPlaceholderLookup &lookup);

const int kivMaxSubstitutions = 4096;
const int kivMaxFilledLength = 1 << 20;

#endif // KIVMESSAGE_P_H
