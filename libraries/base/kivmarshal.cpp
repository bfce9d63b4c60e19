/*
 * Turns strings and string lists into escaped ASCII text and back. Both directions work on bytes:
 * text becomes UTF-8, the bytes are escaped or decoded one at a time, and the result becomes text
 * again. The list form builds on the string form, whose escapes keep "#", ":" and "," out of the
 * items, so those characters can frame the list. A list text that does not parse comes back as a
 * single item, not as an error.
 */
#include "kivmarshal.h"

#include "tkivobject.h"

namespace {

// Bytes from 0x80 up fail each range whether char is signed or not, so a non-ASCII character is
// escaped byte by byte.
bool isPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '_';
}

// Takes upper case too, although marshalString() writes lower case; -1 marks any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// UTF-8 of text. A lone surrogate, which toUtf8() turns into "?", is
// written as the three bytes its code would take (0xed 0xa0-0xbf 0x80-0xbf),
// so that it reads back.
QByteArray utf8Bytes(const QString &text)
{
    QByteArray bytes;
    const int size = text.size();
    int run = 0; // start of the well-formed text not yet converted
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        if (!QChar::isSurrogate(c))
            continue;
        // A proper pair is stepped over whole and stays in the run, so toUtf8() sees both halves
        // together.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        bytes += QStringView(text).mid(run, i - run).toUtf8();
        // For 0xd800 these three lines give 0xed 0xa0 0x80.
        bytes += char(0xe0 | (c >> 12));
        bytes += char(0x80 | ((c >> 6) & 0x3f));
        bytes += char(0x80 | (c & 0x3f));
        run = i + 1;
    }
    // A lone surrogate sets run to at least 1, so 0 means there was none.
    if (run == 0)
        return text.toUtf8();
    bytes += QStringView(text).mid(run).toUtf8();
    return bytes;
}

// fromUtf8() with the size, so that NUL bytes stay, and keeping a leading
// byte-order mark, which fromUtf8() drops.
void appendUtf8(QString &text, const char *bytes, int size)
{
    // A loop, since fromUtf8() would drop a second mark once the first is taken off.
    while (size >= 3 && bytes[0] == '\xef' && bytes[1] == '\xbb' && bytes[2] == '\xbf') {
        text += QChar(QChar::ByteOrderMark);
        bytes += 3;
        size -= 3;
    }
    text += QString::fromUtf8(bytes, size);
}

// The text of UTF-8 bytes, NUL bytes and the surrogate form above included.
QString fromUtf8Bytes(const QByteArray &bytes)
{
    QString text;
    const int size = bytes.size();
    int run = 0;
    for (int i = 0; i + 2 < size; ++i) {
        const uchar lead = uchar(bytes.at(i));
        const uchar second = uchar(bytes.at(i + 1));
        const uchar third = uchar(bytes.at(i + 2));
        // Well-formed UTF-8 follows 0xed with 0x80-0x9f, so 0xa0-0xbf marks a surrogate.
        if (lead != 0xed || (second & 0xe0) != 0xa0 || (third & 0xc0) != 0x80)
            continue;
        appendUtf8(text, bytes.constData() + run, i - run);
        text += QChar(ushort(0xd000 | ((second & 0x3f) << 6) | (third & 0x3f)));
        i += 2;
        run = i + 1;
    }
    appendUtf8(text, bytes.constData() + run, size - run);
    return text;
}

} // namespace

QString marshalString(const QString &text)
{
    static const char digits[] = "0123456789abcdef";
    const QByteArray bytes = utf8Bytes(text);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isPlain(c)) {
            out += c;
        } else {
            // Without the cast a byte above 0x7f could be negative and index before digits.
            const uchar byte = uchar(c);
            out += '!';
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        }
    }
    return QString::fromLatin1(out);
}

QString unmarshalString(const QString &text)
{
    const QByteArray bytes = utf8Bytes(text);
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '!') {
            out += c;
            continue;
        }
        // A digit past the end counts as bad too: "ab!4" gives "ab".
        const int high = i + 1 < bytes.size() ? hexDigit(bytes.at(i + 1)) : -1;
        const int low = i + 2 < bytes.size() ? hexDigit(bytes.at(i + 2)) : -1;
        if (high < 0 || low < 0) {
            TKivObject::logError(QStringLiteral("Could not decode escape in string: %1 (%2)")
                                     .arg(text, fromUtf8Bytes(bytes.mid(i + 1, 2))));
            break;
        }
        out += char(high * 16 + low);
        i += 2;
    }
    // Converted once at the end, because one character may span several escapes, as "!c3!a9" does.
    return fromUtf8Bytes(out);
}

// The count tells an empty list, "#0:", from a list of one empty string, "#1:". The items "a b"
// and "c" give "#2:a!20b,c".
QString marshalStringList(const QStringList &list)
{
    QStringList items;
    items.reserve(list.size());
    for (const QString &item : list)
        items.append(marshalString(item));
    return QStringLiteral("#%1:%2").arg(list.size()).arg(items.join(QLatin1Char(',')));
}

QStringList unmarshalStringList(const QString &text)
{
    if (text.isEmpty())
        return QStringList();
    const int colon = text.indexOf(QLatin1Char(':'), 1);
    // Marshalled items hold no "#", so a later one means plain text.
    if (text.indexOf(QLatin1Char('#'), 1) >= 0 || colon < 0)
        return QStringList(text);

    bool ok = false;
    const int count = text.midRef(1, colon - 1).toInt(&ok, 10);
    if (!ok || count < 0)
        return QStringList(text);
    const QString rest = text.mid(colon + 1);

    // A marshalled list joins its items with ',', so splitting with empty
    // parts kept gives the count back even when the last item is empty.
    QStringList items;
    if (count == 0) {
        if (!rest.isEmpty())
            return QStringList(text);
    } else {
        items = rest.split(QLatin1Char(','), Qt::KeepEmptyParts);
        // stringSplit() drops one trailing empty part, so "#2:a,b," still reads as two items.
        if (items.size() != count)
            items = stringSplit(rest, QStringLiteral(","));
        if (items.size() != count)
            return QStringList(text);
    }
    for (QString &item : items)
        item = unmarshalString(item);
    return items;
}

QString stringPopFront(QString &text, const QString &separator)
{
    if (text.isEmpty())
        return QString();
    const int position = text.indexOf(separator);
    if (position > 0) {
        const QString front = text.left(position);
        text = text.mid(position + 1);
        return front;
    }
    // A leading separator means an empty first item: ",a" returns an empty text and leaves "a".
    if (position == 0) {
        text.remove(0, 1);
        return QString();
    }
    const QString front = text;
    text = QString();
    return front;
}

QStringList stringSplit(const QString &text, const QString &separator)
{
    QStringList items;
    QString rest = text;
    // Each pop shortens rest, which ends the loop; "a,,b," gives "a", "" and "b".
    while (!rest.isEmpty())
        items.append(stringPopFront(rest, separator));
    return items;
}
