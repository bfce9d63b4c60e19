#ifndef FRESHPROCESS_H
#define FRESHPROCESS_H

#include <QString>
#include <QStringList>

// For state that a process sets up only once, which other test functions of
// the same program may have changed already: the test function runs again,
// alone, in a new process of the test program, started as CTest starts a
// test (fresh HOME, settings folders and TMPDIR).
//
//     if (!isFreshTestProcess()) {
//         QString output;
//         QVERIFY2(runTestInFreshProcess("appPathBeforeSet", &output), qPrintable(output));
//         return;
//     }
//     ... the checks, in the new process ...

// True in a process started by runTestInFreshProcess.
bool isFreshTestProcess();

// Runs the test function alone in a new process of the running test
// program and waits for it; true when it passed. output, when given, gets
// what the process wrote. launcher, when given, is the command that starts
// the program: the program's path and the function name are appended to it.
bool runTestInFreshProcess(const QString &function, QString *output = nullptr,
                           const QStringList &launcher = QStringList());

#endif // FRESHPROCESS_H
