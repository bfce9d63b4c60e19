#ifndef TSTPPROCESS_P_H
#define TSTPPROCESS_P_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <sys/types.h>
#include <vector>

// compat: a QProcess that gives the program exactly the environment it is
// told. QProcess reads an empty environment as "inherit", so the child's
// environ is replaced between fork and exec instead.
//
// Every child also gets a process group of its own and is killed by the
// kernel when the installer dies, so that no program the installer started
// outlives it; endAll() ends them when the installer is asked to end.
class TStpProcess : public QProcess
{
    Q_OBJECT

public:
    explicit TStpProcess(QObject *parent);
    ~TStpProcess() override;

    // "NAME=value" entries, empty ones left out; the program gets only
    // these. Without a call the environment is inherited.
    void setChildEnvironment(const QStringList &environment);
    void inheritEnvironment();

    // Returns once the program has ended, running the pending events of
    // the application meanwhile (output slots, progress, repaints) without
    // polling, also while the application is quitting.
    void waitWhileRunning();

    // The environment of the package tool: nothing of the installer's
    // but LD_LIBRARY_PATH.
    static QStringList toolEnvironment();

    // Sends SIGTERM to the process group of every running child, and
    // SIGKILL to the groups still there after graceMs. From then on
    // isEnding() is true: callers start no new child.
    static void endAll(int graceMs = 5000);
    static bool isEnding();

protected:
    void setupChildProcess() override;

private:
    bool m_replace = false;
    std::vector<QByteArray> m_entries;
    std::vector<char *> m_pointers;
    pid_t m_parent = 0;
};

#endif // TSTPPROCESS_P_H
