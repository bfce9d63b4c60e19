/*
 * Tests how TKivNumberFormatter turns a number of bytes into text such as "2 kilobytes" or
 * "1,234B". The flags are 1 for the abbreviated labels, 2 for the wordy ones and 4 for a thousands
 * separator; a unit of -1 picks the unit by size, 0 and up fixes it. The built-in label lists are
 * static and filled by the first formatter of the process, so the test of that filling needs a
 * process of its own.
 */
#include <QTranslator>
#include <QtTest>

#include <cmath>

#include "freshprocess.h"
#include "logcapture.h"
#include "tkivnumberformatter.h"

class tst_TKivNumberFormatter : public QObject
{
    Q_OBJECT

private slots:
    void builtInListsFilledOnce();
    void format_data();
    void format();
    void integerOverloads();
    void formatText();
    void setFormat();
    void setLists();
    void separatorTranslation_data();
    void separatorTranslation();
    void metaObject();
};

void tst_TKivNumberFormatter::builtInListsFilledOnce()
{
    // Every other test function makes formatters, which fill the lists.
    if (!isFreshTestProcess()) {
        // The ordinary run starts this function again in a new process and passes on its result;
        // the checks below run in that process.
        QString output;
        QVERIFY2(runTestInFreshProcess(QStringLiteral("builtInListsFilledOnce"), &output), qPrintable(output));
        return;
    }
    // Must come before the first formatter is made, even in the new process.
    QVERIFY(TKivNumberFormatter::sWordyList.isEmpty());
    QVERIFY(TKivNumberFormatter::sWordySingleList.isEmpty());
    QVERIFY(TKivNumberFormatter::sAbbreviatedList.isEmpty());
    const TKivNumberFormatter formatter(2, -1);
    QCOMPARE(TKivNumberFormatter::sWordyList,
             QStringList() << "%1 bytes" << "%1 kilobytes" << "%1 megabytes" << "%1 gigabytes" << "%1 terabytes");
    QCOMPARE(TKivNumberFormatter::sWordySingleList,
             QStringList() << "%1 byte" << "%1 kilobyte" << "%1 megabyte" << "%1 gigabyte" << "%1 terabyte");
    QCOMPARE(TKivNumberFormatter::sAbbreviatedList, QStringList() << "%1B" << "%1KB" << "%1MB" << "%1GB" << "%1TB");

    // Once filled, later formatters leave the lists as they are.
    TKivNumberFormatter::sWordyList[0] = QStringLiteral("%1 octets");
    TKivNumberFormatter::sAbbreviatedList[0] = QStringLiteral("%1o");
    // Changing the static lists is possible here because this process ends with the test;
    // elsewhere it would spoil the labels for the tests that follow.
    TKivNumberFormatter later(2, -1);
    QCOMPARE(TKivNumberFormatter::sWordyList.first(), QStringLiteral("%1 octets"));
    QCOMPARE(TKivNumberFormatter::sAbbreviatedList.first(), QStringLiteral("%1o"));
    // The label comes from the changed static list, so a formatter made later does not go back to
    // the built-in text.
    QCOMPARE(later.format(2.0), QStringLiteral("2 octets"));
}

