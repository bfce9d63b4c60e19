#include "tstpprocess_p.h"

#include "tkivlog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QSet<TStpProcess *> &liveProcesses()
{
    static QSet<TStpProcess *> processes;
    return processes;
}

bool sEnding = false;

} // namespace

TStpProcess::TStpProcess(QObject *parent)
    : QProcess(parent), m_parent(getpid())
{
    liveProcesses().insert(this);
}

TStpProcess::~TStpProcess()
{
    liveProcesses().remove(this);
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
    if (!QCoreApplication::instance()) {
        // No event loop to wait in.
        waitForFinished(-1);
        return;
    }
    // Sleeps until some event comes (the process's output or end among
    // them) and runs it. A nested QEventLoop would return at once, again
    // and again, once the application has been told to quit.
    while (state() != QProcess::NotRunning)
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
        const qint64 pid = process->processId();
        if (process->state() == QProcess::NotRunning || pid <= 0)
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
