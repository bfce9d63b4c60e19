#include "tkivchildprocess.h"

#include "tkivlog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// compat: glibc 2.36's header declares pidfd_open without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

// How long the installer waits for a process to go after SIGKILL: one that
// cannot die yet (frozen, in an uninterruptible sleep) is left to a reaper.
const int kKillWaitMs = 2000;
// One notice of a pipe reads at most this; its rest after the program's
// end at most kDrainLimit, as a process left in the group may write on.
const int kReadChunk = 65536;
const int kDrainLimit = 1024 * 1024;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// fd, or a copy of it above the standard descriptors, which the child
// replaces; fd is closed then. -1 with errno on failure.
int aboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

void retire(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    // It may be the sender of the slot that runs.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

// What the child does between vfork and its exec, prepared by the parent.
struct ChildSetup
{
    const char *path = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    const char *directory = nullptr; // null: the installer's
    int input = -1;                  // these become 0, 1 and 2
    int output = -1;
    int errors = -1;
    pid_t parent = 0;
    const sigset_t *mask = nullptr; // the program's signal mask, set by spawn
    volatile int *error = nullptr;  // why the child did not reach the program
};

// The child, on the parent's stack and in its memory until the exec: only
// async-signal-safe calls, and nothing of the parent's written but the
// error. Not instrumented: the sanitizers' bookkeeping is the parent's.
[[noreturn]] __attribute__((noinline, no_sanitize("address", "undefined"))) void runChild(const ChildSetup &setup)
{
    // Every signal is blocked (the parent blocked them before the vfork),
    // and these dispositions are the child's own copy, taken at the vfork:
    // each that runs a handler of the installer is back at its default
    // before the signals are unblocked, and SIGPIPE and SIGCHLD too, as
    // programs expect (an ignored SIGCHLD reaps their children unasked).
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0
            && ((current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) || signal == SIGPIPE
                || signal == SIGCHLD))
            ::sigaction(signal, &byDefault, nullptr);
    }
    if (::dup2(setup.input, 0) < 0 || ::dup2(setup.output, 1) < 0 || ::dup2(setup.errors, 2) < 0
        || (setup.directory && ::chdir(setup.directory) < 0)) {
        *setup.error = errno;
        ::_exit(127);
    }
    // A group of its own, so that the program and what it starts can be
    // ended together; killed by the kernel when the installer dies, which
    // may have happened before the request.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup.parent) {
        *setup.error = ESRCH;
        ::_exit(127);
    }
    ::sigprocmask(SIG_SETMASK, setup.mask, nullptr);
    ::execve(setup.path, setup.argv, setup.envp);
    *setup.error = errno;
    ::_exit(127);
}

// Starts the child; its process id, or -1 with errno. The child's signals
// stay blocked until it has dispositions of its own.
pid_t spawn(ChildSetup &setup)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    setup.mask = &previous;
    const pid_t pid = ::vfork();
    if (pid == 0)
        runChild(setup);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return pid;
}

// The children of the whole installer.
struct Registry
{
    // Whose program runs.
    QSet<TKivChildProcess *> running;
    // First processes of groups being ended whose program has ended: kept
    // unreaped, so that the group's number stays theirs, until the group
    // holds nothing any more.
    QVector<pid_t> held;
    bool ending = false;
    bool killed = false;
    int graceMs = TKivChildProcess::kGraceMs;
    QElapsedTimer endingClock;
    // SIGCHLD through a pipe, where there are no process descriptors.
    int signalPipe[2] = {-1, -1};
};

Registry &registry()
{
    static Registry r;
    return r;
}

// The first process's number, that of its group.
pid_t groupOf(const TKivChildProcess *process)
{
    return pid_t(process->processId());
}

