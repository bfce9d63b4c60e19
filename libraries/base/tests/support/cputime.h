#ifndef CPUTIME_H
#define CPUTIME_H

#include <QtGlobal>

// The CPU time the calling thread has used, in milliseconds. A bound on
// work belongs on this: a busy machine hardly changes it, where the time
// on the clock grows with every other program.
qint64 threadCpuMs();

#endif // CPUTIME_H
