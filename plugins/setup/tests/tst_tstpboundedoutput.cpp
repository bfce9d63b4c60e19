/*
 * Tests a buffer that keeps the beginning and the end of a text given in pieces and counts what
 * falls between. add() hands back the part of a piece that belongs to the head, tail() gives the
 * end that is kept, and leftOut() counts characters. A surrogate pair and, in rich text, a tag or
 * a character reference count as one unit and are not split. The cases pin exact cuts first, then
 * check that the outcome does not depend on where the pieces end, that the numbered pieces join up
 * to the tail, and that a long run of small pieces stays within bounds.
 */
#include <QtTest>

#include "tstpboundedoutput.h"

namespace {

// A character outside the basic plane: two UTF-16 units.
const QString kClef = QString::fromUtf8("\xf0\x9d\x84\x9e");

} // namespace

// Qt Test runs a slot once for each row of the _data slot named after it, so a new case for cuts,
// chunkings, countWherever or noEmptyPiece is a new row and needs no new code.
class tst_TStpBoundedOutput : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data();
    void cuts();
    void chunkings_data();
    void chunkings();
    void countWherever_data();
    void countWherever();
    void pieces();
    void noEmptyPiece_data();
    void noEmptyPiece();
    void largeText();
};

void tst_TStpBoundedOutput::cuts_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("headLimit");
    QTest::addColumn<int>("tailLimit");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QString>("head"); // what add() handed back, joined
    QTest::addColumn<QString>("tail");
    // Counted in characters as shown, while both limits are in UTF-16 units. Head, tail and
    // leftOut therefore need not add up to the size of the text.
    QTest::addColumn<qint64>("leftOut");

    QTest::newRow("within the head") << QStringList{"abc", "de"} << 10 << 10 << false << "abcde" << "" << qint64(0);
    // 15 characters less 4 for the head and 3 for the tail leave 8. The head fills up inside the
    // first piece, so add() returns only "abcd" of it and nothing of the second.
    QTest::newRow("head, left out, tail")
        << QStringList{"abcdefghij", "klmno"} << 4 << 3 << false << "abcd" << "mno" << qint64(8);
    QTest::newRow("head and tail exactly") << QStringList{"abcd", "efg"} << 4 << 3 << false << "abcd" << "efg"
                                           << qint64(0);
    QTest::newRow("a piece larger than the tail")
        << QStringList{"0123456789"} << 2 << 3 << false << "01" << "789" << qint64(5);
    QTest::newRow("no tail") << QStringList{"abcdef", "gh"} << 2 << 0 << false << "ab" << "" << qint64(6);
    // The pair takes units 2 and 3, so a limit of 3 would split it. The head stops at 2 units and
    // the pair opens the tail instead.
    QTest::newRow("a character outside the BMP across the head limit")
        << QStringList{"ab" + kClef + "cd"} << 3 << 10 << false << "ab" << kClef + "cd" << qint64(0);
    QTest::newRow("a character outside the BMP that fits the head")
        << QStringList{"ab" + kClef, "cd"} << 4 << 10 << false << "ab" + kClef << "cd" << qint64(0);
    // 6 units with a tail of 2 would start at unit 4, the second half of the pair. The start moves
    // forward to 5, and a, b, c and the pair make 4 left out.
    QTest::newRow("a character outside the BMP across the tail's start")
        << QStringList{"abc" + kClef + "d"} << 0 << 2 << false << "" << "d" << qint64(4);
    QTest::newRow("the same across pieces")
        << QStringList{"abc", kClef + "d", "e"} << 0 << 3 << false << "" << "de" << qint64(4);
    QTest::newRow("rich text: the head ends before a tag")
        << QStringList{"ab<br/>cd"} << 4 << 100 << true << "ab" << "<br/>cd" << qint64(0);
    QTest::newRow("rich text: the head ends before a character reference")
        << QStringList{"a &amp; b"} << 4 << 100 << true << "a " << "&amp; b" << qint64(0);
    // 13 units with a tail of 6 would start at unit 7, inside the tag at 4 to 8. The start moves
    // past it, and the four letters and the tag count as 5.
    QTest::newRow("rich text: the tail begins after a tag")
        << QStringList{"line<br/>next"} << 0 << 6 << true << "" << "next" << qint64(5);
    QTest::newRow("rich text: the tail begins after a character reference")
        << QStringList{"x &#128; y"} << 0 << 5 << true << "" << " y" << qint64(3);
    // No semicolon closes the ampersand, so it is plain text and the head may end right after it.
    QTest::newRow("rich text: what is no reference is cut anywhere")
        << QStringList{"a & b"} << 3 << 100 << true << "a &" << " b" << qint64(0);
    // Left out are "&lt;", "b", "&gt;" and the tag: 4 units from 14 characters of markup.
    QTest::newRow("rich text: a tag counts as one character")
        << QStringList{"&lt;b&gt;<br/>", "abc"} << 0 << 3 << true << "" << "abc" << qint64(4);
    // Unit 14 lies in the reference at 12 to 16, but that reference is part of the tag's
    // attribute. Going back only to the ampersand would still split the tag, so the head has to
    // end at 2.
    QTest::newRow("rich text: the head ends before a tag that holds a reference")
        << QStringList{"ab<a title=\"&amp;\">cd"} << 14 << 100 << true << "ab" << "<a title=\"&amp;\">cd" << qint64(0);
    // 21 units with a tail of 8 would start at 13, again in the reference inside the tag. Stopping
    // after its semicolon would leave the end of a tag in the tail; the start has to reach 19.
    QTest::newRow("rich text: the tail begins after a tag that holds a reference")
        << QStringList{"ab<a title=\"&amp;\">cd"} << 0 << 8 << true << "" << "cd" << qint64(3);
    // A text no longer than both limits together loses nothing. The head gives up one unit to
    // spare the pair, and the tail takes it, holding 4 units although its limit is 3.
    QTest::newRow("a character outside the BMP across the head limit, head and tail exactly")
        << QStringList{"ab" + kClef + "cd"} << 3 << 3 << false << "ab" << kClef + "cd" << qint64(0);
    QTest::newRow("rich text: a tag across the head limit, head and tail exactly")
        << QStringList{"ab<br/>cd"} << 4 << 5 << true << "ab" << "<br/>cd" << qint64(0);
    // One unit more than both limits together, and the tail is held to its own limit of 3 again.
    // The pair then fits neither side and is the 1 left out.
    QTest::newRow("a character outside the BMP across the head limit, one more")
        << QStringList{"ab" + kClef + "cde"} << 3 << 3 << false << "ab" << "cde" << qint64(1);
    QTest::newRow("plain text: markup is text") << QStringList{"ab<br/>cd"} << 4 << 100 << false << "ab<b"
                                                << "r/>cd" << qint64(0);
}

