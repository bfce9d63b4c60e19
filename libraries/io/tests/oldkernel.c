/* Preloaded, makes a program see a kernel older than 5.3, which has no
 * process descriptors: pidfd_open fails with ENOSYS, and clone drops
 * CLONE_PIDFD, as kernels before 5.2 ignore flags they do not know.
 * With KIV_OLD_KERNEL_LATE set, pidfd_open fails only once the process
 * has ended: a program that ends before its end is watched, every time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

int pidfd_open(pid_t pid, unsigned int flags)
{
    (void)flags;
    if (getenv("KIV_OLD_KERNEL_LATE")) {
        siginfo_t info;
        while (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }
    errno = ENOSYS;
    return -1;
}

typedef int (*CloneFunction)(int (*)(void *), void *, int, void *, ...);

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    /* The optional arguments are passed on as they came. */
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    static CloneFunction real;
    if (!real)
        real = (CloneFunction)dlsym(RTLD_NEXT, "clone");
    return real(fn, stack, flags & ~CLONE_PIDFD, arg, parentTid, tls, childTid);
}
