#ifndef TSTPBOUNDEDOUTPUT_H
#define TSTPBOUNDEDOUTPUT_H

#include <QString>

#include <deque>

// A bounded head and tail of a text that comes in pieces: a program's
// output, the messages of an install run. add() hands back the part of
// each piece that joins the first headLimit characters (for the caller to
// log or keep as it comes); the last tailLimit characters are kept, and
// what lies between is counted. The tail is always the text's end, however
// the text was cut into pieces. A cut never falls inside a surrogate pair,
// nor, in rich text, inside a tag (with the references it holds) or a
// character reference: the head ends before such a unit, the tail begins
// after it. A piece holds whole units. Nothing is left out of a text of at
// most headLimit + tailLimit characters: the tail then also holds the
// unit the head's end left to it. Keeps about twice tailLimit characters
// at most; the cost is linear in the text.
class TStpBoundedOutput
{
public:
    enum Format { PlainText, RichText };

    explicit TStpBoundedOutput(int headLimit = 65536, int tailLimit = 65536, Format format = PlainText);

    // Begins a new text: nothing kept, nothing left out.
    void clear();
    // Adds the next piece of the text; answers the part of it that joined
    // the head (empty once the head is full). length: the piece's
    // characters as length() counts them, when the caller has counted them
    // already (for another bounded output of the same text); -1: not yet.
    QString add(const QString &text, qint64 length = -1);

    // The characters of text: a surrogate pair, and in rich text a tag or
    // a character reference, counts as one.
    static qint64 length(const QString &text, Format format);

    // The characters between the head and the tail, left out: a surrogate
    // pair, and in rich text a tag or a character reference, counts as one.
    qint64 leftOut() const { return m_leftOut; }
    // The tail: the last tailLimit characters at most (but for the unit
    // the head left).
    QString tail() const;

    // The tail's pieces in the order they came, numbered from the first
    // add() since clear() that went beyond the head: from firstPiece() to
    // before endPiece(). A piece is what of one add() went to the tail; the
    // first may have lost its front since, but never all of it: no piece is
    // empty. The text holds until the next add() or clear().
    qint64 firstPiece() const { return m_first; }
    qint64 endPiece() const { return m_first + qint64(m_pieces.size()); }
    QStringRef piece(qint64 number) const;

private:
    // Leaves out the front of the tail and then of text (from at on, what
    // the head did not take) so that the tail fits; answers where text's
    // part in the tail begins. length: the characters of text from at on
    // (-1: not counted), less those left out.
    int trim(const QString &text, int at, qint64 *length);
    // A cut at at, or after the unit around it.
    int cutAfter(const QString &text, int at) const;

    int m_headLimit;
    int m_tailLimit;
    Format m_format;
    qint64 m_size = 0; // of the whole text
    qint64 m_headSize = 0;
    bool m_headFull = false;
    // The tail's pieces, each with its characters from where it begins in
    // the tail (-1: not counted), so that one counted is not counted again.
    struct Piece
    {
        QString text;
        qint64 length;
    };
    std::deque<Piece> m_pieces;
    int m_offset = 0; // where the tail begins in the first piece
    qint64 m_kept = 0;
    qint64 m_first = 0;
    qint64 m_leftOut = 0;
};

#endif // TSTPBOUNDEDOUTPUT_H
