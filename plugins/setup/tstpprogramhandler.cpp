/*
 * Runs an external installer program for a handler: it finds the program at construction, starts
 * it as a child process, waits for it and words its end as an error. An empty path from the
 * constructor's lookup is what locatedStatus() later turns into an unavailable status. A run
 * starts with startProgram(), goes on to waitForProgram(), and passes the ProgramEnd from there to
 * reportEnd() if the caller takes it for a failure. Starting and waiting work on the one process
 * object that process() keeps.
 */
#include "tstpprogramhandler.h"

#include "tkivlog.h"
#include "tstpprocess_p.h"

#include <QFileInfo>

TStpProgramHandler::TStpProgramHandler(TKivXmlNode *config, TStpManager *manager, const char *name)
    : TStpHandler(config, manager, name), m_logName(name)
{
    m_installerPath = findFile(configuredInstaller());
    kivDebug(QStringLiteral("installer: %1").arg(m_installerPath));
    m_commandLine = translatableData(QStringLiteral("command_line"), QStringLiteral(""));
    m_arguments = translatableWords(QStringLiteral("command_line"));
}

TStpProgramHandler::~TStpProgramHandler() = default;

// Decides only while the stored status is unknown, so a status set later, such as the result of a
// run, is not overwritten. The text needs a %1 for the configured name.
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

QString TStpProgramHandler::prepareRun()
{
    // For /opt/pack/setup.sh the directory member becomes /opt/pack and the caller gets setup.sh.
    const QFileInfo installer(m_installerPath);
    m_installerDir = installer.absolutePath();
    return installer.fileName();
}

QString TStpProgramHandler::program()
{
    return installerProgram(m_installerPath, configuredInstaller());
}

TStpProcess *TStpProgramHandler::process()
{
    if (!m_process)
        m_process = new TStpProcess(this);
    return m_process;
}

bool TStpProgramHandler::startProgram(const QString &program, const QStringList &arguments,
                                      const QString &failureText)
{
    TStpProcess *child = process();
    child->setProgram(program);
    child->setArguments(arguments);
    child->setWorkingDirectory(installerWorkingDirectory());
    bool started = false;
    // Once the installer is ending no new child is started; that case and an empty program both
    // leave started false and so end in the fatal error below.
    if (TStpProcess::isEnding()) {
        kivDebug(QStringLiteral("%1: not starting %2: the installer is ending").arg(QLatin1String(m_logName), program));
    } else if (!program.isEmpty()) {
        kivDebug(QStringLiteral("%1: starting %2 in %3")
                     .arg(QLatin1String(m_logName), program, child->workingDirectory()));
        started = child->startChild();
    }
    if (!started)
        setError(STP::MessageFatal, failureText);
    return started;
}

TStpProgramHandler::ProgramEnd TStpProgramHandler::waitForProgram()
{
    // Going through process() makes the object if none exists yet, so the direct uses of m_process
    // below never meet a null pointer.
    process()->waitWhileRunning();
    ProgramEnd end;
    end.signalled = m_process->crashed();
    end.code = m_process->endCode();
    if (end.signalled)
        kivDebug(QStringLiteral("%1: %2 ended abnormally")
                     .arg(QLatin1String(m_logName), QFileInfo(m_installerPath).fileName()));
    return end;
}

void TStpProgramHandler::reportEnd(const ProgramEnd &end, const QString &exitText, const QString &signalText)
{
    // Both texts take the display name as %1 and the code as %2, filled in one pass, so a percent
    // sign in the name is not replaced again.
    const QString text = (end.signalled ? signalText : exitText).arg(displayName(), QString::number(end.code));
    kivDebug(text);
    setError(STP::MessageError, text);
}
