/*
 * Runs an external program as the installation of one component and turns the way it ends into the
 * handler's status. The constructor reads the program's path and arguments from the configuration,
 * and status() decides from the path whether the component can be installed at all. setup() starts
 * the program, waits for its end while events go on being handled, and stores done or failed.
 * enregister() makes create() known to the manager under "instexe".
 */
#include "tstpinstexehandler.h"

#include "kivutils.h"
#include "tstpmanager.h"
#include "tstpprocess_p.h"

#include <QFileInfo>

TStpInstExeHandler::TStpInstExeHandler(TKivXmlNode *config, TStpManager *manager)
    : TStpHandler(config, manager, "instexe")
{
    // An empty path is what status() later takes as not found.
    m_installerPath = findFile(translatableData(QStringLiteral("installer"), QStringLiteral("")));
    kivDebug(QStringLiteral("installer: %1").arg(m_installerPath));
    m_commandLine = translatableData(QStringLiteral("command_line"), QStringLiteral(""));
    m_arguments = translatableWords(QStringLiteral("command_line"));
}

TStpInstExeHandler::~TStpInstExeHandler() = default;

TStpHandler *TStpInstExeHandler::create(TStpManager *manager, TKivXmlNode *config)
{
    return new TStpInstExeHandler(config, manager);
}

void TStpInstExeHandler::enregister()
{
    TStpManager::registerHandlerFactory("instexe", &TStpInstExeHandler::create);
}

STP::eStatus TStpInstExeHandler::status()
{
    // Only an unknown status is settled here; one stored by setup() is returned unchanged.
    if (storedStatus() == STP::StatusUnknown) {
        if (m_installerPath.isEmpty()) {
            setError(STP::MessageFatal, tr("Could not locate instexe executable (%1).")
                                            .arg(translatableData(QStringLiteral("installer"), QStringLiteral(""))));
            setStatus(STP::StatusUnavailable);
        } else {
            setStatus(STP::StatusReady);
        }
    }
    return storedStatus();
}

bool TStpInstExeHandler::setup()
{
    // Made on the first run, owned by this handler and used again by later runs.
    if (!m_process)
        m_process = new TStpProcess(this);

    // The located path stays as it is: every run starts the same program.
    const QFileInfo installer(m_installerPath);
    const QString fileName = installer.fileName();
    m_installerDir = installer.absolutePath();
    const QString program =
        installerProgram(m_installerPath, translatableData(QStringLiteral("installer"), QStringLiteral("")));

    // This list is only for the log line; the process gets m_arguments without the file name.
    QStringList arguments(fileName);
    arguments += m_arguments;
    kivDebug(QStringLiteral("instexe: running >>>%1<<<").arg(arguments.join(QStringLiteral("---"))));

    emit background(uiStyle() == UiStyleFull);

    m_process->inheritEnvironment();
    // What the program prints is not read: it must not pile up here.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setProgram(program);
    m_process->setArguments(m_arguments);
    m_process->setWorkingDirectory(installerWorkingDirectory());
    // An empty program is never started and ends in the same error as a failed start.
    if (!program.isEmpty()) {
        kivDebug(QStringLiteral("instexe: starting %1 in %2").arg(program, m_process->workingDirectory()));
        m_process->start(QIODevice::ReadOnly);
    }
    if (program.isEmpty() || !m_process->waitForStarted()) {
        setError(STP::MessageFatal, tr("Could not launch executable (%1).").arg(m_installerDir));
        emit aborted();
        return false;
    }

    // Slots of the application can run during this call, so state may have changed when it
    // returns.
    m_process->waitWhileRunning();

    // The exit code means something only after a normal exit: 0 is done, any other code, such as
    // 3, is failed.
    if (m_process->exitStatus() == QProcess::NormalExit) {
        setStatus(m_process->exitCode() == 0 ? STP::StatusDone : STP::StatusFailed);
    } else {
        // Killed or crashed: the component is not installed.
        kivDebug(QStringLiteral("instexe: %1 ended abnormally").arg(fileName));
        setStatus(STP::StatusFailed);
    }

    // The status was set just above, so status() does not look at the path again.
    if (status() == STP::StatusFailed) {
        emit aborted();
        return false;
    }
    return true;
}

bool TStpInstExeHandler::remove()
{
    return false;
}

void TStpInstExeHandler::abort()
{
}
