// The installer's entry point: brings the core services up in a fixed
// order, builds the main window and runs the event loop.
#include "frmmarvolentwiz.h"

#include "kivresource.h"
#include "kivtranslation.h"
#include "tkivchildprocess.h"
#include "tkivcommandlineparser.h"
#include "tkivfile.h"
#include "tkivlog.h"
#include "tkivpluginbase.h"
#include "tkivpluginwidget.h"
#include "tkivtranslatorcache.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpmanager.h"
#include "tstpplugin.h"
#include "tstpsignalguard.h"
#include "tstptembradocshandler.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#ifdef SETUP_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// The running program's real file. The payload and the application
// directory come from it, never from the name the caller put into argv[0].
QByteArray realProgramPath(const char *given)
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return QByteArray(given);
    return QByteArray(buffer, int(length));
}

// Descriptors 0, 1 and 2 open, on /dev/null where the caller closed them
// (a launcher's "setup >&- 2>&-"), as the C library does for set-user-ID
// programs: otherwise the next descriptor opened (the X connection) takes
// the number, and every line written to standard error goes into it. False
// when /dev/null cannot be opened.
bool openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0)
            return false;
        if (null != fd) {
            const bool placed = ::dup2(null, fd) == fd;
            ::close(null);
            if (!placed)
                return false;
        }
    }
    return true;
}

// A write to a pipe whose reader has gone (standard error of "setup 2>&1 |
// true", a launcher's log reader that ended) fails with EPIPE instead of
// ending the installer without a word. The programs it runs get SIGPIPE
// back at its default: the runner and QProcess reset it in the child.
void ignoreBrokenPipes()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

// SIGCHLD as the programs' runner needs it, whatever the caller left: an
// ignored one has the kernel reap each program before its end is seen, a
// blocked one hides the ends where there are no process descriptors. Set
// before any thread is made, so that every thread has it.
void resetChildSignal()
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGCHLD, &byDefault, nullptr);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    pthread_sigmask(SIG_UNBLOCK, &child, nullptr);
}

// The X display the run would use, as the toolkit picks it, and whether
// the run uses X at all.
bool usesX(int argc, char **argv, QByteArray *display)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    *display = qgetenv("DISPLAY");
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            platform = argv[i + 1];
        else if (!std::strcmp(argv[i], "-display") || !std::strcmp(argv[i], "--display"))
            *display = argv[i + 1];
    }
    return platform.isEmpty() || platform.startsWith("xcb");
}

#ifdef SETUP_HAVE_XCB
// The connection that found the display open. It stays open until the
// toolkit has its own: a server that resets, or ends, when its last client
// leaves (Xvfb, a bare xinit session) would otherwise do so in between,
// and the toolkit would wait for the reset or find no server.
xcb_connection_t *sDisplayProbe = nullptr;
#endif

void releaseDisplayProbe()
{
#ifdef SETUP_HAVE_XCB
    if (sDisplayProbe)
        xcb_disconnect(sDisplayProbe);
    sDisplayProbe = nullptr;
#endif
}

// False, with one line on standard error, when the run needs an X display
// that cannot be opened: the toolkit would abort with a misleading message.
// The super-user refusal comes first, as with a display.
bool displayAvailable(int argc, char **argv)
{
    QByteArray display;
    if (!usesX(argc, argv, &display))
        return true;
    bool open = false;
#ifdef SETUP_HAVE_XCB
    if (!display.isEmpty()) {
        xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
        open = xcb_connection_has_error(connection) == 0;
        if (open)
            sDisplayProbe = connection;
        else
            xcb_disconnect(connection);
    }
#else
    open = !display.isEmpty();
#endif
    if (open)
        return true;
    if (::geteuid() != 0)
        std::fprintf(stderr, "setup: %s\n", TStpInstRpmHandler::superUserRefusal().toLocal8Bit().constData());
    else if (display.isEmpty())
        std::fputs("setup: cannot open the X display: DISPLAY is not set\n", stderr);
    else
        std::fprintf(stderr, "setup: cannot open the X display \"%s\"\n", display.constData());
    std::fflush(stderr);
    return false;
}

// Scripts such as Japanese or Chinese need a font that has their glyphs;
// without one every text shows as boxes.
void checkFontForLanguage(const QString &language)
{
    QFontDatabase::WritingSystem system = QFontDatabase::Any;
    if (language.startsWith(QLatin1String("ja")))
        system = QFontDatabase::Japanese;
    else if (language.startsWith(QLatin1String("zh_TW")) || language.startsWith(QLatin1String("zh_HK")))
        system = QFontDatabase::TraditionalChinese;
    else if (language.startsWith(QLatin1String("zh")))
        system = QFontDatabase::SimplifiedChinese;
    else if (language.startsWith(QLatin1String("ko")))
        system = QFontDatabase::Korean;
    if (system == QFontDatabase::Any || !QFontDatabase().families(system).isEmpty())
        return;
    kivDebug(QStringLiteral("No installed font supports the writing system of %1 (%2): its texts show as boxes; "
                            "install a font for it (on Debian: fonts-noto-cjk)")
                 .arg(language, QFontDatabase::writingSystemName(system)));
}

