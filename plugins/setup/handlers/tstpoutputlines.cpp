#include "tstpoutputlines.h"

#include <QTextCodec>
#include <QTextDecoder>

#include <cstring>
#include <utility>

TStpOutputLines::TStpOutputLines(int pieceLimit) : m_pieceLimit(qMax(pieceLimit, 2))
{
    clear();
}

TStpOutputLines::~TStpOutputLines() = default;

void TStpOutputLines::clear()
{
    // A character may be split between two chunks.
    m_decoder.reset(QTextCodec::codecForLocale()->makeDecoder());
    m_held.clear();
    m_inLine = false;
}

QString TStpOutputLines::add(const QByteArray &chunk, const LineFunction &line)
{
    // memchr: QByteArray::indexOf(char) looks at one byte at a time.
    const char *found = static_cast<const char *>(std::memchr(chunk.constData(), 0, size_t(chunk.size())));
    const int nul = found ? int(found - chunk.constData()) : -1;
    const QString text = m_decoder->toUnicode(chunk.constData(), nul >= 0 ? nul : chunk.size());
    const QChar *units = text.constData();
    const int size = text.size();
    int next = text.indexOf(QLatin1Char('\n'));
    int at = 0;
    while (at < size) {
        const int room = m_pieceLimit - m_held.size();
        int end = 0;
        if (next >= 0 && next - at < room) {
            end = next + 1;
            m_inLine = false;
        } else if (size - at < room) {
            m_held.append(units + at, size - at);
            m_inLine = true;
            break;
        } else {
            // The piece is full; a surrogate pair goes to the next one whole.
            end = at + room;
            if (units[end - 1].isHighSurrogate())
                --end;
            m_inLine = true;
        }
        if (m_held.isEmpty()) {
            line(text.mid(at, end - at));
        } else {
            m_held.append(units + at, end - at);
            line(std::exchange(m_held, QString()));
        }
        at = end;
        if (next >= 0 && next < at)
            next = text.indexOf(QLatin1Char('\n'), at);
    }
    if (nul >= 0) {
        // The line ends here, and so does a character the NUL cut short.
        finish(line);
        m_decoder.reset(QTextCodec::codecForLocale()->makeDecoder());
    }
    return text;
}

void TStpOutputLines::finish(const LineFunction &line)
{
    if (!m_held.isEmpty())
        line(std::exchange(m_held, QString()));
    m_inLine = false;
}
