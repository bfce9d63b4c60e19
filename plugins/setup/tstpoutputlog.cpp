/*
 * Logs the start of a program's output at once and holds back its end until finish(). add() fills
 * the head first and passes everything after it to the tail, which dropFromTail() shortens from
 * the front while counting what is lost.
 */
#include "tstpoutputlog.h"

#include "tkivlog.h"

TStpOutputLog::TStpOutputLog(const QString &line, const QString &note, int headLimit, int tailLimit)
    : m_line(line), m_note(note), m_headLimit(qMax(headLimit, 0)), m_tailLimit(qMax(tailLimit, 0))
{
}

void TStpOutputLog::restart()
{
    m_logged = 0;
    m_headDone = false;
    m_tail.clear();
    m_leftOut = 0;
}

void TStpOutputLog::add(const QString &text)
{
    if (text.isEmpty())
        return;
    int at = 0;
    if (!m_headDone) {
        // With a limit of 10 and 8 logged, a text of 5 gives 2 to the head and 3 to the tail.
        int count = int(qMin<qint64>(text.size(), m_headLimit - m_logged));
        if (count < text.size()) {
            // The rest goes to the tail; a pair stays whole there.
            if (count > 0 && text.at(count - 1).isHighSurrogate())
                --count;
            // Closed for good, even when a pair kept whole leaves room for one more character;
            // later text must not be logged ahead of the tail.
            m_headDone = true;
        }
        if (count > 0) {
            kivDebug(m_line.arg(text.left(count)));
            m_logged += count;
        }
        at = count;
    }
    if (at >= text.size())
        return;
    m_tail.append(text.midRef(at));
    // Trimmed in steps of at least tailLimit characters, so that each
    // character is moved a bounded number of times.
    if (m_tail.size() > 2 * qMax(m_tailLimit, 4096))
        dropFromTail(m_tail.size() - m_tailLimit);
}

void TStpOutputLog::dropFromTail(int count)
{
    if (count <= 0)
        return;
    // The cut would split a pair, so its second half goes too.
    if (count < m_tail.size() && m_tail.at(count).isLowSurrogate())
        ++count;
    count = qMin(count, m_tail.size());
    m_tail.remove(0, count);
    m_leftOut += count;
}

void TStpOutputLog::finish()
{
    // The tail may have grown past its limit between trims; for a shorter one the count is not
    // positive and nothing is dropped.
    dropFromTail(m_tail.size() - m_tailLimit);
    if (m_leftOut > 0)
        kivDebug(m_note.arg(m_leftOut));
    if (!m_tail.isEmpty())
        kivDebug(m_line.arg(m_tail));
    restart();
}