void tst_TStpBoundedOutput::cuts()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, headLimit);
    QFETCH(int, tailLimit);
    QFETCH(bool, rich);

    TStpBoundedOutput output(headLimit, tailLimit, rich ? TStpBoundedOutput::RichText : TStpBoundedOutput::PlainText);
    // The second run feeds the same pieces to the same object after clear(). Head room still
    // counted as used, or an old piece still kept, would change its results.
    for (int run = 0; run < 2; ++run) {
        QString head;
        for (const QString &piece : qAsConst(pieces))
            head += output.add(piece);
        QTEST(head, "head");
        QTEST(output.tail(), "tail");
        QTEST(output.leftOut(), "leftOut");
        // A new text starts from nothing.
        output.clear();
        QCOMPARE(output.tail(), QString());
        QCOMPARE(output.leftOut(), qint64(0));
    }
}

void tst_TStpBoundedOutput::chunkings_data()
{
    // A text, and where the pieces of one chunking of it end; random
    // chunkings are tried beside it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("headLimit");
    QTest::addColumn<int>("tailLimit");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QList<int>>("ends");
    QTest::addColumn<int>("tailSize");
    QTest::addColumn<qint64>("leftOut"); // -1: as in one piece

    // A program's error output as four reads of a pipe: numbered lines,
    // then a character outside the BMP just where the tail would begin.
    QString lines;
    for (int i = 0; i < 1000; ++i) {
        QString line = QStringLiteral("line %1 ").arg(i);
        lines += line + QString(127 - line.size(), QLatin1Char('x')) + QLatin1Char('\n');
    }
    const QString output = lines + kClef + QString(65535, QLatin1Char('y'));
    // The text has 193537 units, so a tail of 65536 would start at 128001, the second half of the
    // pair. It starts at 128002 with 65535 units. Between the head and that lie 62466 units, or
    // 62465 characters, as the pair counts once. The last piece has 66401 units and exceeds the
    // tail by itself.
    QTest::newRow("a character outside the BMP at the tail's start, a piece alone longer than the tail")
        << output << 65536 << 65536 << false << QList<int>{42414, 85083, 127136, 193537} << 65535 << qint64(62465);
    QTest::newRow("the same, the last piece the whole tail")
        << output << 65536 << 65536 << false << QList<int>{65536, 128000, 193537} << 65535 << qint64(62465);

    // Messages of the install page: rich text, no head.
    QString messages;
    for (int i = 0; i < 400; ++i)
        messages += QStringLiteral("message %1 &amp; <b>more</b> %2<br/>").arg(i, 3, 10, QLatin1Char('0')).arg(kClef);
    // Each end lies just past a "<br/>", which is 5 characters long, so a piece is one whole
    // message.
    const QList<int> messageEnds = [&messages] {
        QList<int> ends;
        for (int at = messages.indexOf(QLatin1String("<br/>")); at >= 0;
             at = messages.indexOf(QLatin1String("<br/>"), at + 1))
            ends << at + 5;
        return ends;
    }();
    // 37 characters of each message, shown as 23; the tail would begin
    // inside the last "<br/>" of message 372.
    QTest::newRow("rich text, messages") << messages << 0 << 1000 << true << messageEnds << 999
                                         << qint64(373 * 23);
    // The search starts near the end of message 372 and finds the "<b>" of message 373; adding 1
    // puts the tail's start on its second character. The tail then skips the 2 characters left of
    // the tag. The 15 more left out are message 373 up to and including "<b>".
    const int inTag = messages.indexOf(QLatin1String("<b>"), messages.size() - 1001) + 1;
    QTest::newRow("rich text, the tail's start inside a tag")
        << messages << 0 << messages.size() - inTag << true << messageEnds << messages.size() - inTag - 2
        << qint64(373 * 23 + 15);

    // Plain text of characters outside the BMP only: every cut falls
    // beside or inside one.
    QString clefs;
    for (int i = 0; i < 3000; ++i)
        clefs += kClef;
    // 6000 units. The head takes 100 of its 101, which is 50 characters. The tail would start at
    // the odd unit 5001 and so holds 998 of its 999, which is 499 characters.
    QTest::newRow("characters outside the BMP, odd limits")
        << clefs << 101 << 999 << false << QList<int>{2, 600, 6000} << 998 << qint64(3000 - 50 - 499);
    // The limits add up to the 6000 units of the text. The head stops at 3000, and the tail takes
    // the remaining 3000, one more than its own limit, so that nothing is left out.
    QTest::newRow("characters outside the BMP, head and tail exactly")
        << clefs << 3001 << 2999 << false << QList<int>{3000, 6000} << 3000 << qint64(0);
}

