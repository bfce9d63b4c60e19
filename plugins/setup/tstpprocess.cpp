#include "tstpprocess_p.h"

#include "tkivlog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

namespace {

QSet<TStpProcess *> &liveProcesses()
{
    static QSet<TStpProcess *> processes;
    return processes;
}

bool sEnding = false;

// What the child started without QProcess does until its exec, prepared
// by the parent: the child shares the parent's memory and runs on a stack
// of its own, so it only makes system calls.
struct SpawnRequest
{
    const char *path = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    const char *directory = nullptr; // null: the parent's
    int devNull = -1;
    long parent = 0;
    // Signals with a handler in the parent, and SIGPIPE: the default in
    // the program.
    unsigned char toDefault[_NSIG] = {};
    unsigned long mask = 0; // the parent's signal mask, for the program
    int error = 0;          // why the child did not get to its exec
};

// A kernel sigaction with the default action: all zero, on every
// architecture's layout.
struct DefaultAction
{
    unsigned long words[4] = {};
};

// Not instrumented: it runs before the program on a stack the sanitizers
// do not know.
__attribute__((no_sanitize("address", "undefined"))) int spawnedChild(void *argument)
{
    SpawnRequest *r = static_cast<SpawnRequest *>(argument);
    const DefaultAction action;
    for (int signal = 1; signal < _NSIG; ++signal) {
        if (r->toDefault[signal])
            syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof(unsigned long));
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (syscall(SYS_dup3, r->devNull, fd, 0) < 0) {
            r->error = errno;
            syscall(SYS_exit, 127);
        }
    }
    if (r->directory && syscall(SYS_chdir, r->directory) < 0) {
        r->error = errno;
        syscall(SYS_exit, 127);
    }
    // As for a child of QProcess: a group of its own, killed by the kernel
    // when the installer dies, and not started when it has died already.
    syscall(SYS_setpgid, 0, 0);
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (syscall(SYS_getppid) != r->parent) {
        r->error = ESRCH;
        syscall(SYS_exit, 127);
    }
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &r->mask, nullptr, sizeof(unsigned long));
    syscall(SYS_execve, r->path, r->argv, r->envp);
    r->error = errno;
    syscall(SYS_exit, 127);
    return 127;
}

// The stack of the child until its exec; the GUI thread starts one child
// at a time.
alignas(64) char sSpawnStack[64 * 1024];

} // namespace

TStpProcess::TStpProcess(QObject *parent)
    : QProcess(parent), m_parent(getpid())
{
    liveProcesses().insert(this);
}

TStpProcess::~TStpProcess()
{
    liveProcesses().remove(this);
    // As QProcess does with its child.
    if (m_childRunning) {
        ::kill(m_childPid, SIGKILL);
        reapChild(true);
    }
}

void TStpProcess::setOutputDiscarded(bool discarded)
{
    m_discardOutput = discarded;
}

bool TStpProcess::startChild()
{
    if (m_discardOutput)
        return spawnDiscarded();
    m_childPid = 0;
    start(QIODevice::ReadOnly);
    return waitForStarted();
}

bool TStpProcess::isRunning() const
{
    return m_childPid > 0 ? m_childRunning : state() != QProcess::NotRunning;
}

qint64 TStpProcess::childId() const
{
    return m_childPid > 0 ? qint64(m_childPid) : processId();
}

bool TStpProcess::crashed() const
{
    return m_childPid > 0 ? m_childCrashed : exitStatus() != QProcess::NormalExit;
}

int TStpProcess::endCode() const
{
    return m_childPid > 0 ? m_childCode : exitCode();
}

