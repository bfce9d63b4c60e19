#ifndef TKIVCOMMANDLINEPARSER_H
#define TKIVCOMMANDLINEPARSER_H

#include <QChar>
#include <QString>
#include <QStringList>

// Splits the command line into plug-in arguments (the bare words) and
// global parameters for this run (assignments given with an option that
// contains 'p': "-pname=value", "-p name=value", "-xpname=value"). All
// parsers share one static argument list, which parsing only extends.
class TKivCommandLineParser
{
public:
    TKivCommandLineParser(int argc, char **argv);
    explicit TKivCommandLineParser(const QStringList &args);

    // argv[0], the program, is skipped; words are local 8-bit text.
    void parse(int argc, char **argv);
    // Every element is parsed, the first included.
    void parse(const QStringList &args);
    // One argument; state is 'n' (normal) or 'p' (an assignment follows).
    void parseArg(const QString &arg, QChar &state);
    // Sets the global parameter of the first "name=value" in the text, not
    // persisted; a text without one sets nothing.
    void setArgParameter(const QString &text);

    int pluginCount();
    QString pluginArg(int i); // null when out of range

    static QStringList sslPluginArgs;
};

#endif // TKIVCOMMANDLINEPARSER_H
