/*
 * Feeds rpm output to TStpHashProgress in chunks and compares the position and maximum it reports
 * with expected values. One table-driven test pins the reading after every chunk of short samples;
 * a second cuts one long output in many ways and requires the same final reading with no step back
 * on the way. Both call restart() with the package count before the first read(), since that count
 * sets the starting maximum. A third test checks how the count is taken from the words of an rpm
 * command line.
 */
#include <QtTest>

#include "tstphashprogress.h"

namespace {

// Forty marks are the width assumed for a package until a complete line shows another, so the
// expected maximum starts at 40 times the package count.
const QString kMarks = QString(40, QLatin1Char('#'));
const QString kInstalling = QStringLiteral("Updating / installing...\n");
// What rpm 4.18 prints through a pipe before the packages, in the chunks
// it comes in.
const QStringList kPrelude{QStringLiteral("Verifying...                          "), kMarks + QLatin1Char('\n'),
                           QStringLiteral("Preparing...                          "), kMarks + QLatin1Char('\n'),
                           kInstalling};

QString packageLine(const QString &name)
{
    return name.leftJustified(38, QLatin1Char(' ')) + kMarks + QLatin1Char('\n');
}

QString shown(const TStpHashProgress &progress)
{
    return QStringLiteral("%1/%2").arg(progress.position()).arg(progress.maximum());
}

// b shows no less than a ("position/maximum").
bool noLess(const QString &a, const QString &b)
{
    // Cross-multiplying compares the two fractions exactly even when the maximum has grown between
    // them. From 79/80 to 119/120 the test is 119 * 80 = 9520 against 79 * 120 = 9480, so the bar
    // has moved forward. Both maximums must be positive for this to hold.
    const qint64 p = a.section(QLatin1Char('/'), 0, 0).toLongLong();
    const qint64 m = a.section(QLatin1Char('/'), 1, 1).toLongLong();
    const qint64 q = b.section(QLatin1Char('/'), 0, 0).toLongLong();
    const qint64 n = b.section(QLatin1Char('/'), 1, 1).toLongLong();
    return q * m >= p * n;
}

} // namespace

class tst_TStpHashProgress : public QObject
{
    Q_OBJECT

private slots:
    void progress_data();
    void progress();
    void chunkings_data();
    void chunkings();
    void packageCount_data();
    void packageCount();
};

