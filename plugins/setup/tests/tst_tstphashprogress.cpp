#include <QtTest>

#include "tstphashprogress.h"

namespace {

const QString kMarks = QString(40, QLatin1Char('#'));
// What rpm 4.18 prints through a pipe before the packages, in the chunks
// it comes in.
const QStringList kPrelude{QStringLiteral("Verifying...                          "), kMarks + QLatin1Char('\n'),
                           QStringLiteral("Preparing...                          "), kMarks + QLatin1Char('\n'),
                           QStringLiteral("Updating / installing...\n")};

QString packageLine(const QString &name)
{
    return name.leftJustified(38, QLatin1Char(' ')) + kMarks + QLatin1Char('\n');
}

} // namespace

class tst_TStpHashProgress : public QObject
{
    Q_OBJECT

private slots:
    void progress_data();
    void progress();
    void packageCount_data();
    void packageCount();
};

void tst_TStpHashProgress::progress_data()
{
    QTest::addColumn<int>("packages");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QList<int>>("positions"); // after each chunk
    QTest::addColumn<int>("maximum");

    QTest::newRow("the checks before the packages count for nothing")
        << 1 << kPrelude << QList<int>{0, 0, 0, 0, 0} << 40;

    {
        // One mark a chunk, as rpm prints them while it writes the files.
        QStringList chunks = kPrelude;
        QList<int> positions{0, 0, 0, 0, 0};
        chunks << QStringLiteral("gadget-1.0-1                          ");
        positions << 0;
        for (int i = 1; i <= 40; ++i) {
            chunks << QStringLiteral("#");
            positions << qMin(i, 39);
        }
        chunks << QStringLiteral("\n");
        positions << 39;
        QTest::newRow("one package, one mark a chunk") << 1 << chunks << positions << 40;
    }
    QTest::newRow("two packages, a line a chunk")
        << 2 << (QStringList(kPrelude) << packageLine("a-1.0-1") << packageLine("b-1.0-1"))
        << QList<int>{0, 0, 0, 0, 0, 40, 79} << 80;
    QTest::newRow("two packages in one chunk")
        << 2 << QStringList{kPrelude.join(QString()) + packageLine("a-1.0-1") + packageLine("b-1.0-1")}
        << QList<int>{79} << 80;
    QTest::newRow("a line cut inside its marks")
        << 2
        << QStringList{kPrelude.join(QString()) + QStringLiteral("a-1.0-1  ##########"), QString(25, '#'),
                       QStringLiteral("#####\nb-1.0-1  #")}
        << QList<int>{10, 35, 41} << 80;
    QTest::newRow("the line width learned from the first complete line")
        << 1 << QStringList{QStringLiteral("Preparing...  ") + QString(50, '#') + QLatin1Char('\n'),
                            QStringLiteral("a-1.0-1  ") + QString(25, '#')}
        << QList<int>{0, 25} << 50;
    {
        QStringList chunks;
        QList<int> positions;
        for (int i = 1; i <= 20; ++i) {
            chunks << QStringLiteral("#");
            positions << i;
        }
        QTest::newRow("marks one at a time from the start") << 1 << chunks << positions << 40;
    }
    QTest::newRow("more packages than the command line names")
        << 1 << QStringList{packageLine("a-1.0-1"), packageLine("b-1.0-1")} << QList<int>{39, 79} << 80;
    QTest::newRow("packages removed after the install count for nothing")
        << 1
        << QStringList{QStringLiteral("Updating / installing...\n") + packageLine("a-2.0-1"),
                       QStringLiteral("Cleaning up / removing...\n"), packageLine("a-1.0-1")}
        << QList<int>{39, 39, 39} << 40;
    QTest::newRow("output without marks") << 3 << QStringList{QStringLiteral("error: no such file\n")}
                                          << QList<int>{0} << 120;
}

void tst_TStpHashProgress::progress()
{
    QFETCH(int, packages);
    QFETCH(QStringList, chunks);
    QFETCH(QList<int>, positions);
    QFETCH(int, maximum);
    QCOMPARE(chunks.size(), positions.size());

    TStpHashProgress progress;
    progress.restart(packages);
    int before = progress.position();
    for (int i = 0; i < chunks.size(); ++i) {
        const int maximumBefore = progress.maximum();
        const bool changed = progress.read(chunks.at(i));
        QVERIFY2(progress.position() == positions.at(i),
                 qPrintable(QStringLiteral("after chunk %1: %2, expected %3")
                                .arg(i)
                                .arg(progress.position())
                                .arg(positions.at(i))));
        QCOMPARE(changed, progress.position() != before || progress.maximum() != maximumBefore);
        // Never the whole while the tool still prints.
        QVERIFY(progress.position() < progress.maximum());
        before = progress.position();
    }
    QCOMPARE(progress.maximum(), maximum);

    // Starting over forgets the run before.
    progress.restart(packages);
    QCOMPARE(progress.position(), 0);
    QCOMPARE(progress.maximum(), packages * 40);
}

void tst_TStpHashProgress::packageCount_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("packages");
    QTest::newRow("two package files")
        << "-ivh --force-debian --root /r --dbpath /var/lib/rpm packages/a.rpm b-1.0-1.noarch.rpm" << 2;
    QTest::newRow("no package file counts as one") << "-Uvh gadget" << 1;
    QTest::newRow("an option's value is no package") << "--root /srv/x.rpm --define \"_x y.rpm\" -i a.RPM" << 1;
    QTest::newRow("relocated") << "-ivh --relocate=/opt=/usr/local a.rpm --prefix /p.rpm b.rpm c.rpm" << 3;
}

void tst_TStpHashProgress::packageCount()
{
    QFETCH(QString, commandLine);
    // Split as a configured command line is: blanks, double quotes group.
    QStringList words;
    const QStringList parts = commandLine.split(QLatin1Char('"'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i % 2)
            words << parts.at(i);
        else
            words << parts.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QTEST(TStpHashProgress::packageCount(words), "packages");
}

QTEST_APPLESS_MAIN(tst_TStpHashProgress)
#include "tst_tstphashprogress.moc"
