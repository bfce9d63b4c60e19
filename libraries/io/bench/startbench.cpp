// What a program start costs the installer while its heap is large: the
// installer's own way (TKivChildProcess) against glibc's posix_spawn and
// against QProcess. Not a test; see docs/benchmarks.md, "Starting programs".
//
//   kivio_startbench [RUNS [HEAP_MIB [PROGRAM]]]
//
// RUNS starts of each kind (default 300), interleaved, with HEAP_MIB MiB
// (default 200) allocated and written to before the first, so that every
// page of it is mapped, as the installer's heap is while it runs. PROGRAM
// (default /bin/true) runs without arguments. For each kind two medians:
// "start", until the call that starts the program has returned, and
// "round trip", until the program's end has been seen (as the installer
// waits: through the event loop for TKivChildProcess, waitpid for
// posix_spawn, waitForFinished for QProcess). Then the ratio of
// TKivChildProcess to posix_spawn. Exit status 0 when that ratio is at
// most 2 for both medians, 1 otherwise.

#include "tkivchildprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Times
{
    std::vector<double> start;
    std::vector<double> roundTrip;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool runSpawn(const QByteArray &program, Times *times)
{
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return false;
    times->start.push_back(ms(timer));
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    times->roundTrip.push_back(ms(timer));
    return WIFEXITED(status);
}

bool runChild(const QString &program, Times *times)
{
    TKivChildProcess child;
    child.setProgram(program);
    QElapsedTimer timer;
    timer.start();
    if (!child.start())
        return false;
    times->start.push_back(ms(timer));
    child.waitWhileRunning();
    times->roundTrip.push_back(ms(timer));
    return !child.crashed();
}

bool runQProcess(const QString &program, Times *times)
{
    QProcess process;
    process.setProgram(program);
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted())
        return false;
    times->start.push_back(ms(timer));
    if (!process.waitForFinished())
        return false;
    times->roundTrip.push_back(ms(timer));
    return process.exitStatus() == QProcess::NormalExit;
}

void print(const char *name, const Times &times)
{
    std::printf("%-18s %10.3f %12.3f\n", name, median(times.start), median(times.roundTrip));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    const long heapMiB = argc > 2 ? std::atol(argv[2]) : 200;
    const QString program = QString::fromLocal8Bit(argc > 3 ? argv[3] : "/bin/true");
    if (runs < 1 || heapMiB < 0) {
        std::fprintf(stderr, "usage: %s [RUNS [HEAP_MIB [PROGRAM]]]\n", argv[0]);
        return 2;
    }

    // Written to, so that the pages are mapped; kept until the end.
    const size_t heapBytes = size_t(heapMiB) << 20;
    char *heap = static_cast<char *>(std::malloc(heapBytes ? heapBytes : 1));
    if (!heap)
        return 2;
    std::memset(heap, 1, heapBytes);
    // The writes count as seen: the compiler keeps them.
    asm volatile("" : : "r"(heap) : "memory");

    Times spawn, child, qprocess;
    const QByteArray path = QFile::encodeName(program);
    // A few rounds first, so that the program's file is in the page cache.
    for (int i = 0; i < 5; ++i) {
        Times warm;
        runSpawn(path, &warm);
        runChild(program, &warm);
    }
    for (int i = 0; i < runs; ++i) {
        if (!runSpawn(path, &spawn) || !runChild(program, &child) || !runQProcess(program, &qprocess)) {
            std::fprintf(stderr, "%s could not be run\n", qPrintable(program));
            return 2;
        }
    }

    std::printf("%d starts each of %s, %ld MiB heap; medians in ms\n", runs, qPrintable(program), heapMiB);
    std::printf("%-18s %10s %12s\n", "", "start", "round trip");
    print("posix_spawn", spawn);
    print("TKivChildProcess", child);
    print("QProcess", qprocess);
    const double startRatio = median(child.start) / median(spawn.start);
    const double tripRatio = median(child.roundTrip) / median(spawn.roundTrip);
    std::printf("TKivChildProcess / posix_spawn: start %.2f, round trip %.2f\n", startRatio, tripRatio);
    std::free(heap);
    return startRatio <= 2 && tripRatio <= 2 ? 0 : 1;
}
