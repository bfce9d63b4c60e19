/*
 * Locates a configured program once, when the handler is constructed, and keeps its path for every
 * later run. locatedStatus() turns a missing path into an unavailable component. A run goes
 * through startProgram(), then waitForProgram(), whose result reportEnd() can put into words; all
 * of them share one child process object, made on demand.
 */
#include "tstpprogramhandler.h"

#include "tkivchildprocess.h"
#include "tkivlog.h"

#include <QFileInfo>

TStpProgramHandler::TStpProgramHandler(TKivXmlNode *config, TStpManager *manager, const char *name)
    : TStpHandler(config, manager, name), m_logName(name)
{
    // An empty path here means nothing was found; locatedStatus() and installerDirectory() both
    // test for that.
    m_installerPath = findFile(configuredInstaller());
    kivDebug(QStringLiteral("installer: %1").arg(m_installerPath));
    m_commandLine = translatableData(QStringLiteral("command_line"), QStringLiteral(""));
    m_arguments = translatableWords(QStringLiteral("command_line"));
}

TStpProgramHandler::~TStpProgramHandler() = default;

// Only an unknown status is evaluated, so the fatal message is not raised again once a status is
// stored, and a StatusFailed from startProgram() is not turned back into ready.
STP::eStatus TStpProgramHandler::locatedStatus(const QString &notLocated)
{
    if (storedStatus() == STP::StatusUnknown) {
        if (m_installerPath.isEmpty()) {
            setError(STP::MessageFatal, notLocated.arg(configuredInstaller()));
            setStatus(STP::StatusUnavailable);
        } else {
            setStatus(STP::StatusReady);
        }
    }
    return storedStatus();
}

QString TStpProgramHandler::configuredInstaller()
{
    return translatableData(QStringLiteral("installer"), QStringLiteral(""));
}

// A located "/opt/kit/tool" gives "tool".
QString TStpProgramHandler::prepareRun()
{
    return QFileInfo(m_installerPath).fileName();
}

QString TStpProgramHandler::program()
{
    return installerProgram(m_installerPath, configuredInstaller());
}

TKivChildProcess *TStpProgramHandler::process()
{
    if (!m_process)
        m_process = new TKivChildProcess(this);
    return m_process;
}

// Program, arguments and directory are set anew for each start, because the process object is
// reused between runs.
bool TStpProgramHandler::startProgram(const QString &program, const QStringList &arguments, const QString &notLaunched)
{
    TKivChildProcess *child = process();
    child->setProgram(program);
    child->setArguments(arguments);
    child->setWorkingDirectory(installerWorkingDirectory());
    kivDebug(QStringLiteral("%1: starting %2 in %3").arg(QLatin1String(m_logName), program, child->workingDirectory()));
    if (child->start())
        return true;
    // As a program that failed: the component fails, and the page and the
    // log say why.
    const QString text = QStringLiteral("%1 %2").arg(notLaunched.arg(installerDirectory()), child->errorString());
    kivDebug(text);
    setError(STP::MessageFatal, text);
    setStatus(STP::StatusFailed);
    return false;
}

QString TStpProgramHandler::installerDirectory()
{
    // Nothing located: the installer as configured says more than "".
    return m_installerPath.isEmpty() ? configuredInstaller() : QFileInfo(m_installerPath).absolutePath();
}

// The exit code is read only after the wait; for a signalled end it holds the signal's number.
TStpProgramHandler::ProgramEnd TStpProgramHandler::waitForProgram()
{
    process()->waitWhileRunning();
    ProgramEnd end;
    end.signalled = m_process->crashed();
    end.code = m_process->exitCode();
    if (end.signalled)
        kivDebug(QStringLiteral("%1: %2 ended abnormally")
                     .arg(QLatin1String(m_logName), QFileInfo(m_installerPath).fileName()));
    return end;
}

void TStpProgramHandler::reportEnd(const ProgramEnd &end, const QString &exitText, const QString &signalText)
{
    // Both values go in with one arg() call, so a "%2" inside the display name is not replaced:
    // "%1 ended with %2" and code 3 give "Name ended with 3".
    const QString text = (end.signalled ? signalText : exitText).arg(displayName(), QString::number(end.code));
    kivDebug(text);
    setError(STP::MessageError, text);
}