void tst_TKivNumberFormatter::format_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("expected");
    const double k = 1024.0;
    // The next unit is taken only above 1024, so exactly 1024 stays in bytes and 1025 is 1
    // kilobyte.
    QTest::newRow("1024 is not above a kilobyte") << 2 << -1 << k << "1024 bytes";
    QTest::newRow("1025") << 2 << -1 << k + 1 << "1 kilobyte";
    QTest::newRow("2048") << 2 << -1 << 2 * k << "2 kilobytes";
    // 1.99 kilobytes are cut to 1, and the label is chosen after the cut: singular.
    QTest::newRow("fraction dropped, not rounded") << 2 << -1 << 1.99 * k << "1 kilobyte";
    QTest::newRow("1.5 gigabytes") << 2 << -1 << 1.5 * k * k * k << "1 gigabyte";
    // Zero takes the singular label, like one.
    QTest::newRow("zero") << 2 << -1 << 0.0 << "0 byte";
    QTest::newRow("one") << 2 << -1 << 1.0 << "1 byte";
    // Terabytes are the last unit: 1024 to the fifth power stays at 1024 of them instead of moving
    // on.
    QTest::newRow("1024 terabytes") << 2 << -1 << std::pow(k, 5) << "1024 terabytes";
    QTest::newRow("beyond terabytes") << 2 << -1 << std::pow(k, 6) << "1048576 terabytes";
    // The whole number is held to the largest signed 64-bit value; converting a larger double
    // would be undefined.
    QTest::newRow("beyond 64 bits is clamped") << 2 << -1 << 1e300 << "9223372036854775807 terabytes";
    QTest::newRow("not a number") << 2 << -1 << double(NAN) << "0 byte";
    QTest::newRow("abbreviated") << 1 << -1 << 3 * k * k << "3MB";
    QTest::newRow("abbreviated has no singular") << 1 << -1 << 1.0 << "1B";
    // 3 is both list flags, 1 and 2; the abbreviated list is taken.
    QTest::newRow("abbreviated wins over wordy") << 3 << -1 << 2 * k << "2KB";
    QTest::newRow("thousands") << 6 << 0 << 1234567.0 << "1,234,567 bytes";
    QTest::newRow("thousands, three digits") << 6 << 0 << 999.0 << "999 bytes";
    QTest::newRow("thousands, four digits") << 6 << 0 << 1000.0 << "1,000 bytes";
    // 1500 times 1024 terabytes is 1,536,000: the separator works on the number after the
    // division.
    QTest::newRow("thousands of terabytes") << 6 << -1 << 1500 * std::pow(k, 5) << "1,536,000 terabytes";
    // The minus sign is no digit: grouping must not count it. The flags 5 are 1 and 4.
    QTest::newRow("thousands, negative") << 5 << 0 << -1234.0 << "-1,234B";
    QTest::newRow("fixed unit") << 2 << 2 << 5 * k * k << "5 megabytes";
    // 512 bytes are half a kilobyte and are cut to 0; a fixed unit is kept even when nothing is
    // left.
    QTest::newRow("fixed unit, small value") << 1 << 1 << 512.0 << "0KB";
    // Unit 9 has no label, so the last unit, terabytes, is used for both the division and the
    // label.
    QTest::newRow("fixed unit beyond terabytes") << 1 << 9 << 2 * std::pow(k, 4) << "2TB";
    // Without list flags the size still picks megabytes and divides by it; just the label is
    // missing.
    QTest::newRow("no labels: the number") << 0 << -1 << 5 * k * k << "5";
}

void tst_TKivNumberFormatter::format()
{
    QFETCH(int, flags);
    QFETCH(int, unit);
    QFETCH(double, bytes);
    QFETCH(QString, expected);
    TKivNumberFormatter formatter(flags, unit);
    QCOMPARE(formatter.format(bytes), expected);
}

void tst_TKivNumberFormatter::integerOverloads()
{
    TKivNumberFormatter formatter(2, -1);
    // The LL makes the product 64 bits wide: 3 gigabytes do not fit a 32-bit int.
    QCOMPARE(formatter.format(3LL * 1024 * 1024 * 1024), QStringLiteral("3 gigabytes"));
    QCOMPARE(formatter.format(2048L), QStringLiteral("2 kilobytes"));
}

void tst_TKivNumberFormatter::formatText()
{
    TKivNumberFormatter formatter(2, -1);
    LogCapture log;
    QCOMPARE(formatter.format(QStringLiteral("2048")), QStringLiteral("2 kilobytes"));
    // The text is read as a floating-point number, so an exponent is allowed.
    QCOMPARE(formatter.format(QStringLiteral("1e3")), QStringLiteral("1000 bytes"));
    // Text that is no number gives a null string, not merely an empty one, and leaves a message in
    // the log.
    QVERIFY(formatter.format(QStringLiteral("abc")).isNull());
    QVERIFY(formatter.format(QString()).isNull());
    // The two spaces in the second message stand around the empty text.
    QCOMPARE(log.messages(), QStringList() << "Cannot format abc as a number" << "Cannot format  as a number");
}

