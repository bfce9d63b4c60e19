#include "tkivcommandlineparser.h"

#include "tkivlog.h"
#include "tkivpluginbase.h"

#include <QFile>
#include <QRegularExpression>

QStringList TKivCommandLineParser::sslPluginArgs;

TKivCommandLineParser::TKivCommandLineParser(int argc, char **argv)
{
    parse(argc, argv);
}

TKivCommandLineParser::TKivCommandLineParser(const QStringList &args)
{
    parse(args);
}

void TKivCommandLineParser::parse(int argc, char **argv)
{
    if (argc <= 0 || !argv)
        return;
    QChar state = QLatin1Char('n');
    for (int i = 1; i < argc; ++i) {
        if (argv[i])
            parseArg(QFile::decodeName(argv[i]), state);
    }
}

void TKivCommandLineParser::parse(const QStringList &args)
{
    QChar state = QLatin1Char('n');
    for (const QString &arg : args)
        parseArg(arg, state);
}

void TKivCommandLineParser::parseArg(const QString &arg, QChar &state)
{
    if (state == QLatin1Char('p')) {
        setArgParameter(arg);
        state = QLatin1Char('n');
        return;
    }
    if (arg.isEmpty())
        return; // an empty word names no plug-in
    if (arg.at(0) != QLatin1Char('-')) {
        sslPluginArgs.append(arg);
        return;
    }
    // The first 'p' after the '-', wherever it is: "-xpa=1" and "--pa=1"
    // set a, "-plugin=x" sets lugin, "-help" takes the next word.
    const int p = arg.indexOf(QLatin1Char('p'), 1);
    if (p < 0)
        return;
    if (p == arg.size() - 1)
        state = QLatin1Char('p');
    else
        setArgParameter(arg.mid(p + 1));
}

void TKivCommandLineParser::setArgParameter(const QString &text)
{
    // The first name of letters, digits, '_' or '-' followed by '=' and a
    // value, searched in the text: " a=1" sets a. The value runs to the end.
    static const QRegularExpression assignment(QStringLiteral("([-\\w]+)=(.+)"),
                                               QRegularExpression::UseUnicodePropertiesOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = assignment.match(text);
    if (!match.hasMatch())
        return;
    const QString name = match.captured(1);
    const QString value = match.captured(2);
    TKivPluginBase parameters(static_cast<QObject *>(nullptr), nullptr);
    parameters.setParamGlobal(name, value, false);
    kivDebug(QStringLiteral("Setting Command Line Parameter: %1 = %2").arg(name, value));
}

int TKivCommandLineParser::pluginCount()
{
    return sslPluginArgs.size();
}

QString TKivCommandLineParser::pluginArg(int i)
{
    if (i < 0 || i >= sslPluginArgs.size())
        return QString();
    return sslPluginArgs.at(i);
}