// The state letter of a stat line, "pid (name) S ...": the name may hold
// blanks and brackets. 0 when it cannot be read.
char stateLetter(const QString &statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.read(512);
    const int close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

// A process has ended once all its threads have: the first thread's own
// state is "Z" as soon as it alone has ended (pthread_exit in main).
bool hasEnded(pid_t pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    DIR *dir = ::opendir(QFile::encodeName(tasks).constData());
    if (!dir)
        return true;
    bool ended = true;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const char state = stateLetter(QStringLiteral("%1/%2/stat").arg(tasks, QLatin1String(entry->d_name)));
        if (state != 0 && state != 'Z' && state != 'X') {
            ended = false;
            break;
        }
    }
    ::closedir(dir);
    return ended;
}

// Of groups, those that still hold a process that has not ended; all of
// them when that cannot be told.
QSet<pid_t> liveGroups(const QSet<pid_t> &groups)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return groups;
    QSet<pid_t> live;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        const pid_t group = ::getpgid(pid_t(pid));
        if (groups.contains(group) && !live.contains(group) && !hasEnded(pid_t(pid)))
            live.insert(group);
    }
    ::closedir(proc);
    return live;
}

// Reaps pid if it has ended; true once it is gone.
bool reap(pid_t pid)
{
    int result;
    do {
        result = ::waitpid(pid, nullptr, WNOHANG);
    } while (result < 0 && errno == EINTR);
    return result == pid || (result < 0 && errno == ECHILD);
}

// Reaps pid once it has ended, looking every millisecond for at most ms;
// false when it is still there.
bool reapWithin(pid_t pid, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!reap(pid)) {
        if (clock.elapsed() >= ms)
            return false;
        ::usleep(1000);
    }
    return true;
}

