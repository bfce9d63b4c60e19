#ifndef TSTPOUTPUTLINES_H
#define TSTPOUTPUTLINES_H

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QTextDecoder;

// A program's output, as it comes in chunks of bytes, cut into lines. Each
// chunk counts up to its first NUL byte: what follows the NUL in that chunk
// is dropped, and the line ends at the NUL, so that the next chunk begins a
// line of its own. The bytes are decoded with the locale's codec across
// chunk boundaries, but not across a NUL. A line ends after its "\n", at a
// NUL, or with the output (finish()). A line of more than pieceLimit
// characters, its end included, goes out in pieces of pieceLimit (one less
// where the piece would end inside a surrogate pair), counted from the
// line's start: the pieces are the same however the output was chunked.
// A line that spans chunks is held in one buffer appended to in place, so
// each character is copied a bounded number of times however small the
// chunks are.
class TStpOutputLines
{
public:
    // Takes a line or a piece of one, with its "\n" when it has one.
    using LineFunction = std::function<void(const QString &line)>;

    explicit TStpOutputLines(int pieceLimit = 65536);
    ~TStpOutputLines();

    // Begins a new output: nothing held, a fresh decoder.
    void clear();
    // Adds the next chunk and hands each line and piece it completes to
    // line, in order; answers the chunk's text up to its NUL, decoded.
    QString add(const QByteArray &chunk, const LineFunction &line);
    // The output's end: hands over the line that has no end yet, if any.
    void finish(const LineFunction &line);
    // Whether the output so far ends inside a line (after a piece, too).
    bool inLine() const { return m_inLine; }

private:
    int m_pieceLimit;
    std::unique_ptr<QTextDecoder> m_decoder;
    QString m_held; // the current piece of the open line, shorter than the limit
    bool m_inLine = false;
};

#endif // TSTPOUTPUTLINES_H
