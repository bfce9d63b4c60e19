/*
 * Checks how the words of a command line turn into global parameters or plugin arguments. A test
 * function builds a parser and then looks at two places that outlive it: the dictionary
 * TKivPluginBase::sGlobals and the static list TKivCommandLineParser::sslPluginArgs. The
 * dictionary is emptied by init(), but the list keeps growing through the whole run. Tests that
 * look at the list therefore note its size first and compare only what came after it.
 */
#include <QSettings>
#include <QtTest>

#include "logcapture.h"
#include "tkivcommandlineparser.h"
#include "tkivpluginbase.h"

class tst_TKivCommandLineParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void forms_data();
    void forms();
    void argumentVector();
    void emptyVector();
    void forThisRunOnly();
    void listGrows();
    void logLine();

private:
    QStringList globals() const;
};

void tst_TKivCommandLineParser::init()
{
    // Runs before each test function and each data row. globals() lists the whole dictionary, so a
    // parameter left over from an earlier row would break the next comparison.
    TKivPluginBase::sGlobals->clear();
    // This is the same store that forThisRunOnly() writes to, so its value is gone before another
    // function starts.
    QSettings().clear();
}

// The global parameters as "name=value", in key order.
QStringList tst_TKivCommandLineParser::globals() const
{
    QStringList result;
    for (const QString &key : TKivPluginBase::sGlobals->keys())
        result.append(key + QLatin1Char('=') + TKivPluginBase::sGlobals->getString(key));
    return result;
}