bool TStpProcess::spawnDiscarded()
{
    if (m_childRunning) {
        kivDebug(QStringLiteral("Not starting %1: the program started before still runs").arg(program()));
        return false;
    }
    m_childPid = 0;
    m_childCrashed = false;
    m_childCode = 0;

    // Found along PATH as QProcess finds it.
    QString path = program();
    if (!path.isEmpty() && !path.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(path);
    if (path.isEmpty()) {
        kivDebug(QStringLiteral("Could not start %1: no such program").arg(program()));
        return false;
    }
    QList<QByteArray> words{QFile::encodeName(path)};
    for (const QString &argument : arguments())
        words.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QByteArray directory = QFile::encodeName(workingDirectory());

    SpawnRequest request;
    request.path = argv.front();
    request.argv = argv.data();
    request.envp = m_replace ? m_pointers.data() : environ;
    request.directory = directory.isEmpty() ? nullptr : directory.constData();
    request.parent = long(m_parent);
    // Above the standard descriptors, which the child replaces.
    request.devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (request.devNull >= 0 && request.devNull < 3) {
        const int moved = ::fcntl(request.devNull, F_DUPFD_CLOEXEC, 3);
        ::close(request.devNull);
        request.devNull = moved;
    }
    if (request.devNull < 0) {
        kivDebug(QStringLiteral("Could not start %1: /dev/null: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }

    // No handler of the parent may run in the child: every signal waits
    // until the child has its exec, and the program gets the default
    // action for every signal the installer handles.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    for (int signal = 1; signal < _NSIG; ++signal) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
            && current.sa_handler != SIG_IGN)
            request.toDefault[signal] = 1;
    }
    request.toDefault[SIGPIPE] = 1;
    std::memcpy(&request.mask, &previous, sizeof(request.mask));

    int descriptor = -1;
    // The child calls through these without help from the dynamic linker.
    errno = 0;
    (void)syscall(SYS_getppid);
    const pid_t pid = ::clone(&spawnedChild, sSpawnStack + sizeof(sSpawnStack),
                              CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &request, &descriptor);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(request.devNull);

    if (pid < 0) {
        if (cloneError == EINVAL) {
            // A kernel without process descriptors for new children.
            m_discardOutput = false;
            setStandardInputFile(QProcess::nullDevice());
            setStandardOutputFile(QProcess::nullDevice());
            setStandardErrorFile(QProcess::nullDevice());
            return startChild();
        }
        kivDebug(QStringLiteral("Could not start %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(cloneError))));
        return false;
    }
    m_childPid = pid;
    m_childDescriptor = descriptor;
    m_childRunning = true;
    if (request.error != 0) {
        // Ended before its exec.
        reapChild(true);
        m_childRunning = false;
        kivDebug(QStringLiteral("Could not start %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(request.error))));
        return false;
    }
    if (m_childDescriptor >= 0 && QCoreApplication::instance()) {
        m_endNotifier = new QSocketNotifier(m_childDescriptor, QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, [this]() { reapChild(false); });
    }
    return true;
}

bool TStpProcess::reapChild(bool wait)
{
    if (!m_childRunning)
        return true;
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_childPid, &status, wait ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return false;
    m_childRunning = false;
    if (reaped == m_childPid) {
        m_childCrashed = !WIFEXITED(status);
        m_childCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    } else {
        // Reaped by somebody else: its status is unknown.
        m_childCrashed = true;
        m_childCode = 0;
    }
    if (m_endNotifier) {
        m_endNotifier->setEnabled(false);
        m_endNotifier->deleteLater();
        m_endNotifier = nullptr;
    }
    if (m_childDescriptor >= 0) {
        ::close(m_childDescriptor);
        m_childDescriptor = -1;
    }
    return true;
}

void TStpProcess::setChildEnvironment(const QStringList &environment)
{
    m_entries.clear();
    m_pointers.clear();
    m_replace = true;
    for (const QString &entry : environment) {
        if (!entry.isEmpty())
            m_entries.push_back(entry.toLocal8Bit());
    }
    for (QByteArray &entry : m_entries)
        m_pointers.push_back(entry.data());
    m_pointers.push_back(nullptr);
}

void TStpProcess::inheritEnvironment()
{
    m_entries.clear();
    m_pointers.clear();
    m_replace = false;
}

void TStpProcess::waitWhileRunning()
{
    if (!QCoreApplication::instance() || (m_childPid > 0 && !m_endNotifier)) {
        // No event loop to wait in, or nothing to wake it.
        if (m_childPid > 0)
            reapChild(true);
        else
            waitForFinished(-1);
        return;
    }
    // Sleeps until some event comes (the process's output or end among
    // them) and runs it. A nested QEventLoop would return at once, again
    // and again, once the application has been told to quit.
    while (isRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QStringList TStpProcess::toolEnvironment()
{
    QStringList environment;
    if (qEnvironmentVariableIsSet("LD_LIBRARY_PATH"))
        environment.append(QStringLiteral("LD_LIBRARY_PATH=%1").arg(qEnvironmentVariable("LD_LIBRARY_PATH")));
    return environment;
}

void TStpProcess::endAll(int graceMs)
{
    sEnding = true;
    for (TStpProcess *process : qAsConst(liveProcesses())) {
        const qint64 pid = process->childId();
        if (!process->isRunning() || pid <= 0)
            continue;
        kivDebug(QStringLiteral("Ending process %1 and its process group").arg(pid));
        // The child may not have made its group yet.
        ::kill(pid_t(pid), SIGTERM);
        ::kill(-pid_t(pid), SIGTERM);
        QTimer::singleShot(graceMs, process, [pid]() {
            kivDebug(QStringLiteral("Killing process group %1").arg(pid));
            ::kill(-pid_t(pid), SIGKILL);
        });
    }
}

bool TStpProcess::isEnding()
{
    return sEnding;
}

void TStpProcess::setupChildProcess()
{
    // In the child, just before exec: only async-signal-safe calls here.
    if (m_replace)
        environ = m_pointers.data();
    // A group of its own, so that the child and whatever it starts can be
    // ended together; and killed by the kernel when the installer dies,
    // also when it is killed itself. The installer may have died before
    // the request was made.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != m_parent)
        ::_exit(127);
}
