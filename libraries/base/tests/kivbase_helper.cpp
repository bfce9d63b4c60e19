// Runs one base-library call in a process of its own, for behaviour that
// depends on the process: its environment and locale, its command line,
// its standard output, once-per-process caches. Prints the result to
// standard output.
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kivutils.h"
#include "tkivpluginbase.h"

namespace {

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void setGlobal(const QString &name, const QString &value)
{
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    globals.setParamGlobal(name, value, false);
}

// Prints the settings file, then persists the "key=value" arguments as
// global parameters.
void persistAll(char **first, char **end)
{
    // First: a settings object made later would write the values out.
    print(QSettings().fileName());
    std::fflush(stdout);
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    for (char **argument = first; argument != end; ++argument) {
        const QString text = QString::fromLocal8Bit(*argument);
        const int equals = text.indexOf(QLatin1Char('='));
        globals.setParamGlobal(text.left(equals), text.mid(equals + 1), true);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "persist-without-application") == 0) {
        // persist-without-application key=value...
        persistAll(argv + 2, argv + argc);
        return 0;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    if (command == QLatin1String("language")) {
        // language [LANG parameter]
        if (args.size() > 2)
            setGlobal(QStringLiteral("LANG"), args.at(2));
        print(kivLanguageCode());
    } else if (command == QLatin1String("argv")) {
        // argv <index>: the argument as UTF-8 in hexadecimal, "null" when
        // there is none.
        const QString value = kivArgv(args.value(2).toInt());
        print(value.isNull() ? QStringLiteral("null") : QString::fromLatin1(value.toUtf8().toHex()));
    } else if (command == QLatin1String("brand")) {
        // brand <application directory> [brand parameter]
        kivSetAppPath(args.value(2));
        if (args.size() > 3)
            setGlobal(QStringLiteral("brand"), args.at(3));
        print(kivBrandingTag());
    } else if (command == QLatin1String("brand-again")) {
        // brand-again <application directory> <file>: the tag, then the
        // tag once file has been made, in one process.
        kivSetAppPath(args.value(2));
        const QString before = kivBrandingTag();
        QFile(args.value(3)).open(QIODevice::WriteOnly);
        print(before + QLatin1Char(',') + kivBrandingTag());
    } else if (command == QLatin1String("brand-each")) {
        // brand-each <log file> <application directory>...: the tag for each
        // directory in turn, in one process, separated by ",".
        TKivLog::defaultLog()->open(args.value(2));
        QStringList tags;
        for (const QString &dir : args.mid(3)) {
            kivSetAppPath(dir);
            tags.append(kivBrandingTag());
        }
        TKivLog::defaultLog()->close();
        print(tags.join(QLatin1Char(',')));
    } else if (command == QLatin1String("payload-entry")) {
        // payload-entry <log file>: looks a name up in the "@/" entry with
        // the log open there; prints argv[0].
        TKivLog::defaultLog()->open(args.value(2));
        kivLoadResource(QStringLiteral("ui/x.ui"), QStringList(QStringLiteral("@/")));
        TKivLog::defaultLog()->close();
        print(kivArgv(0));
    } else if (command == QLatin1String("persist-only")) {
        // persist-only key=value...: as persist, without a settings object
        // of its own to print the file's name.
        TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
        for (int i = 2; i < argc; ++i) {
            const QString text = QString::fromLocal8Bit(argv[i]);
            const int equals = text.indexOf(QLatin1Char('='));
            globals.setParamGlobal(text.left(equals), text.mid(equals + 1), true);
        }
    } else if (command == QLatin1String("persist") || command == QLatin1String("persist-exit")) {
        // persist[-exit] key=value...: ends by returning from main, or
        // through exit() with the application object still in place.
        persistAll(argv + 2, argv + argc);
        if (command == QLatin1String("persist-exit"))
            std::exit(0);
    } else if (command == QLatin1String("exception")) {
        // exception <text>: the text the exception writes, then its copy's.
        const TKivException *copy = nullptr;
        {
            const TKivException original(args.value(2).toUtf8().constData());
            copy = new TKivException(original);
        }
        std::fputs("|", stdout);
        std::fputs(copy->message(), stdout);
        delete copy;
    } else {
        return 2;
    }
    return 0;
}
