#ifndef KIVTEXT_P_H
#define KIVTEXT_P_H

#include <QString>

// QRegularExpression matches nothing in a subject that holds a lone
// surrogate. This is the text with each one replaced by U+FFFD: it has the
// same length, so positions found in it hold in the original, which the
// captures are then taken from.
inline QString kivPatternSubject(const QString &text)
{
    QString subject = text;
    const int size = subject.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = subject.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && subject.at(i + 1).isLowSurrogate())
            ++i;
        else
            subject[i] = QChar(QChar::ReplacementCharacter);
    }
    return subject;
}

#endif // KIVTEXT_P_H