// The installer's exit status: 1 when the install run failed or its record
// could not be written, else the event loop's (0: installed, cancelled or
// never run).
int exitStatus(int loopResult, const TStpPlugin *plugin)
{
    TStpManager *manager = plugin ? plugin->setupManager() : nullptr;
    if (!manager)
        return loopResult;
    const TStpManager::eRunResult result = manager->runResult();
    return result == TStpManager::RunFailed || result == TStpManager::RunNotRecorded ? 1 : loopResult;
}

// Ends the programs that still run, each with its process group, once
// main leaves by whatever road: signal, Done, Cancel, a failed run, the
// window closed. What a program that ended by itself left running is its
// own. Made before the window, so that it waits after the window is gone.
struct ProgramsEnder
{
    ~ProgramsEnder() { TKivChildProcess::finishEnding(); }
};

} // namespace

// Q_INIT_RESOURCE declares the tree's function where it is used: not inside
// a namespace.
static void registerResourceTrees()
{
    Q_INIT_RESOURCE(stpsetup);
    Q_INIT_RESOURCE(install);
    Q_INIT_RESOURCE(installl10n);
    Q_INIT_RESOURCE(kivplugin);
    Q_INIT_RESOURCE(kivui);
}

int main(int argc, char **argv)
{
    // Before anything opens a descriptor.
    if (!openStandardDescriptors())
        return 1;
    ignoreBrokenPipes();
    resetChildSignal();
    QByteArray program = realProgramPath(argc > 0 ? argv[0] : "");
    std::vector<char *> arguments(argv, argv + argc);
    if (argc > 0)
        arguments[0] = program.data();
    arguments.push_back(nullptr);
    int count = argc;

    if (!displayAvailable(argc, argv))
        return 1;
    // Widget windows would otherwise be made ready for OpenGL content,
    // which loads Mesa's renderer and LLVM for a window that draws none.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(count, arguments.data());
    releaseDisplayProbe();
    registerResourceTrees();

    // Qt has taken its own options out of the vector by now.
    TKivCommandLineParser parser(count, arguments.data());
    TKivPluginBase parameters(static_cast<QObject *>(nullptr), nullptr);
    TKivLog::defaultLog()->open(parameters.paramStringGlobal(QStringLiteral("log")));
    // Once the log is open, which is told of a signal ignored at start.
    const TStpSignalGuard signalGuard;
    const ProgramsEnder programsEnder;

    // A refused start writes no file: only a run that goes on keeps the
    // folders and the language in the settings.
    const bool superUser = ::geteuid() == 0;
    const QString appPath =
        superUser ? TKivFile::appPath() : QFileInfo(QFile::decodeName(program)).absolutePath();
    parameters.setParamGlobal(QStringLiteral("LanguageCode"), kivLanguageCode(), superUser);
    kivLoadAllTranslations(kivLanguageCode(), appPath);
    checkFontForLanguage(kivLanguageCode());

    TStpHandler::enregister();
    TStpTembraDocsHandler::enregister();
    TStpInstExeHandler::enregister();
    // A refused start is a failure, also told on standard error for a
    // terminal that has no one in front of the display.
    if (!superUser) {
        std::fprintf(stderr, "setup: %s\n", TStpInstRpmHandler::superUserRefusal().toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (!TStpInstRpmHandler::isSuperUser())
        return 1;
    TStpInstRpmHandler::enregister();

    {
        const QStringList translations = QStringLiteral("%1/l10n;;:/l10n;;:appresources/l10n")
                                             .arg(kivResourcePath())
                                             .split(QStringLiteral(";;"), Qt::KeepEmptyParts);
        TKivTranslatorCache cache;
        cache.installTranslatorsForLocale(kivLanguageCode(), translations);
    }

    frmMarvolentWiz window(nullptr, nullptr, Qt::WindowFlags());
    window.initUi();
    if (!window.pluginWidget())
        return 1;

    // The page widget's manager owns the plug-in.
    QPointer<TStpPlugin> plugin = new TStpPlugin(window.pluginWidget()->manager(), "Setup");
    plugin->setRootPath(appPath);

    window.center();
    // Closed while the wizard was being built: its quit came before the
    // event loop that it would have ended.
    if (window.isClosed())
        return exitStatus(0, plugin.data());
    const int result = app.exec();
    return exitStatus(result, plugin.data());
}
