// The installer's entry point: brings the core services up in a fixed
// order, builds the main window and runs the event loop.
#include "frmmarvolentwiz.h"

#include "kivresource.h"
#include "kivtranslation.h"
#include "tkivcommandlineparser.h"
#include "tkivfile.h"
#include "tkivlog.h"
#include "tkivpluginaction.h"
#include "tkivpluginbase.h"
#include "tkivpluginwidget.h"
#include "tkivtranslatorcache.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpplugin.h"
#include "tstpsignalguard.h"
#include "tstptembradocshandler.h"

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <climits>
#include <unistd.h>
#include <vector>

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

// The installer's exit status: 1 when the install run failed, else the
// event loop's (0: installed, cancelled or never run). The install list
// page leaves the run's outcome on the task as "install_success".
int exitStatus(int loopResult, const TStpPlugin *plugin)
{
    if (!plugin)
        return loopResult;
    for (const TKivPluginAction *action : plugin->actions()) {
        const QString key = QStringLiteral("install_success");
        if (action->typeOf(key) != TKivValue::TypeEmpty && action->getLong(key) == 0)
            return 1;
    }
    return loopResult;
}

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
    QByteArray program = realProgramPath(argc > 0 ? argv[0] : "");
    std::vector<char *> arguments(argv, argv + argc);
    if (argc > 0)
        arguments[0] = program.data();
    arguments.push_back(nullptr);
    int count = argc;

    QApplication app(count, arguments.data());
    const TStpSignalGuard signalGuard;
    registerResourceTrees();

    // Qt has taken its own options out of the vector by now.
    TKivCommandLineParser parser(count, arguments.data());
    TKivPluginBase parameters(static_cast<QObject *>(nullptr), nullptr);
    TKivLog::defaultLog()->open(parameters.paramStringGlobal(QStringLiteral("log")));

    TKivFile::appPath();
    parameters.setParamGlobal(QStringLiteral("LanguageCode"), kivLanguageCode(), true);
    kivLoadAllTranslations(kivLanguageCode(), TKivFile::appPath());

    TStpHandler::enregister();
    TStpTembraDocsHandler::enregister();
    TStpInstExeHandler::enregister();
    // A refused start is a failure.
    if (!TStpInstRpmHandler::isSuperUser())
        return 1;
    TStpInstRpmHandler::enregister();

    const QString appPath = TKivFile::appPath();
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
    const int result = app.exec();
    return exitStatus(result, plugin.data());
}