void tst_TStpBoundedOutput::chunkings()
{
    QFETCH(QString, text);
    QFETCH(int, headLimit);
    QFETCH(int, tailLimit);
    QFETCH(bool, rich);
    QFETCH(QList<int>, ends);
    QFETCH(int, tailSize);
    QFETCH(qint64, leftOut);

    const TStpBoundedOutput::Format format = rich ? TStpBoundedOutput::RichText : TStpBoundedOutput::PlainText;
    // Where a piece may end: not inside a unit.
    const auto between = [&](int at) {
        if (at <= 0 || at >= text.size())
            return true;
        // A low surrogate at this place means that the pair's first half lies just before it.
        if (text.at(at).isLowSurrogate())
            return false;
        if (!rich)
            return true;
        // Looks back for the nearest opening character and checks that its closing one comes
        // before the cut. An opening character that is never closed does not forbid a cut, since
        // indexOf() then gives -1.
        const int open = text.lastIndexOf(QLatin1Char('<'), at - 1);
        const int amp = text.lastIndexOf(QLatin1Char('&'), at - 1);
        return (open < 0 || text.indexOf(QLatin1Char('>'), open) < at)
            && (amp < 0 || text.indexOf(QLatin1Char(';'), amp) < at);
    };
    // What is wrong with the outcome of a chunking; empty when nothing.
    // counted: each piece is given with its length, as counted for
    // another output of the same text.
    const auto run = [&](const QList<int> &cuts, qint64 *count, bool counted = false) {
        TStpBoundedOutput output(headLimit, tailLimit, format);
        const auto add = [&](const QString &piece) {
            return output.add(piece, counted ? TStpBoundedOutput::length(piece, format) : -1);
        };
        QString head;
        int from = 0;
        for (int end : cuts) {
            head += add(text.mid(from, end - from));
            from = end;
        }
        // The given lists of ends finish at the text's size, so this last piece is empty for them.
        // The check for empty pieces below thereby covers an empty add() too.
        head += add(text.mid(from));
        const QString tail = output.tail();
        *count = output.leftOut();
        QString pieces;
        for (qint64 n = output.firstPiece(); n < output.endPiece(); ++n)
            pieces += output.piece(n);
        // Head, what was left out and the tail make up the text.
        if (!text.startsWith(head))
            return QStringLiteral("the head is not the text's beginning");
        if (tail.size() != tailSize || !text.endsWith(tail))
            return QStringLiteral("the tail of %1 is not the text's last %2").arg(tail.size()).arg(tailSize);
        if (leftOut >= 0 && output.leftOut() != leftOut)
            return QStringLiteral("%1 left out, expected %2").arg(output.leftOut()).arg(leftOut);
        // Head and tail could each match their end of the text and still have a gap between them.
        // With a count of 0 they must join without one.
        if (output.leftOut() == 0 && head + tail != text)
            return QStringLiteral("nothing left out, but the head and the tail are not the text");
        if (pieces != tail)
            return QStringLiteral("the pieces are not the tail");
        for (qint64 n = output.firstPiece(); n < output.endPiece(); ++n) {
            if (output.piece(n).isEmpty())
                return QStringLiteral("piece %1 is empty").arg(n);
        }
        return QString();
    };

    // The text in a single piece gives the count that all the chunkings below are held to.
    qint64 whole = 0;
    QString fault = run(QList<int>(), &whole);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("one piece: ") + fault));
    qint64 count = 0;
    fault = run(ends, &count);
    QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("the given pieces: ") + fault));
    QCOMPARE(count, whole);
    // Seeded from the row's name and not from the clock, so a round that fails can be run again
    // with the same cuts.
    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    for (int round = 0; round < 40; ++round) {
        QList<int> cuts;
        // The largest step between two cuts, up to three times the tail limit, so rounds range
        // from tiny pieces to ones longer than the tail. qMax() keeps the bound above 0 for a tail
        // limit of 0.
        const int mean = 1 + int(random.bounded(3 * qMax(tailLimit, 1)));
        // The first cut may be at 0, which makes the first piece empty.
        for (int at = int(random.bounded(mean)); at < text.size(); at += 1 + int(random.bounded(mean))) {
            // Moves a cut forward out of a unit. The loop ends at the text's end at the latest,
            // since between() is true there, and such a cut is then dropped.
            while (!between(at))
                ++at;
            if (at < text.size() && (cuts.isEmpty() || at > cuts.last()))
                cuts << at;
        }
        // Odd rounds pass each piece's length along and even ones pass -1; both must come to the
        // same count.
        const bool counted = round % 2 == 1;
        fault = run(cuts, &count, counted);
        const QString name = QStringLiteral("random chunking %1 (%2 pieces%3): ")
                                 .arg(round)
                                 .arg(cuts.size() + 1)
                                 .arg(counted ? QStringLiteral(", lengths given") : QString());
        QVERIFY2(fault.isEmpty(), qPrintable(name + fault));
        QVERIFY2(count == whole, qPrintable(name + QStringLiteral("%1 left out, in one piece %2").arg(count).arg(whole)));
    }
}

