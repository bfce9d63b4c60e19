#include "tstpsignalguard.h"

#include "tkivchildprocess.h"
#include "tkivlog.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] written by the handler, [1] read on the GUI thread; -1 while no
// guard is installed.
int sPair[2] = {-1, -1};
// What each signal had before the guard; taken: the guard's handler is in.
struct sigaction sFound[NSIG];
bool sTaken[NSIG];

extern "C" void writeSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (sPair[0] >= 0) {
        // A full pair already holds a signal to act on.
        ssize_t written = ::write(sPair[0], &number, 1);
        (void)written;
    }
    errno = saved;
}

} // namespace

TStpSignalGuard::TStpSignalGuard(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(sPair[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sPair) != 0) {
        kivDebug(QStringLiteral("No signal guard: socketpair failed: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        sPair[0] = sPair[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(sPair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TStpSignalGuard::readSignal);

    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        sTaken[signal] = false;
        if (::sigaction(signal, nullptr, &sFound[signal]) != 0)
            continue;
        // Ignored by whoever started the installer (nohup): so it stays.
        if (sFound[signal].sa_handler == SIG_IGN) {
            kivDebug(QStringLiteral("Signal %1 was ignored at start: it stays ignored").arg(signal));
            continue;
        }
        sTaken[signal] = ::sigaction(signal, &action, nullptr) == 0;
    }
}

TStpSignalGuard::~TStpSignalGuard()
{
    if (sPair[0] < 0)
        return;
    for (const int signal : kSignals) {
        if (sTaken[signal])
            ::sigaction(signal, &sFound[signal], nullptr);
        sTaken[signal] = false;
    }
    delete m_notifier;
    ::close(sPair[0]);
    ::close(sPair[1]);
    sPair[0] = sPair[1] = -1;
}

void TStpSignalGuard::readSignal()
{
    unsigned char numbers[16];
    const ssize_t n = ::read(sPair[1], numbers, sizeof numbers);
    if (n <= 0)
        return;
    for (ssize_t i = 0; i < n; ++i) {
        const int signal = numbers[i];
        kivDebug(QStringLiteral("Received signal %1: ending the installation").arg(signal));
        if (TKivChildProcess::isEnding())
            continue;
        TKivChildProcess::endAll();
        emit signalled(signal);
    }
    // Ends every event loop, the nested one of a running install included;
    // the install run then stops as failed and main returns. The timer
    // repeats the request for a loop that was not running yet.
    QCoreApplication::exit(1);
    QTimer::singleShot(0, QCoreApplication::instance(), []() { QCoreApplication::exit(1); });
}
