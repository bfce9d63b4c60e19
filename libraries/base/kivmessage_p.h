#ifndef KIVMESSAGE_P_H
#define KIVMESSAGE_P_H

#include <QRegularExpression>
#include <QString>

#include <functional>

// Answers whether name has a value, and the value.
using KivPlaceholderLookup = std::function<bool(const QString &name, QString *value)>;

// Replaces each match of pattern (group 1 the name) with the value lookup
// gives and scans the inserted text again, so placeholders inside values are
// filled in turn. A name without a value stays as written. A placeholder met
// again inside its own expansion stays too, and the number of replacements
// is bounded, so values that refer to themselves cannot loop.
QString kivFillPlaceholders(const QString &text, const QRegularExpression &pattern,
                            const KivPlaceholderLookup &lookup);

#endif // KIVMESSAGE_P_H
