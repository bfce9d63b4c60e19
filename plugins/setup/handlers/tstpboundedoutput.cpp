#include "tstpboundedoutput.h"

namespace {

// The longest tag and character reference that a cut keeps whole; the
// handlers' messages hold only short ones ("<br/>", "&quot;").
const int kTagLimit = 256;
const int kReferenceLimit = 32;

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
// or in rich text a tag or a character reference. False when at lies
// between units.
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
    for (int i = at - 1; i >= 0 && at - i < kTagLimit; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            break;
        if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
            const int unit = unitEnd(text, i);
            if (unit > at) {
                *begin = i;
                *end = unit;
                return true;
            }
            if (c == QLatin1Char('<'))
                break;
        }
    }
    return false;
}

// A cut at at, or where the unit around it begins.
int cutBefore(const QString &text, int at, TStpBoundedOutput::Format format)
{
    int begin = 0;
    int end = 0;
    return unitAround(text, at, format, &begin, &end) ? begin : at;
}

// A cut at at, or where the unit around it ends.
int cutAfter(const QString &text, int at, TStpBoundedOutput::Format format)
{
    int begin = 0;
    int end = 0;
    return unitAround(text, at, format, &begin, &end) ? end : at;
}

// The characters of text from begin to end, which are cuts.
qint64 shownLength(const QString &text, int begin, int end, TStpBoundedOutput::Format format)
{
    qint64 length = 0;
    for (int i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (format == TStpBoundedOutput::RichText && (c == QLatin1Char('<') || c == QLatin1Char('&'))) {
            const int unit = unitEnd(text, i);
            if (unit > 0 && unit <= end)
                i = unit - 1;
        }
        ++length;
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

QString TStpBoundedOutput::add(const QString &text)
{
    if (text.isEmpty())
        return QString();
    int at = 0;
    if (!m_headFull) {
        const qint64 room = m_headLimit - m_headSize;
        if (text.size() <= room) {
            m_headSize += text.size();
            return text;
        }
        at = cutBefore(text, int(room), m_format);
        m_headSize += at;
        m_headFull = true;
    }
    // What does not fit into the tail by itself is left out at once.
    int from = at;
    if (text.size() - from > m_tailLimit)
        from = cutAfter(text, text.size() - m_tailLimit, m_format);
    m_leftOut += shownLength(text, at, from, m_format);
    if (from < text.size()) {
        m_pieces.push_back(from == 0 ? text : text.mid(from));
        m_kept += text.size() - from;
        trim();
    }
    return at == 0 ? QString() : text.left(at);
}

void TStpBoundedOutput::trim()
{
    // Each character is dropped once; a piece is copied only on its way in.
    while (m_kept > m_tailLimit && !m_pieces.empty()) {
        const QString &front = m_pieces.front();
        const qint64 excess = m_kept - m_tailLimit;
        const int cut = excess >= front.size() - m_offset ? front.size()
                                                           : cutAfter(front, m_offset + int(excess), m_format);
        m_leftOut += shownLength(front, m_offset, cut, m_format);
        m_kept -= cut - m_offset;
        if (cut < front.size()) {
            m_offset = cut;
        } else {
            m_pieces.pop_front();
            m_offset = 0;
            ++m_first;
        }
    }
}

QString TStpBoundedOutput::tail() const
{
    QString text;
    text.reserve(int(m_kept));
    for (size_t i = 0; i < m_pieces.size(); ++i)
        text += i == 0 ? m_pieces[i].midRef(m_offset) : QStringRef(&m_pieces[i]);
    return text;
}

QStringRef TStpBoundedOutput::piece(qint64 number) const
{
    if (number < m_first || number >= endPiece())
        return QStringRef();
    const QString &text = m_pieces[size_t(number - m_first)];
    return text.midRef(number == m_first ? m_offset : 0);
}
