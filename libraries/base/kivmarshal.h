#ifndef KIVMARSHAL_H
#define KIVMARSHAL_H

#include <QString>
#include <QStringList>

// The escaped text form: UTF-8 bytes, every byte other than an ASCII letter,
// digit, "-" or "_" written as "!" and two lowercase hexadecimal digits.
QString marshalString(const QString &text);
// A bad escape is logged and ends the text there.
QString unmarshalString(const QString &text);

// "#<count>:<escaped items joined by ','>".
QString marshalStringList(const QStringList &list);
// A text not in list form reads as one item holding the text.
QStringList unmarshalStringList(const QString &text);

// Removes and returns the text up to the first separator.
QString stringPopFront(QString &text, const QString &separator);
// Pops items until nothing is left: no empty last item.
QStringList stringSplit(const QString &text, const QString &separator);

#endif // KIVMARSHAL_H
