#ifndef TSTPINSTRPMHANDLER_H
#define TSTPINSTRPMHANDLER_H

#include "tstpprogramhandler.h"
#include "tstphashprogress.h"
#include "tstpboundedoutput.h"
#include "tstpoutputlines.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDecoder;
class QTimer;

// The handler of the type "instrpm": installs a component with the package
// tool named by its "installer" element and the words of its
// "command_line", relocating the package when both the component's
// "install_path" and the install action's "Install_path" are set. The tool
// is started at the path its search located, in the application
// directory, with nothing of the installer's environment but
// LD_LIBRARY_PATH; its hash marks become progress and each line of its
// error output (a NUL byte ends one too; a line of more than 64 KiB goes
// in pieces of 64 KiB) a handler message. The debug log keeps the first
// and the last 64 KiB of each run's error output.
class TStpInstRpmHandler : public TStpProgramHandler
{
    Q_OBJECT

public:
    TStpInstRpmHandler(TKivXmlNode *config, TStpManager *manager);
    ~TStpInstRpmHandler() override;

public slots:
    bool setup() override;
    STP::eStatus status() override;
    bool remove() override;
    void abort() override;
    static void enregister();
    static TStpHandler *create(TStpManager *manager, TKivXmlNode *config);
    void readFromStdout();
    void readFromStderr();

public:
    // True for the super-user; else, after a critical message box with
    // superUserRefusal(), false.
    static bool isSuperUser();
    // Why the installer does not run without super-user rights (translated).
    static QString superUserRefusal();

private:
    // Starts program with the arguments after the first and waits for it;
    // false when it could not start. end: how it ended.
    bool runTool(const QString &program, const QStringList &environment, const QStringList &arguments,
                 ProgramEnd *end);
    // Whether every package file the command line names is installed, by
    // the same tool and database options; missing gets the packages that
    // are not (none when the check could not tell).
    bool packagesInstalled(const QString &program, QStringList *missing);
    // Runs the tool for a check; true when it ended with exit status 0.
    // output: what it printed, also when it failed (empty when it printed
    // more than a check answers).
    bool runCheck(const QString &program, const QStringList &arguments, QString *output);
    // The lines of one chunk of the error output.
    void readErrorChunk(const QByteArray &chunk);
    // One line of the error output (with its end, when it has one): a
    // message in full ui style, and a log record while the log's head
    // takes it.
    void reportErrorLine(const QString &line);
    // Logs the end of the run's error output and what was left out of it.
    void logErrorTail();
    // Shows the position and maximum: now when the last showing was a
    // frame ago or more, else once that frame is over.
    void showProgress();
    // Shows them now, and marks them shown.
    void emitProgress(int position, int maximum);
    void restoreCursor();

    // The run's output, decoded across chunk boundaries; its error output
    // in lines, logged as a bounded head and tail.
    std::unique_ptr<QTextDecoder> m_outputDecoder;
    TStpOutputLines m_errorLines;
    TStpBoundedOutput m_errorLog;
    // The end of the error output's open line, for a phrase split between
    // two chunks.
    QString m_errorCarry;
    bool m_alreadyInstalled = false;
    bool m_crashed = false;
    bool m_errorShown = false; // the run's error output became messages
    bool m_readingErrors = false; // inside readFromStderr()
    // The progress shown, from the tool's hash marks.
    int m_maximum = 100;
    int m_position = 0;
    TStpHashProgress m_hashMarks;
    // When progress was last shown, and the timer that shows what came
    // since at the end of that frame.
    QElapsedTimer m_progressShown;
    QTimer *m_progressTimer = nullptr;
};

#endif // TSTPINSTRPMHANDLER_H