void tst_TKivNumberFormatter::setFormat()
{
    TKivNumberFormatter formatter(2, -1);
    formatter.setFormat(1);
    QCOMPARE(formatter.getFormat(), 1);
    QCOMPARE(formatter.format(1.0), QStringLiteral("1B"));
    formatter.setFormat(4); // neither list flag: the lists stay
    QCOMPARE(formatter.getFormat(), 4);
    // The flag value is now 4, but the labels are still the abbreviated ones chosen before. 1234
    // bytes are cut to 1 kilobyte.
    QCOMPARE(formatter.format(1234.0), QStringLiteral("1KB"));
    formatter.setFormat(2);
    QCOMPARE(formatter.format(1.0), QStringLiteral("1 byte"));
}

void tst_TKivNumberFormatter::setLists()
{
    TKivNumberFormatter formatter(1 | 4, -1);
    // A copy of the built-in list is recognised too, not just the static object itself.
    const QStringList wordy = QStringList(TKivNumberFormatter::sWordyList);
    formatter.setLists(wordy, TKivNumberFormatter::sWordySingleList);
    // Recognising a built-in list swaps the list flag from 1 to 2 and keeps the separator flag 4.
    QCOMPARE(formatter.getFormat(), 2 | 4);
    formatter.setLists(TKivNumberFormatter::sAbbreviatedList, QStringList());
    QCOMPARE(formatter.getFormat(), 1 | 4);

    const QStringList free = QStringList() << "%1 bytes free" << "%1 kilobytes free" << "%1 megabytes free"
                                           << "%1 gigabytes free" << "%1 terabytes free";
    const QStringList freeSingle = QStringList() << "%1 byte free" << "%1 kilobyte free" << "%1 megabyte free"
                                                 << "%1 gigabyte free" << "%1 terabyte free";
    formatter.setLists(free, freeSingle);
    QCOMPARE(formatter.getFormat(), 1 | 4); // other lists leave the flags
    QCOMPARE(formatter.format(1025.0), QStringLiteral("1 kilobyte free"));
    QCOMPARE(formatter.format(5.0 * 1024 * 1024), QStringLiteral("5 megabytes free"));

    // Short lists: no label for the unit gives the number alone.
    formatter.setLists(QStringList() << "%1 b" << "%1 k", QStringList("%1 single"));
    // These lists stop at kilobytes, and the singular list at bytes, so the lines below reach
    // units with labels missing from one list or from both.
    QCOMPARE(formatter.format(2048.0), QStringLiteral("2 k"));
    QCOMPARE(formatter.format(1.0), QStringLiteral("1 single"));
    // There is no singular label for kilobytes, so the one from the first list is used.
    QCOMPARE(formatter.format(1025.0), QStringLiteral("1 k"));
    QCOMPARE(formatter.format(5.0 * 1024 * 1024), QStringLiteral("5"));
}

void tst_TKivNumberFormatter::separatorTranslation_data()
{
    QTest::addColumn<QString>("translation"); // empty: none installed
    QTest::addColumn<QString>("expected");
    QTest::newRow("no translation") << "" << "1,234,567 bytes";
    QTest::newRow("one character") << "separator_dot" << "1.234.567 bytes";
    // A translation longer than one character is ignored and the comma stays.
    QTest::newRow("a word is no separator") << "separator_word" << "1,234,567 bytes";
}

void tst_TKivNumberFormatter::separatorTranslation()
{
    QFETCH(QString, translation);
    QFETCH(QString, expected);
    // Removes itself from the application when it is destroyed, so a row's separator does not
    // carry over to the next.
    QTranslator translator;
    if (!translation.isEmpty()) {
        QVERIFY(translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/%1.qm").arg(translation)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Made after the translation is installed. Unit 0 keeps the number in bytes, so there are
    // enough digits for two separators.
    TKivNumberFormatter formatter(2 | 4, 0);
    QCOMPARE(formatter.format(1234567.0), expected);
}

void tst_TKivNumberFormatter::metaObject()
{
    const QMetaObject &meta = TKivNumberFormatter::staticMetaObject;
    QCOMPARE(QByteArray(meta.className()), QByteArray("TKivNumberFormatter"));
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
    // Equal count and offset mean that the class adds no signals, slots or properties to those of
    // QObject.
    QCOMPARE(meta.methodCount(), meta.methodOffset());
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    const TKivNumberFormatter formatter(2, -1);
    QVERIFY(!formatter.parent());
}

QTEST_GUILESS_MAIN(tst_TKivNumberFormatter)
#include "tst_tkivnumberformatter.moc"
