#include <QtTest>

#include "tstpboundedoutput.h"

namespace {

// A character outside the basic plane: two UTF-16 units.
const QString kClef = QString::fromUtf8("\xf0\x9d\x84\x9e");

} // namespace

class tst_TStpBoundedOutput : public QObject
{
    Q_OBJECT

private slots:
    void cuts_data();
    void cuts();
    void pieces();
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
    QTest::addColumn<qint64>("leftOut");

    QTest::newRow("within the head") << QStringList{"abc", "de"} << 10 << 10 << false << "abcde" << "" << qint64(0);
    QTest::newRow("head, left out, tail")
        << QStringList{"abcdefghij", "klmno"} << 4 << 3 << false << "abcd" << "mno" << qint64(8);
    QTest::newRow("head and tail exactly") << QStringList{"abcd", "efg"} << 4 << 3 << false << "abcd" << "efg"
                                           << qint64(0);
    QTest::newRow("a piece larger than the tail")
        << QStringList{"0123456789"} << 2 << 3 << false << "01" << "789" << qint64(5);
    QTest::newRow("no tail") << QStringList{"abcdef", "gh"} << 2 << 0 << false << "ab" << "" << qint64(6);
    QTest::newRow("a character outside the BMP across the head limit")
        << QStringList{"ab" + kClef + "cd"} << 3 << 10 << false << "ab" << kClef + "cd" << qint64(0);
    QTest::newRow("a character outside the BMP that fits the head")
        << QStringList{"ab" + kClef, "cd"} << 4 << 10 << false << "ab" + kClef << "cd" << qint64(0);
    QTest::newRow("a character outside the BMP across the tail's start")
        << QStringList{"abc" + kClef + "d"} << 0 << 2 << false << "" << "d" << qint64(4);
    QTest::newRow("the same across pieces")
        << QStringList{"abc", kClef + "d", "e"} << 0 << 3 << false << "" << "de" << qint64(4);
    QTest::newRow("rich text: the head ends before a tag")
        << QStringList{"ab<br/>cd"} << 4 << 100 << true << "ab" << "<br/>cd" << qint64(0);
    QTest::newRow("rich text: the head ends before a character reference")
        << QStringList{"a &amp; b"} << 4 << 100 << true << "a " << "&amp; b" << qint64(0);
    QTest::newRow("rich text: the tail begins after a tag")
        << QStringList{"line<br/>next"} << 0 << 6 << true << "" << "next" << qint64(5);
    QTest::newRow("rich text: the tail begins after a character reference")
        << QStringList{"x &#128; y"} << 0 << 5 << true << "" << " y" << qint64(3);
    QTest::newRow("rich text: what is no reference is cut anywhere")
        << QStringList{"a & b"} << 3 << 100 << true << "a &" << " b" << qint64(0);
    QTest::newRow("rich text: a tag counts as one character")
        << QStringList{"&lt;b&gt;<br/>", "abc"} << 0 << 3 << true << "" << "abc" << qint64(4);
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

void tst_TStpBoundedOutput::pieces()
{
    // The tail's pieces, for a view that shows them one by one.
    TStpBoundedOutput output(0, 5, TStpBoundedOutput::RichText);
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
    QCOMPARE(output.firstPiece(), qint64(4));
    QCOMPARE(output.piece(4).toString(), QStringLiteral("56789"));
    QCOMPARE(output.leftOut(), qint64(17));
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
        last = (last + piece).right(1000);
    }
    QCOMPARE(head.size(), 1000);
    QVERIFY(head.startsWith(QLatin1String("piece 0;piece 1;")));
    QCOMPARE(output.tail(), last);
    QCOMPARE(output.leftOut(), total - 2000);
    QVERIFY(output.endPiece() - output.firstPiece() <= 1000 / 7 + 1);
}

QTEST_APPLESS_MAIN(tst_TStpBoundedOutput)
#include "tst_tstpboundedoutput.moc"
