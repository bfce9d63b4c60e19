// Runs one io-library call, or plays a small program, in a process of its
// own; prints the result to standard output.
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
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

// Writes text to a control file of the kernel, or an ordinary file.
bool writeText(const QByteArray &path, const QByteArray &text)
{
    FILE *file = std::fopen(path.constData(), "w");
    if (!file)
        return false;
    const bool written = std::fputs(text.constData(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

extern "C" void *sleepForever(void *)
{
    for (;;)
        ::pause();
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

    if (command == QLatin1String("launch") && argc > 4) {
        // launch ignore|block <signal number> <program> ...: starts the
        // program as a launcher that ignores or blocks that signal would
        const int signal = std::atoi(argv[3]);
        if (!std::strcmp(argv[2], "ignore")) {
            std::signal(signal, SIG_IGN);
        } else {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            sigprocmask(SIG_BLOCK, &set, nullptr);
        }
        ::execv(argv[4], argv + 4);
        std::perror("launch");
        return 127;
    }
    if (command == QLatin1String("threadexit") && argc > 2) {
        // threadexit <file>: ignores SIGTERM, starts a second thread, writes
        // its process id to file and ends its main thread; the second
        // thread sleeps until the process is killed
        std::signal(SIGTERM, SIG_IGN);
        pthread_t thread;
        if (pthread_create(&thread, nullptr, sleepForever, nullptr) != 0)
            return 2;
        const QByteArray path(argv[2]);
        const QByteArray partial = path + ".tmp";
        FILE *file = std::fopen(partial.constData(), "w");
        if (!file || std::fprintf(file, "%d\n", int(::getpid())) < 0 || std::fclose(file) != 0
            || std::rename(partial.constData(), path.constData()) != 0)
            return 2;
        pthread_exit(nullptr);
    }

    if (command == QLatin1String("freeze") && argc > 2) {
        // freeze <file>: moves itself into a cgroup of its own,
        // /sys/fs/cgroup/freezer/kiv-PID (the cgroup v1 freezer), writes
        // "PID PARENT" to file and freezes that cgroup: until it is thawed
        // it cannot die, as SIGKILL waits for the thaw (cgroup v2's freezer
        // lets it die). Thawed, it ends with status 0; status 3 when it
        // cannot be frozen here.
        const QByteArray root("/sys/fs/cgroup/freezer");
        const QByteArray group = root + "/kiv-" + QByteArray::number(::getpid());
        const QByteArray pid = QByteArray::number(::getpid());
        if (::mkdir(group.constData(), 0755) != 0) {
            std::perror("freeze: no cgroup v1 freezer");
            return 3;
        }
        const QByteArray path(argv[2]);
        const QByteArray partial = path + ".tmp";
        if (!writeText(group + "/cgroup.procs", pid)
            || !writeText(partial, pid + ' ' + QByteArray::number(::getppid()) + '\n')
            || std::rename(partial.constData(), path.constData()) != 0
            || !writeText(group + "/freezer.state", "FROZEN")) {
            std::perror("freeze");
            writeText(root + "/cgroup.procs", pid);
            ::rmdir(group.constData());
            return 3;
        }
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