void tst_TStpBoundedOutput::countWherever_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("rich");

    QTest::newRow("a character outside the BMP") << kClef << false;
    QTest::newRow("rich text: a character outside the BMP") << kClef << true;
    QTest::newRow("rich text: a tag") << QStringLiteral("<br/>") << true;
    QTest::newRow("rich text: a character reference") << QStringLiteral("&amp;") << true;
    QTest::newRow("plain text: markup is text") << QStringLiteral("<br/>") << false;
}

void tst_TStpBoundedOutput::countWherever()
{
    // The count of what is left out looks at many characters at a time: a
    // unit counts as one wherever it lies among them, and at a text's end.
    QFETCH(QString, unit);
    QFETCH(bool, rich);
    // The pair is one character in either format. A tag or a reference is one only in rich text;
    // as plain text "<br/>" counts 5.
    const qint64 unitCount = rich || unit == kClef ? 1 : unit.size();
    // Lengths just below, at and above 16, and one well beyond it, with the unit at each position
    // from the front to the very end.
    for (int size : {1, 15, 16, 17, 40}) {
        for (int at = 0; at <= size; ++at) {
            const QString text = QString(at, QLatin1Char('a')) + unit + QString(size - at, QLatin1Char('b'));
            // With both limits 0 nothing is kept, so leftOut() must cover the whole text.
            TStpBoundedOutput output(0, 0, rich ? TStpBoundedOutput::RichText : TStpBoundedOutput::PlainText);
            output.add(text);
            QVERIFY2(output.leftOut() == size + unitCount,
                     qPrintable(QStringLiteral("at %1 of %2: %3 left out").arg(at).arg(size).arg(output.leftOut())));
        }
    }
}

