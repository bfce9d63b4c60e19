#include "tstpinstexehandler.h"

#include "kivutils.h"
#include "tkivchildprocess.h"
#include "tstpmanager.h"

TStpInstExeHandler::TStpInstExeHandler(TKivXmlNode *config, TStpManager *manager)
    : TStpProgramHandler(config, manager, "instexe")
{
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
    return locatedStatus(tr("Could not locate instexe executable (%1)."));
}

bool TStpInstExeHandler::setup()
{
    const QString fileName = prepareRun();
    const QString installer = program();

    QStringList arguments(fileName);
    arguments += m_arguments;
    kivDebug(QStringLiteral("instexe: running >>>%1<<<").arg(arguments.join(QStringLiteral("---"))));

    emit background(uiStyle() == UiStyleFull);
    // No progress of its own: the bar is busy while the program runs,
    // whatever the component before it left there.
    emit progressUpdate(0, 0);

    TKivChildProcess *child = process();
    child->inheritEnvironment();
    // What the program prints is not read: it must not pile up here.
    child->setOutputRead(false);
    if (!startProgram(installer, m_arguments, tr("Could not launch executable (%1)."))) {
        emit aborted();
        return false;
    }

    const ProgramEnd end = waitForProgram();
    if (end.succeeded()) {
        setStatus(STP::StatusDone);
        return true;
    }
    // A failed exit status or a signal: the component is not installed.
    reportEnd(end, tr("%1: the installer program ended with exit status %2"),
              tr("%1: the installer program was ended by signal %2"));
    setStatus(STP::StatusFailed);
    emit aborted();
    return false;
}

bool TStpInstExeHandler::remove()
{
    return false;
}

void TStpInstExeHandler::abort()
{
}
