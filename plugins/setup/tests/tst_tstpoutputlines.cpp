#include <QtTest>

#include "tstpoutputlines.h"

namespace {

using Chunking = QList<int>; // where the chunks after the first begin

// A character outside the basic plane, in UTF-8: two UTF-16 units.
const QByteArray kClef("\xf0\x9d\x84\x9e");

struct Outcome
{
    QStringList records;
    QString fault; // what was wrong along the way; empty when nothing
};

// The lines of bytes given in the chunks that chunking makes.
Outcome split(const QByteArray &bytes, const Chunking &chunking, int limit)
{
    Outcome outcome;
    TStpOutputLines lines(limit);
    const auto take = [&outcome](const QString &line) { outcome.records << line; };
    int kept = 0;    // characters of the chunks up to their NULs
    int emitted = 0; // characters handed over
    bool open = false;
    int from = 0;
    for (int i = 0; i <= chunking.size() && outcome.fault.isEmpty(); ++i) {
        const int to = i < chunking.size() ? chunking.at(i) : bytes.size();
        const QByteArray chunk = bytes.mid(from, to - from);
        from = to;
        const int before = outcome.records.size();
        const QString text = lines.add(chunk, take);
        kept += text.size();
        for (int r = before; r < outcome.records.size(); ++r)
            emitted += outcome.records.at(r).size();
        // No line is held whole past the limit: its pieces go out as the
        // limit is reached.
        if (kept - emitted >= limit)
            outcome.fault = QStringLiteral("%1 characters held after chunk %2").arg(kept - emitted).arg(i);
        // A NUL or a line end closes the line, other text opens it.
        if (chunk.contains('\0'))
            open = false;
        else if (!text.isEmpty())
            open = !text.endsWith(QLatin1Char('\n'));
        if (lines.inLine() != open)
            outcome.fault = QStringLiteral("inLine() is %1 after chunk %2").arg(lines.inLine()).arg(i);
    }
    lines.finish(take);
    return outcome;
}

// The same, character by character, for text of ASCII only.
QStringList model(const QByteArray &bytes, const Chunking &chunking, int limit)
{
    QStringList records;
    QString line;
    int from = 0;
    for (int i = 0; i <= chunking.size(); ++i) {
        const int to = i < chunking.size() ? chunking.at(i) : bytes.size();
        const QByteArray chunk = bytes.mid(from, to - from);
        from = to;
        for (const char c : chunk) {
            if (c == '\0')
                break;
            line += QLatin1Char(c);
            if (c == '\n' || line.size() == limit)
                records << std::exchange(line, QString());
        }
        if (chunk.contains('\0') && !line.isEmpty())
            records << std::exchange(line, QString());
    }
    if (!line.isEmpty())
        records << line;
    return records;
}

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

QString describe(const QStringList &records)
{
    QStringList sizes;
    for (const QString &record : records)
        sizes << QString::number(record.size());
    return QStringLiteral("%1 records of sizes %2").arg(records.size()).arg(sizes.join(QLatin1Char(' ')));
}

} // namespace

class tst_TStpOutputLines : public QObject
{
    Q_OBJECT

private slots:
    void chunkings_data();
    void chunkings();
};