void tst_TStpBoundedOutput::pieces()
{
    // The tail's pieces, for a view that shows them one by one.
    TStpBoundedOutput output(0, 5, TStpBoundedOutput::RichText);
    // Of 12 characters the last 5 stay: all of "ddd" and two of "ccc". Pieces 0 and 1 are dropped,
    // yet the others keep the numbers they got when added, and endPiece() is one past the last.
    for (const char *text : {"aaa", "bbb", "ccc", "ddd"})
        output.add(QString::fromLatin1(text));
    QCOMPARE(output.tail(), QStringLiteral("ccddd"));
    QCOMPARE(output.firstPiece(), qint64(2));
    QCOMPARE(output.endPiece(), qint64(4));
    QCOMPARE(output.piece(2).toString(), QStringLiteral("cc"));
    QCOMPARE(output.piece(3).toString(), QStringLiteral("ddd"));
    QVERIFY(output.piece(1).isNull());
    QCOMPARE(output.leftOut(), qint64(7));
    // A piece too large for the tail is cut on its way in.
    output.add(QStringLiteral("0123456789"));
    // The new piece fills the tail alone, so pieces 2 and 3 go. The 5 characters they held and the
    // first 5 of the new piece raise the count from 7 to 17.
    QCOMPARE(output.firstPiece(), qint64(4));
    QCOMPARE(output.piece(4).toString(), QStringLiteral("56789"));
    QCOMPARE(output.leftOut(), qint64(17));
}