void tst_TStpHashProgress::progress_data()
{
    QTest::addColumn<int>("packages");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("shown"); // position/maximum after each chunk

    QTest::newRow("the checks before the packages count for nothing")
        << 1 << kPrelude << QStringList{"0/40", "0/40", "0/40", "0/40", "0/40"};
    {
        // One mark a chunk, as rpm prints them while it writes the files.
        QStringList chunks = kPrelude;
        QStringList shown{"0/40", "0/40", "0/40", "0/40", "0/40"};
        chunks << QStringLiteral("gadget-1.0-1                          ");
        shown << "0/40";
        for (int i = 1; i <= 40; ++i) {
            chunks << QStringLiteral("#");
            // Mark 39 gives 39/40 and mark 40 leaves it there: the final step of the last expected
            // package is held back, so output alone does not fill the bar.
            shown << QStringLiteral("%1/40").arg(qMin(i, 39));
        }
        chunks << QStringLiteral("\n");
        shown << "39/40";
        QTest::newRow("one package, one mark a chunk") << 1 << chunks << shown;
    }
    QTest::newRow("two packages, a line a chunk")
        << 2 << (QStringList(kPrelude) << packageLine("a-1.0-1") << packageLine("b-1.0-1"))
        << QStringList{"0/80", "0/80", "0/80", "0/80", "0/80", "40/80", "79/80"};
    QTest::newRow("two packages in one chunk")
        << 2 << QStringList{kPrelude.join(QString()) + packageLine("a-1.0-1") + packageLine("b-1.0-1")}
        << QStringList{"79/80"};
    // The count runs on across chunks: 10 marks, then 10 + 25 = 35, then five more end the first
    // line at 40 and the one mark of b makes 41.
    QTest::newRow("a line cut inside its marks")
        << 2
        << QStringList{kPrelude.join(QString()) + QStringLiteral("a-1.0-1  ##########"), QString(25, '#'),
                       QStringLiteral("#####\nb-1.0-1  #")}
        << QStringList{"10/80", "35/80", "41/80"};
    // The check line has 50 marks here, so the maximum for one package becomes 50 before its own
    // line arrives, and 25 marks then read 25/50.
    QTest::newRow("the line width learned from the first complete line")
        << 1
        << QStringList{QStringLiteral("Preparing...  ") + QString(50, '#') + QLatin1Char('\n') + kInstalling,
                       QStringLiteral("a-1.0-1  ") + QString(25, '#')}
        << QStringList{"0/50", "25/50"};
    // A package line of a single mark leaves the maximum at 40, and its end does not round the
    // position up: it stays 1/40.
    QTest::newRow("a first complete line narrower than 40 marks")
        << 1 << QStringList{kInstalling, QStringLiteral("#"), QStringLiteral("\n")}
        << QStringList{"0/40", "1/40", "1/40"};
    QTest::newRow("without -v: lines of marks only")
        << 2
        << QStringList{kMarks + QLatin1Char('\n') + kMarks + QLatin1Char('\n') + kInstalling,
                       kMarks + QLatin1Char('\n'), kMarks + QLatin1Char('\n')}
        << QStringList{"0/80", "40/80", "79/80"};
    // Both script lines begin with marks but go on with text, so neither counts as a package nor
    // raises the maximum.
    QTest::newRow("a package's script prints marks")
        << 1
        << QStringList{kInstalling + packageLine("a-1.0-1"), QStringLiteral("# configuring\n"),
                       QStringLiteral("### done\n")}
        << QStringList{"39/40", "39/40", "39/40"};
    // Until the text after them comes, the marks look like a package's;
    // the bar then holds until the package's own marks pass them.
    QTest::newRow("script output cut after its marks")
        << 2
        << QStringList{kInstalling + packageLine("a-1.0-1"), QStringLiteral("###"), QStringLiteral(" done\n"),
                       packageLine("b-1.0-1")}
        << QStringList{"40/80", "43/80", "43/80", "79/80"};
    QTest::newRow("script output before a package's line")
        << 2
        << QStringList{kInstalling + packageLine("a-1.0-1"), QStringLiteral("# preparing b\n"),
                       packageLine("b-1.0-1")}
        << QStringList{"40/80", "40/80", "79/80"};
    QTest::newRow("packages named like the checks, in the install section")
        << 2 << QStringList{kInstalling + packageLine("Verifying-tools-1.0-1"), packageLine("Preparing-kit-2-1")}
        << QStringList{"40/80", "79/80"};
    // The line still gives the width.
    QTest::newRow("marks without the install section count for nothing")
        << 1 << QStringList{QStringLiteral("#"), QStringLiteral("##########"), QStringLiteral("\n")}
        << QStringList{"0/40", "0/40", "0/11"};
    // With one package expected, the first 20 marks of b leave the bar at 39/40. Only its complete
    // line raises the number to two, giving 2 * 40 = 80 and a position held at 79.
    QTest::newRow("more packages than the command line names")
        << 1 << QStringList{kInstalling + packageLine("a-1.0-1"), QStringLiteral("b-1.0-1  ") + QString(20, '#'),
                            QString(20, '#') + QLatin1Char('\n')}
        << QStringList{"39/40", "39/40", "79/80"};
    QTest::newRow("packages removed after the install count for nothing")
        << 1
        << QStringList{kInstalling + packageLine("a-2.0-1"), QStringLiteral("Cleaning up / removing...\n"),
                       packageLine("a-1.0-1")}
        << QStringList{"39/40", "39/40", "39/40"};
    QTest::newRow("output without marks")
        << 3 << QStringList{QStringLiteral("error: no such file\n")} << QStringList{"0/120"};
}

void tst_TStpHashProgress::progress()
{
    QFETCH(int, packages);
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, shown);
    QCOMPARE(chunks.size(), shown.size());

    TStpHashProgress progress;
    progress.restart(packages);
    // The leading :: is needed because the fetched list named shown hides the helper function.
    QCOMPARE(::shown(progress), QStringLiteral("0/%1").arg(packages * 40));
    QString before = ::shown(progress);
    for (int i = 0; i < chunks.size(); ++i) {
        const bool changed = progress.read(chunks.at(i));
        const QString now = ::shown(progress);
        QVERIFY2(now == shown.at(i),
                 qPrintable(QStringLiteral("after chunk %1: %2, expected %3").arg(i).arg(now, shown.at(i))));
        // read() must return true exactly when the position or the maximum differs from the
        // reading before, so every chunk of every row checks this too.
        QCOMPARE(changed, now != before);
        before = now;
    }

    // Starting over forgets the run before.
    progress.restart(packages);
    QCOMPARE(::shown(progress), QStringLiteral("0/%1").arg(packages * 40));
}