void tst_TStpOutputLines::chunkings_data()
{
    // The output, a chunking of it and the records it makes; random
    // chunkings are tried beside it. Without a NUL, every chunking makes
    // the records of the output in one chunk; with one, those of the same
    // chunking cut character by character.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<Chunking>("chunking");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("lines, an empty one, the last without its end")
        << QByteArray("one\n\ntwo three\nfour") << 65536 << Chunking{2, 5, 6}
        << QStringList{"one\n", "\n", "two three\n", "four"};
    QTest::newRow("a NUL in a line, one chunk") << QByteArray("a\0b\nc\n", 6) << 65536 << Chunking{}
                                                << QStringList{"a"};
    QTest::newRow("a NUL in a line, the next line in the next chunk")
        << QByteArray("a\0b\nc\n", 6) << 65536 << Chunking{4} << QStringList{"a", "c\n"};
    QTest::newRow("a NUL ends the line held from the chunk before")
        << QByteArray("abc" "de\0xx\n" "fg\n", 12) << 65536 << Chunking{3, 9} << QStringList{"abcde", "fg\n"};
    QTest::newRow("a NUL at a chunk's start") << QByteArray("ab\0cd\nef\n", 9) << 65536 << Chunking{2}
                                              << QStringList{"ab"};
    QTest::newRow("a NUL in every chunk")
        << QByteArray("ab\0c" "d\0" "\0ef" "gh\n\0", 13) << 65536 << Chunking{4, 6, 9}
        << QStringList{"ab", "d", "gh\n"};
    QTest::newRow("a line without its end in pieces") << QByteArray(20, 'x') << 8 << Chunking{3, 11}
                                                      << QStringList{"xxxxxxxx", "xxxxxxxx", "xxxx"};
    QTest::newRow("lines that end at the limit and one after it")
        << QByteArray("xxxxxxx\nyyyyyyyy\nz\n") << 8 << Chunking{7, 9}
        << QStringList{"xxxxxxx\n", "yyyyyyyy", "\n", "z\n"};
    // Only the chunk that holds the NUL loses what follows it.
    QTest::newRow("a NUL in a line of pieces")
        << QByteArray("0123456789ab\0cd\nef\n", 19) << 8 << Chunking{5, 14}
        << QStringList{"01234567", "89ab", "d\n", "ef\n"};
    QTest::newRow("a character split between chunks")
        << QByteArray("caf\xc3\xa9 au lait\n") << 65536 << Chunking{4} << QStringList{QString::fromUtf8("caf\xc3\xa9 au lait\n")};
    QTest::newRow("a character outside the BMP at a piece's end")
        << QByteArray("abcdefg" + kClef + "hi\nj") << 8 << Chunking{8, 9}
        << QStringList{"abcdefg", QString::fromUtf8(kClef + "hi\n"), "j"};
    QTest::newRow("a NUL cuts a character short")
        << QByteArray("caf\xc3\0xx\n" "\xa9 tea\n", 14) << 65536 << Chunking{8}
        << QStringList{"caf", QStringLiteral("\ufffd tea\n")};

    // The handler's limit, in the reads of a pipe.
    const QByteArray line = QByteArray(200000, 'x') + '\n' + QByteArray(65536, 'y') + "\nz\n";
    Chunking reads;
    for (int at = 4096; at < line.size(); at += 4096)
        reads << at;
    QTest::newRow("long lines in reads of 4096")
        << line << 65536 << reads
        << QStringList{QString(65536, QLatin1Char('x')), QString(65536, QLatin1Char('x')), QString(65536, QLatin1Char('x')), QString(3392, QLatin1Char('x')) + QLatin1Char('\n'),
                       QString(65536, QLatin1Char('y')), "\n", "z\n"};
    QByteArray nulled = line;
    nulled[150000] = '\0'; // in the read from 147456 to 151552
    QTest::newRow("a long line with a NUL, in reads of 4096")
        << nulled << 65536 << reads
        << QStringList{QString(65536, QLatin1Char('x')), QString(65536, QLatin1Char('x')), QString(150000 - 131072, QLatin1Char('x')),
                       QString(200000 - 151552, QLatin1Char('x')) + QLatin1Char('\n'), QString(65536, QLatin1Char('y')),
                       "\n", "z\n"};
}

void tst_TStpOutputLines::chunkings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(Chunking, chunking);
    QFETCH(QStringList, records);

    const bool nul = bytes.contains('\0');
    const Outcome whole = split(bytes, Chunking(), limit);
    QVERIFY2(whole.fault.isEmpty(), qPrintable(whole.fault));
    const Outcome given = split(bytes, chunking, limit);
    QVERIFY2(given.fault.isEmpty(), qPrintable(given.fault));
    QVERIFY2(given.records == records, qPrintable(describe(given.records)));
    if (!nul)
        QVERIFY2(whole.records == records, qPrintable(describe(whole.records)));
    if (nul && !isAscii(bytes))
        return;

    QRandomGenerator random(qHash(QString::fromLatin1(QTest::currentDataTag())));
    for (int round = 0; round < 60; ++round) {
        Chunking cuts;
        const int mean = 1 + int(random.bounded(qMin(3 * limit, bytes.size())));
        for (int at = 1 + int(random.bounded(mean)); at < bytes.size(); at += 1 + int(random.bounded(mean)))
            cuts << at;
        const Outcome outcome = split(bytes, cuts, limit);
        const QString name = QStringLiteral("random chunking %1 (%2 chunks): ").arg(round).arg(cuts.size() + 1);
        QVERIFY2(outcome.fault.isEmpty(), qPrintable(name + outcome.fault));
        const QStringList expected = nul ? model(bytes, cuts, limit) : whole.records;
        QVERIFY2(outcome.records == expected,
                 qPrintable(name + describe(outcome.records) + QStringLiteral(", expected ") + describe(expected)));
    }
}

QTEST_APPLESS_MAIN(tst_TStpOutputLines)
#include "tst_tstpoutputlines.moc"
