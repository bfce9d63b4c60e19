#include "tstpprocess_p.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <unistd.h>

TStpProcess::TStpProcess(QObject *parent)
    : QProcess(parent)
{
}

void TStpProcess::setChildEnvironment(const QStringList &environment)
{
    m_entries.clear();
    m_pointers.clear();
    m_replace = true;
    for (const QString &entry : environment) {
        if (!entry.isEmpty())
            m_entries.push_back(entry.toLocal8Bit());
    }
    for (QByteArray &entry : m_entries)
        m_pointers.push_back(entry.data());
    m_pointers.push_back(nullptr);
}

void TStpProcess::inheritEnvironment()
{
    m_entries.clear();
    m_pointers.clear();
    m_replace = false;
}

void TStpProcess::waitWhileRunning()
{
    if (!QCoreApplication::instance()) {
        // No event loop to wait in.
        waitForFinished(-1);
        return;
    }
    // The loop sleeps until the process itself has news (output, its end,
    // an error), running every other pending event as it comes meanwhile.
    QEventLoop loop;
    const auto quitWhenEnded = [this, &loop]() {
        if (state() == QProcess::NotRunning)
            loop.quit();
    };
    connect(this, &QProcess::stateChanged, &loop, quitWhenEnded);
    connect(this, &QProcess::errorOccurred, &loop, quitWhenEnded);
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, quitWhenEnded);
    // Also covers a process that ended, or never started, before the loop
    // was entered, and a loop ended early because the application quits.
    while (state() != QProcess::NotRunning)
        loop.exec(QEventLoop::AllEvents);
}

QStringList TStpProcess::toolEnvironment()
{
    QStringList environment;
    if (qEnvironmentVariableIsSet("LD_LIBRARY_PATH"))
        environment.append(QStringLiteral("LD_LIBRARY_PATH=%1").arg(qEnvironmentVariable("LD_LIBRARY_PATH")));
    return environment;
}

void TStpProcess::setupChildProcess()
{
    // In the child, just before exec: only plain assignments here.
    if (m_replace)
        environ = m_pointers.data();
}
