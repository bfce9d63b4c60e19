/*
 * Reads the calling thread's CPU clock and cuts it to whole milliseconds.
 */
#include "cputime.h"

#include <ctime>

qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