void tst_TKivCommandLineParser::forms_data()
{
    QTest::addColumn<QStringList>("args");
    // Compared with globals(), which sorts by key. A row that sets several names has to list them
    // in key order, not in the order of the arguments.
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("plugins");

    QTest::newRow("-plog=x") << QStringList("-plog=/tmp/x.log") << QStringList("log=/tmp/x.log") << QStringList();
    QTest::newRow("-p log=x") << (QStringList() << "-p" << "log=/tmp/x.log") << QStringList("log=/tmp/x.log")
                              << QStringList();
    // An option without a p takes no word: -x is dropped, and -p still gets the word after it.
    QTest::newRow("-x -p log=x") << (QStringList() << "-x" << "-p" << "log=x") << QStringList("log=x")
                                 << QStringList();
    // Letters before the p are skipped and the assignment is the text after it, here log=x.
    QTest::newRow("-xplog=x") << QStringList("-xplog=x") << QStringList("log=x") << QStringList();
    QTest::newRow("assignment then words") << (QStringList() << "-plog=/tmp/x.log" << "foo" << "bar")
                                           << QStringList("log=/tmp/x.log") << (QStringList() << "foo" << "bar");
    QTest::newRow("value holds '='") << (QStringList() << "-p" << "a=b=c") << QStringList("a=b=c")
                                     << QStringList();
    // With an empty value the key is not even created, otherwise globals() would return "a=".
    QTest::newRow("empty value sets nothing") << (QStringList() << "-p" << "a=") << QStringList() << QStringList();
    QTest::newRow("trailing -p") << QStringList("-p") << QStringList() << QStringList();
    // Case counts: -P is an option without a p and is dropped, so a=1 is an ordinary word and goes
    // to the plugin.
    QTest::newRow("capital P is no assignment") << (QStringList() << "-P" << "a=1") << QStringList()
                                                << QStringList("a=1");
    // The word after -p is taken as an assignment even when it looks like an option, and the
    // hyphen stays in the name.
    QTest::newRow("hyphen in the name") << (QStringList() << "-p" << "-x=1") << QStringList("-x=1")
                                        << QStringList();
    QTest::newRow("-plugin=x sets lugin") << QStringList("-plugin=x") << QStringList("lugin=x") << QStringList();
    // The p is the last character of -help, so it acts like a plain -p and uses up the next word.
    QTest::newRow("-help takes the next word") << (QStringList() << "-help" << "a=1") << QStringList("a=1")
                                               << QStringList();
    QTest::newRow("options without p") << (QStringList() << "-v" << "--verbose" << "word") << QStringList()
                                       << QStringList("word");
    QTest::newRow("leading blank skipped") << (QStringList() << "-p" << " a=1") << QStringList("a=1")
                                           << QStringList();
    QTest::newRow("value keeps blanks") << (QStringList() << "-p" << "title=A  b ") << QStringList("title=A  b ")
                                        << QStringList();
    QTest::newRow("later assignment wins") << (QStringList() << "-pa=1" << "-pa=2") << QStringList("a=2")
                                           << QStringList();
    // The word is used up by -p although it sets nothing, so it must not turn up among the plugin
    // arguments either.
    QTest::newRow("no '=' sets nothing") << (QStringList() << "-p" << "word") << QStringList() << QStringList();
    QTest::newRow("empty word skipped") << (QStringList() << "" << "w") << QStringList() << QStringList("w");
    // The empty word counts as the one -p was waiting for. The w after it is therefore an ordinary
    // word again.
    QTest::newRow("empty assignment word") << (QStringList() << "-p" << "" << "w") << QStringList()
                                           << QStringList("w");
    QTest::newRow("non-ascii name") << QStringList(QString::fromUtf8("-pgröße=1"))
                                    << QStringList(QString::fromUtf8("größe=1")) << QStringList();
    // A string list has no program name to drop, unlike the argv form in argumentVector().
    QTest::newRow("first element is parsed") << (QStringList() << "/usr/bin/install" << "x")
                                             << QStringList() << (QStringList() << "/usr/bin/install" << "x");
    // An '=' with no name before it is passed over: "=a=b" sets a to b.
    QTest::newRow("text before the name skipped") << (QStringList() << "-p" << "=a=b" << "-p=c=d")
                                                  << (QStringList() << "a=b" << "c=d") << QStringList();
    // The x is followed by a blank and not by '=', so the search moves on to y.
    QTest::newRow("first name followed by '='") << (QStringList() << "-p" << "x y=1") << QStringList("y=1")
                                                << QStringList();
    QTest::newRow("grouped flags, assignment next") << (QStringList() << "-xvp" << "a=1") << QStringList("a=1")
                                                    << QStringList();
    QTest::newRow("grouped flags, assignment joined") << QStringList("-xvpa=1") << QStringList("a=1")
                                                      << QStringList();
    // Only the first p counts. In --output=pa=1 it is the one inside "output", which leaves
    // ut=pa=1 and not a=1.
    QTest::newRow("long option: the text after its first p")
        << (QStringList() << "--prefix=a=1" << "--output=pa=1") << (QStringList() << "refix=a=1" << "ut=pa=1")
        << QStringList();
    QTest::newRow("long option ending in p takes the next word") << (QStringList() << "--help" << "a=1")
                                                                 << QStringList("a=1") << QStringList();
    QTest::newRow("any text before the p") << QStringList("-x=pa=1") << QStringList("a=1") << QStringList();
    QTest::newRow("value with a line break") << (QStringList() << "-p" << "a=1\n2") << QStringList("a=1\n2")
                                             << QStringList();
}

void tst_TKivCommandLineParser::forms()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, plugins);
    const int before = TKivCommandLineParser::sslPluginArgs.size();
    TKivCommandLineParser parser(args);
    QCOMPARE(globals(), parameters);
    QCOMPARE(TKivCommandLineParser::sslPluginArgs.mid(before), plugins);
    // pluginCount() covers the shared list, including the words of earlier parsers, so the old
    // size has to be added.
    QCOMPARE(parser.pluginCount(), before + plugins.size());
}

