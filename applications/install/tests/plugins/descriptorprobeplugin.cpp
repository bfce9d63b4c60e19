// Writes to the debug log what the installer's standard descriptors are
// and what becomes of a line written to standard error, once the event
// loop runs:
//   "descriptor probe: fd N PATH"           what descriptor N (0, 1, 2) names
//   "descriptor probe: SIGPIPE ignored|default|handled"
//   "descriptor probe: stderr written" or "descriptor probe: stderr REASON"
#include "tkivlog.h"
#include "tkivpluginmanager.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

void report()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // The link as the kernel has it: "pipe:[N]" is no path.
        char link[256];
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link,
                                          sizeof link);
        kivDebug(QStringLiteral("descriptor probe: fd %1 %2")
                     .arg(fd)
                     .arg(length > 0 ? QString::fromLocal8Bit(link, int(length)) : QStringLiteral("closed")));
    }
    struct sigaction pipe = {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    kivDebug(QStringLiteral("descriptor probe: SIGPIPE %1")
                 .arg(pipe.sa_handler == SIG_IGN   ? QStringLiteral("ignored")
                      : pipe.sa_handler == SIG_DFL ? QStringLiteral("default")
                                                   : QStringLiteral("handled")));
    static const char line[] = "descriptor probe: a line on standard error\n";
    const bool written = ::write(2, line, sizeof line - 1) == ssize_t(sizeof line - 1);
    kivDebug(QStringLiteral("descriptor probe: stderr %1")
                 .arg(written ? QStringLiteral("written") : QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

extern "C" Q_DECL_EXPORT bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *)
{
    QTimer::singleShot(0, qApp, &report);
    return true;
}
