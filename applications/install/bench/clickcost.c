/* What one click costs a program's GUI thread: the probe of the click
 * benchmark (run-click.sh). Not a test.
 *
 *   clickcost PID WINDOW X Y CLICKS
 *
 * Clicks CLICKS times at X,Y in the window (xdotool, which moves the
 * pointer there first), each once the program's main thread (the GUI
 * thread) has been idle for kQuietMs, and prints one line a click:
 *   cpu MS busy MS
 * cpu: the main thread's CPU time from the click to the end of its work;
 * busy: from the click to the last sample in which it used CPU. Idle means
 * less than kIdleMs of CPU over kQuietMs. The display is $DISPLAY. */
#define _GNU_SOURCE
#include "benchprobe.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

static const double kQuietMs = 150.0;
static const double kIdleMs = 0.2;
static const double kLimitMs = 60000.0;

/* Waits until the thread has been idle for kQuietMs; answers the time of
 * the last sample that saw it work (start when none did), or -1. */
static double waitIdle(long pid, double start)
{
    double last = cpuMs(pid);
    double quietFrom = nowMs();
    double quietCpu = last;
    double lastWork = start;
    for (;;) {
        usleep(1000);
        const double cpu = cpuMs(pid);
        const double now = nowMs();
        if (cpu < 0 || now - start > kLimitMs)
            return -1;
        if (cpu > last)
            lastWork = now;
        last = cpu;
        if (cpu - quietCpu >= kIdleMs) {
            quietFrom = now;
            quietCpu = cpu;
        } else if (now - quietFrom >= kQuietMs) {
            return lastWork;
        }
    }
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: clickcost PID WINDOW X Y CLICKS\n");
        return 2;
    }
    const long pid = strtol(argv[1], NULL, 10);
    const int clicks = atoi(argv[5]);
    if (waitIdle(pid, nowMs()) < 0) {
        fprintf(stderr, "clickcost: the program did not become idle\n");
        return 1;
    }
    for (int i = 0; i < clicks; ++i) {
        char *click[] = {"xdotool", "mousemove", "--window", argv[2], argv[3], argv[4], "click", "1", NULL};
        const double cpu0 = cpuMs(pid);
        const double start = nowMs();
        const pid_t tool = spawn(click);
        if (tool < 0) {
            fprintf(stderr, "clickcost: cannot run xdotool\n");
            return 1;
        }
        /* The work that comes while xdotool runs counts too. */
        double lastWork = start;
        double seen = cpu0;
        while (waitpid(tool, NULL, WNOHANG) == 0) {
            usleep(1000);
            const double cpu = cpuMs(pid);
            if (cpu > seen)
                lastWork = nowMs();
            seen = cpu;
        }
        const double end = waitIdle(pid, lastWork);
        const double cpu1 = cpuMs(pid);
        if (end < 0 || cpu1 < 0) {
            fprintf(stderr, "clickcost: the program went away or stayed busy\n");
            return 1;
        }
        /* The quiet time at the end holds less than kIdleMs of CPU. */
        printf("cpu %.3f busy %.1f\n", cpu1 - cpu0, end - start);
        fflush(stdout);
    }
    return 0;
}
