// Runs one io-library call, or plays a small program, in a process of its
// own; prints the result to standard output.
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "kivresource.h"
#include "tkivexecutablelist.h"
#include "tkivexecutablelocator.h"
#include "tkivfile.h"

namespace {

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// The unprivileged user "nobody".
bool dropPrivileges()
{
    return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command == QLatin1String("args")) {
        // args ...: each argument on a line of its own
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (command == QLatin1String("env")) {
        // env: the environment, one entry a line
        for (char **entry = environ; *entry; ++entry)
            std::printf("%s\n", *entry);
        return 0;
    }
    if (command == QLatin1String("cat")) {
        // cat: standard input to standard output
        int c;
        while ((c = std::getchar()) != EOF)
            std::putchar(c);
        return 0;
    }

    QCoreApplication app(argc, argv);
    if (command == QLatin1String("apppath")) {
        // apppath: two answers of TKivFile::appPath, the paths it set and
        // their persisted values
        print(TKivFile::appPath());
        print(TKivFile::appPath());
        print(kivAppPath());
        print(kivResourcePath());
        QSettings settings;
        print(settings.value(QStringLiteral("/zvok/global/app_path")).toString());
        print(settings.value(QStringLiteral("/zvok/global/resource_path")).toString());
        return 0;
    }
    if (command == QLatin1String("search")) {
        // search <name> <path> [nobody]: the executables found, then their
        // number
        if (argc > 4 && QByteArray(argv[4]) == "nobody" && ::geteuid() == 0 && !dropPrivileges()) {
            std::fputs("could not drop privileges\n", stderr);
            return 2;
        }
        TKivExecutableList list(nullptr, nullptr);
        TKivExecutableLocator locator(&list, QString::fromLocal8Bit(argv[2]), nullptr, nullptr);
        locator.setPath(QString::fromLocal8Bit(argv[3]));
        const int count = locator.search();
        for (TKivFile *file : qAsConst(list))
            print(file->path());
        print(QStringLiteral("count %1").arg(count));
        qDeleteAll(list);
        return 0;
    }
    std::fputs("unknown command\n", stderr);
    return 1;
}