void tst_TKivCommandLineParser::argumentVector()
{
    QByteArray program("/opt/setup/install");
    QByteArray option("-p");
    // The argument vector carries bytes in the local 8-bit encoding. The comparisons below hold
    // only if the parser decodes them the same way.
    QByteArray assignment = QString::fromUtf8("pfad=/tmp/Ärger").toLocal8Bit();
    QByteArray word = QString::fromUtf8("wört").toLocal8Bit();
    char *argv[] = {program.data(), option.data(), assignment.data(), word.data(), nullptr};
    const int before = TKivCommandLineParser::sslPluginArgs.size();
    // The count leaves out the closing null pointer. The program name in argv[0] must not reach
    // the plugin list, so only the last word is expected there.
    TKivCommandLineParser parser(4, argv);
    QCOMPARE(TKivPluginBase::sGlobals->getString(QStringLiteral("pfad")), QString::fromUtf8("/tmp/Ärger"));
    QCOMPARE(TKivCommandLineParser::sslPluginArgs.mid(before), QStringList(QString::fromUtf8("wört")));
    QCOMPARE(parser.pluginArg(before), QString::fromUtf8("wört"));
    // An index past the end or below zero gives a null string.
    QVERIFY(parser.pluginArg(before + 1).isNull());
    QVERIFY(parser.pluginArg(-1).isNull());
}

void tst_TKivCommandLineParser::emptyVector()
{
    const int before = TKivCommandLineParser::sslPluginArgs.size();
    TKivCommandLineParser none(0, nullptr);
    QByteArray program("prog");
    char *argv[] = {program.data(), nullptr};
    TKivCommandLineParser programOnly(1, argv);
    // Read after both parsers have run. As the count is shared, this also shows that programOnly
    // added nothing.
    QCOMPARE(none.pluginCount(), before);
    QVERIFY(TKivPluginBase::sGlobals->isEmpty());
}

void tst_TKivCommandLineParser::forThisRunOnly()
{
    QSettings().setValue(QStringLiteral("/zvok/global/log"), QStringLiteral("/var/old.log"));
    TKivPluginBase reader(static_cast<QObject *>(nullptr), "reader");
    QCOMPARE(reader.paramStringGlobal(QStringLiteral("log")), QStringLiteral("/var/old.log"));
    TKivCommandLineParser parser(QStringList("-plog=/tmp/new.log"));
    // The parameter from the command line now hides the stored one for the same reader object.
    QCOMPARE(reader.paramStringGlobal(QStringLiteral("log")), QStringLiteral("/tmp/new.log"));
    // The stored setting is untouched, so a later run without the option gets the old path again.
    QCOMPARE(QSettings().value(QStringLiteral("/zvok/global/log")).toString(), QStringLiteral("/var/old.log"));
    // A text is not seen by the typed readers.
    TKivCommandLineParser numbers(QStringList("-pUseDefaults=1"));
    QCOMPARE(reader.paramLongGlobal(QStringLiteral("UseDefaults")), 0L);
}

void tst_TKivCommandLineParser::listGrows()
{
    const int before = TKivCommandLineParser::sslPluginArgs.size();
    TKivCommandLineParser first(QStringList() << "same" << "same");
    TKivCommandLineParser second(QStringList("same"));
    // Duplicates are kept, and both parsers append to the same list: two words from the first, one
    // from the second.
    QCOMPARE(TKivCommandLineParser::sslPluginArgs.mid(before), QStringList() << "same" << "same" << "same");
    QCOMPARE(first.pluginCount(), second.pluginCount());
}

void tst_TKivCommandLineParser::logLine()
{
    // Has to exist before the parser, which does its work, logging included, in the constructor.
    LogCapture log;
    // The %1 in the value must come out in the log unchanged and not be treated as a place to fill
    // in.
    TKivCommandLineParser parser(QStringList() << "-p" << "a=b %1");
    QVERIFY(log.contains(QStringLiteral("Setting Command Line Parameter: a = b %1")));
}

QTEST_GUILESS_MAIN(tst_TKivCommandLineParser)
#include "tst_tkivcommandlineparser.moc"
