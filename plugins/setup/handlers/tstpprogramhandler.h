#ifndef TSTPPROGRAMHANDLER_H
#define TSTPPROGRAMHANDLER_H

#include "tstphandler.h"

#include <QString>
#include <QStringList>

class TKivChildProcess;

// What the handlers that install a component by running a program share:
// the program named by the component's "installer" element, located when
// the handler is made, the words of its "command_line", and starting the
// program found and waiting for its end. What the program gets (its
// environment, its output channels), the texts shown and what its end
// means belong to the derived handler. Adds no slots or signals: the
// derived handlers' script interfaces stay their own.
class TStpProgramHandler : public TStpHandler
{
    Q_OBJECT

public:
    ~TStpProgramHandler() override;

protected:
    // How a run of the program ended.
    struct ProgramEnd
    {
        bool signalled = false; // ended by a signal (killed or crashed)
        int code = 0;           // the exit status, or the signal's number
        bool succeeded() const { return !signalled && code == 0; }
    };

    // name is the handler type; it also begins the handler's log lines.
    TStpProgramHandler(TKivXmlNode *config, TStpManager *manager, const char *name);

    // The status, evaluated on first use: StatusUnavailable after the
    // fatal message notLocated (%1: the configured installer) when no
    // installer was located, else StatusReady.
    STP::eStatus locatedStatus(const QString &notLocated);

    // The configured installer text, as the component element has it.
    QString configuredInstaller();
    // For a run: the located installer's file name, which becomes the
    // first argument word (the located path itself stays, so every run
    // starts the same program).
    QString prepareRun();
    // The program file the run starts; empty when there is none.
    QString program();

    // Makes the process on first use; the handler owns it.
    TKivChildProcess *process();
    // Starts program with arguments (the words after its file name) in the
    // installer's working directory, on the process as the caller set it
    // up. When it cannot start (no program, not executable, a start refused
    // because the installer is ending): StatusFailed, the fatal message and
    // log line notLaunched (%1: installerDirectory()) followed by the
    // reason, and false.
    bool startProgram(const QString &program, const QStringList &arguments, const QString &notLaunched);
    // The located installer's directory; the configured installer when
    // none was located.
    QString installerDirectory();
    // Waits for the started program's end, running pending events, and
    // answers how it ended.
    ProgramEnd waitForProgram();
    // Names how a failed run ended: the error message and log line
    // exitText (%1: the display name, %2: the exit status) or signalText
    // (%2: the signal's number).
    void reportEnd(const ProgramEnd &end, const QString &exitText, const QString &signalText);

    TKivChildProcess *m_process = nullptr;
    QString m_installerPath; // the located installer file
    QString m_commandLine;
    QStringList m_arguments; // the words of the command line

private:
    const char *m_logName;
};

#endif // TSTPPROGRAMHANDLER_H
