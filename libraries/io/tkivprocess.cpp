/*
 * Turns a program path, an argument format and named parameters into a child process and reports
 * its progress through signals. start and launch take the same route: refuse while a process is
 * running, build the arguments, start the program, then let finishStart record the state and
 * signal a change. After that the state advances when state() polls the process, which the monitor
 * timer does through checkState.
 */
#include "tkivprocess.h"

#include "kivutils.h"
#include "tkivchildprocess.h"
#include "tkivlog.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

// May be null, in which case findCreator falls back to defaultCreator.
QMap<QString, TKivProcessCreator> *TKivProcess::spclCreators = nullptr;

TKivProcess::TKivProcess(const char *path, QObject *parent, const char *name)
    : QObject(parent),
      m_state(NotStarted),
      m_monitor(nullptr),
      m_path(QString::fromUtf8(path)),
      m_process(new TKivChildProcess)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}

TKivProcess::~TKivProcess()
{
    // The timer is created without a parent, so it has to be deleted here; deleting null does
    // nothing.
    delete m_monitor;
}

TKivChildProcess *TKivProcess::process() const
{
    return m_process.get();
}

bool TKivProcess::start(QStringList *environment)
{
    if (m_process->isRunning()) {
        kivDebug(QStringLiteral("process %1 is already running").arg(objectName()));
        return false;
    }
    // Remembered for finishStart, which signals only a real change: a restart after a finished run
    // goes from 3 to 1 and signals, while a failed first start stays at 0 and is silent.
    const int before = m_state;
    // Has to come before the command line is put together, since it is what sets the arguments
    // that are logged and run.
    processArguments();
    const QStringList commandLine = QStringList(m_path) + m_process->arguments();
    kivDebug(QStringLiteral("starting process: %1 %2 in %3")
                 .arg(objectName(), commandLine.join(QLatin1Char(' ')),
                      QDir(m_process->workingDirectory()).absolutePath()));
    return finishStart(before, startProgram(environment));
}

bool TKivProcess::launch(const QString &input, QStringList *environment)
{
    return launch(input.toLocal8Bit(), environment);
}

bool TKivProcess::launch(const QByteArray &input, QStringList *environment)
{
    if (m_process->isRunning()) {
        kivDebug(QStringLiteral("process %1 is already running").arg(objectName()));
        return false;
    }
    const int before = m_state;
    processArguments();
    // The input is handed over before the program starts, as it becomes its standard input.
    m_process->setInput(input);
    return finishStart(before, startProgram(environment));
}

bool TKivProcess::startProgram(QStringList *environment)
{
    if (environment)
        m_process->setEnvironment(*environment);
    else
        m_process->inheritEnvironment();
    m_process->setOutputRead(true);
    if (m_process->start())
        return true;
    kivDebug(QStringLiteral("process %1 could not be started: %2").arg(objectName(), m_process->errorString()));
    return false;
}

bool TKivProcess::finishStart(int before, bool started)
{
    m_state = started ? Started : NotStarted;
    if (m_state != before)
        emit stateChanged();
    return started;
}

int TKivProcess::state()
{
    // Notices an exit even when no event loop has run since.
    if (m_process->poll())
        m_state = Running;
    else if (m_state == Running)
        m_state = Finished;
    return m_state;
}

void TKivProcess::monitorStart(int msec, bool singleShot)
{
    if (!m_monitor)
        m_monitor = new QTimer();
    else
        m_monitor->stop();
    // Unique: a second start must not make every timeout poll twice.
    connect(m_monitor, &QTimer::timeout, this, &TKivProcess::checkState, Qt::UniqueConnection);
    m_monitor->setSingleShot(singleShot);
    m_monitor->start(msec);
}

void TKivProcess::monitorStop()
{
    if (!m_monitor)
        return;
    m_monitor->stop();
    delete m_monitor;
    // Lets a later monitorStart create a new timer and keeps the destructor from deleting this one
    // twice.
    m_monitor = nullptr;
}

void TKivProcess::setParam(const QString &name, const QString &value)
{
    m_params.insert(name, value);
}

void TKivProcess::removeParam(const QString &name)
{
    m_params.remove(name);
}

QString TKivProcess::param(const QString &name)
{
    return m_params.value(name);
}

void TKivProcess::setup()
{
}

void TKivProcess::processArguments()
{
    // Runs first so that an override can still change the parameters or the format for this start.
    setup();
    // Split first, fill afterwards: a value with blanks or quotes stays
    // inside the argument that holds its placeholder.
    QStringList arguments;
    // With file set to "a b", the format "-o {file}" splits into two words and yields the
    // arguments "-o" and "a b", not three.
    const QStringList words = kivCmdSplit(m_paramFormat);
    for (const QString &word : words) {
        QStringList expanding;
        const QString argument = expand(word, expanding);
        // An argument made only of unset placeholders leaves no trace.
        if (!argument.isEmpty())
            arguments.append(argument);
    }
    // Set on each build, so a path changed with setPath takes effect at the next start.
    m_process->setProgram(m_path);
    m_process->setArguments(arguments);
}

// Fills placeholders recursively, since a value may hold placeholders itself. expanding lists the
// names being filled on the way down to this text: with a = "{b}" and b = "{a}x", "{a}" gives "x",
// because the inner "{a}" is left empty.
QString TKivProcess::expand(const QString &text, QStringList &expanding)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([-_a-zA-Z]+)\\}"));
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.midRef(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        if (expanding.contains(name)) {
            // Values are filled in turn; a value that leads back to its own
            // placeholder would never end.
            kivDebug(QStringLiteral("Parameter %1 of process %2 refers to itself; left empty")
                         .arg(name, objectName()));
        } else {
            expanding.append(name);
            result += expand(param(name), expanding);
            // Removed again once filled, so the same name may occur twice side by side: only
            // nesting inside itself is refused.
            expanding.removeLast();
        }
        // Marks where the plain text resumes: in "x{a}y" the match ends at 4, and the last append
        // below adds "y".
        from = match.capturedEnd();
    }
    result += text.midRef(from);
    return result;
}

void TKivProcess::checkState()
{
    const int before = m_state;
    // A receiver of tick() may delete this object.
    const QPointer<TKivProcess> alive(this);
    emit tick();
    if (!alive)
        return;
    // state() polls and updates m_state, so an exit since the last timeout is noticed and
    // signalled here.
    if (state() != before)
        emit stateChanged();
}

TKivProcessCreator TKivProcess::findCreator(const QString &name)
{
    if (spclCreators && !name.isEmpty()) {
        const auto found = spclCreators->constFind(name);
        if (found != spclCreators->constEnd())
            return found.value();
    }
    // Unknown and empty names end here too, so the answer is never null unless a null creator was
    // registered.
    return &TKivProcess::defaultCreator;
}

TKivProcess *TKivProcess::defaultCreator(const char *path, QObject *parent)
{
    return new TKivProcess(path, parent, nullptr);
}

void TKivProcess::launchByFileAssoc(QString)
{
    kivDebug(QStringLiteral("launchByFileAssoc: unsupported platform"));
}
