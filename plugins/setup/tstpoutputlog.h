#ifndef TSTPOUTPUTLOG_H
#define TSTPOUTPUTLOG_H

#include <QString>

// What the debug log keeps of one run of a program's output: the first
// headLimit characters, logged as they come, and the last tailLimit,
// logged when the run has ended, with a line between them saying how many
// characters were left out. Keeps at most about twice tailLimit
// characters; the cost is linear in the output.
class TStpOutputLog
{
public:
    // line: a logged piece of output, %1 its text. note: the line for what
    // was left out, %1 the number of characters.
    TStpOutputLog(const QString &line, const QString &note, int headLimit = 65536, int tailLimit = 65536);

    // Begins a new run: nothing logged, nothing kept.
    void restart();
    void add(const QString &text);
    // Logs the note, when something was left out, and the kept tail; then
    // begins a new run.
    void finish();

    // Characters of the run left out of the log so far.
    qint64 leftOut() const { return m_leftOut; }

private:
    // Drops characters from the front of the tail, at least count of them,
    // never half a surrogate pair.
    void dropFromTail(int count);

    QString m_line;
    QString m_note;
    int m_headLimit;
    int m_tailLimit;
    qint64 m_logged = 0;
    bool m_headDone = false;
    QString m_tail;
    qint64 m_leftOut = 0;
};

#endif // TSTPOUTPUTLOG_H
