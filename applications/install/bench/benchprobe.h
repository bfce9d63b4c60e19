/* What the bench probes (clickcost.c, stallprobe.c) share: a clock, the
 * GUI thread's CPU time and starting a helper program. */
#ifndef BENCHPROBE_H
#define BENCHPROBE_H

#include <spawn.h>
#include <stdio.h>
#include <sys/types.h>
#include <time.h>

extern char **environ;

/* Milliseconds on the monotonic clock. */
static inline double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The CPU time that the process's main thread, the GUI thread, has used,
 * in milliseconds: schedstat counts nanoseconds where stat counts ticks of
 * 10 ms. -1 when it cannot be read (the process has gone). */
static inline double cpuMs(long pid)
{
    char path[64];
    unsigned long long ns = 0;
    snprintf(path, sizeof path, "/proc/%ld/task/%ld/schedstat", pid, pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    const int read = fscanf(f, "%llu", &ns);
    fclose(f);
    return read == 1 ? ns / 1e6 : -1;
}

/* Starts argv[0] (looked up in PATH) beside the probe; its process id, or
 * -1. The caller reaps it. */
static inline pid_t spawn(char *const argv[])
{
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], NULL, NULL, argv, environ) != 0)
        return -1;
    return pid;
}

#endif
