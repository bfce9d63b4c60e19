#ifndef TKIVCHILDPROCESS_H
#define TKIVCHILDPROCESS_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;

// Runs one program as a child of the installer: every program the
// installer runs is started here. The child leads a process group of its
// own and is killed by the kernel when the installer dies, even by
// SIGKILL. It shares the installer's memory until its exec (vfork), so a
// start costs as little with a large heap as with a small one; until then
// it makes only async-signal-safe calls, with every signal blocked, and
// each signal the installer handles is back at its default action before
// they are unblocked, so no handler of the installer ever runs in it.
// Its end is noticed through a process descriptor where the kernel has
// them (5.3 and later), else through SIGCHLD, which must not be ignored or
// blocked (main sees to that); its output through pipes. GUI thread only;
// needs the application object, whose event loop brings the end and the
// output.
//
// A program that ends by itself is reaped at once, and what it left
// running in its group is its own. No program that still runs outlives
// the installer: endAll() sends SIGTERM to the process group of every
// program that runs, and SIGKILL after the grace period to each of those
// groups, also when the group's first process has ended meanwhile;
// finishEnding() waits for that before the installer exits. While a group
// is being ended its first process is kept unreaped until the group is
// empty, so that the group's number cannot go to another process.
//
// No wait for a program that had SIGKILL lasts longer than about two
// seconds: one that cannot die yet (stopped in a freezer, in an
// uninterruptible sleep) is then left to a thread that reaps it once it
// ends, and the log says so.
class TKivChildProcess : public QObject
{
    Q_OBJECT

public:
    // Between SIGTERM and SIGKILL.
    static const int kGraceMs = 5000;

    explicit TKivChildProcess(QObject *parent = nullptr);
    // A program that still runs is killed with its process group, and
    // reaped, or left to the reaper once the wait for it is over.
    ~TKivChildProcess() override;

    // A path, or a bare name looked up along PATH.
    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    QStringList arguments() const { return m_arguments; }
    // Empty: the installer's working directory.
    void setWorkingDirectory(const QString &directory) { m_workingDirectory = directory; }
    QString workingDirectory() const { return m_workingDirectory; }

    // "NAME=value" entries, empty ones left out: the program gets only
    // these. The default is the installer's own environment.
    void setEnvironment(const QStringList &environment);
    void inheritEnvironment();

    // Standard output and error read through pipes (readyRead... and
    // readAll...); off by default: both are /dev/null.
    void setOutputRead(bool read) { m_readOutput = read; }
    // The standard input of the program started next: these bytes, then
    // its end. Otherwise it is /dev/null.
    void setInput(const QByteArray &input);

    // Starts the program; true once it runs. A start is refused while the
    // program started before runs, while the output read at its end goes
    // out (a slot of finished() may start the next run), and once the
    // installer is ending.
    bool start();
    // Why the last start failed ("Permission denied"); empty after one
    // that succeeded.
    QString errorString() const { return m_error; }

    // Whether the program runs, until its end has been seen; false already
    // while the output read at the end goes out.
    bool isRunning() const { return m_running; }
    // Looks for an end that no event has brought yet; isRunning() after.
    bool poll();
    // The process id of the program started last; 0 before a start.
    qint64 processId() const { return m_pid; }
    // How it ended: by a signal, and the exit status or the signal's number.
    bool crashed() const { return m_crashed; }
    int exitCode() const { return m_exitCode; }

    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

    // Returns once the program has ended, running the pending events of the
    // application meanwhile (output slots, progress, repaints) without
    // polling, also while the application is quitting.
    void waitWhileRunning();

    // Sends SIGTERM to the process group of every program that runs, and
    // SIGKILL to those groups after graceMs unless they are empty by then
    // (while the event loop runs, or in finishEnding). A program still
    // there two seconds after SIGKILL is taken, in the event loop, as ended
    // by it (crashed, exit code SIGKILL; finished() goes out, so a wait for
    // it returns) and left to the reaper. From then on isEnding() is true
    // and no program starts. Only the first call counts.
    static void endAll(int graceMs = kGraceMs);
    static bool isEnding();
    // Ends the programs that run with their groups (endAll, unless that has
    // begun) and waits, without an event loop, until those groups are gone:
    // at most the grace period and a short while for SIGKILL. For the
    // installer's exit.
    static void finishEnding();

signals:
    void readyReadStandardOutput();
    void readyReadStandardError();
    // The end has been seen, once a start; the output read so far is
    // still there.
    void finished();

private:
    struct Channel
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QByteArray buffer;
    };

    // The end of each program still running a while after the ending's
    // SIGKILL.
    static void abandonRemaining();

    bool fail(int error);
    void watchEnd();
    void ended(bool ours);
    void stopWatching();
    // A pipe whose read end is watched; false with errno on failure.
    bool openChannel(Channel &channel, int *childEnd);
    // Reads what the pipe holds now (up to limit bytes); false at its end.
    bool readChannel(Channel &channel, int limit);
    void closeChannel(Channel &channel);

    QString m_program;
    QStringList m_arguments;
    QString m_workingDirectory;
    bool m_replaceEnvironment = false;
    QStringList m_environment;
    bool m_readOutput = false;
    bool m_hasInput = false;
    QByteArray m_input;

    QString m_error;
    pid_t m_pid = 0;
    bool m_running = false;
    bool m_handlingEnd = false;
    bool m_crashed = false;
    int m_exitCode = 0;
    int m_pidfd = -1;
    QSocketNotifier *m_endNotifier = nullptr;
    Channel m_output;
    Channel m_errors;
};

#endif // TKIVCHILDPROCESS_H
