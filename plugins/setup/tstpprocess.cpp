#include "tstpprocess_p.h"

#include "kivutils.h"

#include <QCoreApplication>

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
    while (state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (state() == QProcess::NotRunning)
            break;
        kivSleep(100);
    }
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
