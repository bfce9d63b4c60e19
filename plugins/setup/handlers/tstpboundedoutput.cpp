#include "tstpboundedoutput.h"

namespace {

// The longest tag and character reference that a cut keeps whole; the
// handlers' messages hold only short ones ("<br/>", "&quot;").
const int kTagLimit = 256;
const int kReferenceLimit = 32;

bool isHigh(ushort u)
{
    return (u & 0xfc00) == 0xd800;
}

bool isLow(ushort u)
{
    return (u & 0xfc00) == 0xdc00;
}

bool beginsUnit(ushort u)
{
    return u == '<' || u == '&' || isHigh(u);
}

// The counts below look at 16 characters at a time in loops of a fixed
// length, which the compiler vectorizes at -O2.
const int kBlock = 16;

// Whether one of the kBlock characters at units may begin a unit.
bool blockBeginsUnit(const ushort *units)
{
    unsigned found = 0;
    for (int k = 0; k < kBlock; ++k)
        found |= unsigned(units[k] == '<') | unsigned(units[k] == '&') | unsigned((units[k] & 0xfc00) == 0xd800);
    return found != 0;
}

// The surrogate pairs that begin in [begin, end - 1).
qint64 surrogatePairs(const ushort *units, int begin, int end)
{
    qint64 pairs = 0;
    int i = begin;
    for (; end - i > kBlock; i += kBlock) {
        int n = 0;
        for (int k = 0; k < kBlock; ++k)
            n += int((units[i + k] & 0xfc00) == 0xd800) & int((units[i + k + 1] & 0xfc00) == 0xdc00);
        pairs += n;
    }
    for (; i + 1 < end; ++i)
        pairs += int(isHigh(units[i])) & int(isLow(units[i + 1]));
    return pairs;
}

bool inReference(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('#');
}

// The end (after its '>' or ';') of the tag or character reference of
// rich text that begins at begin; -1 when none begins there.
int unitEnd(const QString &text, int begin)
{
    const QChar c = text.at(begin);
    if (c == QLatin1Char('<')) {
        for (int i = begin + 1; i < text.size() && i - begin < kTagLimit; ++i) {
            if (text.at(i) == QLatin1Char('>'))
                return i + 1;
        }
    }
    if (c == QLatin1Char('&')) {
        for (int i = begin + 1; i < text.size() && i - begin < kReferenceLimit; ++i) {
            if (text.at(i) == QLatin1Char(';'))
                return i > begin + 1 ? i + 1 : -1;
            if (!inReference(text.at(i)))
                return -1;
        }
    }
    return -1;
}

// The unit [begin, end) that at lies strictly inside: a surrogate pair,
// or in rich text a tag (with what it holds) or a character reference.
// False when at lies between units.
bool unitAround(const QString &text, int at, TStpBoundedOutput::Format format, int *begin, int *end)
{
    if (at <= 0 || at >= text.size())
        return false;
    if (text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()) {
        *begin = at - 1;
        *end = at + 1;
        return true;
    }
    if (format != TStpBoundedOutput::RichText)
        return false;
    int reference = -1;
    for (int i = at - 1; i >= 0 && at - i < kTagLimit; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            break;
        if (c == QLatin1Char('&') && reference < 0 && at - i < kReferenceLimit)
            reference = i;
        if (c == QLatin1Char('<')) {
            // A tag around at holds any reference at lies in.
            const int unit = unitEnd(text, i);
            if (unit > at) {
                *begin = i;
                *end = unit;
                return true;
            }
            break;
        }
    }
    if (reference >= 0) {
        const int unit = unitEnd(text, reference);
        if (unit > at) {
            *begin = reference;
            *end = unit;
            return true;
        }
    }
    return false;
}

// The characters of text from begin to end, which are cuts: a surrogate
// pair, and in rich text a tag or a character reference, counts as one.
qint64 shownLength(const QString &text, int begin, int end, TStpBoundedOutput::Format format)
{
    const ushort *units = text.utf16();
    if (format == TStpBoundedOutput::PlainText)
        return end - begin - surrogatePairs(units, begin, end);
    qint64 length = end - begin;
    for (int i = begin; i < end;) {
        if (end - i >= kBlock && !blockBeginsUnit(units + i)) {
            i += kBlock;
            continue;
        }
        for (const int stop = qMin(end, i + kBlock); i < stop; ++i) {
            const ushort u = units[i];
            if (!beginsUnit(u))
                continue;
            int unit = -1;
            if (isHigh(u))
                unit = i + 1 < end && isLow(units[i + 1]) ? i + 2 : -1;
            else
                unit = unitEnd(text, i);
            if (unit > 0 && unit <= end) {
                length -= unit - i - 1;
                i = unit - 1;
            }
        }
    }
    return length;
}

} // namespace

