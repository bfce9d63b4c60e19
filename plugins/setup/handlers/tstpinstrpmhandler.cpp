#include "tstpinstrpmhandler.h"

#include "kivutils.h"
#include "tkivchildprocess.h"
#include "tkivpluginaction.h"
#include "tstpmanager.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTimer>

#include <unistd.h>

namespace {

// An output chunk up to its first NUL byte.
QByteArray untilNul(QByteArray chunk)
{
    const int nul = chunk.indexOf('\0');
    if (nul >= 0)
        chunk.truncate(nul);
    return chunk;
}

// The shortest time between two showings of the tool's progress: a
// window frame. rpm prints a package's marks two at a time, and each
// showing repaints the bar; more often than the screen shows is work for
// nothing.
const int kProgressFrameMs = 16;

// What the installer and the debug log keep of a check's output.
const int kCheckAnswerLimit = 1024 * 1024;
const int kCheckErrorLimit = 65536;

// The lines of error output handled between two turns of the event loop:
// a read of 64 KiB may hold 65,536 lines of one byte.
const int kLinesBetweenEvents = 1024;

// The tool's word for a package that needs no installing.
const QLatin1String kAlreadyInstalled("already installed");

// The options of the command line that choose the tool's root, database
// and macros, with their values.
QStringList databaseOptions(const QStringList &words)
{
    static const char *const withValue[] = {"--root", "-r", "--dbpath", "--define", "-D", "--rcfile", "--macros"};
    QStringList options;
    for (int i = 0; i < words.size(); ++i) {
        const QString &word = words.at(i);
        for (const char *option : withValue) {
            const QLatin1String name(option);
            if (word == name && i + 1 < words.size()) {
                options << word << words.at(i + 1);
                ++i;
                break;
            }
            if (name.size() > 2 && word.startsWith(name + QLatin1Char('='))) {
                options << word;
                break;
            }
        }
    }
    return options;
}

// The environment of the package tool: nothing of the installer's but
// LD_LIBRARY_PATH.
QStringList toolEnvironment()
{
    QStringList environment;
    if (qEnvironmentVariableIsSet("LD_LIBRARY_PATH"))
        environment.append(QStringLiteral("LD_LIBRARY_PATH=%1").arg(qEnvironmentVariable("LD_LIBRARY_PATH")));
    return environment;
}

bool guiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TStpInstRpmHandler::TStpInstRpmHandler(TKivXmlNode *config, TStpManager *manager)
    : TStpProgramHandler(config, manager, "instrpm")
{
}

TStpInstRpmHandler::~TStpInstRpmHandler() = default;

TStpHandler *TStpInstRpmHandler::create(TStpManager *manager, TKivXmlNode *config)
{
    return new TStpInstRpmHandler(config, manager);
}

void TStpInstRpmHandler::enregister()
{
    TStpManager::registerHandlerFactory("instrpm", &TStpInstRpmHandler::create);
}

bool TStpInstRpmHandler::isSuperUser()
{
    if (geteuid() == 0)
        return true;
    QMessageBox::critical(nullptr, tr("Setup"), superUserRefusal(), QMessageBox::Ok);
    return false;
}

QString TStpInstRpmHandler::superUserRefusal()
{
    return tr("In order to install this package, you need to have super user privilege.");
}

STP::eStatus TStpInstRpmHandler::status()
{
    return locatedStatus(tr("Could not locate rpm executable (%1)."));
}

bool TStpInstRpmHandler::setup()
{
    emitProgress(m_position, m_maximum);
    m_alreadyInstalled = false;
    m_crashed = false;
    m_errorShown = false;
    m_errorCarry.clear();
    m_errorLines.clear();
    m_errorLog.clear();
    // A character may be split between two chunks.
    m_outputDecoder.reset(QTextCodec::codecForLocale()->makeDecoder());
    m_hashMarks.restart(TStpHashProgress::packageCount(m_arguments));
    process();

    const QString fileName = prepareRun();
    const QString program = this->program();

    QStringList arguments(fileName);
    arguments += m_arguments;

    const QString from = translatableData(QStringLiteral("install_path"), QString());
    TKivPluginAction *action = setupManager() ? setupManager()->installAction() : nullptr;
    const QString to = action ? action->paramString(QStringLiteral("Install_path")) : QString();
    kivDebug(QStringLiteral("args: %1=%2 ").arg(from, to));
    if (!from.isEmpty() && !to.isEmpty())
        arguments.append(QStringLiteral("--relocate=%1=%2").arg(from, to));

    if (guiApplication()) {
        QGuiApplication::restoreOverrideCursor();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }

    connect(m_process, &TKivChildProcess::readyReadStandardOutput, this, &TStpInstRpmHandler::readFromStdout,
            Qt::UniqueConnection);
    connect(m_process, &TKivChildProcess::readyReadStandardError, this, &TStpInstRpmHandler::readFromStderr,
            Qt::UniqueConnection);

    kivDebug(QStringLiteral("instrpm: running >>>%1<<<").arg(arguments.join(QStringLiteral("---"))));

    ProgramEnd end;
    if (!runTool(program, toolEnvironment(), arguments, &end)) {
        restoreCursor();
        return false;
    }

    // The last marks are shown before the outcome.
    if (m_progressTimer && m_progressTimer->isActive())
        emitProgress(m_position, m_maximum);
    // The next run starts from the beginning.
    m_position = 0;

    // The state is set once the outcome is known: a failure shown first
    // and then taken back would be seen as a failure.
    // "already installed" counts only when the tool ended by itself
    // and every package it was given is in its database now: a
    // transaction of several packages is refused as a whole.
    QStringList missing;
    if (!end.succeeded() && (!m_alreadyInstalled || m_crashed || !packagesInstalled(program, &missing))) {
        // The tool's own error output on the page tells why; a signal or
        // a failure without shown output is named here.
        if (end.signalled || !m_errorShown)
            reportEnd(end, tr("%1: the package tool ended with exit status %2"),
                      tr("%1: the package tool was ended by signal %2"));
        // A transaction refused for the packages that are installed: a run
        // after an interrupted one. The user learns which ones are not.
        if (!missing.isEmpty()) {
            const QString text = tr("%1: the package tool installs none of the packages while some are installed "
                                    "already; not installed: %2")
                                     .arg(displayName(), missing.join(QStringLiteral(", ")));
            kivDebug(text);
            setError(STP::MessageError, text);
        }
        setStatus(STP::StatusFailed);
        emit aborted();
        restoreCursor();
        return false;
    }
    // Full only now: the tool has done all of its work.
    emitProgress(m_maximum, m_maximum);
    setStatus(STP::StatusDone);
    restoreCursor();
    return true;
}

bool TStpInstRpmHandler::runTool(const QString &program, const QStringList &environment,
                                 const QStringList &arguments, ProgramEnd *end)
{
    *end = ProgramEnd();
    kivDebug(QStringLiteral("args: %1").arg(arguments.join(QLatin1Char(' '))));
    kivDebug(QStringLiteral("envl: %1").arg(environment.join(QLatin1Char(' '))));
    const QString notLaunched = tr("Could not launch rpm executable (%1).");
    kivDebug(QStringLiteral("msg: %1").arg(notLaunched.arg(installerDirectory())));

    process()->setEnvironment(environment);
    process()->setOutputRead(true);
    if (!startProgram(program, arguments.mid(1), notLaunched))
        return false;

    *end = waitForProgram();
    readFromStdout();
    readFromStderr();
    // A last line without its end comes with the tool's end.
    m_errorLines.finish([this](const QString &line) { reportErrorLine(line); });
    logErrorTail();

    // Killed or crashed: whatever it printed, nothing is known to be
    // installed.
    m_crashed = end->signalled;
    return true;
}

bool TStpInstRpmHandler::packagesInstalled(const QString &program, QStringList *missing)
{
    QStringList packages;
    for (const QString &word : qAsConst(m_arguments)) {
        if (!word.startsWith(QLatin1Char('-')) && word.endsWith(QLatin1String(".rpm")))
            packages.append(word);
    }
    if (packages.isEmpty()) {
        kivDebug(QStringLiteral("instrpm: \"already installed\" reported, but no package file to check"));
        return false;
    }
    const QStringList options = databaseOptions(m_arguments);
    const QStringList format{QStringLiteral("--qf"), QStringLiteral("%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}\n")};

    QString output;
    if (!runCheck(program, options + QStringList(QStringLiteral("-qp")) + format + packages, &output))
        return false;
    const QStringList names = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (names.size() != packages.size()) {
        kivDebug(QStringLiteral("instrpm: the package files name %1 packages, expected %2")
                     .arg(names.size())
                     .arg(packages.size()));
        return false;
    }
    if (runCheck(program, options + QStringList(QStringLiteral("-q")) + format + names, &output)) {
        kivDebug(QStringLiteral("instrpm: every package is installed: %1").arg(names.join(QLatin1Char(' '))));
        return true;
    }
    // An installed package answers with its name; the tool names each one
    // it does not find. A name it does not mention is not known missing.
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList notInstalled;
    for (const QString &name : names) {
        if (lines.contains(name))
            continue;
        bool named = false;
        for (const QString &line : lines)
            named = named || line.contains(name);
        if (!named)
            return false;
        notInstalled.append(name);
    }
    *missing = notInstalled;
    return false;
}

bool TStpInstRpmHandler::runCheck(const QString &program, const QStringList &arguments, QString *output)
{
    kivDebug(QStringLiteral("instrpm: checking >>>%1<<<")
                 .arg((QStringList(program) + arguments).join(QStringLiteral("---"))));
    output->clear();
    TKivChildProcess check;
    check.setProgram(program);
    check.setArguments(arguments);
    check.setEnvironment(toolEnvironment());
    check.setWorkingDirectory(installerWorkingDirectory());
    check.setOutputRead(true);
    if (!check.start()) {
        kivDebug(QStringLiteral("instrpm: could not start %1 for the check: %2").arg(program, check.errorString()));
        return false;
    }
    // Read as it comes, and kept only in part: the answer is a few names,
    // and the error output is only logged.
    TStpBoundedOutput answer(kCheckAnswerLimit, 0);
    TStpBoundedOutput errors(kCheckErrorLimit, 0);
    QString errorText;
    QTextCodec *codec = QTextCodec::codecForLocale();
    std::unique_ptr<QTextDecoder> answerDecoder(codec->makeDecoder());
    std::unique_ptr<QTextDecoder> errorDecoder(codec->makeDecoder());
    const auto readOutput = [&]() { *output += answer.add(answerDecoder->toUnicode(check.readAllStandardOutput())); };
    const auto readErrors = [&]() { errorText += errors.add(errorDecoder->toUnicode(check.readAllStandardError())); };
    connect(&check, &TKivChildProcess::readyReadStandardOutput, &check, readOutput);
    connect(&check, &TKivChildProcess::readyReadStandardError, &check, readErrors);
    check.waitWhileRunning();
    readOutput();
    readErrors();
    const bool ok = !check.crashed() && check.exitCode() == 0;
    if (answer.leftOut() > 0) {
        kivDebug(QStringLiteral("instrpm: check failed: it printed more than %1 characters").arg(kCheckAnswerLimit));
        output->clear();
        return false;
    }
    if (!ok) {
        QString text = errorText.trimmed();
        if (errors.leftOut() > 0)
            text += QStringLiteral(" [%1 characters more left out]").arg(errors.leftOut());
        kivDebug(QStringLiteral("instrpm: check failed: %1").arg(text));
    }
    return ok;
}

bool TStpInstRpmHandler::remove()
{
    return false;
}

void TStpInstRpmHandler::abort()
{
}

void TStpInstRpmHandler::readFromStdout()
{
    if (!m_process)
        return;
    const QByteArray bytes = untilNul(m_process->readAllStandardOutput());
    const QString text = m_outputDecoder ? m_outputDecoder->toUnicode(bytes) : QString::fromLocal8Bit(bytes);
    if (!text.isEmpty() && m_hashMarks.read(text)) {
        m_position = m_hashMarks.position();
        m_maximum = m_hashMarks.maximum();
        showProgress();
    }
}

void TStpInstRpmHandler::showProgress()
{
    const qint64 since = m_progressShown.isValid() ? m_progressShown.elapsed() : kProgressFrameMs;
    if (since >= kProgressFrameMs || !QCoreApplication::instance()) {
        emitProgress(m_position, m_maximum);
        return;
    }
    if (!m_progressTimer) {
        m_progressTimer = new QTimer(this);
        m_progressTimer->setSingleShot(true);
        connect(m_progressTimer, &QTimer::timeout, this, [this] { emitProgress(m_position, m_maximum); });
    }
    if (!m_progressTimer->isActive())
        m_progressTimer->start(int(kProgressFrameMs - since));
}

void TStpInstRpmHandler::emitProgress(int position, int maximum)
{
    if (m_progressTimer)
        m_progressTimer->stop();
    m_progressShown.start();
    emit progressUpdate(position, maximum);
}

void TStpInstRpmHandler::readFromStderr()
{
    // The event loop runs between the lines of a read (below), and may
    // bring the next read: it waits in the process until this one is done.
    if (!m_process || m_readingErrors)
        return;
    m_readingErrors = true;
    for (QByteArray chunk = m_process->readAllStandardError(); !chunk.isEmpty();
         chunk = m_process->readAllStandardError())
        readErrorChunk(chunk);
    m_readingErrors = false;
}

void TStpInstRpmHandler::readErrorChunk(const QByteArray &chunk)
{
    // Line by line, however the pipe cut the output: a tool may write a
    // line in several writes. The window answers between the lines of a
    // long read.
    int lines = 0;
    const QString text = m_errorLines.add(chunk, [this, &lines](const QString &line) {
        reportErrorLine(line);
        if (++lines % kLinesBetweenEvents == 0 && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    });
    if (text.isEmpty())
        return;
    // The phrase may begin at the end of the chunk before, in the same line.
    const int carry = kAlreadyInstalled.size() - 1;
    if (text.contains(kAlreadyInstalled) || (m_errorCarry + text.left(carry)).contains(kAlreadyInstalled))
        m_alreadyInstalled = true;
    if (m_errorLines.inLine())
        m_errorCarry = (m_errorCarry + text.right(carry)).right(carry);
    else
        m_errorCarry.clear();
}

void TStpInstRpmHandler::reportErrorLine(const QString &line)
{
    if (uiStyle() == UiStyleFull) {
        m_errorShown = true;
        setError(STP::MessageInfo, line);
    }
    const QString head = m_errorLog.add(line);
    if (!head.isEmpty())
        kivDebug(QStringLiteral("Install Error: %1").arg(head));
}

void TStpInstRpmHandler::logErrorTail()
{
    if (m_errorLog.leftOut() > 0)
        kivDebug(QStringLiteral("Install Error: [%1 characters of error output left out]").arg(m_errorLog.leftOut()));
    const QString tail = m_errorLog.tail();
    if (!tail.isEmpty())
        kivDebug(QStringLiteral("Install Error: %1").arg(tail));
    m_errorLog.clear();
}

void TStpInstRpmHandler::restoreCursor()
{
    if (guiApplication())
        QGuiApplication::restoreOverrideCursor();
}
