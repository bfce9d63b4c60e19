/*
 * Formats byte counts by scaling the value to a unit, dropping the fraction and putting the number
 * into a label. The built-in label lists are shared by all formatters, and each formatter copies
 * the ones its flags select. The integer and text overloads convert to double first, so scaling,
 * clamping and label choice happen in one place.
 */
#include "tkivnumberformatter.h"

#include "tkivlog.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

QStringList TKivNumberFormatter::sWordyList;
QStringList TKivNumberFormatter::sWordySingleList;
QStringList TKivNumberFormatter::sAbbreviatedList;

namespace {

const int kLargestUnit = 4; // terabytes

// The value with its fraction dropped; out-of-range values are clamped, as
// the conversion would be undefined.
qint64 wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds to 2^63 as a double, one above the largest qint64, so equality must be
    // clamped as well.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// The translated separator when it is one character; the translations
// hold a word there, and the text itself when untranslated.
QString thousandsSeparator()
{
    const QString separator = QCoreApplication::translate("TKivNumberFormatter", "Thousands Separator", ",");
    return separator.size() == 1 ? separator : QStringLiteral(",");
}

QString grouped(const QString &digits, const QString &separator)
{
    const int sign = digits.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString result = digits;
    // Works from the right, so an insertion never shifts the next position: "1234567" takes
    // separators at 4 and 1 and becomes "1,234,567". Stopping above sign keeps "-123456" at
    // "-123,456".
    for (int i = result.size() - 3; i > sign; i -= 3)
        result.insert(i, separator);
    return result;
}

} // namespace

TKivNumberFormatter::TKivNumberFormatter(int format, int unit)
    : m_unit(unit),
      m_labels(QString()),
      m_singularLabels(QString())
{
    // One list stands for all three; they must be filled before setFormat() copies from them.
    if (sWordyList.isEmpty()) {
        sWordyList = QStringList() << "%1 bytes" << "%1 kilobytes" << "%1 megabytes" << "%1 gigabytes"
                                   << "%1 terabytes";
        sWordySingleList = QStringList() << "%1 byte" << "%1 kilobyte" << "%1 megabyte" << "%1 gigabyte"
                                         << "%1 terabyte";
        sAbbreviatedList = QStringList() << "%1B" << "%1KB" << "%1MB" << "%1GB" << "%1TB";
    }
    setFormat(format);
}

void TKivNumberFormatter::setFormat(int format)
{
    m_format = format;
    if (format & 1) {
        m_labels = sAbbreviatedList;
        m_singularLabels = QStringList();
    } else if (format & 2) {
        m_labels = sWordyList;
        m_singularLabels = sWordySingleList;
    }
}

int TKivNumberFormatter::getFormat() const
{
    return m_format;
}

void TKivNumberFormatter::setLists(const QStringList &labels, const QStringList &singularLabels)
{
    m_labels = labels;
    m_singularLabels = singularLabels;
    // Only the plural list is compared, and flag 4 survives: format 5 with the wordy labels
    // becomes 6. Custom labels leave m_format as it was.
    if (labels == sWordyList)
        m_format = 2 | (m_format & 4);
    else if (labels == sAbbreviatedList)
        m_format = 1 | (m_format & 4);
}

QString TKivNumberFormatter::format(double bytes)
{
    double value = bytes;
    int unit = 0;
    if (m_unit == -1) {
        for (int p = kLargestUnit; p >= 1; --p) {
            const double scale = std::pow(1024.0, p);
            // The comparison is strict and signed: with wordy labels 1024 stays "1024 bytes", 1025
            // becomes "1 kilobyte", and a negative count stays in bytes.
            if (value > scale) {
                value /= scale;
                unit = p;
                break;
            }
        }
    } else {
        unit = qBound(0, m_unit, kLargestUnit);
        value /= std::pow(1024.0, unit);
    }

    const qint64 whole = wholePart(value);
    QString number = QString::number(whole);
    if (m_format & 4)
        number = grouped(number, thousandsSeparator());

    QString label;
    if (whole <= 1 && !m_singularLabels.isEmpty())
        label = m_singularLabels.value(unit);
    // Null for values above 1, without singular labels as in the abbreviated style, or when that
    // list is too short for the unit.
    if (label.isNull())
        label = m_labels.value(unit);
    // No label for the unit: the number alone.
    if (label.isNull())
        return number;
    return label.replace(QLatin1String("%1"), number);
}

QString TKivNumberFormatter::format(long long bytes)
{
    return format(double(bytes));
}

QString TKivNumberFormatter::format(long bytes)
{
    return format(double(bytes));
}

QString TKivNumberFormatter::format(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) {
        kivDebug(QStringLiteral("Cannot format %1 as a number").arg(text));
        return QString();
    }
    return format(value);
}