void tst_TStpHashProgress::chunkings_data()
{
    // One run of rpm with everything the bar must not follow: the checks,
    // script output with marks, a package more than named, removals.
    const QString output = QStringLiteral("Verifying...                          ") + kMarks + QLatin1Char('\n')
        + QStringLiteral("Preparing...                          ") + kMarks + QLatin1Char('\n') + kInstalling
        + packageLine("gadget-2.0-1") + QStringLiteral("# configuring\n### done\n")
        + packageLine("gadget-help-2.0-1") + QStringLiteral("## note: café ☕ 𝄞\n")
        + packageLine("gadget-extra-2.0-1") + QStringLiteral("Cleaning up / removing...\n")
        + packageLine("gadget-1.0-1");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("size"); // of each chunk; 0: cut in two at every position
    // Sizes 39, 40 and 41 lie around the length of a run of marks, so the cuts drift through the
    // lines. They count UTF-16 units, so a cut may also fall between the two halves of 𝄞.
    for (int size : {1, 2, 3, 7, 39, 40, 41, 64})
        QTest::newRow(qPrintable(QStringLiteral("chunks of %1").arg(size))) << output << size;
    QTest::newRow("two chunks, cut anywhere") << output << 0;
}

void tst_TStpHashProgress::chunkings()
{
    QFETCH(QString, output);
    QFETCH(int, size);

    TStpHashProgress whole;
    whole.restart(2);
    whole.read(output);
    // Three packages against two named: the bar ends near the end.
    QCOMPARE(shown(whole), QStringLiteral("119/120"));

    QList<QStringList> cuttings;
    if (size > 0) {
        QStringList chunks;
        for (int at = 0; at < output.size(); at += size)
            chunks << output.mid(at, size);
        cuttings << chunks;
    } else {
        for (int at = 1; at < output.size(); ++at)
            cuttings << QStringList{output.left(at), output.mid(at)};
    }
    for (const QStringList &chunks : qAsConst(cuttings)) {
        TStpHashProgress progress;
        progress.restart(2);
        QString before = shown(progress);
        for (const QString &chunk : chunks) {
            progress.read(chunk);
            const QString now = shown(progress);
            // The third package raises the maximum from 80 to 120 during the run, so positions
            // alone can't be compared; noLess() compares the shares instead.
            QVERIFY2(noLess(before, now), qPrintable(QStringLiteral("%1 after %2 at \"%3\"").arg(now, before, chunk)));
            QVERIFY(progress.position() < progress.maximum());
            before = now;
        }
        QCOMPARE(shown(progress), shown(whole));
    }
}

void tst_TStpHashProgress::packageCount_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("packages");
    QTest::newRow("two package files")
        << "-ivh --force-debian --root /r --dbpath /var/lib/rpm packages/a.rpm b-1.0-1.noarch.rpm" << 2;
    QTest::newRow("no package file counts as one") << "-Uvh gadget" << 1;
    // /srv/x.rpm belongs to --root and the quoted words are one value of --define, so a.RPM is the
    // only package word left.
    QTest::newRow("an option's value is no package") << "--root /srv/x.rpm --define \"_x y.rpm\" -i a.RPM" << 1;
    // --relocate carries its value after the equals sign and takes no further word, so a.rpm
    // counts; --prefix takes /p.rpm, which leaves a, b and c.
    QTest::newRow("relocated") << "-ivh --relocate=/opt=/usr/local a.rpm --prefix /p.rpm b.rpm c.rpm" << 3;
}

void tst_TStpHashProgress::packageCount()
{
    QFETCH(QString, commandLine);
    // Split as a configured command line is: blanks, double quotes group.
    QStringList words;
    const QStringList parts = commandLine.split(QLatin1Char('"'));
    for (int i = 0; i < parts.size(); ++i) {
        // Splitting at the quotes puts quoted text at the odd indexes, where it stays one word
        // with its blanks. In --define "_x y.rpm" -i, part 1 is _x y.rpm; the even parts are cut
        // at blanks and their empty pieces dropped.
        if (i % 2)
            words << parts.at(i);
        else
            words << parts.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QTEST(TStpHashProgress::packageCount(words), "packages");
}

// The moc output is included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(tst_TStpHashProgress)
#include "tst_tstphashprogress.moc"
