#ifndef TKIVNUMBERFORMATTER_H
#define TKIVNUMBERFORMATTER_H

#include <QObject>
#include <QString>
#include <QStringList>

// Turns a byte count into text such as "3 megabytes": the unit by powers of
// 1024, the whole number with its fraction dropped, the singular label for
// 1 or less. Labels hold "%1" for the number, one per unit from bytes to
// terabytes.
class TKivNumberFormatter : public QObject
{
    Q_OBJECT

public:
    // Flags: 1 abbreviated labels, 2 wordy labels (1 wins), 4 thousands
    // separator. Unit -1 picks the unit by size; 0 to 4 fix it.
    TKivNumberFormatter(int format, int unit);

    // Takes the built-in lists of flag 1 or 2; with neither the lists stay.
    void setFormat(int format);
    int getFormat() const;
    // Replaces both lists; lists equal to a built-in one set its flag.
    void setLists(const QStringList &labels, const QStringList &singularLabels);

    QString format(double bytes);
    QString format(long long bytes);
    QString format(long bytes);
    // A decimal number as text; a null string, logged, when it is none.
    QString format(const QString &text);

    // Filled by the first formatter made.
    static QStringList sWordyList;
    static QStringList sWordySingleList;
    static QStringList sAbbreviatedList;

private:
    int m_format = 0;
    int m_unit;
    QStringList m_labels;
    QStringList m_singularLabels;
};

#endif // TKIVNUMBERFORMATTER_H
