#ifndef TSTPPROCESS_P_H
#define TSTPPROCESS_P_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <sys/types.h>
#include <vector>

class QSocketNotifier;

// compat: a QProcess that gives the program exactly the environment it is
// told. QProcess reads an empty environment as "inherit", so the child's
// environ is replaced between fork and exec instead.
//
// Every child also gets a process group of its own and is killed by the
// kernel when the installer dies, so that no program the installer started
// outlives it; endAll() ends them when the installer is asked to end.
//
// A child whose output nobody reads (setOutputDiscarded) is started
// without QProcess: QProcess forks, which copies the page tables of the
// whole installer and makes every page it writes afterwards fault, a cost
// that grows with the installer's memory (about 20 ms a start for a
// window with thousands of components). Such a child shares the
// installer's memory until its exec (vfork), and its end is noticed
// through a process descriptor. startChild(), isRunning(), childId(),
// crashed() and endCode() answer for a child started either way; only
// the GUI thread starts children.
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

    // The program's standard input, output and error are /dev/null, and
    // it is started without copying the installer's memory. Off by
    // default: its output is read through QProcess.
    void setOutputDiscarded(bool discarded);

    // Starts program() with arguments() in workingDirectory() (when set);
    // true once the program runs.
    bool startChild();
    // Whether the child started last runs (until its end has been seen).
    bool isRunning() const;
    // Its process id; 0 when none was started.
    qint64 childId() const;
    // How it ended: by a signal, and the exit status or the signal's number.
    bool crashed() const;
    int endCode() const;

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
    // The start without QProcess; false when the program did not start.
    bool spawnDiscarded();
    // Takes the ended child's status; false while it runs.
    bool reapChild(bool wait);

    bool m_discardOutput = false;
    // The child started without QProcess.
    pid_t m_childPid = 0;
    int m_childDescriptor = -1;
    QSocketNotifier *m_endNotifier = nullptr;
    bool m_childRunning = false;
    bool m_childCrashed = false;
    int m_childCode = 0;

    bool m_replace = false;
    std::vector<QByteArray> m_entries;
    std::vector<char *> m_pointers;
    pid_t m_parent = 0;
};

#endif // TSTPPROCESS_P_H