TStpBoundedOutput::TStpBoundedOutput(int headLimit, int tailLimit, Format format)
    : m_headLimit(qMax(headLimit, 0)), m_tailLimit(qMax(tailLimit, 0)), m_format(format)
{
}

void TStpBoundedOutput::clear()
{
    *this = TStpBoundedOutput(m_headLimit, m_tailLimit, m_format);
}

int TStpBoundedOutput::cutAfter(const QString &text, int at) const
{
    int begin = 0;
    int end = 0;
    return unitAround(text, at, m_format, &begin, &end) ? end : at;
}

qint64 TStpBoundedOutput::length(const QString &text, Format format)
{
    return shownLength(text, 0, text.size(), format);
}

QString TStpBoundedOutput::add(const QString &text, qint64 length)
{
    if (text.isEmpty())
        return QString();
    m_size += text.size();
    int at = 0;
    if (!m_headFull) {
        const qint64 room = m_headLimit - m_headSize;
        if (text.size() <= room) {
            m_headSize += text.size();
            return text;
        }
        int begin = 0;
        int end = 0;
        at = unitAround(text, int(room), m_format, &begin, &end) ? begin : int(room);
        m_headSize += at;
        m_headFull = true;
    }
    // What the head took leaves the rest's length unknown.
    qint64 rest = at == 0 ? length : -1;
    const int from = trim(text, at, &rest);
    if (from < text.size()) {
        m_pieces.push_back({from == 0 ? text : text.mid(from), rest});
        m_kept += text.size() - from;
    }
    return at == 0 ? QString() : text.left(at);
}

int TStpBoundedOutput::trim(const QString &text, int at, qint64 *length)
{
    // Within the two limits nothing is left out: the tail then also holds
    // a unit the head's end left to it.
    const qint64 excess = m_kept + (text.size() - at) - m_tailLimit;
    if (excess <= 0 || m_size <= qint64(m_headLimit) + m_tailLimit)
        return at;
    // The one cut: excess characters from the tail's start, moved on past
    // a unit it falls in. Each character is counted once, and a piece is
    // copied only on its way in.
    qint64 left = excess;
    while (!m_pieces.empty()) {
        Piece &piece = m_pieces.front();
        const QString &front = piece.text;
        const qint64 size = front.size() - m_offset;
        if (left < size) {
            const int cut = cutAfter(front, m_offset + int(left));
            const qint64 cutLength = shownLength(front, m_offset, cut, m_format);
            m_leftOut += cutLength;
            if (piece.length >= 0)
                piece.length -= cutLength;
            m_kept -= cut - m_offset;
            m_offset = cut;
            // A unit that reached the piece's end took all of it: no piece
            // of the tail is empty.
            if (cut == front.size()) {
                m_pieces.pop_front();
                m_offset = 0;
                ++m_first;
            }
            return at;
        }
        m_leftOut += piece.length >= 0 ? piece.length : shownLength(front, m_offset, front.size(), m_format);
        m_kept -= size;
        left -= size;
        m_pieces.pop_front();
        m_offset = 0;
        ++m_first;
    }
    const int cut = at + left < text.size() ? cutAfter(text, at + int(left)) : text.size();
    if (cut == text.size() && *length >= 0) {
        m_leftOut += *length;
    } else {
        const qint64 cutLength = shownLength(text, at, cut, m_format);
        m_leftOut += cutLength;
        if (*length >= 0)
            *length -= cutLength;
    }
    // A piece that lost its front is not in the tail: numbers go on.
    if (cut == text.size())
        ++m_first;
    return cut;
}

QString TStpBoundedOutput::tail() const
{
    QString text;
    text.reserve(int(m_kept));
    for (size_t i = 0; i < m_pieces.size(); ++i)
        text += i == 0 ? m_pieces[i].text.midRef(m_offset) : QStringRef(&m_pieces[i].text);
    return text;
}

QStringRef TStpBoundedOutput::piece(qint64 number) const
{
    if (number < m_first || number >= endPiece())
        return QStringRef();
    const QString &text = m_pieces[size_t(number - m_first)].text;
    return text.midRef(number == m_first ? m_offset : 0);
}