// For a process that had SIGKILL and did not go within kKillWaitMs: a
// thread of its own waits for its end, however long that takes, and reaps
// it, so that no thread of the installer waits for it.
void leaveToReaper(pid_t pid)
{
    kivDebug(QStringLiteral("Process %1 did not end within %2 ms of SIGKILL: it is reaped once it ends")
                 .arg(pid)
                 .arg(kKillWaitMs));
    try {
        std::thread([pid]() {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &error) {
        kivDebug(QStringLiteral("Process %1 stays unreaped: no thread: %2")
                     .arg(pid)
                     .arg(QString::fromLocal8Bit(error.what())));
    }
}

// Reaps the held first processes whose groups hold nothing any more.
void releaseEmptyGroups()
{
    Registry &r = registry();
    if (r.held.isEmpty())
        return;
    const QSet<pid_t> live = liveGroups(QSet<pid_t>(r.held.cbegin(), r.held.cend()));
    r.held.erase(std::remove_if(r.held.begin(), r.held.end(),
                                [&live](pid_t pid) { return !live.contains(pid) && reap(pid); }),
                 r.held.end());
}

void pollRunning()
{
    // An end's slots may start or delete others.
    const QList<TKivChildProcess *> processes = registry().running.values();
    for (TKivChildProcess *process : processes) {
        if (registry().running.contains(process))
            process->poll();
    }
}

// The groups being ended whose first process is still there, running or
// held unreaped: each number is still its group's.
QVector<pid_t> groupsLeft()
{
    QVector<pid_t> groups = registry().held;
    for (const TKivChildProcess *process : qAsConst(registry().running))
        groups.append(groupOf(process));
    return groups;
}

void signalGroups(int signal, const char *what)
{
    for (const pid_t group : groupsLeft()) {
        kivDebug(QStringLiteral("%1 process group %2").arg(QLatin1String(what)).arg(group));
        ::kill(-group, signal);
    }
}

// After the grace period: every group still being ended, without asking
// whether it holds more than its first process.
void killRemaining()
{
    Registry &r = registry();
    if (r.killed)
        return;
    r.killed = true;
    signalGroups(SIGKILL, "Killing");
}

struct sigaction sPreviousChildAction;
int sChildSignalPipe = -1; // the write end, for the handler

extern "C" void noteChildSignal(int signal, siginfo_t *info, void *context)
{
    const int saved = errno;
    // A full pipe already holds a notice.
    const char byte = 0;
    const ssize_t written = ::write(sChildSignalPipe, &byte, 1);
    (void)written;
    // Chained: a handler that was there before (the toolkit's) sees to its
    // own children.
    const struct sigaction &previous = sPreviousChildAction;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
    }
    errno = saved;
}

// Notices the programs' ends through SIGCHLD: on kernels without process
// descriptors (before 5.3), or when none can be had.
void useChildSignal(int why)
{
    Registry &r = registry();
    if (r.signalPipe[0] < 0) {
        if (::pipe2(r.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            kivDebug(QStringLiteral("Program ends cannot be noticed: pipe: %1").arg(reason(errno)));
            r.signalPipe[0] = r.signalPipe[1] = -1;
            return;
        }
        kivDebug(QStringLiteral("Program ends are noticed through SIGCHLD: no process descriptor (%1)")
                     .arg(reason(why)));
        auto *notifier = new QSocketNotifier(r.signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, []() {
            char bytes[64];
            while (::read(registry().signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            pollRunning();
        });
        sChildSignalPipe = r.signalPipe[1];
        struct sigaction action = {};
        action.sa_sigaction = noteChildSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(SIGCHLD, &action, &sPreviousChildAction);
    }
    // The program may have ended before the handler was there: look once.
    const char byte = 0;
    const ssize_t written = ::write(r.signalPipe[1], &byte, 1);
    (void)written;
}

// The input as an unlinked temporary file, read from its start; -1 with
// errno on failure. (A file, unlike a pipe, needs no writer while the
// program runs.)
int inputDescriptor(const QByteArray &input)
{
    QTemporaryFile file;
    if (!file.open() || file.write(input) != input.size() || !file.flush()) {
        errno = EIO;
        return -1;
    }
    const int fd = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 3);
    if (fd >= 0)
        ::lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

TKivChildProcess::TKivChildProcess(QObject *parent)
    : QObject(parent)
{
}

TKivChildProcess::~TKivChildProcess()
{
    if (m_running) {
        kivDebug(QStringLiteral("Killing process group %1: its program is no longer waited for").arg(m_pid));
        ::kill(-m_pid, SIGKILL);
        registry().running.remove(this);
        stopWatching();
        // The group had SIGKILL: its number may go once the first process
        // has, which SIGKILL makes quick unless it cannot die yet.
        if (!reapWithin(m_pid, kKillWaitMs))
            leaveToReaper(m_pid);
    }
    closeChannel(m_output);
    closeChannel(m_errors);
}

void TKivChildProcess::setEnvironment(const QStringList &environment)
{
    m_replaceEnvironment = true;
    m_environment = environment;
}

void TKivChildProcess::inheritEnvironment()
{
    m_replaceEnvironment = false;
    m_environment.clear();
}

void TKivChildProcess::setInput(const QByteArray &input)
{
    m_hasInput = true;
    m_input = input;
}

bool TKivChildProcess::fail(int error)
{
    m_error = reason(error);
    return false;
}

bool TKivChildProcess::start()
{
    Q_ASSERT(QCoreApplication::instance());
    m_error.clear();
    if (m_running) {
        m_error = QStringLiteral("the program started before still runs");
        return false;
    }
    if (m_handlingEnd) {
        m_error = QStringLiteral("the end of the program started before is being handled");
        return false;
    }
    if (isEnding()) {
        m_error = QStringLiteral("the installer is ending");
        return false;
    }
    m_pid = 0;
    m_crashed = false;
    m_exitCode = 0;
    m_output.buffer.clear();
    m_errors.buffer.clear();

    // Found along PATH as a shell finds it.
    QString path = m_program;
    if (!path.isEmpty() && !path.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(path);
    if (path.isEmpty())
        return fail(ENOENT);
    QList<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : qAsConst(m_arguments))
        words.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QList<QByteArray> entries;
    for (const QString &entry : qAsConst(m_environment)) {
        if (!entry.isEmpty())
            entries.append(entry.toLocal8Bit());
    }
    std::vector<char *> envp;
    for (QByteArray &entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(m_workingDirectory);

    // The standard streams: pipes for the output that is read, the input
    // file, /dev/null for the rest.
    int devNull = aboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const QByteArray input = std::move(m_input);
    m_input = QByteArray();
    int inputFile = -1;
    int outputEnd = -1;
    int errorEnd = -1;
    const auto closeChildEnds = [&]() {
        closeDescriptor(devNull);
        closeDescriptor(inputFile);
        closeDescriptor(outputEnd);
        closeDescriptor(errorEnd);
    };
    const bool hasInput = m_hasInput;
    m_hasInput = false;
    if (devNull < 0 || (hasInput && (inputFile = inputDescriptor(input)) < 0)
        || (m_readOutput && (!openChannel(m_output, &outputEnd) || !openChannel(m_errors, &errorEnd)))) {
        const int error = errno;
        closeChildEnds();
        closeChannel(m_output);
        closeChannel(m_errors);
        return fail(error);
    }

    volatile int childError = 0;
    ChildSetup setup;
    setup.path = argv.front();
    setup.argv = argv.data();
    setup.envp = m_replaceEnvironment ? envp.data() : environ;
    setup.directory = directory.isEmpty() ? nullptr : directory.constData();
    setup.input = inputFile >= 0 ? inputFile : devNull;
    setup.output = outputEnd >= 0 ? outputEnd : devNull;
    setup.errors = errorEnd >= 0 ? errorEnd : devNull;
    setup.parent = ::getpid();
    setup.error = &childError;
    const pid_t pid = spawn(setup);
    const int forkError = errno;
    closeChildEnds();

    if (pid < 0 || childError != 0) {
        // A child that did not reach its program has ended already.
        if (pid > 0) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        closeChannel(m_output);
        closeChannel(m_errors);
        return fail(pid < 0 ? forkError : childError);
    }
    m_pid = pid;
    m_running = true;
    registry().running.insert(this);
    watchEnd();
    return true;
}

void TKivChildProcess::watchEnd()
{
    m_pidfd = ::pidfd_open(m_pid, 0);
    if (m_pidfd < 0) {
        useChildSignal(errno);
        return;
    }
    m_endNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
    connect(m_endNotifier, &QSocketNotifier::activated, this, [this]() { poll(); });
}

void TKivChildProcess::stopWatching()
{
    retire(m_endNotifier);
    closeDescriptor(m_pidfd);
}

bool TKivChildProcess::poll()
{
    if (!m_running)
        return false;
    // Seen, not reaped yet: ended() decides.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    int result;
    do {
        result = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result == 0 && info.si_pid == 0)
        return true;
    if (result == 0) {
        m_crashed = info.si_code != CLD_EXITED;
        m_exitCode = info.si_status;
    } else {
        kivDebug(QStringLiteral("The end of process %1 is unknown: %2").arg(m_pid).arg(reason(errno)));
        m_crashed = true;
        m_exitCode = 0;
    }
    ended(result == 0);
    // A slot of finished() may have started the next run.
    return m_running;
}

void TKivChildProcess::ended(bool ours)
{
    // Not running from here on: a slot of the output below that polls
    // finds the end handled. Nor does one start the next run while the
    // old run's pipes are still being read.
    m_running = false;
    m_handlingEnd = true;
    stopWatching();
    registry().running.remove(this);
    // What it left running in its group is its own, unless the group is
    // being ended: then the first process is kept until the group is empty.
    if (ours) {
        if (isEnding())
            registry().held.append(m_pid);
        else
            reap(m_pid);
    }
    // What the program wrote before its end is in the pipes; a process it
    // left in its group may go on writing.
    const auto drain = [this](Channel &channel) {
        const int before = channel.buffer.size();
        while (channel.buffer.size() - before < kDrainLimit && readChannel(channel, kReadChunk)) {
        }
        return channel.buffer.size() > before;
    };
    if (m_output.fd >= 0 && drain(m_output))
        emit readyReadStandardOutput();
    if (m_errors.fd >= 0 && drain(m_errors))
        emit readyReadStandardError();
    closeChannel(m_output);
    closeChannel(m_errors);
    // Nothing of the old run is left: a slot of finished() may start the
    // next one.
    m_handlingEnd = false;
    emit finished();
}

bool TKivChildProcess::openChannel(Channel &channel, int *childEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    channel.fd = aboveStandard(ends[0]);
    *childEnd = aboveStandard(ends[1]);
    if (channel.fd < 0 || *childEnd < 0) {
        const int error = errno;
        closeDescriptor(channel.fd);
        closeDescriptor(*childEnd);
        errno = error;
        return false;
    }
    ::fcntl(channel.fd, F_SETFL, O_NONBLOCK);
    channel.notifier = new QSocketNotifier(channel.fd, QSocketNotifier::Read, this);
    const bool output = &channel == &m_output;
    connect(channel.notifier, &QSocketNotifier::activated, this, [this, &channel, output]() {
        const int before = channel.buffer.size();
        // At its end the pipe stays readable: nothing more until the
        // program's end is seen.
        if (!readChannel(channel, kReadChunk))
            channel.notifier->setEnabled(false);
        if (channel.buffer.size() > before)
            emit output ? readyReadStandardOutput() : readyReadStandardError();
    });
    return true;
}

bool TKivChildProcess::readChannel(Channel &channel, int limit)
{
    const int before = channel.buffer.size();
    channel.buffer.resize(before + limit);
    ssize_t n;
    do {
        n = ::read(channel.fd, channel.buffer.data() + before, size_t(limit));
    } while (n < 0 && errno == EINTR);
    channel.buffer.resize(before + int(qMax<ssize_t>(n, 0)));
    return n > 0;
}

void TKivChildProcess::closeChannel(Channel &channel)
{
    retire(channel.notifier);
    closeDescriptor(channel.fd);
}

QByteArray TKivChildProcess::readAllStandardOutput()
{
    QByteArray bytes;
    bytes.swap(m_output.buffer);
    return bytes;
}

QByteArray TKivChildProcess::readAllStandardError()
{
    QByteArray bytes;
    bytes.swap(m_errors.buffer);
    return bytes;
}

void TKivChildProcess::waitWhileRunning()
{
    // Sleeps until some event comes (the program's output or end among
    // them) and runs it. A nested QEventLoop would return at once, again
    // and again, once the application has been told to quit.
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TKivChildProcess::endAll(int graceMs)
{
    Registry &r = registry();
    if (r.ending)
        return;
    r.ending = true;
    r.graceMs = graceMs;
    r.endingClock.start();
    signalGroups(SIGTERM, "Ending");
    if (QCoreApplication::instance()) {
        QTimer::singleShot(graceMs, QCoreApplication::instance(), []() {
            killRemaining();
            QTimer::singleShot(kKillWaitMs, QCoreApplication::instance(), &TKivChildProcess::abandonRemaining);
        });
    }
}

void TKivChildProcess::abandonRemaining()
{
    // An end's slots may start or delete others.
    pollRunning();
    const QList<TKivChildProcess *> processes = registry().running.values();
    for (TKivChildProcess *process : processes) {
        if (!registry().running.contains(process))
            continue;
        leaveToReaper(process->m_pid);
        process->m_crashed = true;
        process->m_exitCode = SIGKILL;
        process->ended(false);
    }
}

bool TKivChildProcess::isEnding()
{
    return registry().ending;
}

void TKivChildProcess::finishEnding()
{
    Registry &r = registry();
    endAll();
    // No event loop runs any more: looked at every 20 ms.
    for (;;) {
        pollRunning();
        releaseEmptyGroups();
        if (r.running.isEmpty() && r.held.isEmpty())
            return;
        const qint64 elapsed = r.endingClock.elapsed();
        if (elapsed >= r.graceMs)
            killRemaining();
        if (elapsed >= r.graceMs + kKillWaitMs) {
            kivDebug(QStringLiteral("Process groups still there after SIGKILL: %1").arg(groupsLeft().size()));
            return;
        }
        ::usleep(20000);
    }
}