void tst_TStpBoundedOutput::noEmptyPiece_data()
{
    // The older piece, cut at its front, ends inside a unit: the unit's
    // end is the piece's end.
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("tailLimit");
    QTest::addColumn<bool>("rich");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<qint64>("leftOut");
    QTest::addColumn<qint64>("firstPiece");

    const QString reference = QLatin1Char('&') + QString(29, QLatin1Char('a')) + QLatin1Char(';');
    // 43 units with a tail of 31 would start at 12, inside the long reference. Nothing of that
    // piece can stay, so the piece itself has to go and firstPiece() becomes 1.
    QTest::newRow("a 31-character reference ahead of two references, a tail of 31")
        << QStringList{reference, "&nbsp;&nbsp;"} << 31 << true << "&nbsp;&nbsp;" << qint64(1) << qint64(1);
    QTest::newRow("rich text: a tag ahead of text")
        << QStringList{"<br/>", "abc"} << 5 << true << "abc" << qint64(1) << qint64(1);
    QTest::newRow("rich text: text and a reference ahead of text")
        << QStringList{"ab&amp;", "xyz"} << 7 << true << "xyz" << qint64(3) << qint64(1);
    QTest::newRow("a character outside the BMP ahead of text")
        << QStringList{kClef, "ab"} << 3 << false << "ab" << qint64(1) << qint64(1);
    // 11 units with a tail of 7 would start at 4, inside the tag. The first piece is dropped whole
    // and the second has nothing left after its tag, so both go.
    QTest::newRow("two older pieces, the second cut to nothing")
        << QStringList{"xy", "<br/>", "abcd"} << 7 << true << "abcd" << qint64(3) << qint64(2);
}

void tst_TStpBoundedOutput::noEmptyPiece()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, tailLimit);
    QFETCH(bool, rich);

    TStpBoundedOutput output(0, tailLimit, rich ? TStpBoundedOutput::RichText : TStpBoundedOutput::PlainText);
    for (const QString &piece : qAsConst(pieces))
        output.add(piece);
    QTEST(output.tail(), "tail");
    QTEST(output.leftOut(), "leftOut");
    QTEST(output.firstPiece(), "firstPiece");
    // Dropped pieces still count towards the numbering, so the end equals the number of pieces
    // added.
    QCOMPARE(output.endPiece(), qint64(pieces.size()));
    for (qint64 n = output.firstPiece(); n < output.endPiece(); ++n)
        QVERIFY2(!output.piece(n).isEmpty(), qPrintable(QStringLiteral("piece %1 is empty").arg(n)));
}

void tst_TStpBoundedOutput::largeText()
{
    // Megabytes in small pieces: what is kept stays within the limits,
    // and the count of what was left out is exact.
    const int pieces = 200000;
    TStpBoundedOutput output(1000, 1000);
    qint64 total = 0;
    QString head;
    QString last;
    for (int i = 0; i < pieces; ++i) {
        const QString piece = QStringLiteral("piece %1;").arg(i);
        total += piece.size();
        head += output.add(piece);
        // A simple model of the tail to compare with: the last 1000 characters seen so far,
        // without holding the whole text.
        last = (last + piece).right(1000);
    }
    QCOMPARE(head.size(), 1000);
    QVERIFY(head.startsWith(QLatin1String("piece 0;piece 1;")));
    QCOMPARE(output.tail(), last);
    // The pieces have neither pairs nor markup, so no cut is moved, both limits are filled
    // exactly, and one unit is one character.
    QCOMPARE(output.leftOut(), total - 2000);
    // Each piece is at least 8 characters long ("piece 0;"), so 143 is a generous bound. It would
    // fail if the pieces in range grew with the number added.
    QVERIFY(output.endPiece() - output.firstPiece() <= 1000 / 7 + 1);
}

// Only strings are handled, so the test runs without an application object.
QTEST_APPLESS_MAIN(tst_TStpBoundedOutput)
#include "tst_tstpboundedoutput.moc"
